// The bonus course's controller, on a 3D node above the player ball: starts the bonus theme,
// caps the ball's speed, and ends a fall that has left the course by calling the ball's `die()`
// once the ball is far from the course's route and falling, so the ball returns to its last
// checkpoint without first dropping out of the world. The route is the node's meta
// "route_points": 3D points in the node's own frame, made world positions once on entering.
#pragma once

#include <vector>

#include "engine/core/node_3d.h"
#include "engine/core/object.h"
#include "engine/math/vector3.h"
#include "engine/physics/rigid_body_3d.h"

namespace velmora {

class RunRunRunController : public engine::Node3D {
public:
    static constexpr double DEFAULT_FALL_RESPAWN_DISTANCE = 26.0;
    static constexpr double DEFAULT_FALL_CHECK_INTERVAL = 0.15;
    static constexpr double DEFAULT_SPEED_LIMIT = 58.0;
    static constexpr int DEFAULT_ROUTE_PROBE_STRIDE = 4;

    std::vector<engine::Vector3> _route;
    engine::WeakRef<engine::RigidBody3D> _ball;
    double _check_timer = 0.0;
    bool _respawn_requested = false;

    RunRunRunController();

    // Settings, clamped to their ranges and steps.
    double fall_respawn_distance() const { return _fall_respawn_distance; }
    void set_fall_respawn_distance(double value);
    double fall_check_interval() const { return _fall_check_interval; }
    void set_fall_check_interval(double value);
    double speed_limit() const { return _speed_limit; }
    void set_speed_limit(double value);
    int route_probe_stride() const { return _route_probe_stride; }
    void set_route_probe_stride(int value);

    // The route indices a check looks at: 0, stride, 2 x stride ... and the last.
    static std::vector<int> probed_indices(int route_size, int stride);

    const char *class_name() const override { return "run_run_run_controller"; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    double _fall_respawn_distance = DEFAULT_FALL_RESPAWN_DISTANCE;
    double _fall_check_interval = DEFAULT_FALL_CHECK_INTERVAL;
    double _speed_limit = DEFAULT_SPEED_LIMIT;
    int _route_probe_stride = DEFAULT_ROUTE_PROBE_STRIDE;
};

}  // namespace velmora
