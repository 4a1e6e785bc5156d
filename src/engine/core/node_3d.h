// A node placed in 3D space: a local transform relative to its nearest Node3D ancestor (or the
// world, when top-level), the global transform derived from it, and visibility. Rendering and
// physics nodes derive from it and hear about moves through `_transform_changed`.
#pragma once

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {

class Node3D : public Node {
public:
    Signal<> visibility_changed;

    const Transform3D &transform() const { return _local; }
    void set_transform(const Transform3D &transform);
    Vector3 position() const { return _local.origin; }
    void set_position(const Vector3 &position);
    // Euler angles in radians, YXZ order (the basis applies z, then x, then y).
    Vector3 rotation() const;
    void set_rotation(const Vector3 &euler);
    Vector3 scale() const;
    void set_scale(const Vector3 &scale);

    Transform3D global_transform() const;
    void set_global_transform(const Transform3D &transform);
    Vector3 global_position() const { return global_transform().origin; }
    void set_global_position(const Vector3 &position);

    // A top-level node ignores its parents' transforms: its transform is global.
    void set_as_top_level(bool enabled);
    bool is_set_as_top_level() const { return _top_level; }

    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and through every Node3D ancestor, and inside a tree.
    bool is_visible_in_tree() const;

    // The nearest Node3D ancestor, or null.
    Node3D *parent_node_3d() const;

    // Turns the node so -Z faces `target` (in global space), keeping the position.
    void look_at(const Vector3 &target, const Vector3 &up = Vector3::up());

    const char *class_name() const override { return "Node3D"; }

protected:
    // Called after the global transform of this node changed (its own move, or a parent's).
    virtual void _transform_changed() {}
    // Called after the visible-in-tree state may have changed.
    virtual void _visibility_changed() {}
    void _enter_tree_internal() final;

private:
    void _propagate_transform_changed();
    void _propagate_visibility_changed();

    Transform3D _local;
    mutable Transform3D _global;
    mutable bool _global_dirty = true;
    bool _top_level = false;
    bool _visible = true;
};

}  // namespace engine
