// GLSL of the 3D passes, assembled per feature set for desktop GL 3.3 or GLSL ES 3.0.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class SceneShaderSource {
public:
    enum Feature : uint32_t {
        UNSHADED = 1u << 0,
        VERTEX_COLOR = 1u << 1,
        ALBEDO_TEXTURE = 1u << 2,
        TRIPLANAR = 1u << 3,
        TRIPLANAR_WORLD = 1u << 4,
        BLEND = 1u << 5,
        NO_SHADOW = 1u << 6,
        LOG_DEPTH = 1u << 7,
        DEPTH_ONLY = 1u << 8,
        CUSTOM = 1u << 9,
    };

    static std::string vertex(uint32_t features, bool gles);
    // `custom` is the project shader's GLSL (with its fragment()); empty for the standard one.
    static std::string fragment(uint32_t features, bool gles, const std::string &custom);
    static std::string sky_vertex(bool gles);
    static std::string sky_fragment(bool gles);
};

}  // namespace engine
