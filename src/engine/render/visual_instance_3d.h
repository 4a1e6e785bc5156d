// The base of 3D nodes that draw: it owns the RenderInstance and keeps it in the world of the
// node's viewport, placed at the global transform and shown while the node is visible in the
// tree. Subclasses say what it draws (a mesh, a multi-mesh, particles, text).
//
// Subclasses that override `_transform_changed` or `_visibility_changed` call this class's
// version first.
#pragma once

#include "engine/core/node_3d.h"
#include "engine/math/aabb.h"
#include "engine/render/render_instance.h"
#include "engine/render/sub_viewport.h"

namespace engine {

class VisualInstance3D : public Node3D {
public:
    enum class ShadowCasting { Off, On };

    VisualInstance3D();

    void set_cast_shadows_setting(ShadowCasting setting);
    ShadowCasting get_cast_shadows_setting() const {
        return _instance.cast_shadow ? ShadowCasting::On : ShadowCasting::Off;
    }
    // 0 draws as the materials say; towards 1 the whole node fades out (and casts no shadow).
    void set_transparency(float transparency);
    float get_transparency() const { return _instance.transparency; }

    // Bounds of what the node draws, in its own space.
    AABB get_aabb() const { return _instance.get_local_aabb(); }
    // The same in world space.
    AABB get_global_aabb() const { return global_transform().xform(get_aabb()); }

    const RenderInstance &render_instance() const { return _instance; }
    // The world this node draws into; null outside a viewport.
    World3D *get_world_3d() const { return _link.world(); }

    const char *class_name() const override { return "VisualInstance3D"; }

protected:
    void _transform_changed() override;
    void _visibility_changed() override;
    // Where the instance is drawn; particles in world coordinates draw at the origin.
    virtual Transform3D _instance_transform() const { return global_transform(); }
    void _update_placement() { _instance.transform = _instance_transform(); }

    RenderInstance _instance;

private:
    WorldLink _link;
};

}  // namespace engine
