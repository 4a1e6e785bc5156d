// Gives its collision object (the nearest one above it) a shape, placed by this node's transform
// relative to that object. The shape is shared data: several nodes may hold one shape, and a
// change to it reaches every body using it at the next step.
#pragma once

#include <memory>

#include "engine/core/node_3d.h"
#include "engine/physics/shape_3d.h"

namespace engine {

class CollisionObject3D;

class CollisionShape3D : public Node3D {
public:
    CollisionShape3D() = default;
    explicit CollisionShape3D(std::shared_ptr<Shape3D> shape) : _shape(std::move(shape)) {}

    // Replacing the shape while in a world rebuilds the body's collision.
    void set_shape(std::shared_ptr<Shape3D> shape);
    const std::shared_ptr<Shape3D> &shape() const { return _shape; }
    // A disabled shape takes no part in collisions, areas or queries.
    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }

    // The collision object this shape serves while in a tree; null otherwise.
    CollisionObject3D *collision_object() const { return _object; }
    // This node's transform in its collision object's frame.
    Transform3D transform_in_object() const;

    const char *class_name() const override { return "CollisionShape3D"; }

protected:
    void _notification(int what) override;
    void _transform_changed() override;

private:
    friend class CollisionObject3D;

    std::shared_ptr<Shape3D> _shape;
    bool _disabled = false;
    CollisionObject3D *_object = nullptr;
};

}  // namespace engine
