/*
 * Makes the blade angle a direct function of the time passed in, so any moment can be posed
 * without stepping through earlier ones.
 */
#include "game/modules/motion/propeller_arm.h"

#include <numbers>

#include "engine/math/basis.h"

namespace velmora {

engine::Node3D *PropellerArm::_find_body() {
    return dynamic_cast<engine::Node3D *>(get_node("Propeller/BladePivot"));
}

engine::Transform3D PropellerArm::_pose(double time_value) const {
    const double angle = 2.0 * std::numbers::pi * blade_turns_per_second * time_value;
    engine::Transform3D pose = base_transform();
    // Multiplying on the left keeps the parent's vertical as the axis, even for a tilted base.
    pose.basis = engine::Basis::from_axis_angle(engine::Vector3::up(), static_cast<float>(angle)) *
                 pose.basis;
    return pose;
}

}  // namespace velmora
