// A simulated body: the ball, fragments, pushable blocks. After each physics step the node takes
// the body's new transform; moving the node teleports the body. `_integrate_forces` runs inside
// every step of an awake body, before the solver, with the body's state (step, velocities,
// contacts of the last step); changes made to the state apply to this step.
//
// Contacts are kept only up to `max_contacts_reported` (0 by default keeps none).
#pragma once

#include <vector>

#include "engine/physics/physics_body_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"

namespace engine {

class RigidBody3D : public PhysicsBody3D {
public:
    // A frozen body holds still as a static body, or follows its node as a kinematic one
    // (pushing and carrying what it touches).
    enum class FreezeMode { FREEZE_MODE_STATIC, FREEZE_MODE_KINEMATIC };

    RigidBody3D() : PhysicsBody3D(PhysicsBodyMode::Rigid) {}

    // At least 0.001; settable while simulated.
    void set_mass(float mass);
    float mass() const { return _mass; }
    void set_gravity_scale(float scale);
    float gravity_scale() const { return _gravity_scale; }
    // Fractions of velocity lost per second, 0 to 1.
    void set_linear_damp(float damp);
    float linear_damp() const { return _linear_damp; }
    void set_angular_damp(float damp);
    float angular_damp() const { return _angular_damp; }

    void set_freeze_enabled(bool frozen);
    bool is_freeze_enabled() const { return _freeze; }
    void set_freeze_mode(FreezeMode mode);
    FreezeMode freeze_mode() const { return _freeze_mode; }

    void set_linear_velocity(const Vector3 &velocity);
    Vector3 linear_velocity() const;
    void set_angular_velocity(const Vector3 &velocity);
    Vector3 angular_velocity() const;

    void set_can_sleep(bool can_sleep);
    bool can_sleep() const { return _can_sleep; }
    void set_sleeping(bool sleeping);
    bool is_sleeping() const;
    // Stops a small fast body at thin walls instead of letting it pass between two steps.
    void set_use_continuous_collision_detection(bool enabled);
    bool is_using_continuous_collision_detection() const { return _ccd; }
    // Turns the body's own gravity and damping off: `_integrate_forces` alone moves it.
    void set_use_custom_integrator(bool enabled);
    bool is_using_custom_integrator() const { return _custom_integrator; }

    void set_max_contacts_reported(int count);
    int max_contacts_reported() const { return _max_contacts; }
    // Contacts of the last step (at most `max_contacts_reported`).
    int get_contact_count() const;
    // The distinct bodies touched in the last step, in contact order.
    std::vector<CollisionObject3D *> get_colliding_bodies() const;
    // A copy of the body's state now, as `_integrate_forces` would see it.
    PhysicsDirectBodyState3D get_direct_state() const;

    void apply_central_impulse(const Vector3 &impulse);
    // `position` is the global point relative to the body's origin.
    void apply_impulse(const Vector3 &impulse, const Vector3 &position = {});
    void apply_torque_impulse(const Vector3 &impulse);
    // Forces act during the next step only.
    void apply_central_force(const Vector3 &force);
    void apply_force(const Vector3 &force, const Vector3 &position = {});
    void apply_torque(const Vector3 &torque);

    const char *class_name() const override { return "RigidBody3D"; }

protected:
    virtual void _integrate_forces(PhysicsDirectBodyState3D &state) { (void)state; }

    void _body_created(PhysicsSpace &space, PhysicsBodyId body) override;
    void _body_freeing(PhysicsSpace &space, PhysicsBodyId body) override;
    void _place_body(PhysicsSpace &space, PhysicsBodyId body, const Transform3D &global) override;

private:
    PhysicsBodyMode _mode_for_state() const;
    void _apply_damping();
    void _follow_body(const Transform3D &transform);

    float _mass = 1.0f;
    float _gravity_scale = 1.0f;
    float _linear_damp = 0.0f;
    float _angular_damp = 0.0f;
    bool _freeze = false;
    FreezeMode _freeze_mode = FreezeMode::FREEZE_MODE_STATIC;
    Vector3 _linear_velocity;
    Vector3 _angular_velocity;
    bool _can_sleep = true;
    bool _sleeping = false;
    bool _ccd = false;
    bool _custom_integrator = false;
    int _max_contacts = 0;
};

}  // namespace engine
