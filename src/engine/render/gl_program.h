// A linked GL program with its uniform locations looked up once. Needs a current context.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram &) = delete;
    GlProgram &operator=(const GlProgram &) = delete;

    // Compiles and links; on failure keeps no program and returns the driver's log in `error`.
    bool build(const std::string &vertex, const std::string &fragment, std::string *error);
    bool valid() const { return _program != 0; }
    uint32_t id() const { return _program; }
    void use() const;
    int location(const char *name);  // -1 when the program has no such active uniform

    // Tags the frame whose shared uniforms (camera, lights) this program has; set once per frame.
    uint64_t frame_stamp = 0;
    const void *bound_material = nullptr;

private:
    uint32_t _program = 0;
    std::unordered_map<std::string, int> _locations;
};

}  // namespace engine
