// What a surface looks like: the base of standard and shader materials. The flags here decide in
// which pass and order the renderer draws a surface.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

enum class CullMode { Back, Front, Disabled };

class Material {
public:
    virtual ~Material() = default;
    Material &operator=(const Material &) = delete;

    // A copy to change without touching the users of this one (textures and shaders shared).
    virtual std::shared_ptr<Material> duplicate() const = 0;

    // Within a pass, lower priorities draw first; transparent surfaces of equal priority draw
    // back to front.
    void set_render_priority(int priority) { _render_priority = priority; }
    int get_render_priority() const { return _render_priority; }

    virtual bool is_transparent() const = 0;
    virtual bool is_depth_test_disabled() const = 0;
    virtual bool casts_shadow() const = 0;
    virtual CullMode cull_mode() const = 0;

    uint64_t resource_id() const { return _resource_id; }

protected:
    Material();
    // Copies the settings; the copy is a resource of its own.
    Material(const Material &other);

private:
    int _render_priority = 0;
    uint64_t _resource_id;
};

}  // namespace engine
