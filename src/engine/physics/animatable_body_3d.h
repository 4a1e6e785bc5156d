// A body moved by its node (an animation, a tween, a trap's motion) that pushes and carries
// rigid bodies. With sync to physics (the default) a move of the node reaches the body during the
// next physics step, with the velocity that takes it there, so what rests on it rides along by
// friction. Without sync the body jumps to the node's place at once and carries nothing.
#pragma once

#include "engine/physics/static_body_3d.h"

namespace engine {

class AnimatableBody3D : public StaticBody3D {
public:
    AnimatableBody3D() : StaticBody3D(PhysicsBodyMode::Kinematic) {}

    void set_sync_to_physics(bool enabled) { _sync_to_physics = enabled; }
    bool is_sync_to_physics_enabled() const { return _sync_to_physics; }

    const char *class_name() const override { return "AnimatableBody3D"; }

protected:
    void _place_body(PhysicsSpace &space, PhysicsBodyId body, const Transform3D &global) override;

private:
    bool _sync_to_physics = true;
};

}  // namespace engine
