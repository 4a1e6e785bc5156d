// The autopilot's eye for the general trap motions (sweepers, sliders, pistons, pendulums,
// droppers, flippers, orbiters, spinners): like a careful player it watches the traps ahead and
// picks the fastest pace at which the ball gets past them untouched, waiting before a trap for
// its free phase when no pace does. Every trap of a built course is a pure function of its
// wrapper's clock, so a trap's poses over the next seconds are read by posing it ahead and back
// again before the physics step; nothing of the course changes.
//
//   TrapWatch watch(page);                        // once a try's page is up
//   float limit = watch.safe_speed(now, ahead);   // each step, before steering
#pragma once

#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {
class Node;
class Node3D;
}  // namespace engine

namespace velmora {
class CommunityObjectMotion;
class MotionBehaviour;
}  // namespace velmora

namespace velmora::autopilot {

class TrapWatch {
public:
    // The ball's pace: how fast it may speed up and slow down, and its top speed.
    static constexpr float SPEED_UP = 5.5f;
    static constexpr float SLOW_DOWN = 8.0f;
    static constexpr float TOP_SPEED = 12.0f;
    static constexpr double HORIZON = 2.2;  // seconds looked ahead
    static constexpr double STEP = 0.05;
    static constexpr float REACH = 18.0f;  // traps farther than this from the ball are ignored

    // Finds every trap under `page` that a course wrapper drives.
    explicit TrapWatch(engine::Node *page);

    bool empty() const { return _traps.empty(); }

    // The highest speed along the route (metres per second) at which the ball, of radius
    // `radius`, now `speed` fast at `position`, touches no trap over the horizon. `ahead(d)` is
    // the route's centre line `d` metres on from the ball. TOP_SPEED when no trap is near.
    float safe_speed(const engine::Vector3 &position, float speed, float radius,
                     const std::function<engine::Vector3(float)> &ahead);

private:
    enum class Danger { SOLID, FLOOR };
    struct Box {
        engine::Transform3D frame;  // global, of the box's centre
        engine::Vector3 half;
    };
    struct Trap {
        engine::WeakRef<CommunityObjectMotion> wrapper;
        engine::WeakRef<MotionBehaviour> motion;
        Danger danger = Danger::SOLID;
        std::vector<Box> rest;  // the shapes at rest (a floor panel's hole when it opens)
    };

    static std::vector<Box> _boxes(engine::Node3D &body);
    bool _near(const Trap &trap, const engine::Vector3 &position) const;

    std::vector<Trap> _traps;
};

}  // namespace velmora::autopilot
