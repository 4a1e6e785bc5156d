// The autopilot's driver: follows a course's route like a careful player, through the same
// actions a player's keys and sticks give. Each physics step it picks a point ahead on the
// route, slows for the bends coming up, and asks for the velocity that takes the ball there,
// expressed relative to the ball's camera, which it also turns towards the way ahead.
//
// The route may have gaps (a course's "route_gaps"): over a jump the ball flies, so the pilot
// comes in fast and straight and does not brake in the air; at a transit the ball is carried
// (teleporter, cannon, tube), so the pilot heads into it, lets go while carried and finds the
// route again where the ball comes out.
//
//   CoursePilot pilot(CoursePilot::route_of(course_page), CoursePilot::gaps_of(course_page));
//   PilotCommand command = pilot.steer(ball_position, ball_velocity, camera_forward, right);
#pragma once

#include <vector>

#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {
class Node;
}

namespace velmora::autopilot {

struct PilotCommand {
    engine::Vector2 move;  // x right, y forward, length at most 1 (the movement actions)
    double camera = 0.0;   // positive turns the camera left (the camera actions)
};

// Between route points `from` and `to` the ball is off the track.
struct RouteGap {
    int from = 0;
    int to = 0;
    bool transit = false;  // carried; else a jump (flown)
};

class CoursePilot {
public:
    // The speed a jump is taken at, whatever bends come after it.
    static constexpr float JUMP_SPEED = 12.5f;
    // Farther than this from the route segment it was on, the ball is looked for along the
    // whole route (after a respawn or a transit).
    static constexpr float LOST_DISTANCE = 4.0f;

    explicit CoursePilot(std::vector<engine::Vector3> route, std::vector<RouteGap> gaps = {});

    // The route a course scene carries: the page's own "route_points" meta, else that of the
    // first node below it that has one (the bonus course's controller), in world positions;
    // empty when the scene carries none.
    static std::vector<engine::Vector3> route_of(engine::Node *page);
    // The "route_gaps" beside that route (entries that do not fit the route are left out).
    static std::vector<RouteGap> gaps_of(engine::Node *page);

    // Forgets the progress along the route (a new attempt, or a respawn far behind).
    void reset();
    PilotCommand steer(const engine::Vector3 &position, const engine::Vector3 &velocity,
                       const engine::Vector3 &camera_forward, const engine::Vector3 &camera_right);

    // A moving trap on the way. Within `reach` of its centre the pilot edges `lean` (a flat
    // offset in world space) off the route and keeps under `speed`, as a careful player passes
    // a propeller slowly on the side its blades turn away to, or keeps to the side of the deck a
    // hit arm cannot reach.
    struct Hazard {
        engine::Vector3 centre;
        engine::Vector3 lean;
        float reach = 3.0f;
        float speed = 1e9f;
    };
    void set_hazards(std::vector<Hazard> hazards) { _hazards = std::move(hazards); }
    // The route's direction (flat, unit) where it passes closest to `point`.
    engine::Vector3 direction_near(const engine::Vector3 &point) const;

    // The route's centre line `distance` metres on from where `position` projects onto the
    // segment the ball was last found on.
    engine::Vector3 point_ahead(const engine::Vector3 &position, float distance) const;
    // Caps the speed asked for from the next step on (a trap ahead waited for, for instance);
    // under 0.5 m/s the ball is held still.
    void set_speed_limit(float limit) { _speed_limit = limit; }

    const std::vector<engine::Vector3> &route() const { return _route; }
    // The route segment the ball was last found on.
    int segment() const { return _segment; }

private:
    // The point `distance` metres along the route from the ball's projection on segment `from`.
    // The node whose "route_points" are the course's route, or null.
    static engine::Node *_route_owner(engine::Node *page);
    engine::Vector3 _ahead(int from, const engine::Vector3 &projection, float distance) const;
    float _bend_ahead(int from, float distance) const;
    // The gap that segment `segment` lies in, or null.
    const RouteGap *_gap_of(int segment) const;
    // The nearest segment to `position` among [first, last], skipping transits.
    int _nearest(const engine::Vector3 &position, int first, int last, float &distance) const;
    // Metres along the route from `projection` on segment `from` to the start of the next gap
    // within `limit` (and that gap), else `limit` and null.
    float _to_next_gap(int from, const engine::Vector3 &projection, float limit,
                       const RouteGap **gap) const;

    std::vector<engine::Vector3> _route;
    std::vector<Hazard> _hazards;
    std::vector<RouteGap> _gaps;
    int _segment = 0;
    float _speed_limit = 1e9f;
};

}  // namespace velmora::autopilot
