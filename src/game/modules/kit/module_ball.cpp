/*
 * Answers stateless questions about a body that modules may be dealing with: its identity, its
 * life, its holder, and its contact with a platform. State kept by the body itself is reached by
 * name through the class registry or its metadata, so nothing here depends on the ball's class.
 * The finite and degenerate tests serve as guards before a vector or transform is used.
 */
#include "game/modules/kit/module_ball.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/variant.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/resource/class_db.h"

namespace velmora {

namespace {

// A failed lookup gives false before the value is read, which is how a body without the member
// passes.
bool member_is_true(const engine::Node &body, const char *member) {
    engine::Variant value;
    return engine::ClassDB::instance().get(body, member, value) && value.as_bool();
}

}  // namespace

engine::RigidBody3D *ModuleBall::as_player(engine::Node *body) {
    auto *rigid = dynamic_cast<engine::RigidBody3D *>(body);
    return rigid && rigid->is_in_group(PLAYER_GROUP) ? rigid : nullptr;
}

bool ModuleBall::is_gone(const engine::Node *body) {
    return !body || !body->is_inside_tree() || body->is_queued_for_deletion();
}

bool ModuleBall::is_terminal(const engine::Node &body) {
    return member_is_true(body, "_finishing") || member_is_true(body, "_awaiting_retry");
}

void ModuleBall::protect_momentum(engine::Node &body, double seconds) {
    engine::ClassDB &classes = engine::ClassDB::instance();
    if (classes.has_method(body, "protect_touch_momentum"))
        classes.call(body, "protect_touch_momentum", {engine::Variant(seconds)});
}

bool ModuleBall::has_live_holder(const engine::Node &body, const engine::Node *except) {
    if (!body.has_meta(CAPTURE_OWNER)) return false;
    // A meta that is present but no longer yields an object counts as no holder, so a stale entry
    // does not block a new capture.
    engine::Object *holder = body.get_meta(CAPTURE_OWNER).as_object();
    return holder && holder != except;
}

bool ModuleBall::is_finite(const engine::Vector3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool ModuleBall::is_finite(const engine::Transform3D &t) {
    return is_finite(t.basis.x) && is_finite(t.basis.y) && is_finite(t.basis.z) &&
           is_finite(t.origin);
}

bool ModuleBall::is_degenerate(const engine::Basis &basis) {
    const float det = basis.determinant();
    // The determinant is the volume scale: a uniform scale of 0.1 gives 0.001 and passes, while
    // 0.005 gives 0.000000125 and counts as degenerate.
    return !std::isfinite(det) || std::fabs(det) < 0.000001f;
}

bool ModuleBall::touches_top(const engine::RigidBody3D &ball,
                             const engine::CollisionObject3D &platform, const engine::Vector3 &up,
                             const TopFace &face) {
    // The inverse takes the platform's scale out as well, so the limits in `face` are in the
    // platform's local units.
    const engine::Transform3D frame = platform.global_transform().affine_inverse();
    if (frame.xform(ball.global_position()).y <= 0.0f) return false;
    const engine::PhysicsDirectBodyState3D state = ball.get_direct_state();
    for (const engine::PhysicsContact &contact : state.get_contacts()) {
        // Either match is enough, by object or by body id; a contact is skipped only when both
        // differ.
        if (contact.collider_object != static_cast<const void *>(&platform) &&
            contact.collider != platform.get_rid())
            continue;
        const engine::Vector3 local = frame.xform(contact.collider_position);
        if (std::fabs(local.y) > face.height || std::fabs(local.x) > face.half_x ||
            std::fabs(local.z) > face.half_z)
            continue;
        // With a unit `up`, the default limit of 0.75 accepts normals within about 41 degrees of
        // it.
        const float facing = contact.normal.dot(up);
        if (face.inclusive ? facing >= face.min_dot : facing > face.min_dot) return true;
    }
    return false;
}

}  // namespace velmora
