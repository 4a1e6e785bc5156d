// What the special modules ask of a body that may be the player's ball: whether it is the ball
// and alive, whether another holder has it, and whether it rests on a pad's top face. The ball's
// own members are read by name through the class registry, so any body that lacks them (a
// movable block) simply counts as never finishing.
#pragma once

#include "engine/math/basis.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {
class CollisionObject3D;
class Node;
class Node3D;
class RigidBody3D;
}  // namespace engine

namespace velmora {

class ModuleBall final {
public:
    static constexpr const char *PLAYER_GROUP = "player";
    static constexpr const char *CAPTURE_OWNER = "special_cannon_capture_owner";
    static constexpr const char *PNEUMATIC_LOCK = "special_pneumatic_lock";

    // A rigid body in group "player", or null.
    static engine::RigidBody3D *as_player(engine::Node *body);
    // Freed, out of the tree or being deleted.
    static bool is_gone(const engine::Node *body);
    // `_finishing` or `_awaiting_retry` is true; a body without them is never terminal.
    static bool is_terminal(const engine::Node &body);
    // Calls `protect_touch_momentum(seconds)` when the body offers it.
    static void protect_momentum(engine::Node &body, double seconds);
    // The capture-owner meta names a holder that still exists (other than `except`).
    static bool has_live_holder(const engine::Node &body, const engine::Node *except = nullptr);
    static bool is_finite(const engine::Vector3 &v);
    static bool is_finite(const engine::Transform3D &t);
    static bool is_degenerate(const engine::Basis &basis);

    // The pad test: the ball's centre lies above the platform's local y = 0 and one of its
    // contacts is with the platform, at a collider-side point within `height` of the top face
    // and within `half_x` / `half_z` of its centre (in the platform's frame), with a contact
    // normal whose dot product with `up` exceeds `min_dot` (or reaches it when `inclusive`).
    struct TopFace {
        float height = 0.05f;
        float half_x = 2.0f;
        float half_z = 2.0f;
        float min_dot = 0.75f;
        bool inclusive = false;
    };
    static bool touches_top(const engine::RigidBody3D &ball,
                            const engine::CollisionObject3D &platform, const engine::Vector3 &up,
                            const TopFace &face);
};

}  // namespace velmora
