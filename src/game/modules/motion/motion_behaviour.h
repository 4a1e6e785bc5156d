// What the three trap motions share: one kinematic body of the scene posed as a pure function
// of time, relative to the transform it had at setup. The behaviour keeps its own clock (the
// physics step) unless the object-motion wrapper of a community course switches its updates
// off and calls `_apply_motion` with a clock of its own.
#pragma once

#include "engine/core/node_3d.h"
#include "engine/math/transform_3d.h"

namespace velmora {

class MotionBehaviour : public engine::Node3D {
public:
    // Design-time preview settings; they have no effect in play.
    bool preview_in_editor = false;
    double editor_preview_speed() const { return _editor_preview_speed; }
    void set_editor_preview_speed(double value);  // 0.05..4

    // Poses the moving body for `time_value` seconds and keeps no other state.
    void _apply_motion(double time_value);

    double time() const { return _time; }
    engine::Node3D *moving_body() const { return _body; }
    const engine::Transform3D &base_transform() const { return _base; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

    // The node this behaviour moves, found at setup.
    virtual engine::Node3D *_find_body() = 0;
    // Work before the base transform is taken (materials, collision proxies).
    virtual void _prepare_body() {}
    // The pose at `time_value`, relative to the body's parent.
    virtual engine::Transform3D _pose(double time_value) const = 0;

private:
    engine::Node3D *_body = nullptr;
    engine::Transform3D _base;
    double _time = 0.0;
    double _editor_preview_speed = 1.0;
};

// Ease-out 1 - (1 - p)³ and smooth step p² (3 - 2p), each of p clamped to 0..1.
double motion_ease_out(double p);
double motion_smooth(double p);
// The non-negative remainder of x / period.
double motion_mod(double x, double period);

}  // namespace velmora
