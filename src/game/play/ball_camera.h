// The ball's follow camera: stays behind and above the ball at the heading the player turns with
// the camera axis, looks a little ahead along the ball's motion, swings gently behind a ball
// that runs fast in another direction while the player leaves the camera alone, and pulls in
// when course geometry stands between it and the ball (a sphere cast), easing back out after.
// It is a child of the ball but top-level, so the ball's spin never turns it.
#pragma once

#include "engine/math/vector3.h"
#include "engine/render/camera_3d.h"

namespace velmora {

class Ball;

class BallCamera final : public engine::Camera3D {
public:
    static constexpr float DISTANCE = 6.2f;
    static constexpr float HEIGHT = 2.5f;
    static constexpr float LOOK_HEIGHT = 0.55f;
    // Radians per second at full camera input and camera speed 1.
    static constexpr float TURN_RATE = 2.4f;
    static constexpr float LOOK_AHEAD_SECONDS = 0.18f;
    static constexpr float MAX_LOOK_AHEAD = 2.0f;
    // Below this speed the camera never swings on its own.
    static constexpr float FOLLOW_MIN_SPEED = 2.0f;
    static constexpr float FOLLOW_RATE = 1.1f;  // radians per second at full follow
    static constexpr float COLLISION_RADIUS = 0.22f;
    static constexpr float MIN_DISTANCE = 1.2f;

    BallCamera();

    // The heading the camera looks along, as a yaw about the world's up (0 looks along -z).
    float yaw() const { return _yaw; }
    void set_yaw(float yaw);
    // World directions of the camera's flat forward and right.
    engine::Vector3 flat_forward() const;
    engine::Vector3 flat_right() const;
    // Places the camera behind the ball at `yaw` at once, without easing.
    void snap_behind(float yaw);
    // One camera update of `delta` seconds (the frame step calls it; tools may too).
    void follow(double delta);
    // The distance the camera is pulled in to (equal to DISTANCE when nothing is in the way).
    float current_distance() const { return _distance; }

    const char *class_name() const override { return "BallCamera"; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    Ball *_ball() const;
    float _clear_distance(const engine::Vector3 &target, const engine::Vector3 &wanted) const;

    float _yaw = 0.0f;
    float _distance = DISTANCE;
    engine::Vector3 _look_ahead;
    engine::Vector3 _smoothed_target;
    bool _placed = false;
};

}  // namespace velmora
