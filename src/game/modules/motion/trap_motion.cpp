/*
 * Works out where a moving body stands at a given time, starting afresh from the base transform on
 * each call, so no error builds up from frame to frame. Periodic kinds read a phase counted in
 * cycles, while timed kinds read the seconds elapsed within the current cycle and pick a stage
 * from them. Before that, the body can be prepared by repainting the meshes below it and copying
 * nested collision shapes onto it.
 */
#include "game/modules/motion/trap_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh_instance_3d.h"

namespace velmora {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// The comparison relies on a zero vector staying zero when normalized, so an unset axis gets the
// fallback instead of reaching the rotation code.
engine::Vector3 unit_or(const engine::Vector3 &v, const engine::Vector3 &fallback) {
    const engine::Vector3 n = v.normalized();
    return n == engine::Vector3() ? fallback : n;
}

// The turn is applied after the base, so the axis is read in the parent's frame and the authored
// orientation is kept.
engine::Basis turned(const engine::Vector3 &axis, double angle, const engine::Basis &base) {
    return engine::Basis::from_axis_angle(axis, static_cast<float>(angle)) * base;
}

// Goes depth first, each parent before its children. The starting node itself is not visited,
// which both callers below depend on.
void for_each_below(engine::Node &node, const std::function<void(engine::Node &)> &visit) {
    for (engine::Node *child : node.children(true)) {
        visit(*child);
        for_each_below(*child, visit);
    }
}

}  // namespace

// Flip and hold waits twice, once turned and once at rest: the defaults give 0.18 + 0.9 + 0.75 =
// 1.83 s, against 1.38 s for the other timed kinds. The floor of 0.01 keeps the modulo's divisor
// above zero.
double TrapMotion::cycle_length() const {
    if (motion_type == MotionType::FLIP_HOLD)
        return std::max(0.01, attack_time + 2.0 * wait_time + return_time);
    return std::max(0.01, attack_time + return_time + wait_time);
}

engine::Node3D *TrapMotion::_find_body() {
    return dynamic_cast<engine::Node3D *>(get_node("MovingBody"));
}

void TrapMotion::_prepare_body() {
    engine::Node3D *body = moving_body();
    if (!body) return;
    // Only meshes below the body are repainted; a mesh that is the body itself keeps its material.
    if (moving_material_override)
        for_each_below(*body, [this](engine::Node &node) {
            if (auto *mesh = dynamic_cast<engine::MeshInstance3D *>(&node))
                mesh->set_material_override(moving_material_override);
        });
    if (build_collision_proxies_from_children) _build_collision_proxies(*body);
}

void TrapMotion::_build_collision_proxies(engine::Node3D &body) {
    // Shapes are collected first and copied afterwards, so the walk does not meet the proxies it
    // causes.
    std::vector<engine::CollisionShape3D *> sources;
    for_each_below(body, [&](engine::Node &node) {
        if (auto *object = dynamic_cast<engine::CollisionObject3D *>(&node)) {
            object->set_collision_layer(0);
            object->set_collision_mask(0);
        }
        auto *shape = dynamic_cast<engine::CollisionShape3D *>(&node);
        // Direct children already belong to the body and need no copy. Proxies become direct
        // children and their sources are disabled, so a repeated call would gather neither again.
        if (shape && shape->parent() != &body && shape->shape() && !shape->is_disabled())
            sources.push_back(shape);
    });
    // Takes global placements into the body's frame: with an unrotated, unscaled body at x = 5, a
    // source at x = 7 gets a proxy at x = 2.
    const engine::Transform3D to_body = body.global_transform().affine_inverse();
    int index = 0;
    for (engine::CollisionShape3D *source : sources) {
        auto *proxy = new engine::CollisionShape3D();
        char name[32];
        std::snprintf(name, sizeof name, "RuntimeCollision%02d", index++);
        proxy->set_name(name);
        proxy->set_shape(source->shape());
        proxy->set_transform(to_body * source->global_transform());
        body.add_child(proxy, engine::Node::InternalMode::BACK);
        // Switched off once copied, so the same shape does not count twice.
        source->set_disabled(true);
    }
}

engine::Transform3D TrapMotion::_pose(double t) const {
    const engine::Transform3D &base = base_transform();
    engine::Transform3D pose = base;
    const engine::Vector3 a = unit_or(motion_axis, engine::Vector3::up());
    // Speed acts on the phase alone; the timed kinds get their pace from their stage lengths.
    const double phase = t * speed + phase_offset;
    const double theta_max = angle_degrees * std::numbers::pi / 180.0;
    const double period = cycle_length();
    // The offset is a fraction of the cycle, so 0.25 of a 1.38 s cycle starts 0.345 s in.
    const double c = motion_mod(t + phase_offset * period, period);
    auto stroke = [](double elapsed, double length) { return elapsed / std::max(length, 0.001); };

    switch (motion_type) {
        case MotionType::ROTATE:
            pose.basis = turned(a, TAU * phase, base.basis);
            break;
        case MotionType::PING_PONG:
            pose.origin += a * static_cast<float>(std::sin(TAU * phase) * distance);
            break;
        // Out, straight back, then at rest for the wait: with the defaults the return ends at 0.93
        // s and the body stays at its base until 1.38 s.
        case MotionType::STRIKE: {
            double amount = 0.0;
            if (c < attack_time)
                amount = distance * motion_ease_out(stroke(c, attack_time));
            else if (c < attack_time + return_time)
                amount = distance * (1.0 - motion_smooth(stroke(c - attack_time, return_time)));
            pose.origin += a * static_cast<float>(amount);
            break;
        }
        case MotionType::TILT:
            pose.basis = turned(a, theta_max * std::sin(TAU * phase), base.basis);
            break;
        // Unlike a strike, this waits at the far end. Squaring the progress gives constant
        // acceleration: halfway through the attack, a 2 m drop has covered 0.5 m. Travel follows
        // the axis as given, so falling needs an axis that points down.
        case MotionType::DROP: {
            double amount;
            if (c < attack_time) {
                const double p = std::clamp(stroke(c, attack_time), 0.0, 1.0);
                amount = distance * p * p;
            } else if (c < attack_time + wait_time) {
                amount = distance;
            } else {
                amount = distance *
                         (1.0 - motion_smooth(stroke(c - attack_time - wait_time, return_time)));
            }
            pose.origin += a * static_cast<float>(amount);
            break;
        }
        case MotionType::FLIP_HOLD: {
            double theta = 0.0;
            if (c < attack_time)
                theta = theta_max * motion_smooth(stroke(c, attack_time));
            else if (c < attack_time + wait_time)
                theta = theta_max;
            else if (c < attack_time + wait_time + return_time)
                theta = theta_max *
                        (1.0 - motion_smooth(stroke(c - attack_time - wait_time, return_time)));
            pose.basis = turned(a, theta, base.basis);
            break;
        }
        // The second swing is smaller and runs at 0.73 of the rate, so the two drift apart and the
        // motion does not repeat after one cycle.
        case MotionType::WOBBLE: {
            const engine::Vector3 s = unit_or(secondary_axis, {0, 0, -1});
            const double first = theta_max * std::sin(TAU * phase);
            const double second = 0.55 * theta_max * std::sin(TAU * phase * 0.73);
            pose.basis = turned(s, second, turned(a, first, base.basis));
            break;
        }
        case MotionType::ORBIT: {
            // A reference nearly parallel to the axis would make the cross product vanish, so a
            // steep axis uses x instead.
            const engine::Vector3 reference = std::fabs(a.dot(engine::Vector3::up())) > 0.95f
                                                  ? engine::Vector3(1, 0, 0)
                                                  : engine::Vector3::up();
            const engine::Vector3 u = a.cross(reference).normalized();
            const engine::Vector3 v = a.cross(u).normalized();
            const double theta = TAU * phase;
            // Subtracting 1 from the cosine puts the start of the circle at the base position.
            // Half a cycle later the body is two distances away, 4 m by default.
            pose.origin += (u * static_cast<float>(std::cos(theta) - 1.0) +
                            v * static_cast<float>(std::sin(theta))) *
                           static_cast<float>(distance);
            pose.basis = turned(a, theta, base.basis);
            break;
        }
        case MotionType::SPIN_PING_PONG: {
            const engine::Vector3 s = unit_or(secondary_axis, {1, 0, 0});
            pose.basis = turned(a, TAU * phase, base.basis);
            // Uses half the spin's frequency: the body is back at its base after one full turn,
            // then slides to the other side during the next.
            pose.origin += s * static_cast<float>(std::sin(std::numbers::pi * phase) * distance);
            break;
        }
    }
    return pose;
}

}  // namespace velmora
