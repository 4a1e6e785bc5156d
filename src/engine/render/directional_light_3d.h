// A sun: parallel light shining along the node's -z axis with a colour and an energy, and
// optionally the world's one shadow map.
#pragma once

#include "engine/core/node_3d.h"
#include "engine/math/color.h"
#include "engine/render/render_light.h"
#include "engine/render/sub_viewport.h"

namespace engine {

class DirectionalLight3D : public Node3D {
public:
    DirectionalLight3D();

    void set_color(const Color &color) { _light.color = color; }
    Color get_color() const { return _light.color; }
    void set_energy(float energy) { _light.energy = energy; }
    float get_energy() const { return _light.energy; }
    void set_shadow_enabled(bool enabled) { _light.shadow_enabled = enabled; }
    bool has_shadow() const { return _light.shadow_enabled; }
    void set_shadow_bias(float bias) { _light.shadow_bias = bias; }
    float get_shadow_bias() const { return _light.shadow_bias; }
    // How far from the camera shadows are drawn.
    void set_shadow_max_distance(float distance) { _light.shadow_max_distance = distance; }
    float get_shadow_max_distance() const { return _light.shadow_max_distance; }

    const RenderLight &render_light() const { return _light; }

    const char *class_name() const override { return "DirectionalLight3D"; }

protected:
    // Subclasses that override these call this class's version first.
    void _transform_changed() override;
    void _visibility_changed() override;

private:
    RenderLight _light;
    WorldLink _link;
};

}  // namespace engine
