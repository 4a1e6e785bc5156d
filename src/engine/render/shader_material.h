// A material drawn by a project shader, with its parameters set by name.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/shader.h"

namespace engine {

class ShaderMaterial final : public Material {
public:
    explicit ShaderMaterial(std::shared_ptr<Shader> shader = nullptr)
        : _shader(std::move(shader)) {}
    std::shared_ptr<Material> duplicate() const override {
        return std::make_shared<ShaderMaterial>(*this);
    }

    void set_shader(std::shared_ptr<Shader> shader) { _shader = std::move(shader); }
    const std::shared_ptr<Shader> &get_shader() const { return _shader; }

    // Returns false, changing nothing, when the shader has no such parameter or the value's type
    // does not match it (an int is taken for a float parameter).
    bool set_shader_parameter(const std::string &name, const ShaderValue &value);
    // The value set, else the shader's default; an empty texture value when unknown.
    ShaderValue get_shader_parameter(const std::string &name) const;
    const std::map<std::string, ShaderValue> &parameters() const { return _parameters; }

    bool is_transparent() const override { return _shader && _shader->blend(); }
    bool is_depth_test_disabled() const override {
        return _shader && _shader->depth_test_disabled();
    }
    bool casts_shadow() const override {
        return _shader && !_shader->shadows_disabled() && !_shader->blend();
    }
    CullMode cull_mode() const override {
        return _shader && _shader->cull_disabled() ? CullMode::Disabled : CullMode::Back;
    }

private:
    std::shared_ptr<Shader> _shader;
    std::map<std::string, ShaderValue> _parameters;
};

}  // namespace engine
