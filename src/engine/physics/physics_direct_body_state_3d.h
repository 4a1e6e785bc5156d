// The state of one rigid body handed to its force integration callback inside a physics step:
// the step length, velocities, gravity, the contacts of the previous step, and forces and
// impulses to apply in this step.
#pragma once

#include <vector>

#include "engine/math/transform_3d.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsDirectBodyState3D {
public:
    float get_step() const { return _step; }
    const Transform3D &get_transform() const { return _transform; }
    Vector3 get_linear_velocity() const { return _linear_velocity; }
    void set_linear_velocity(const Vector3 &v) { _linear_velocity = v; }
    Vector3 get_angular_velocity() const { return _angular_velocity; }
    void set_angular_velocity(const Vector3 &w) { _angular_velocity = w; }
    Vector3 get_total_gravity() const { return _gravity; }
    float get_inverse_mass() const { return _inverse_mass; }
    float get_mass() const { return _inverse_mass > 0.0f ? 1.0f / _inverse_mass : 0.0f; }
    // Global velocity of the body's material at a global point.
    Vector3 get_velocity_at_position(const Vector3 &position) const {
        return _linear_velocity + _angular_velocity.cross(position - _transform.origin);
    }
    bool is_sleeping() const { return _sleeping; }
    void set_sleep_state(bool sleeping) { _sleeping = sleeping; }

    int get_contact_count() const { return static_cast<int>(_contacts.size()); }
    const std::vector<PhysicsContact> &get_contacts() const { return _contacts; }
    // Out-of-range indices give an empty contact.
    const PhysicsContact &get_contact(int index) const {
        static const PhysicsContact none;
        return index >= 0 && index < get_contact_count() ? _contacts[index] : none;
    }
    Vector3 get_contact_local_position(int i) const { return get_contact(i).local_position; }
    Vector3 get_contact_local_normal(int i) const { return get_contact(i).normal; }
    Vector3 get_contact_impulse(int i) const { return get_contact(i).impulse; }
    Vector3 get_contact_collider_position(int i) const { return get_contact(i).collider_position; }
    Vector3 get_contact_collider_velocity_at_position(int i) const {
        return get_contact(i).collider_velocity_at_position;
    }
    PhysicsBodyId get_contact_collider(int i) const { return get_contact(i).collider; }
    std::uint64_t get_contact_collider_id(int i) const { return get_contact(i).collider_id; }
    void *get_contact_collider_object(int i) const { return get_contact(i).collider_object; }

    // Forces act over this step only; impulses change the velocities at once.
    void apply_central_force(const Vector3 &force) { _force += force; }
    void apply_force(const Vector3 &force, const Vector3 &offset) {
        _force += force;
        _torque += offset.cross(force);
    }
    void apply_torque(const Vector3 &torque) { _torque += torque; }
    void apply_central_impulse(const Vector3 &impulse) {
        _linear_velocity += impulse * _inverse_mass;
    }

private:
    friend class PhysicsSpace;

    float _step = 0.0f;
    Transform3D _transform;
    Vector3 _linear_velocity;
    Vector3 _angular_velocity;
    Vector3 _gravity;
    float _inverse_mass = 0.0f;
    bool _sleeping = false;
    std::vector<PhysicsContact> _contacts;
    Vector3 _force;
    Vector3 _torque;
};

}  // namespace engine
