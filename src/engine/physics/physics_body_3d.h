// Base of the solid bodies (static, animatable, rigid): the surface they offer in contacts.
#pragma once

#include "engine/physics/collision_object_3d.h"

namespace engine {

class PhysicsBody3D : public CollisionObject3D {
public:
    // Per contact the smaller friction of the two bodies counts, and the sum of the bounces
    // (at most 1).
    void set_friction(float friction);
    float friction() const { return _friction; }
    void set_bounce(float bounce);
    float bounce() const { return _bounce; }

    const char *class_name() const override { return "PhysicsBody3D"; }

protected:
    explicit PhysicsBody3D(PhysicsBodyMode mode) : CollisionObject3D(mode) {}
    void _body_created(PhysicsSpace &space, PhysicsBodyId body) override;

private:
    float _friction = 1.0f;
    float _bounce = 0.0f;
};

}  // namespace engine
