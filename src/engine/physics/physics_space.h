// One simulated 3D world: bodies with shapes, layers and masks, stepped at a fixed rate, and the
// queries that game code asks of it (rays, shape overlaps, shape casts). Nothing user-supplied
// runs inside the solver: force integration runs just before it, moved-body notices just after
// it, and area enter/exit events wait in a queue until flush_events().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/math/transform_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/shape_3d.h"

namespace engine {

class PhysicsSpace {
public:
    static constexpr float DEFAULT_GRAVITY = 9.8f;
    static constexpr float STEP = 1.0f / 60.0f;

    PhysicsSpace();
    ~PhysicsSpace();
    PhysicsSpace(const PhysicsSpace &) = delete;
    PhysicsSpace &operator=(const PhysicsSpace &) = delete;

    void set_gravity(const Vector3 &gravity);
    Vector3 gravity() const;

    // --- bodies: calls with an unknown id do nothing and read as defaults ---
    PhysicsBodyId create_body(PhysicsBodyMode mode);
    // Areas holding the body announce its exit at the next flush_events().
    void free_body(PhysicsBodyId body);
    bool has_body(PhysicsBodyId body) const;
    void body_set_mode(PhysicsBodyId body, PhysicsBodyMode mode);
    PhysicsBodyMode body_get_mode(PhysicsBodyId body) const;
    // The object reported as collider in contacts, rays, queries and area events.
    void body_set_owner(PhysicsBodyId body, std::uint64_t owner_id, void *owner);
    std::uint64_t body_get_owner_id(PhysicsBodyId body) const;
    void *body_get_owner(PhysicsBodyId body) const;
    // A body with a shape in a layer in the other's mask (either way round) collides with it.
    void body_set_collision_layer(PhysicsBodyId body, std::uint32_t layer);
    std::uint32_t body_get_collision_layer(PhysicsBodyId body) const;
    void body_set_collision_mask(PhysicsBodyId body, std::uint32_t mask);
    std::uint32_t body_get_collision_mask(PhysicsBodyId body) const;

    // Shapes, in body space. Their scale (and the body transform's scale) is applied to the
    // shape; a disabled shape takes no part in anything. Returns the new shape's index.
    int body_add_shape(PhysicsBodyId body, std::shared_ptr<const Shape3D> shape,
                       const Transform3D &local = {}, bool disabled = false);
    void body_set_shape(PhysicsBodyId body, int index, std::shared_ptr<const Shape3D> shape);
    void body_set_shape_transform(PhysicsBodyId body, int index, const Transform3D &local);
    void body_set_shape_disabled(PhysicsBodyId body, int index, bool disabled);
    void body_remove_shape(PhysicsBodyId body, int index);
    void body_clear_shapes(PhysicsBodyId body);
    int body_get_shape_count(PhysicsBodyId body) const;

    // Places the body at once (a teleport); a kinematic body placed this way has no velocity.
    void body_set_transform(PhysicsBodyId body, const Transform3D &transform);
    // A kinematic body reaches `target` during the next step, with the velocity that takes it
    // there, so it pushes and carries what it touches.
    void body_move_kinematic(PhysicsBodyId body, const Transform3D &target);
    Transform3D body_get_transform(PhysicsBodyId body) const;
    AABB body_get_aabb(PhysicsBodyId body) const;

    void body_set_linear_velocity(PhysicsBodyId body, const Vector3 &velocity);
    Vector3 body_get_linear_velocity(PhysicsBodyId body) const;
    void body_set_angular_velocity(PhysicsBodyId body, const Vector3 &velocity);
    Vector3 body_get_angular_velocity(PhysicsBodyId body) const;
    // Rigid bodies; at least 0.001.
    void body_set_mass(PhysicsBodyId body, float mass);
    float body_get_mass(PhysicsBodyId body) const;
    // Combined per contact: friction the smaller of the two, bounce the sum capped at 1.
    void body_set_friction(PhysicsBodyId body, float friction);
    float body_get_friction(PhysicsBodyId body) const;
    void body_set_bounce(PhysicsBodyId body, float bounce);
    float body_get_bounce(PhysicsBodyId body) const;
    void body_set_gravity_scale(PhysicsBodyId body, float scale);
    void body_set_damping(PhysicsBodyId body, float linear, float angular);
    // Continuous collision detection: a small fast body stops at a thin wall instead of
    // passing through it between two steps.
    void body_set_continuous_cd(PhysicsBodyId body, bool enabled);
    void body_set_can_sleep(PhysicsBodyId body, bool can_sleep);
    void body_set_sleeping(PhysicsBodyId body, bool sleeping);
    bool body_is_sleeping(PhysicsBodyId body) const;
    // Replaces gravity and damping by the force integration callback alone.
    void body_set_custom_integrator(PhysicsBodyId body, bool enabled);
    bool body_get_custom_integrator(PhysicsBodyId body) const;

    void body_apply_central_impulse(PhysicsBodyId body, const Vector3 &impulse);
    // `offset` is the global point relative to the body's origin.
    void body_apply_impulse(PhysicsBodyId body, const Vector3 &impulse, const Vector3 &offset);
    void body_apply_torque_impulse(PhysicsBodyId body, const Vector3 &impulse);
    // Forces act during the next step only.
    void body_apply_central_force(PhysicsBodyId body, const Vector3 &force);
    void body_apply_force(PhysicsBodyId body, const Vector3 &force, const Vector3 &offset);
    void body_apply_torque(PhysicsBodyId body, const Vector3 &torque);

    // How many contacts of the last step are kept for the body (deepest first); 0 keeps none.
    void body_set_max_contacts_reported(PhysicsBodyId body, int count);
    int body_get_max_contacts_reported(PhysicsBodyId body) const;
    std::vector<PhysicsContact> body_get_contacts(PhysicsBodyId body) const;
    // A copy of the body's state as its force integration would see it now (contacts of the
    // last step, a step of STEP); forces and impulses applied to the copy go nowhere.
    PhysicsDirectBodyState3D body_get_direct_state(PhysicsBodyId body) const;
    // Called for an awake rigid body in every step before the solver runs.
    void body_set_force_integration_callback(PhysicsBodyId body,
                                             std::function<void(PhysicsDirectBodyState3D &)> cb);
    // Called after every step in which the rigid body moved, with its new transform.
    void body_set_moved_callback(PhysicsBodyId body, std::function<void(const Transform3D &)> cb);

    // --- areas ---
    // A monitoring area reports bodies (and monitorable areas) in its mask that overlap it.
    // Turning monitoring off announces the exit of everything inside; turning it back on
    // announces whatever is inside after the next step.
    void area_set_monitoring(PhysicsBodyId area, bool monitoring);
    bool area_is_monitoring(PhysicsBodyId area) const;
    void area_set_monitorable(PhysicsBodyId area, bool monitorable);
    bool area_is_monitorable(PhysicsBodyId area) const;
    void area_set_event_callback(PhysicsBodyId area,
                                 std::function<void(const PhysicsAreaEvent &)> cb);
    // In order of entry.
    std::vector<PhysicsBodyId> area_get_overlapping(PhysicsBodyId area) const;
    bool area_overlaps(PhysicsBodyId area, PhysicsBodyId other) const;

    // --- stepping ---
    // One solver step of `delta` seconds (STEP in the main loop).
    void step(float delta = STEP);
    // Delivers the area events gathered since the last flush, in order. Callbacks may change
    // bodies; events they cause wait for the next flush.
    void flush_events();
    bool is_stepping() const;
    std::uint64_t step_count() const;

    // --- queries ---
    PhysicsRayResult intersect_ray(const PhysicsRayQuery &query) const;
    // Bodies touching the query shape (sphere, box or any convex shape) at its transform.
    std::vector<PhysicsShapeResult> intersect_shape(const PhysicsShapeQuery &query) const;
    // Sweeps the query shape along query.motion.
    PhysicsMotionResult cast_motion(const PhysicsShapeQuery &query) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
