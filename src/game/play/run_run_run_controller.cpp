/*
 * Watches a ball against a list of route points: `_ready` stores the points in world space and a
 * weak reference to the ball, and the physics step reads both. The speed cap runs on each step,
 * while the distance check runs on a timer. `_respawn_requested` links one check to the next, so a
 * single fall asks for one `die()`.
 */
#include "game/play/run_run_run_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/service_registry.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/resource/class_db.h"
#include "game/core/audio_manager.h"
#include "game/play/ball.h"

namespace velmora {

namespace {

// Steps are counted from `low`, not from zero: `stepped(0.17, 0.05, 1.0, 0.05)` gives 2.4 steps,
// rounded to 2, so 0.15.
double stepped(double value, double low, double high, double step) {
    value = std::clamp(value, low, high);
    return low + std::round((value - low) / step) * step;
}

}  // namespace

RunRunRunController::RunRunRunController() = default;

void RunRunRunController::set_fall_respawn_distance(double value) {
    _fall_respawn_distance = stepped(value, 8.0, 80.0, 1.0);
}
void RunRunRunController::set_fall_check_interval(double value) {
    _fall_check_interval = stepped(value, 0.05, 1.0, 0.05);
}
void RunRunRunController::set_speed_limit(double value) {
    _speed_limit = stepped(value, 20.0, 90.0, 1.0);
}
void RunRunRunController::set_route_probe_stride(int value) {
    _route_probe_stride = std::clamp(value, 1, 16);
}

std::vector<int> RunRunRunController::probed_indices(int route_size, int stride) {
    std::vector<int> out;
    if (route_size <= 0) return out;
    stride = std::max(1, stride);
    for (int i = 0; i < route_size; i += stride) out.push_back(i);
    // The last point is added only when the stride missed it: size 10 with stride 4 gives 0, 4, 8,
    // 9, while size 9 gives 0, 4, 8.
    if (out.back() != route_size - 1) out.push_back(route_size - 1);
    return out;
}

// Runs after the children have entered (the player among them).
void RunRunRunController::_ready() {
    if (auto *audio = services().find<AudioManager>())
        audio->start_bonus_music();
    _route.clear();
    const engine::Transform3D frame = global_transform();
    const engine::Variant meta = get_meta("route_points");
    if (const auto *points = meta.get_if<engine::VariantArray>())
        for (const engine::Variant &point : *points)
            if (const auto *p = point.get_if<engine::Vector3>()) _route.push_back(frame.xform(*p));
    if (auto *ball = dynamic_cast<engine::RigidBody3D *>(find_child("Ball", true, false)))
        _ball = engine::WeakRef<engine::RigidBody3D>(ball);
    set_physics_process(true);
}

void RunRunRunController::_physics_process(double delta) {
    engine::RigidBody3D *ball = _ball.get();
    // A missing ball or a route of fewer than two points turns off the speed cap as well as the
    // check.
    if (!ball || _route.size() < 2) return;

    const engine::Vector3 velocity = ball->linear_velocity();
    const double speed = velocity.length();
    if (speed > _speed_limit) ball->set_linear_velocity(velocity * float(_speed_limit / speed));

    _check_timer -= delta;
    if (_check_timer > 0.0) return;
    _check_timer = _fall_check_interval;

    const engine::Vector3 position = ball->global_position();
    double nearest = std::numeric_limits<double>::infinity();
    // Distance is to the probed points, not to the line between them, so a longer stride can make
    // a ball on the track look farther away.
    for (int i : probed_indices(int(_route.size()), _route_probe_stride))
        nearest = std::min(nearest, double(position.distance_squared_to(_route[size_t(i)])));
    if (nearest <= _fall_respawn_distance * _fall_respawn_distance) {
        _respawn_requested = false;
        return;
    }
    // The flag stays set until a later check finds the ball near the route again, so `die()` is
    // not repeated while it is still far off.
    if (_respawn_requested || ball->linear_velocity().y >= 0.0f) return;
    _respawn_requested = true;
    if (auto *player = dynamic_cast<Ball *>(ball))
        player->die();
    else
        engine::ClassDB::instance().call(*ball, "die");
}

}  // namespace velmora
