// The fixed-function material: albedo colour and texture (plain or triplanar), metallic and
// roughness, emission with an energy, unshaded, vertex colours, alpha blending, culling, depth
// test off and no shadow. Colours are sRGB; lighting happens in linear space.
#pragma once

#include <memory>

#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace engine {

class StandardMaterial final : public Material {
public:
    enum class Transparency { Disabled, Alpha };

    StandardMaterial() = default;
    std::shared_ptr<Material> duplicate() const override {
        return std::make_shared<StandardMaterial>(*this);
    }

    Color albedo_color{1, 1, 1, 1};
    std::shared_ptr<Texture> albedo_texture;
    float metallic = 0.0f;
    float roughness = 1.0f;
    bool emission_enabled = false;
    Color emission{0, 0, 0, 1};
    float emission_energy_multiplier = 1.0f;
    bool unshaded = false;
    bool vertex_color_use_as_albedo = false;
    Transparency transparency = Transparency::Disabled;
    CullMode cull = CullMode::Back;  // Disabled draws both faces
    bool no_depth_test = false;      // drawn after the whole scene, over it
    bool shadows_disabled = false;   // surfaces with it cast no shadow and receive none
    // Texture mapping: uv1_scale multiplies the mesh's UVs; with triplanar the texture is
    // projected along the three world axes and blended by the normal, sharpened by the exponent.
    Vector3 uv1_scale{1, 1, 1};
    Vector3 uv1_offset{0, 0, 0};
    bool uv1_triplanar = false;
    float uv1_triplanar_sharpness = 1.0f;
    bool uv1_world_triplanar = false;  // project in world space instead of the object's

    // Alpha in the albedo only counts with alpha blending on.
    bool is_transparent() const override { return transparency != Transparency::Disabled; }
    bool is_depth_test_disabled() const override { return no_depth_test; }
    bool casts_shadow() const override { return !shadows_disabled && !is_transparent(); }
    CullMode cull_mode() const override { return cull; }
};

}  // namespace engine
