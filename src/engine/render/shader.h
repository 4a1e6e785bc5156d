// A surface shader written in GLSL by the project. The source declares its parameters as
// uniforms (with optional defaults), an optional render_mode line and a `void fragment()` that
// writes ALBEDO, ALPHA, EMISSION, METALLIC and ROUGHNESS from UV, COLOR, NORMAL, VIEW,
// WORLD_POSITION, LOCAL_POSITION and TIME (seconds of the frame clock). ALBEDO is an sRGB colour,
// as colours are given everywhere else; EMISSION is linear light added on top (energy applied).
// NORMAL and VIEW (toward the camera) are world-space unit vectors. For example:
//
//   render_mode unshaded, blend_mix, cull_disabled;
//   uniform vec4 portal_color = vec4(0.2, 0.8, 1.0, 1.0);
//   uniform float charge = 0.0;
//   void fragment() { ALBEDO = portal_color.rgb; ALPHA = 0.5 + 0.5 * charge; }
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/texture.h"

namespace engine {

using ShaderValue =
    std::variant<float, int, bool, Vector2, Vector3, Color, std::shared_ptr<Texture>>;

class Shader {
public:
    enum class UniformType { Float, Int, Bool, Vec2, Vec3, Vec4, Sampler2D };
    struct Uniform {
        std::string name;
        UniformType type;
        ShaderValue default_value;
    };

    // Parses the source; on failure returns null and puts the reason in `error`. The GL compile
    // happens later, on first draw; a compile failure is logged and the surface drawn magenta.
    static std::shared_ptr<Shader> from_code(const std::string &code, std::string *error = nullptr);

    // Replaces the source (as from_code parses it); false, changing nothing, when it cannot be
    // used. The shader then counts as a new one, so programs built from the old source go.
    bool set_code(const std::string &code, std::string *error = nullptr);

    const std::string &code() const { return _code; }
    // The source as GLSL: render_mode removed and uniform defaults stripped, since GLSL ES
    // allows no initialisers.
    const std::string &glsl() const { return _glsl; }
    const std::vector<Uniform> &uniforms() const { return _uniforms; }
    const Uniform *find_uniform(const std::string &name) const;

    bool unshaded() const { return _unshaded; }
    bool blend() const { return _blend; }
    bool cull_disabled() const { return _cull_disabled; }
    bool depth_test_disabled() const { return _depth_test_disabled; }
    bool shadows_disabled() const { return _shadows_disabled; }

    uint64_t resource_id() const { return _resource_id; }

    Shader();

private:
    std::string _code, _glsl;
    std::vector<Uniform> _uniforms;
    bool _unshaded = false, _blend = false, _cull_disabled = false;
    bool _depth_test_disabled = false, _shadows_disabled = false;
    uint64_t _resource_id;
};

}  // namespace engine
