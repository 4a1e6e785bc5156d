// One ball taken hold of by a holder module (cannon, full-stop zone, tube): what the ball was
// before, so that letting go gives it back, and the capture-owner meta that keeps every other
// holder away meanwhile.
#pragma once

#include "engine/core/object.h"
#include "engine/math/vector3.h"

namespace engine {
class Node;
class RigidBody3D;
}  // namespace engine

namespace velmora {

class BallHold final {
public:
    // Saves the ball's freeze flag, whether its own physics update runs and its velocities,
    // names `holder` in the capture-owner meta, switches the ball's update off, freezes it and
    // stops it.
    void take(engine::RigidBody3D &ball, engine::Node &holder);
    // Gives the ball back: `freeze` as saved unless it is finishing or awaiting a retry (its own
    // sequence owns it then), its own physics update as saved, the saved velocities only when
    // asked, and the meta removed when it still names `holder`. Forgets the ball.
    void release(engine::Node &holder, bool restore_velocities);
    // Forgets the ball and the saved state without touching the ball.
    void clear();

    engine::RigidBody3D *ball() const { return _ball.get(); }
    bool holds() const { return _ball.get() != nullptr; }
    const engine::Vector3 &saved_linear_velocity() const { return _linear; }

private:
    engine::WeakRef<engine::RigidBody3D> _ball;
    bool _freeze = false;
    bool _physics = true;
    engine::Vector3 _linear;
    engine::Vector3 _angular;
};

}  // namespace velmora
