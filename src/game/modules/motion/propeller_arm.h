// The propeller arm (`arm2`): spins its blade pivot about the vertical axis of its parent.
#pragma once

#include "game/modules/motion/motion_behaviour.h"

namespace velmora {

class PropellerArm final : public MotionBehaviour {
public:
    static constexpr const char *CLASS_NAME = "arm2";

    double blade_turns_per_second = 4.0;  // 0.1..12

    const char *class_name() const override { return CLASS_NAME; }

protected:
    engine::Node3D *_find_body() override;
    engine::Transform3D _pose(double time_value) const override;
};

}  // namespace velmora
