/*
 * Freezes a ball for a holder and later puts its earlier state back. take() and release() work as
 * a pair: a second take() on the same ball before release() would save the frozen, stopped state
 * over the real one.
 */
#include "game/modules/kit/ball_hold.h"

#include "engine/core/variant.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/kit/module_ball.h"

namespace velmora {

void BallHold::take(engine::RigidBody3D &ball, engine::Node &holder) {
    _ball = engine::WeakRef<engine::RigidBody3D>(&ball);
    // Read everything before the calls below change it.
    _freeze = ball.is_freeze_enabled();
    _physics = ball.is_physics_processing();
    _linear = ball.linear_velocity();
    _angular = ball.angular_velocity();
    ball.set_meta(ModuleBall::CAPTURE_OWNER,
                  engine::Variant(engine::WeakRef<engine::Object>(&holder)));
    ball.set_physics_process(false);
    ball.set_freeze_enabled(true);
    ball.set_linear_velocity({});
    ball.set_angular_velocity({});
}

void BallHold::release(engine::Node &holder, bool restore_velocities) {
    engine::RigidBody3D *ball = _ball.get();
    if (ball) {
        if (!ModuleBall::is_terminal(*ball)) ball->set_freeze_enabled(_freeze);
        ball->set_physics_process(_physics);
        if (restore_velocities) {
            ball->set_linear_velocity(_linear);
            ball->set_angular_velocity(_angular);
        }
        // If another holder has claimed the ball since, its entry stays.
        if (ball->has_meta(ModuleBall::CAPTURE_OWNER) &&
            ball->get_meta(ModuleBall::CAPTURE_OWNER).as_object() == &holder)
            ball->remove_meta(ModuleBall::CAPTURE_OWNER);
    }
    // Runs even when the ball no longer exists, so the hold can be used again.
    clear();
}

void BallHold::clear() {
    _ball.reset();
    _freeze = false;
    _physics = true;
    _linear = {};
    _angular = {};
}

}  // namespace velmora
