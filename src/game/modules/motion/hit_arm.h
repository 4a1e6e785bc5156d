// The hit arm (`arm1`): punches its `HitBody` out along `hit_direction` with a fast ease-out,
// draws it back smoothly and rests before the next punch.
#pragma once

#include "engine/math/vector3.h"
#include "game/modules/motion/motion_behaviour.h"

namespace velmora {

class HitArm final : public MotionBehaviour {
public:
    static constexpr const char *CLASS_NAME = "arm1";

    double hit_distance = 3.0;  // 0.1..8 m
    double hit_time = 0.1;      // 0.02..2 s
    double return_time = 0.6;   // 0.05..4 s
    double wait_time = 0.35;    // 0..4 s
    engine::Vector3 hit_direction{-1, 0, 0};

    // How far out the body is at `time_value`.
    double offset_at(double time_value) const;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    engine::Node3D *_find_body() override;
    engine::Transform3D _pose(double time_value) const override;
};

}  // namespace velmora
