// Records shared by the physics space, its bodies and its queries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {

class Shape3D;

// A body of a PhysicsSpace; ids are never reused within a space, 0 is "none".
using PhysicsBodyId = std::uint64_t;

// How a body takes part: static bodies never move by themselves, kinematic bodies are moved
// by their owner and push others, rigid bodies are simulated, areas only detect overlaps.
enum class PhysicsBodyMode { Static, Kinematic, Rigid, Area };

inline constexpr std::uint32_t PHYSICS_ALL_LAYERS = 0xffffffffu;

// One contact of a body with another in the last step. Positions are global.
struct PhysicsContact {
    Vector3 local_position;     // the point on this body
    Vector3 collider_position;  // the point on the other body
    Vector3 normal;             // unit, from the collider toward this body
    Vector3 impulse;            // along `normal`; its length is the impulse the solver applied
    // Velocity of the collider's material at the contact point (a moving deck's surface speed).
    Vector3 collider_velocity_at_position;
    PhysicsBodyId collider = 0;
    std::uint64_t collider_id = 0;  // the owner's object id
    void *collider_object = nullptr;
    int local_shape = 0;
    int collider_shape = 0;
    float depth = 0.0f;  // penetration, positive when the bodies overlap
};

struct PhysicsRayQuery {
    Vector3 from;
    Vector3 to;
    std::uint32_t collision_mask = PHYSICS_ALL_LAYERS;
    std::vector<PhysicsBodyId> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    // A ray that starts inside a convex shape hits it at its start, with a zero normal; when
    // false such shapes are passed through. Triangle meshes have no inside.
    bool hit_from_inside = false;
};

struct PhysicsRayResult {
    bool hit = false;
    Vector3 position;
    Vector3 normal;
    PhysicsBodyId collider = 0;
    std::uint64_t collider_id = 0;
    void *collider_object = nullptr;
    int shape = 0;
};

struct PhysicsShapeQuery {
    std::shared_ptr<const Shape3D> shape;
    Transform3D transform;
    // Used by cast_motion only: the sweep from `transform`.
    Vector3 motion;
    std::uint32_t collision_mask = PHYSICS_ALL_LAYERS;
    std::vector<PhysicsBodyId> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    // Extra distance that still counts as touching.
    float margin = 0.0f;
    int max_results = 32;
};

struct PhysicsShapeResult {
    PhysicsBodyId collider = 0;
    std::uint64_t collider_id = 0;
    void *collider_object = nullptr;
    int shape = 0;
    PhysicsBodyMode mode = PhysicsBodyMode::Static;
};

// Fractions of a shape query's motion: `safe` is the largest that leaves the shape free,
// `unsafe` the smallest at which it touches something; both are 1 when the sweep is free and
// both 0 when the shape already touches something at the start.
struct PhysicsMotionResult {
    float safe_fraction = 1.0f;
    float unsafe_fraction = 1.0f;
};

struct PhysicsAreaEvent {
    PhysicsBodyId other = 0;
    std::uint64_t other_id = 0;
    void *other_object = nullptr;
    bool other_is_area = false;
    bool entered = false;
};

}  // namespace engine
