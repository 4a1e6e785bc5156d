// A checkpoint: the root of the scene "Dev/checkpoint", a trigger volume. A ball entering it
// gets its return point here, RESPAWN_CLEARANCE along the checkpoint's own up axis (so a tilted
// checkpoint places it along the tilt), keeping the ball's orientation; the checkpoint entered
// last always wins. The first entry also plays the checkpoint effect. An optional child
// "CheckpointGlow" pulses and turns.
#pragma once

#include <string_view>

#include "engine/physics/area_3d.h"

namespace velmora {

class Checkpoint : public engine::Area3D {
public:
    static constexpr float RESPAWN_CLEARANCE = 0.56f;
    static constexpr float GLOW_AMPLITUDE = 0.055f;
    static constexpr float GLOW_TURN_RATE = 0.38f;
    static constexpr double MIN_PULSE_SPEED = 0.2;
    static constexpr double MAX_PULSE_SPEED = 4.0;
    static constexpr std::string_view SCENE_PATH = "Dev/checkpoint";

    bool _activated = false;

    Checkpoint();

    double pulse_speed() const { return _pulse_speed; }
    void set_pulse_speed(double speed);

    // The scene connects the volume's body-entered event here.
    void _on_body_entered(engine::Node3D *body);

    const char *class_name() const override { return "checkpoint"; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    double _pulse_speed = 1.0;
    double _time = 0.0;
};

}  // namespace velmora
