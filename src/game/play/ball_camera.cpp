/*
 * Holds a camera behind the ball at a stored yaw. Each frame `follow` turns that yaw by input or
 * by the ball's motion, smooths the point it looks at, shortens the distance when a sphere cast
 * meets geometry, and then places the camera. `snap_behind` takes the same path with `_placed`
 * cleared, which skips the easing. The ball steers by `flat_forward` and `flat_right`, so turning
 * the yaw here also turns the direction of the player's input.
 */
#include "game/play/ball_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/play/ball.h"

namespace velmora {

namespace {

constexpr float PI = 3.14159265358979f;

// Adds or takes off whole turns until the angle lies within -PI to PI: 4.0 becomes about -2.28.
// Differences wrapped this way give the shorter way round.
float wrap_angle(float a) {
    while (a > PI) a -= 2 * PI;
    while (a < -PI) a += 2 * PI;
    return a;
}

// Exponential easing that gives the same curve at any frame rate.
float ease(double delta, float rate) {
    // Zero delta gives 0, so nothing moves; at rate 10 a frame of 1/60 s closes about 15 % of the
    // gap.
    return 1.0f - std::exp(-float(delta) * rate);
}

}  // namespace

BallCamera::BallCamera() {
    set_perspective(62.0f, 0.05f, 600.0f);
    set_as_top_level(true);
}

void BallCamera::_ready() {
    set_process(true);
    // After the ball's own step, so the camera always sees where the ball is this frame.
    set_process_priority(100);
    if (Ball *ball = _ball()) {
        const engine::Vector3 forward = -ball->global_transform().basis.z;
        snap_behind(std::atan2(-forward.x, -forward.z));
    }
    make_current();
}

Ball *BallCamera::_ball() const {
    return dynamic_cast<Ball *>(parent());
}

void BallCamera::set_yaw(float yaw) {
    _yaw = wrap_angle(yaw);
}

engine::Vector3 BallCamera::flat_forward() const {
    // Yaw 0 gives -z and a quarter turn gives -x, so a growing yaw turns left. `flat_right` must
    // keep the same convention or sideways input would go astray.
    return engine::Vector3(-std::sin(_yaw), 0.0f, -std::cos(_yaw));
}

engine::Vector3 BallCamera::flat_right() const {
    return engine::Vector3(std::cos(_yaw), 0.0f, -std::sin(_yaw));
}

void BallCamera::snap_behind(float yaw) {
    set_yaw(yaw);
    // Without this the call below would ease with a delta of zero and leave the old distance and
    // look-ahead in place.
    _placed = false;
    _look_ahead = {};
    _distance = DISTANCE;
    follow(0.0);
}

float BallCamera::_clear_distance(const engine::Vector3 &target,
                                  const engine::Vector3 &wanted) const {
    Ball *ball = _ball();
    engine::PhysicsWorld3D *world = ball ? ball->get_world_3d() : nullptr;
    if (!world) return DISTANCE;
    engine::PhysicsShapeQuery query;
    query.shape = std::make_shared<engine::SphereShape3D>(COLLISION_RADIUS);
    query.transform.origin = target;
    query.motion = wanted - target;
    query.collision_mask = 1;
    // The cast starts about 0.55 m above the ball's centre with a 0.22 m sphere, which overlaps
    // the ball's 0.5 m radius, so the ball itself would block it at once.
    query.exclude.push_back(ball->get_rid());
    const engine::PhysicsMotionResult result = world->space().cast_motion(query);
    const float full = query.motion.length();
    // Even a fully blocked cast leaves 1.2 / 6.2 of the way, which `follow` turns into a distance
    // of 1.2 m.
    return std::max(MIN_DISTANCE / DISTANCE * full, full * result.safe_fraction);
}

void BallCamera::follow(double delta) {
    Ball *ball = _ball();
    if (!ball || !ball->is_inside_tree()) return;
    const engine::Vector3 position = ball->global_position();
    const engine::Vector3 velocity = ball->linear_velocity();
    const engine::Vector3 flat_velocity(velocity.x, 0.0f, velocity.z);
    const float flat_speed = flat_velocity.length();

    double axis = 0.0;
    double speed_setting = GameSettings::DEFAULT_CAMERA_SPEED;
    if (auto *input = services().find<InputManager>())
        axis = input->camera_axis();
    if (auto *settings = services().find<GameSettings>())
        speed_setting = settings->camera_speed();
    // After a finish or the last life the heading stays put, but the camera goes on following the
    // position.
    const bool playing = !ball->_finishing && !ball->_awaiting_retry;
    if (playing) set_yaw(_yaw + float(axis * TURN_RATE * speed_setting * delta));

    // Swing behind a fast ball while the player leaves the camera alone, but not while the ball
    // backs up against the camera (the player is braking or reversing on purpose).
    if (playing && std::fabs(axis) < 0.05 && flat_speed > FOLLOW_MIN_SPEED) {
        const float heading = std::atan2(-flat_velocity.x, -flat_velocity.z);
        const float difference = wrap_angle(heading - _yaw);
        if (std::fabs(difference) < 2.0f) {
            // The swing fades in from 2 m/s to 8 m/s: at 5 m/s the share is 0.5 and the turn 0.55
            // rad/s. Limiting it to the remaining difference keeps it from overshooting the
            // heading.
            const float share = std::clamp((flat_speed - FOLLOW_MIN_SPEED) / 6.0f, 0.0f, 1.0f);
            const float turn = FOLLOW_RATE * share * float(delta);
            set_yaw(_yaw + std::clamp(difference, -turn, turn));
        }
    }

    engine::Vector3 ahead = flat_velocity * LOOK_AHEAD_SECONDS;
    // At 13 m/s the look-ahead would be 2.34 m and is cut to 2; the limit is reached at about 11
    // m/s.
    if (ahead.length() > MAX_LOOK_AHEAD) ahead = ahead.normalized() * MAX_LOOK_AHEAD;
    const engine::Vector3 target = position + engine::Vector3(0.0f, LOOK_HEIGHT, 0.0f);
    if (!_placed) {
        _look_ahead = ahead;
        _smoothed_target = target;
    } else {
        _look_ahead = _look_ahead.lerp(ahead, ease(delta, 3.0f));
        // The ball's position is followed tightly (no lag that would let it run off screen);
        // only vertical bumps are smoothed a little.
        _smoothed_target = engine::Vector3(target.x, _smoothed_target.y, target.z);
        _smoothed_target.y += (target.y - _smoothed_target.y) * ease(delta, 10.0f);
    }

    const engine::Vector3 back = flat_forward() * -DISTANCE;
    const engine::Vector3 wanted = _smoothed_target + back + engine::Vector3(0.0f, HEIGHT, 0.0f);
    const float full = (wanted - _smoothed_target).length();
    const float clear = _clear_distance(_smoothed_target, wanted) / std::max(full, 0.001f);
    const float wanted_distance = DISTANCE * std::clamp(clear, 0.0f, 1.0f);
    // Pulling in is at once, so geometry never covers the ball; easing out is gentle.
    if (!_placed || wanted_distance < _distance)
        _distance = wanted_distance;
    else
        _distance += (wanted_distance - _distance) * ease(delta, 2.5f);
    _placed = true;

    // Scales height along with distance: pulled in to 3.1 m, the camera sits 1.25 m above the
    // target instead of 2.5, on the same line of sight that was cast.
    const engine::Vector3 offset = (wanted - _smoothed_target) * (_distance / DISTANCE);
    engine::Transform3D placed;
    placed.origin = _smoothed_target + offset;
    // The position has to be set before `look_at`, which aims from where the camera stands.
    set_global_transform(placed);
    look_at(_smoothed_target + _look_ahead);
}

void BallCamera::_process(double delta) {
    follow(delta);
}

}  // namespace velmora
