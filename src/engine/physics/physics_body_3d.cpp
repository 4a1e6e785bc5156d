/*
 * Keeps friction and bounce on the node and forwards changes to the space when there is one;
 * `_body_created` writes the kept values into a new body.
 */
#include "engine/physics/physics_body_3d.h"

#include "engine/physics/physics_space.h"

namespace engine {

void PhysicsBody3D::set_friction(float friction) {
    _friction = friction;
    if (PhysicsSpace *s = _space()) s->body_set_friction(get_rid(), friction);
}

void PhysicsBody3D::set_bounce(float bounce) {
    _bounce = bounce;
    if (PhysicsSpace *s = _space()) s->body_set_bounce(get_rid(), bounce);
}

void PhysicsBody3D::_body_created(PhysicsSpace &space, PhysicsBodyId body) {
    space.body_set_friction(body, _friction);
    space.body_set_bounce(body, _bounce);
}

}  // namespace engine
