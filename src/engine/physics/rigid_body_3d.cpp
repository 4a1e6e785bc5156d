/*
 * Keeps the settings of a simulated body in the node and forwards each change to the space when
 * there is one, so the setters work in or out of a world. `_body_created` replays the stored
 * values onto a new body, and `_body_freeing` reads velocities and sleep back before the body
 * goes. In between, the space drives the node through two callbacks, one ahead of the solver and
 * one after a step that moved the body. Impulses and forces are not stored, so without a space
 * they are dropped.
 */
#include "engine/physics/rigid_body_3d.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_space.h"
#include "engine/physics/physics_world_3d.h"

namespace engine {

namespace {
// The same floor that the space documents for `body_set_mass`, applied here too so that `mass()`
// agrees with the body.
constexpr float MIN_MASS = 0.001f;
}

// The freeze mode counts only while the body is frozen; otherwise the body is simulated whatever
// the mode says.
PhysicsBodyMode RigidBody3D::_mode_for_state() const {
    if (!_freeze) return PhysicsBodyMode::Rigid;
    return _freeze_mode == FreezeMode::FREEZE_MODE_KINEMATIC ? PhysicsBodyMode::Kinematic
                                                             : PhysicsBodyMode::Static;
}

void RigidBody3D::set_mass(float mass) {
    // A mass of 0 or -5 becomes 0.001, while NaN and infinity become 1. The finite test is needed
    // because `std::max` alone would let positive infinity through.
    _mass = std::isfinite(mass) ? std::max(MIN_MASS, mass) : 1.0f;
    if (PhysicsSpace *s = _space()) s->body_set_mass(get_rid(), _mass);
}

void RigidBody3D::set_gravity_scale(float scale) {
    _gravity_scale = scale;
    if (PhysicsSpace *s = _space()) s->body_set_gravity_scale(get_rid(), scale);
}

// The space takes both damping values in one call, so a change to either sends the pair.
void RigidBody3D::_apply_damping() {
    if (PhysicsSpace *s = _space()) s->body_set_damping(get_rid(), _linear_damp, _angular_damp);
}

void RigidBody3D::set_linear_damp(float damp) {
    // Clamped before it is stored: 1.5 is kept as 1 and -0.2 as 0.
    _linear_damp = std::clamp(damp, 0.0f, 1.0f);
    _apply_damping();
}

void RigidBody3D::set_angular_damp(float damp) {
    _angular_damp = std::clamp(damp, 0.0f, 1.0f);
    _apply_damping();
}

void RigidBody3D::set_freeze_enabled(bool frozen) {
    if (frozen == _freeze) return;
    // Must be set before `_mode_for_state()` runs, since that reads the new flag.
    _freeze = frozen;
    _set_body_mode(_mode_for_state());
    // Simulated again from where the node is now.
    if (!frozen) {
        if (PhysicsSpace *s = _space()) s->body_set_transform(get_rid(), global_transform());
    }
}

void RigidBody3D::set_freeze_mode(FreezeMode mode) {
    _freeze_mode = mode;
    // On an unfrozen body the mode is only remembered and takes effect at the next freeze.
    if (_freeze) _set_body_mode(_mode_for_state());
}

void RigidBody3D::set_linear_velocity(const Vector3 &velocity) {
    _linear_velocity = velocity;
    if (PhysicsSpace *s = _space()) s->body_set_linear_velocity(get_rid(), velocity);
}

// Inside a world the body is asked, because the solver changes its velocity without touching the
// field. Outside one, the field holds the last value set or saved.
Vector3 RigidBody3D::linear_velocity() const {
    PhysicsSpace *s = _space();
    return s ? s->body_get_linear_velocity(get_rid()) : _linear_velocity;
}

void RigidBody3D::set_angular_velocity(const Vector3 &velocity) {
    _angular_velocity = velocity;
    if (PhysicsSpace *s = _space()) s->body_set_angular_velocity(get_rid(), velocity);
}

Vector3 RigidBody3D::angular_velocity() const {
    PhysicsSpace *s = _space();
    return s ? s->body_get_angular_velocity(get_rid()) : _angular_velocity;
}

void RigidBody3D::set_can_sleep(bool can_sleep) {
    _can_sleep = can_sleep;
    if (PhysicsSpace *s = _space()) s->body_set_can_sleep(get_rid(), can_sleep);
}

// The field serves as the starting state of the next body; while a body exists, `is_sleeping()`
// reads the body, which may have slept or woken since.
void RigidBody3D::set_sleeping(bool sleeping) {
    _sleeping = sleeping;
    if (PhysicsSpace *s = _space()) s->body_set_sleeping(get_rid(), sleeping);
}

bool RigidBody3D::is_sleeping() const {
    PhysicsSpace *s = _space();
    return s ? s->body_is_sleeping(get_rid()) : _sleeping;
}

void RigidBody3D::set_use_continuous_collision_detection(bool enabled) {
    _ccd = enabled;
    if (PhysicsSpace *s = _space()) s->body_set_continuous_cd(get_rid(), enabled);
}

void RigidBody3D::set_use_custom_integrator(bool enabled) {
    _custom_integrator = enabled;
    if (PhysicsSpace *s = _space()) s->body_set_custom_integrator(get_rid(), enabled);
}

void RigidBody3D::set_max_contacts_reported(int count) {
    // Negative counts become 0, which keeps no contacts.
    _max_contacts = std::max(0, count);
    if (PhysicsSpace *s = _space()) s->body_set_max_contacts_reported(get_rid(), _max_contacts);
}

int RigidBody3D::get_contact_count() const {
    PhysicsSpace *s = _space();
    // `body_get_contacts` returns a vector by value, so a caller that also needs the contacts does
    // better to fetch them once.
    return s ? static_cast<int>(s->body_get_contacts(get_rid()).size()) : 0;
}

std::vector<CollisionObject3D *> RigidBody3D::get_colliding_bodies() const {
    std::vector<CollisionObject3D *> out;
    PhysicsSpace *s = _space();
    if (!s) return out;
    PhysicsWorld3D *world = get_world_3d();
    for (const PhysicsContact &c : s->body_get_contacts(get_rid())) {
        CollisionObject3D *other = world->object_of(c.collider);
        // Contacts with A, A, B give A, B: a body touched at several points is listed once, at its
        // first contact. Ids that no longer map to a node are skipped.
        if (other && std::find(out.begin(), out.end(), other) == out.end()) out.push_back(other);
    }
    return out;
}

PhysicsDirectBodyState3D RigidBody3D::get_direct_state() const {
    PhysicsSpace *s = _space();
    // Outside a world the caller gets a default-constructed state, not the stored velocities.
    return s ? s->body_get_direct_state(get_rid()) : PhysicsDirectBodyState3D();
}

void RigidBody3D::apply_central_impulse(const Vector3 &impulse) {
    if (PhysicsSpace *s = _space()) s->body_apply_central_impulse(get_rid(), impulse);
}

void RigidBody3D::apply_impulse(const Vector3 &impulse, const Vector3 &position) {
    if (PhysicsSpace *s = _space()) s->body_apply_impulse(get_rid(), impulse, position);
}

void RigidBody3D::apply_torque_impulse(const Vector3 &impulse) {
    if (PhysicsSpace *s = _space()) s->body_apply_torque_impulse(get_rid(), impulse);
}

void RigidBody3D::apply_central_force(const Vector3 &force) {
    if (PhysicsSpace *s = _space()) s->body_apply_central_force(get_rid(), force);
}

void RigidBody3D::apply_force(const Vector3 &force, const Vector3 &position) {
    if (PhysicsSpace *s = _space()) s->body_apply_force(get_rid(), force, position);
}

void RigidBody3D::apply_torque(const Vector3 &torque) {
    if (PhysicsSpace *s = _space()) s->body_apply_torque(get_rid(), torque);
}

// Every setting that can be changed before the body exists has to be replayed here, or a value set
// outside the tree would be lost. The base class does its own setup first.
void RigidBody3D::_body_created(PhysicsSpace &space, PhysicsBodyId body) {
    PhysicsBody3D::_body_created(space, body);
    space.body_set_mass(body, _mass);
    space.body_set_gravity_scale(body, _gravity_scale);
    space.body_set_damping(body, _linear_damp, _angular_damp);
    space.body_set_can_sleep(body, _can_sleep);
    space.body_set_continuous_cd(body, _ccd);
    space.body_set_custom_integrator(body, _custom_integrator);
    space.body_set_max_contacts_reported(body, _max_contacts);
    space.body_set_linear_velocity(body, _linear_velocity);
    space.body_set_angular_velocity(body, _angular_velocity);
    // Applied after the velocities, and only when the stored flag is true.
    if (_sleeping) space.body_set_sleeping(body, true);
    // The body holds the node only while it exists; both callbacks go with it.
    space.body_set_force_integration_callback(
        body, [this](PhysicsDirectBodyState3D &state) { _integrate_forces(state); });
    space.body_set_moved_callback(body, [this](const Transform3D &t) { _follow_body(t); });
}

void RigidBody3D::_body_freeing(PhysicsSpace &space, PhysicsBodyId body) {
    // Kept for a later entry into a tree.
    _linear_velocity = space.body_get_linear_velocity(body);
    // The setters alone write these fields during simulation, so they are out of date until this
    // point. Once the space is gone the getters fall back to them. Mass, damping and the other
    // settings need no reading back, as the node already holds what it sent.
    _angular_velocity = space.body_get_angular_velocity(body);
    _sleeping = space.body_is_sleeping(body);
}

void RigidBody3D::_place_body(PhysicsSpace &space, PhysicsBodyId body, const Transform3D &global) {
    // Only a kinematic freeze moves the body with a velocity, which lets it push and carry. A
    // simulated or static-frozen body is teleported.
    if (_freeze && _freeze_mode == FreezeMode::FREEZE_MODE_KINEMATIC)
        space.body_move_kinematic(body, global);
    else
        space.body_set_transform(body, global);
}

// The flag is up only while the node's transform is being set, marking the change as one that came
// from the body. Moving the node otherwise teleports the body, so the flag has to be lowered again
// right after.
void RigidBody3D::_follow_body(const Transform3D &transform) {
    _following_body = true;
    set_global_transform(transform);
    _following_body = false;
}

}  // namespace engine
