/*
 * Steers a ball along a polyline route by turning its position and velocity into a stick and
 * camera command. The static readers gather the points and gaps from node metadata, and the
 * constructor takes both. Each call to steer finds the segment the ball is on, picks a target
 * further along, lowers the speed for bends and hazards, and blends the result into a push. The
 * current segment is remembered between calls, so reset belongs before a fresh run. Distances
 * along the route are measured on the ground plane, and gaps are either transits, which carry the
 * ball, or jumps.
 */
#include "course_pilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/node_3d.h"
#include "engine/core/variant.h"
#include "engine/math/transform_3d.h"

namespace velmora::autopilot {

namespace {

using engine::Vector3;

constexpr float CRUISE_SPEED = 12.0f;
constexpr float BEND_SPEED = 5.5f;
// Only scales the steady push in steer; it does not cap the speed.
constexpr float TOP_SPEED = 13.0f;

Vector3 flat(Vector3 v) {
    return Vector3(v.x, 0.0f, v.z);
}

// Closest point of segment a-b to p, as the fraction along it.
float project(const Vector3 &a, const Vector3 &b, const Vector3 &p) {
    const Vector3 ab = flat(b - a);
    const float length_squared = ab.length_squared();
    // A vertical or zero-length segment has no ground direction, so its start is used and the
    // division by zero is avoided.
    if (length_squared < 1e-6f) return 0.0f;
    return std::clamp(flat(p - a).dot(ab) / length_squared, 0.0f, 1.0f);
}

}  // namespace

CoursePilot::CoursePilot(std::vector<engine::Vector3> route, std::vector<RouteGap> gaps)
    : _route(std::move(route)), _gaps(std::move(gaps)) {}

// The range is half open: a gap from 3 to 5 covers segments 3 and 4, and point 5 is the landing.
const RouteGap *CoursePilot::_gap_of(int segment) const {
    for (const RouteGap &gap : _gaps)
        if (segment >= gap.from && segment < gap.to) return &gap;
    return nullptr;
}

// Searches segments first to last inclusive, trimmed to the route. Returns -1 with a distance of
// 1e9 when there is no segment to consider.
int CoursePilot::_nearest(const Vector3 &position, int first, int last, float &distance) const {
    int best = -1;
    distance = 1e9f;
    for (int i = std::max(0, first); i + 1 < int(_route.size()) && i <= last; ++i) {
        const RouteGap *gap = _gap_of(i);
        if (gap && gap->transit) continue;  // nobody rolls along a teleporter's jump
        const float t = project(_route[size_t(i)], _route[size_t(i) + 1], position);
        const Vector3 p = _route[size_t(i)] + (_route[size_t(i) + 1] - _route[size_t(i)]) * t;
        // Height counts for half, so a deck 4 units above adds 2. Stacked tracks stay
        // distinguishable without a small hop making the ball look lost.
        const float d = flat(p - position).length() + std::fabs(p.y - position.y) * 0.5f;
        // The margin lets the earlier segment win near ties, such as at a shared corner point.
        if (d < distance - 0.01f) {
            distance = d;
            best = i;
        }
    }
    return best;
}

// Ground distance from the projection to the start of the next gap. A gap starting at this very
// segment gives 0, one already entered further back is not reported, and with none in range the
// result is the limit and found stays null.
float CoursePilot::_to_next_gap(int from, const Vector3 &projection, float limit,
                                const RouteGap **found) const {
    *found = nullptr;
    float travelled = 0.0f;
    Vector3 at = projection;
    for (int i = from; i + 1 < int(_route.size()) && travelled < limit; ++i) {
        if (const RouteGap *gap = _gap_of(i); gap && gap->from == i) {
            *found = gap;
            return travelled;
        }
        travelled += flat(_route[size_t(i) + 1] - at).length();
        at = _route[size_t(i) + 1];
    }
    return limit;
}

// Breadth-first search, so the shallowest node carrying the points wins, and siblings are tried in
// order.
engine::Node *CoursePilot::_route_owner(engine::Node *page) {
    if (!page) return nullptr;
    std::vector<engine::Node *> pending{page};
    while (!pending.empty()) {
        engine::Node *node = pending.front();
        pending.erase(pending.begin());
        if (node->has_meta("route_points")) return node;
        for (engine::Node *child : node->children()) pending.push_back(child);
    }
    return nullptr;
}

std::vector<Vector3> CoursePilot::route_of(engine::Node *page) {
    std::vector<Vector3> route;
    engine::Node *node = _route_owner(page);
    if (!node) return route;
    engine::Transform3D frame;
    // Points are stored relative to their node, so a spatial owner's global transform moves them
    // into world space.
    if (auto *spatial = dynamic_cast<engine::Node3D *>(node)) frame = spatial->global_transform();
    const engine::Variant meta = node->get_meta("route_points");
    if (const auto *points = meta.get_if<engine::VariantArray>())
        for (const engine::Variant &p : *points)
            if (const auto *v = p.get_if<Vector3>()) route.push_back(frame.xform(*v));
    return route;
}

std::vector<RouteGap> CoursePilot::gaps_of(engine::Node *page) {
    std::vector<RouteGap> gaps;
    engine::Node *node = _route_owner(page);
    if (!node) return gaps;
    const int size = int(route_of(page).size());
    const engine::Variant meta = node->get_meta("route_gaps", engine::Variant());
    const auto *list = meta.get_if<engine::VariantArray>();
    if (!list) return gaps;
    for (const engine::Variant &entry : *list) {
        const engine::VariantDictionary gap = entry.as_dictionary();
        auto member = [&](const char *key) {
            auto it = gap.find(engine::Variant(key));
            return it == gap.end() ? engine::Variant() : it->second;
        };
        const int from = int(member("from").as_int(-1)), to = int(member("to").as_int(-1));
        // Keeps later indexing by a gap's end inside the route: with 10 points, the highest
        // accepted end is 9. The -1 fallback is refused here too.
        if (from < 0 || to <= from || to >= size) continue;
        const bool transit = member("kind").as_string() == "transit";
        // Crossed on modules and steered along like track: neither carried nor flown.
        if (transit && member("across").as_bool()) continue;
        gaps.push_back({from, to, transit});
    }
    return gaps;
}

void CoursePilot::reset() {
    _segment = 0;
}

// Works from the whole route and ignores the remembered segment. Distance is fully
// three-dimensional here, and a route without a usable segment gives the default vector.
Vector3 CoursePilot::direction_near(const Vector3 &point) const {
    Vector3 best;
    float best_distance = 1e9f;
    for (std::size_t i = 0; i + 1 < _route.size(); ++i) {
        const Vector3 a = _route[i], b = _route[i + 1];
        if (flat(b - a).length() < 1e-3f) continue;
        const Vector3 p = a + (b - a) * project(a, b, point);
        const float d = (p - point).length();
        if (d < best_distance) {
            best_distance = d;
            best = flat(b - a).normalized();
        }
    }
    return best;
}

Vector3 CoursePilot::_ahead(int from, const Vector3 &projection, float distance) const {
    Vector3 at = projection;
    for (int i = from; i + 1 < int(_route.size()); ++i) {
        // The way ahead ends at a transit's mouth: the ball is carried on from there.
        if (i > from)
            if (const RouteGap *gap = _gap_of(i); gap && gap->transit && gap->from == i) return at;
        const Vector3 end = _route[size_t(i) + 1];
        const float left = flat(end - at).length();
        // The step is measured on the ground but height is interpolated with it. With 4 to go and
        // 1.5 left on this segment, the remaining 2.5 carries over to the next.
        if (left >= distance) return at + (end - at) * (distance / std::max(left, 1e-4f));
        distance -= left;
        at = end;
    }
    // Past the last point: on along the last segment, so the ball rolls through the finish.
    if (_route.size() >= 2) {
        const Vector3 last = flat(_route.back() - _route[_route.size() - 2]).normalized();
        return at + last * distance;
    }
    return at;
}

// Relies on the segment last set by steer or reset and does not advance it.
Vector3 CoursePilot::point_ahead(const Vector3 &position, float distance) const {
    if (_route.size() < 2) return position;
    const Vector3 a = _route[size_t(_segment)], b = _route[size_t(_segment) + 1];
    const Vector3 projection = a + (b - a) * project(a, b, position);
    return _ahead(_segment, projection, distance);
}

float CoursePilot::_bend_ahead(int from, float distance) const {
    // The largest turn between the heading now and the headings within `distance`.
    if (from + 1 >= int(_route.size())) return 0.0f;
    // Later headings are compared with this one, not with their neighbours, so a 30 degree right
    // followed by a 30 degree left counts as 30, not 60.
    const Vector3 now = flat(_route[size_t(from) + 1] - _route[size_t(from)]).normalized();
    float travelled = 0.0f, worst = 0.0f;
    for (int i = from + 1; i + 1 < int(_route.size()) && travelled < distance; ++i) {
        const Vector3 heading = flat(_route[size_t(i) + 1] - _route[size_t(i)]);
        travelled += heading.length();
        worst = std::max(worst, now.angle_to(heading.normalized()));
    }
    return worst;
}

PilotCommand CoursePilot::steer(const Vector3 &position, const Vector3 &velocity,
                                const Vector3 &camera_forward, const Vector3 &camera_right) {
    PilotCommand command;
    if (_route.size() < 2) return command;

    // Advance to the segment the ball is on now; far from it, look along the whole route.
    float best_distance = 0.0f;
    // The narrow window keeps the ball from snapping to another stretch of the route that passes
    // close by.
    int best = _nearest(position, _segment - 6, _segment + 6, best_distance);
    if (best < 0 || best_distance > LOST_DISTANCE) {
        float anywhere = 0.0f;
        const int found = _nearest(position, 0, int(_route.size()), anywhere);
        // Nowhere near the track: carried, or falling; a player lets go.
        if (found < 0 || anywhere > LOST_DISTANCE) return command;
        best = found;
    }
    _segment = best;
    const Vector3 a = _route[size_t(_segment)], b = _route[size_t(_segment) + 1];
    const Vector3 projection = a + (b - a) * project(a, b, position);
    const RouteGap *in_gap = _gap_of(_segment);

    const Vector3 flat_velocity = flat(velocity);
    const float speed = flat_velocity.length();
    // Close enough ahead that the line through a bend stays on a rail.
    const float look = std::clamp(1.0f + 0.3f * speed, 2.0f, 6.0f);
    Vector3 target = _ahead(_segment, projection, look);
    float speed_cap = std::min(CRUISE_SPEED, _speed_limit);
    for (const Hazard &hazard : _hazards) {
        // Measured from both ball and target, so a hazard takes effect before the ball reaches it.
        // Each lean moves the target that later hazards are tested against, so list order can
        // matter.
        const float near = std::min(flat(hazard.centre - position).length(),
                                    flat(hazard.centre - target).length());
        if (near > hazard.reach) continue;
        speed_cap = std::min(speed_cap, hazard.speed);
        target += flat(hazard.lean);
    }
    Vector3 direction = flat(target - position);
    // With the target on top of the ball there is no direction to take, so the segment's own
    // heading stands in.
    direction = direction.length() > 1e-4f ? direction.normalized() : flat(b - a).normalized();

    // A jump coming up is taken fast and straight: the bends after it wait for the landing.
    float reach = 3.0f + speed * 0.8f;
    const RouteGap *gap_ahead = nullptr;
    // Looks 6 units past the bend reach, so speed builds before the take-off: at speed 10 the
    // reach is 11 and the search covers 17.
    const float to_gap = _to_next_gap(_segment, projection, reach + 6.0f, &gap_ahead);
    const bool jump_ahead = (gap_ahead && !gap_ahead->transit) || (in_gap && !in_gap->transit);
    if (gap_ahead && !gap_ahead->transit) reach = std::min(reach, to_gap);
    const float bend = _bend_ahead(_segment, reach);
    const float bend_share = std::clamp(bend / 1.2f, 0.0f, 1.0f);
    // A bend of 0.6 radians gives a share of 0.5 and so 8.75; from 1.2 radians on, the full bend
    // speed applies.
    float wanted_speed =
        std::min(speed_cap, CRUISE_SPEED + (BEND_SPEED - CRUISE_SPEED) * bend_share);
    // Applied after the caps, so a jump outranks hazard and bend slowing; only the hold below
    // still overrides it.
    if (jump_ahead) wanted_speed = std::max(wanted_speed, JUMP_SPEED);
    if (in_gap && !in_gap->transit) {
        // In the air: straight on towards the landing, no braking.
        direction = flat(_route[size_t(in_gap->to)] - _route[size_t(in_gap->from)]).normalized();
    }

    // Ask for the velocity error, plus a share of the way ahead so the ball keeps rolling.
    Vector3 wish = (direction * wanted_speed - flat_velocity) * (1.0f / 4.0f) +
                   direction * (wanted_speed / TOP_SPEED) * 0.6f;
    // Held back (a trap ahead): stop firmly rather than creep towards it.
    if (_speed_limit < 0.5f) wish = flat_velocity * -2.0f;
    if (wish.length() > 1.0f) wish = wish.normalized();
    command.move = engine::Vector2(wish.dot(camera_right), wish.dot(camera_forward));

    // Turn the camera towards the way ahead, as a player would.
    const Vector3 road = flat(_ahead(_segment, projection, 8.0f) - position);
    if (road.length() > 0.5f) {
        const Vector3 r = road.normalized();
        const float side = camera_forward.cross(r).y;  // positive: the road lies to the left
        const float angle = std::atan2(side, camera_forward.dot(r));
        // Small angles are ignored to keep the view from jittering. Beyond that, 0.4 radians gives
        // 0.6, and the turn saturates at about 0.67 radians.
        command.camera = std::fabs(angle) > 0.12f ? std::clamp(angle * 1.5f, -1.0f, 1.0f) : 0.0;
    }
    return command;
}

}  // namespace velmora::autopilot
