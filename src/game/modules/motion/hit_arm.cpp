/*
 * Computes the punch as a repeating cycle of strike, return and rest, and shifts the body's base
 * transform by the result.
 */
#include "game/modules/motion/hit_arm.h"

#include <algorithm>

namespace velmora {

double HitArm::offset_at(double time_value) const {
    // The floor keeps the divisor above zero. With the defaults the period is 1.05 s, and 0.4 s is
    // halfway through the return, giving 1.5 m.
    const double period = std::max(0.01, hit_time + return_time + wait_time);
    const double c = motion_mod(time_value, period);
    if (c < hit_time) return hit_distance * motion_ease_out(c / std::max(hit_time, 0.001));
    if (c < hit_time + return_time)
        return hit_distance * (1.0 - motion_smooth((c - hit_time) / std::max(return_time, 0.001)));
    return 0.0;
}

engine::Node3D *HitArm::_find_body() {
    return dynamic_cast<engine::Node3D *>(get_node("HitBody"));
}

engine::Transform3D HitArm::_pose(double time_value) const {
    engine::Vector3 direction = hit_direction.normalized();
    if (direction == engine::Vector3()) direction = {-1, 0, 0};
    engine::Transform3D pose = base_transform();
    pose.origin += direction * static_cast<float>(offset_at(time_value));
    return pose;
}

}  // namespace velmora
