/*
 * Keeps values set by name on top of a shader's uniforms: writes are checked against the declared
 * uniform, and reads fall back to its default.
 */
#include "engine/render/shader_material.h"

namespace engine {

bool ShaderMaterial::set_shader_parameter(const std::string &name, const ShaderValue &value) {
    if (!_shader) return false;
    const Shader::Uniform *u = _shader->find_uniform(name);
    if (!u) return false;
    ShaderValue v = value;
    if (u->type == Shader::UniformType::Float && std::holds_alternative<int>(v))
        v = static_cast<float>(std::get<int>(v));
    // An int 2 for a float uniform became 2.0f above and passes; a float for an int uniform is
    // refused.
    if (v.index() != u->default_value.index()) return false;
    _parameters[name] = std::move(v);
    return true;
}

ShaderValue ShaderMaterial::get_shader_parameter(const std::string &name) const {
    auto it = _parameters.find(name);
    if (it != _parameters.end()) return it->second;
    if (_shader)
        if (const Shader::Uniform *u = _shader->find_uniform(name)) return u->default_value;
    return std::shared_ptr<Texture>();
}

}  // namespace engine
