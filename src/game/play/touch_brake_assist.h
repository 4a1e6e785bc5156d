// The ball's touch brake assist: while the ball is steered by touch, a bounded braking force when
// it slides against the direction the player pushes, so that reversing a touch stick brakes as
// firmly as the player means. It never pushes the ball on in the commanded direction: the force
// is at most what cancels the opposing slide within one step.
#pragma once

#include <vector>

#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics_types.h"

namespace engine {
class PhysicsDirectBodyState3D;
class RigidBody3D;
}  // namespace engine

namespace velmora {

class TouchBrakeAssist {
public:
    // Braking acceleration at full deflection, in world units per second squared.
    static constexpr float COUNTER_DECELERATION = 3.0f;
    // The least upward component of a contact normal that counts as ground.
    static constexpr float MIN_SUPPORT_UP = 0.55f;

    // Touch-controlled off, no command; the protection time goes only when asked.
    void reset(bool clear_protection = false);
    // Touch latches the assist on; only a non-zero non-touch input turns it off.
    void update_input(bool touch_active, engine::Vector2 input, engine::Vector3 world_direction);
    void protect_motion(double seconds);
    // From the body's force integration, once per physics step; may add one central force.
    void apply(const engine::RigidBody3D &body, engine::PhysicsDirectBodyState3D &state);
    // The same step on plain values: counts the protection down and returns the central force
    // to add (zero for none).
    engine::Vector3 step_force(double step, const engine::Vector3 &velocity,
                               const std::vector<engine::PhysicsContact> &contacts, float mass,
                               bool frozen, bool processing);

    bool touch_controlled() const { return _touch_controlled; }
    engine::Vector3 command() const { return _command; }
    float strength() const { return _strength; }
    double protection_time() const { return _protection_time; }

private:
    bool _touch_controlled = false;
    engine::Vector3 _command;
    float _strength = 0.0f;
    double _protection_time = 0.0;
};

}  // namespace velmora
