/*
 * Finds a course's moving traps once, then tests a few speeds against where those traps are about
 * to be. The constructor keeps each trap with its collision boxes moved to the rest pose.
 * safe_speed poses the near ones at instants over the horizon, notes the boxes or holes to avoid,
 * and rolls an imagined ball through them at each speed, fastest first. Posing moves the real
 * bodies, so each must be put back at its current time before the method goes on.
 */
#include "trap_watch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "game/level/community_object_motion.h"
#include "game/modules/motion/motion_behaviour.h"
#include "game/modules/motion/trap_motion.h"

namespace velmora::autopilot {

namespace {

using engine::Vector3;

// A floor panel counts as open once it has turned this far from rest (its cosine).
constexpr float OPEN_COSINE = 0.99f;
// How far off the centre line the ball may roll, added to its radius.
constexpr float MARGIN = 0.2f;

void collect(engine::Node &node, std::vector<engine::Node *> &out) {
    for (engine::Node *child : node.children(true)) {
        out.push_back(child);
        collect(*child, out);
    }
}

}  // namespace

TrapWatch::TrapWatch(engine::Node *page) {
    if (!page) return;
    std::vector<engine::Node *> nodes;
    collect(*page, nodes);
    for (engine::Node *node : nodes) {
        auto *wrapper = dynamic_cast<CommunityObjectMotion *>(node);
        if (!wrapper) continue;
        for (engine::Node *controller : wrapper->controllers()) {
            // Hit arms and propellers are passed to the side, not waited for (the pilot's
            // hazards); a rocking deck carries the ball; only a floor that opens drops it.
            auto *motion = dynamic_cast<TrapMotion *>(controller);
            if (!motion || !motion->moving_body()) continue;
            if (motion->motion_type == TrapMotion::MotionType::WOBBLE) continue;
            Trap trap;
            trap.wrapper = engine::WeakRef<CommunityObjectMotion>(wrapper);
            trap.motion = engine::WeakRef<MotionBehaviour>(motion);
            if (motion->motion_type == TrapMotion::MotionType::FLIP_HOLD)
                trap.danger = Danger::FLOOR;
            engine::Node3D &body = *motion->moving_body();
            // The body may stand anywhere in its cycle when the watch is made. to_rest undoes the
            // present pose and applies the rest one, so a box frame multiplied by it lands where
            // that box lies at rest.
            const engine::Transform3D rest_body =
                motion->global_transform() * motion->base_transform();
            const engine::Transform3D to_rest =
                rest_body * body.global_transform().affine_inverse();
            for (Box box : _boxes(body)) {
                box.frame = to_rest * box.frame;
                trap.rest.push_back(box);
            }
            if (!trap.rest.empty()) _traps.push_back(std::move(trap));
        }
    }
}

// Gives the boxes as they stand at this moment, so safe_speed has to call it again after each
// posing. Disabled shapes and shapes other than boxes are passed over.
std::vector<TrapWatch::Box> TrapWatch::_boxes(engine::Node3D &body) {
    std::vector<Box> boxes;
    std::vector<engine::Node *> nodes{&body};
    collect(body, nodes);
    for (engine::Node *node : nodes) {
        auto *shape = dynamic_cast<engine::CollisionShape3D *>(node);
        if (!shape || shape->is_disabled()) continue;
        const auto *box = dynamic_cast<const engine::BoxShape3D *>(shape->shape().get());
        if (!box) continue;
        boxes.push_back({shape->global_transform(), box->size() * 0.5f});
    }
    return boxes;
}

bool TrapWatch::_near(const Trap &trap, const Vector3 &position) const {
    for (const Box &box : trap.rest)
        if ((box.frame.origin - position).length() < REACH) return true;
    return false;
}

float TrapWatch::safe_speed(const Vector3 &position, float speed, float radius,
                            const std::function<Vector3(float)> &ahead) {
    static constexpr float CANDIDATES[] = {TOP_SPEED, 9.0f, 6.0f, 3.5f, 0.0f};
    constexpr int SAMPLES = int(HORIZON / STEP) + 1;
    // Where each near trap's parts stand over the horizon: solid boxes to keep out of, or the
    // hole a floor panel leaves while it is open.
    struct Sample {
        std::vector<Box> solid;
        std::vector<Box> holes;
    };
    std::vector<Sample> samples(SAMPLES);
    bool any = false;
    for (const Trap &trap : _traps) {
        CommunityObjectMotion *wrapper = trap.wrapper.get();
        MotionBehaviour *motion = trap.motion.get();
        if (!wrapper || !motion || !motion->moving_body() || !_near(trap, position)) continue;
        any = true;
        engine::Node3D &body = *motion->moving_body();
        const double now = wrapper->time();
        for (int i = 0; i < SAMPLES; ++i) {
            // The look ahead is scaled to the trap's clock: at animation_speed 2, sample 10 is 0.5
            // s ahead for the ball but 1.0 s on for the trap.
            motion->_apply_motion(now + i * STEP * wrapper->animation_speed);
            if (trap.danger == Danger::SOLID) {
                for (const Box &box : _boxes(body)) samples[size_t(i)].solid.push_back(box);
            } else {
                const float turned = body.transform().basis.y.normalized().dot(
                    motion->base_transform().basis.y.normalized());
                // A cosine of 0.99 is a tilt of about 8 degrees from rest. The hole is made of the
                // panel's rest boxes, not its turned ones, since the gap is where the panel used
                // to lie.
                if (turned < OPEN_COSINE)
                    for (const Box &box : trap.rest) samples[size_t(i)].holes.push_back(box);
            }
        }
        motion->_apply_motion(now);
    }
    if (!any) return TOP_SPEED;

    auto touches = [&](const Sample &sample, const Vector3 &centre) {
        for (const Box &box : sample.solid) {
            const Vector3 q = box.frame.affine_inverse().xform(centre);
            const float reach = radius + MARGIN;
            // Tested in the box's own axes with its half extents grown by radius and margin, which
            // near the corners is a little stricter than a true sphere test.
            if (std::fabs(q.x) <= box.half.x + reach && std::fabs(q.y) <= box.half.y + reach &&
                std::fabs(q.z) <= box.half.z + reach)
                return true;
        }
        for (const Box &box : sample.holes) {
            const Vector3 q = box.frame.affine_inverse().xform(centre);
            // Sideways the ball's centre counts, not its rim, as it drops once the centre is past
            // the edge. The height window leaves out holes in decks well above or below.
            if (std::fabs(q.x) <= box.half.x + 0.2f && std::fabs(q.z) <= box.half.z + 0.2f &&
                q.y > -1.5f && q.y < radius + 1.5f)
                return true;
        }
        return false;
    };
    const Vector3 up(0, radius, 0);
    for (float wanted : CANDIDATES) {
        float v = speed, travelled = 0.0f;
        bool clear = true;
        for (int i = 0; i < SAMPLES && clear; ++i) {
            // Sample i belongs with the distance covered by that same instant, so the check comes
            // before the step is added. A ball already touching at i = 0 fails every candidate and
            // ends at the fallback below.
            if (touches(samples[size_t(i)], ahead(travelled) + up)) clear = false;
            // Pace changes gradually: from 6 m/s towards 12, one step gives 6.275 and about 0.307
            // m rolled; towards 3.5 it gives 5.6. The min and max keep it from overshooting the
            // wanted speed.
            const float dv = wanted > v ? SPEED_UP * float(STEP) : -SLOW_DOWN * float(STEP);
            const float next = wanted > v ? std::min(wanted, v + dv) : std::max(wanted, v + dv);
            travelled += (v + next) * 0.5f * float(STEP);
            v = next;
        }
        if (clear) return wanted;
    }
    // Caught whatever it does: get through as fast as it can.
    return TOP_SPEED;
}

}  // namespace velmora::autopilot
