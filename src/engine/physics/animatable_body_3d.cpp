/*
 * Passes a move of the node to the physics space, as a kinematic move or a direct transform
 * change.
 */
#include "engine/physics/animatable_body_3d.h"

#include "engine/physics/physics_space.h"

namespace engine {

void AnimatableBody3D::_place_body(PhysicsSpace &space, PhysicsBodyId body,
                                   const Transform3D &global) {
    if (_sync_to_physics)
        space.body_move_kinematic(body, global);
    else
        space.body_set_transform(body, global);
}

}  // namespace engine
