/*
 * Turns the player's push and the ball's contacts into a braking force. `update_input` stores the
 * command's direction and strength, `protect_motion` sets a time without braking, and `step_force`
 * weighs both against the ground contact; `apply` feeds it from the physics state.
 */
#include "game/play/touch_brake_assist.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/physics/rigid_body_3d.h"

namespace velmora {

void TouchBrakeAssist::reset(bool clear_protection) {
    _touch_controlled = false;
    _command = {};
    _strength = 0.0f;
    if (clear_protection) _protection_time = 0.0;
}

void TouchBrakeAssist::update_input(bool touch_active, engine::Vector2 input,
                                    engine::Vector3 world_direction) {
    // A lifted finger with zero input leaves the latch as it was; the zero strength then stops the
    // force.
    if (touch_active)
        _touch_controlled = true;
    else if (input.length_squared() > 0.0f)
        _touch_controlled = false;
    const float length = world_direction.length();
    _command = length > 0.0f ? world_direction / length : engine::Vector3();
    _strength = std::min(input.length(), 1.0f);
}

void TouchBrakeAssist::protect_motion(double seconds) {
    // A shorter request never cuts a longer one that is still running.
    _protection_time = std::max(_protection_time, seconds);
}

void TouchBrakeAssist::apply(const engine::RigidBody3D &body,
                             engine::PhysicsDirectBodyState3D &state) {
    const engine::Vector3 force =
        step_force(state.get_step(), state.get_linear_velocity(), state.get_contacts(), body.mass(),
                   body.is_freeze_enabled(), body.is_physics_processing());
    if (force.length_squared() > 0.0f) state.apply_central_force(force);
}

engine::Vector3 TouchBrakeAssist::step_force(double step, const engine::Vector3 &velocity,
                                             const std::vector<engine::PhysicsContact> &contacts,
                                             float mass, bool frozen, bool processing) {
    // Read before the countdown, so a step that begins with time left is protected in full: 0.02 s
    // at 1/60 s steps covers two steps.
    const bool protected_now = _protection_time > 0.0;
    _protection_time = std::max(0.0, _protection_time - step);
    if (!_touch_controlled || protected_now || frozen || !processing) return {};
    if (_command.length_squared() == 0.0f || _strength <= 0.0001f) return {};

    int support = -1;
    float best_up = MIN_SUPPORT_UP;
    engine::Vector3 normal;
    for (int i = 0; i < int(contacts.size()); ++i) {
        const engine::Vector3 n = contacts[size_t(i)].normal.normalized();
        if (n.y > best_up) {
            best_up = n.y;
            support = i;
            normal = n;
        }
    }
    if (support < 0) return {};

    // Sliding is measured against the surface, so a ball carried along by a moving platform is not
    // braked.
    const engine::Vector3 relative =
        velocity - contacts[size_t(support)].collider_velocity_at_position;
    const float along_normal = relative.dot(normal);
    if (along_normal > 0.5f) return {};  // leaving the surface
    const engine::Vector3 tangent = relative - normal * along_normal;
    const float tangent_squared = tangent.length_squared();
    if (!std::isfinite(tangent_squared) || tangent_squared < 0.000001f) return {};

    // The command is laid flat on the surface, so that the force neither presses the ball in nor
    // lifts it off.
    engine::Vector3 direction = _command - normal * _command.dot(normal);
    const float direction_length = direction.length();
    if (direction_length <= 0.0f) return {};
    direction = direction / direction_length;
    const float opposing = -tangent.dot(direction);
    if (opposing <= 0.0f) return {};

    const double duration = std::max(step, 0.0001);
    // At full strength a slide of 1 m/s at 1/60 s steps is braked at the cap of 3, while 0.02 m/s
    // needs just 1.2 to stop in one step.
    const double acceleration =
        std::min(double(COUNTER_DECELERATION) * _strength, double(opposing) / duration);
    return direction * float(acceleration * mass);
}

}  // namespace velmora
