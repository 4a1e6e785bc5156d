/*
 * Provides the easing curves and the setup and per-step update that the motions share.
 */
#include "game/modules/motion/motion_behaviour.h"

#include <algorithm>
#include <cmath>

namespace velmora {

double motion_ease_out(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return 1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p);
}

double motion_smooth(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return p * p * (3.0 - 2.0 * p);
}

double motion_mod(double x, double period) {
    // fmod keeps the sign of x: -0.25 with period 1 gives -0.25, which becomes 0.75.
    const double r = std::fmod(x, period);
    return r < 0.0 ? r + period : r;
}

void MotionBehaviour::set_editor_preview_speed(double value) {
    if (std::isfinite(value)) _editor_preview_speed = std::clamp(value, 0.05, 4.0);
}

void MotionBehaviour::_apply_motion(double time_value) {
    if (_body) _body->set_transform(_pose(time_value));
}

void MotionBehaviour::_ready() {
    _body = _find_body();
    // Must run before the base is read, so that changes made here are part of the pose the motion
    // starts from.
    _prepare_body();
    if (_body) _base = _body->transform();
    _time = 0.0;
    set_physics_process(true);
}

void MotionBehaviour::_physics_process(double delta) {
    _time += delta;
    _apply_motion(_time);
}

}  // namespace velmora
