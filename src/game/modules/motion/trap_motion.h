// The general trap motion (`trap_motion`): moves its `MovingBody` in one of nine kinds of
// motion, periodic (turns, swings, slides, orbits) or timed (strike, drop, flip and hold). It
// can dress the moving parts in one material and gather every nested collision shape onto the
// moving body, so the whole trap pushes the ball as one kinematic body.
#pragma once

#include <memory>

#include "engine/math/vector3.h"
#include "game/modules/motion/motion_behaviour.h"

namespace engine {
class Material;
}

namespace velmora {

class TrapMotion final : public MotionBehaviour {
public:
    static constexpr const char *CLASS_NAME = "trap_motion";

    enum class MotionType {
        ROTATE,
        PING_PONG,
        STRIKE,
        TILT,
        DROP,
        FLIP_HOLD,
        WOBBLE,
        ORBIT,
        SPIN_PING_PONG
    };

    MotionType motion_type = MotionType::ROTATE;
    engine::Vector3 motion_axis{0, 1, 0};
    engine::Vector3 secondary_axis{1, 0, 0};
    double speed = 1.0;           // 0.05..12 cycles per second (periodic kinds)
    double distance = 2.0;        // 0..12 m
    double angle_degrees = 35.0;  // 0..180
    double attack_time = 0.18;    // 0.02..3 s
    double return_time = 0.75;    // 0.05..5 s
    double wait_time = 0.45;      // 0..5 s
    double phase_offset = 0.0;    // 0..1 of a cycle
    std::shared_ptr<engine::Material> moving_material_override;
    bool build_collision_proxies_from_children = false;

    // The cycle of the timed kinds in seconds.
    double cycle_length() const;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    engine::Node3D *_find_body() override;
    void _prepare_body() override;
    engine::Transform3D _pose(double time_value) const override;

private:
    void _build_collision_proxies(engine::Node3D &body);
};

}  // namespace velmora
