// Base of the nodes that own a body of a physics world: static, animatable and rigid bodies and
// trigger areas. The node holds plain settings until it enters a tree; entering creates its body
// in the world that serves it (PhysicsWorld3D::find_for), leaving frees it. Its shapes are the
// CollisionShape3D nodes below it (up to the next collision object).
//
// Subclasses that override `_notification` must call this class's version.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

namespace engine {

class CollisionShape3D;
class PhysicsSpace;
class PhysicsWorld3D;

class CollisionObject3D : public Node3D {
public:
    ~CollisionObject3D() override;

    // A body collides with another whose layer is in its mask (either way round).
    void set_collision_layer(std::uint32_t layer);
    std::uint32_t collision_layer() const { return _layer; }
    void set_collision_mask(std::uint32_t mask);
    std::uint32_t collision_mask() const { return _mask; }
    // Layers numbered 1 to 32.
    void set_collision_layer_value(int layer_number, bool value);
    bool get_collision_layer_value(int layer_number) const;
    void set_collision_mask_value(int layer_number, bool value);
    bool get_collision_mask_value(int layer_number) const;

    // The body in its world; 0 outside a tree.
    PhysicsBodyId get_rid() const { return _rid; }
    // The world the body lives in; null outside a tree.
    PhysicsWorld3D *get_world_3d() const { return _world.get(); }
    // The node behind `owner` as query results, contacts and area events report it (the
    // space's owner pointer of a body made by a node).
    static CollisionObject3D *from_owner(void *owner) {
        return static_cast<CollisionObject3D *>(owner);
    }

    // The shape nodes in the body's shape order.
    const std::vector<CollisionShape3D *> &shape_owners() const { return _shapes; }

    const char *class_name() const override { return "CollisionObject3D"; }

protected:
    explicit CollisionObject3D(PhysicsBodyMode mode);

    void _notification(int what) override;
    void _transform_changed() override;

    // The space and body while in a world, else null / 0.
    PhysicsSpace *_space() const;
    PhysicsBodyMode _body_mode() const { return _mode; }
    void _set_body_mode(PhysicsBodyMode mode);

    // Pushes the subclass's settings into a body just made.
    virtual void _body_created(PhysicsSpace &space, PhysicsBodyId body) {
        (void)space;
        (void)body;
    }
    // Before the body is freed.
    virtual void _body_freeing(PhysicsSpace &space, PhysicsBodyId body) {
        (void)space;
        (void)body;
    }
    // Moves the body to follow the node; by default at once (a teleport).
    virtual void _place_body(PhysicsSpace &space, PhysicsBodyId body, const Transform3D &global);
    // While true, transform changes come from the body itself and are not sent back to it.
    bool _following_body = false;

private:
    friend class CollisionShape3D;

    void _create_body();
    void _free_body(bool announce);
    int _shape_index(const CollisionShape3D *shape) const;
    void _add_shape(CollisionShape3D *shape);
    void _remove_shape(CollisionShape3D *shape);
    void _shape_replaced(CollisionShape3D *shape);
    void _shape_moved(CollisionShape3D *shape);
    void _shape_disabled(CollisionShape3D *shape);

    PhysicsBodyMode _mode;
    std::uint32_t _layer = 1;
    std::uint32_t _mask = 1;
    WeakRef<PhysicsWorld3D> _world;
    PhysicsBodyId _rid = 0;
    std::vector<CollisionShape3D *> _shapes;
};

}  // namespace engine
