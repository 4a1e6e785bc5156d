/*
 * Tests a baked course for playability by querying its metas, scene nodes and physics world. The
 * constructor turns the root's route and gap metas into world-space points, checked gaps and
 * evenly spaced samples, and the checks then read these shared members without changing them.
 * Faults come back as text; those met while reading the metas are kept aside and surface through
 * structure(). The geometry checks put the traps in their rest pose first and then work through
 * the ray and sphere helpers, which leave out the ball's own body. Despite being const, those
 * checks do move nodes in the scene, and traps() leaves moving parts away from rest.
 */
#include "course_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>

#include "engine/core/node_3d.h"
#include "engine/core/variant.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/core/level_manager.h"
#include "game/level/level_asset_catalog.h"
#include "game/modules/motion/hit_arm.h"
#include "game/modules/motion/propeller_arm.h"
#include "game/modules/motion/trap_motion.h"
#include "game/play/ball.h"
#include "game/play/checkpoint.h"
#include "game/play/fixed_course_root.h"
#include "game/play/gameplay_hud.h"
#include "game/play/map_start_stop.h"
#include "game/play/run_run_run_controller.h"

namespace velmora::test {

namespace {

using engine::Vector3;

const Vector3 UP(0, 1, 0);

// Checkpoints, from the groups' plan of pieces per course (8-14, 14-22, 20-32, 60-90) and of
// pieces between checkpoints (3-4, 4-5, 5-7, about 6 read as 5-7): at least
// ceil(fewest / widest) - 1 (the last stretch ends at the Finish), at most ceil(most / closest).
// Jumps: the plan's longest gap per group; the bonus course's "long jumps" are the kit's
// longest. Traps: the plan's shares, the bonus course held to the hardest group's.
const GroupRules GROUPS[] = {
    {"Facile", 3.0f, 8.0f, 1, 5, 0.50},
    {"Moyen", 5.0f, 10.0f, 2, 6, 0.35},
    {"Difficile", 7.0f, 12.0f, 2, 7, 0.20},
    {"Bonus", 7.0f, 14.0f, 8, 18, 0.20},
};

// The values go straight to a C variadic call, so strings must be passed as c_str() and their
// types must match the pattern. Text beyond 511 characters is cut off.
std::string format(const char *pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Height is ignored, so a jump down to a lower deck is measured by its ground length.
float horizontal_distance(const Vector3 &a, const Vector3 &b) {
    return std::hypot(b.x - a.x, b.z - a.z);
}

// The atan2 form stays precise near zero, where chain() needs it: the cosine of 0.01 degrees
// differs from 1 by about 1.5e-8, less than a float can hold there, so an acos of the dot product
// would read 0.
float degrees_between(Vector3 a, Vector3 b) {
    a = a.normalized();
    b = b.normalized();
    return std::atan2(a.cross(b).length(), a.dot(b)) * 180.0f / std::numbers::pi_v<float>;
}

// Visits the node itself before its children, so a caller that starts at a trap also reaches the
// trap when it is itself a body.
void walk(engine::Node &node, const std::function<void(engine::Node &)> &visit) {
    visit(node);
    for (engine::Node *child : node.children()) walk(*child, visit);
}

// The placed objects: the builder's wrappers, which carry the object and asset ids.
std::vector<engine::Node3D *> wrappers(engine::Node &root) {
    std::vector<engine::Node3D *> out;
    walk(root, [&](engine::Node &node) {
        if (node.has_meta("asset_id") && node.has_meta("object_id"))
            if (auto *spatial = dynamic_cast<engine::Node3D *>(&node)) out.push_back(spatial);
    });
    return out;
}

// The wrapper's first child is taken as the placed instance. A null wrapper, an empty one or a
// first child that is not a Node3D gives null, which callers must test.
engine::Node3D *instance_of(engine::Node3D *wrapper) {
    return wrapper && wrapper->child_count() > 0 ? dynamic_cast<engine::Node3D *>(wrapper->child(0))
                                                 : nullptr;
}

}  // namespace

// Returns a reference into the static table, which lets CourseChecks keep it as a member for its
// whole life. A folder that matches no row falls back to the first group.
const GroupRules &rules_for(int course) {
    const std::string folder = LevelManager::difficulty_folder(course);
    for (const GroupRules &group : GROUPS)
        if (folder == group.folder) return group;
    return GROUPS[0];
}

// Problems with the metas or the world are recorded instead of stopping the construction, so the
// checks must cope with a null _space, an empty route or no gaps.
CourseChecks::CourseChecks(engine::Node3D &root, int course)
    : _root(root), _course(course), _rules(rules_for(course)) {
    if (engine::PhysicsWorld3D *world = engine::PhysicsWorld3D::find_for(&root))
        _space = &world->space();
    else
        _meta_faults.push_back("the course is in no physics world");
    // Ball bodies are left out of the later queries; otherwise a ball waiting at the Start could
    // count as floor under a ray or as an obstacle to the test sphere.
    for (Ball *ball : root.find_children_of_type<Ball>()) _ball_bodies.push_back(ball->get_rid());

    // The metas hold points in the root's frame, while physics queries need world positions, so
    // each point is transformed once here.
    const engine::Transform3D frame = root.global_transform();
    const engine::Variant route_meta = root.get_meta("route_points");
    const auto *points = route_meta.get_if<engine::VariantArray>();
    if (!points) _meta_faults.push_back("the root has no \"route_points\"");
    if (points)
        for (const engine::Variant &point : *points)
            if (const auto *p = point.get_if<Vector3>()) _route.push_back(frame.xform(*p));
    if (_route.size() < 2) _meta_faults.push_back("the route has fewer than two points");

    const engine::Variant gaps_meta = root.get_meta("route_gaps");
    const auto *gaps = gaps_meta.get_if<engine::VariantArray>();
    if (!gaps) _meta_faults.push_back("the root has no \"route_gaps\"");
    if (gaps)
        for (const engine::Variant &entry : *gaps) {
            const engine::VariantDictionary gap = entry.as_dictionary();
            // A missing key yields an empty variant, so the defaults below decide what the entry
            // becomes and the range test can reject it.
            auto value = [&](const char *key) {
                const auto found = gap.find(engine::Variant(std::string(key)));
                return found == gap.end() ? engine::Variant() : found->second;
            };
            Gap g{int(value("from").as_int(-1)), int(value("to").as_int(-1)),
                  value("kind").as_string()};
            // Keeps the invariant 0 <= from < to < route size for stored gaps. jumps() indexes the
            // route with both ends without testing them again.
            if (g.from < 0 || g.to <= g.from || g.to >= int(_route.size()) ||
                (g.kind != "jump" && g.kind != "transit")) {
                _meta_faults.push_back(format("a route gap %d-%d (%s) is not a gap of the route",
                                              g.from, g.to, g.kind.c_str()));
                continue;
            }
            _gaps.push_back(g);
        }

    float distance = 0.0f;
    // The heading outlives a segment: a vertical or zero-length one has no horizontal direction,
    // so it keeps that of the segment before. The +Z start value serves a route that opens with
    // such a segment.
    Vector3 along(0, 0, 1);
    for (std::size_t k = 0; k + 1 < _route.size(); ++k) {
        const Vector3 a = _route[k], b = _route[k + 1];
        const Vector3 flat(b.x - a.x, 0, b.z - a.z);
        if (flat.length() > 1e-4f) along = flat.normalized();
        // Two tests, because segments and points differ at the end of a gap. For a gap 3-5,
        // segments 3 and 4 are in the air, while points 3, 4 and 5 all belong to the gap; point 5
        // is the landing, yet the segment that leaves it is track again.
        bool in_air = false, at_gap = false;
        for (const Gap &gap : _gaps) {
            in_air |= gap.from <= int(k) && int(k) < gap.to;
            at_gap |= gap.from <= int(k) && int(k) <= gap.to;
        }
        const float length = (b - a).length();
        // Every SAMPLE_STEP metres of the whole route, and each route point itself. A gap's lip
        // and landing point lie on the very edges of the track, so they count as in the air.
        float next = std::ceil(distance / SAMPLE_STEP) * SAMPLE_STEP;
        if (k == 0 || next > distance) _samples.push_back({a, along, distance, at_gap});
        if (next <= distance) next += SAMPLE_STEP;
        // Distances count from the Start and do not restart at a segment, so the grid carries
        // across bends. With a segment that starts at 1.2 m and is 2 m long, the first grid sample
        // is at 1.5 m and t is 0.3 / 2 = 0.15. A zero-length segment never enters the loop, which
        // also avoids dividing by its length.
        for (; next < distance + length; next += SAMPLE_STEP) {
            const float t = (next - distance) / length;
            _samples.push_back({a + (b - a) * t, along, next, in_air});
        }
        distance += length;
    }
    // The loop above adds points only as segment starts, so the last route point, which starts
    // none, is added here with the full route length as its distance.
    if (!_route.empty()) {
        bool at_gap = false;
        for (const Gap &gap : _gaps) at_gap |= gap.to == int(_route.size()) - 1;
        _samples.push_back({_route.back(), along, distance, at_gap});
    }
}

std::string CourseChecks::_where(float distance) const {
    return format("%.1f m along the route", double(distance));
}

// Setting the transform alone is not enough for an animatable body that syncs to physics, as it
// would follow on a later step, while the checks query at once. The sync is switched off for
// bodies at any depth under the trap and stays off afterwards, which traps() relies on when it
// poses parts between queries.
void CourseChecks::_rest_traps() const {
    for (MotionBehaviour *trap : _root.find_children_of_type<MotionBehaviour>()) {
        walk(*trap, [](engine::Node &node) {
            if (auto *moving = dynamic_cast<engine::AnimatableBody3D *>(&node))
                moving->set_sync_to_physics(false);
        });
        if (engine::Node3D *body = trap->moving_body()) body->set_transform(trap->base_transform());
    }
}

// Casts along world down, not along the track's own normal. Without a physics space it reports a
// miss, so callers need no test of their own.
CourseChecks::Hit CourseChecks::_ray_down(const Vector3 &from, float length) const {
    Hit out;
    if (!_space) return out;
    engine::PhysicsRayQuery query;
    query.from = from;
    query.to = from - UP * length;
    query.exclude = _ball_bodies;
    const engine::PhysicsRayResult result = _space->intersect_ray(query);
    out.hit = result.hit;
    out.position = result.position;
    out.normal = result.normal;
    out.collider = result.collider_object;
    return out;
}

CourseChecks::Hit CourseChecks::_floor_under(const Vector3 &from, float length,
                                             const Vector3 &along) const {
    Hit centre = _ray_down(from, length);
    if (centre.hit) return centre;
    // The two extra rays stand 0.15 m ahead and behind. Over the middle of a 0.2 m slit the boards
    // begin 0.1 m away on both sides, so both rays hit and the higher floor is returned. At the
    // end of a track one ray misses, so the edge is not bridged. A bridged hit lies 0.15 m off the
    // point asked for.
    const Hit ahead = _ray_down(from + along * (SLIT * 0.5f), length);
    const Hit behind = _ray_down(from - along * (SLIT * 0.5f), length);
    if (!ahead.hit || !behind.hit) return centre;
    return ahead.position.y >= behind.position.y ? ahead : behind;
}

// The ray starts 1 m above the sample and is 1.5 m long, so it accepts track from 1 m above the
// route down to 0.5 m below it. It looks at the centre line only, not across the track.
bool CourseChecks::_supported(const Sample &sample) const {
    return _floor_under(sample.at + UP * RAY_ABOVE, RAY_LENGTH, sample.along).hit;
}

// Without a physics space the answer is false, so a missing world never passes as free room. One
// overlap settles the question, hence the single result.
bool CourseChecks::_sphere_free(const Vector3 &centre) const {
    if (!_space) return false;
    static const auto ball = std::make_shared<engine::SphereShape3D>(BALL_RADIUS);
    engine::PhysicsShapeQuery query;
    query.shape = ball;
    query.transform = engine::Transform3D::from_origin(centre);
    query.exclude = _ball_bodies;
    query.max_results = 1;
    return _space->intersect_shape(query).empty();
}

// A ball stands in the cell when, somewhere across the track, a downward ray from the height of
// a ball's centre finds a floor and a ball resting on that floor touches nothing. The ray starts
// inside every moving part that reaches down to the track (bars, rams, blocks, blades), passes
// through it, and the resting ball then meets it; a floor that has flipped away gives no floor.
bool CourseChecks::_cell_free(const Sample &sample) const {
    // On a plane tilted by 33 degrees the centre of a resting ball is 0.5 / cos(33) = 0.596 m
    // straight above the floor, just under this 0.6 m. A smaller lift would make the sphere touch
    // the slope it rests on, and a sound cell would count as blocked.
    constexpr float LIFT = BALL_RADIUS + 0.1f;  // a ball at rest on a floor tilted up to 33 deg
    constexpr float REACH = 2.5f;
    constexpr float STEP = 0.25f;
    const Vector3 across = sample.along.cross(UP).normalized();
    // Tries 21 places from the centre outwards, alternating sides: 0, +0.25, -0.25, +0.5 and so on
    // to +2.5 and -2.5 m. The order matters only for speed, since the first free place ends the
    // search.
    for (int i = 0; i <= int(2 * REACH / STEP); ++i) {
        const float offset = (i % 2 ? 1.0f : -1.0f) * STEP * float((i + 1) / 2);
        const Vector3 base = sample.at + across * offset;
        const Hit floor = _floor_under(base + UP * LIFT, RAY_LENGTH, sample.along);
        if (floor.hit && _sphere_free(floor.position + UP * LIFT)) return true;
    }
    return false;
}

std::vector<std::string> CourseChecks::structure() const {
    std::vector<std::string> faults = _meta_faults;
    if (!dynamic_cast<FixedCourseRoot *>(&_root))
        faults.push_back(format("the root is a %s, not a FixedCourseRoot", _root.class_name()));
    if (_root.get_meta("course_number").as_int(-1) != _course)
        faults.push_back(format("\"course_number\" is %lld, not %d",
                                (long long)_root.get_meta("course_number").as_int(-1), _course));
    int starts = 0, finishes = 0;
    for (engine::Node3D *wrapper : wrappers(_root)) {
        const std::string asset = wrapper->get_meta("asset_id").as_string();
        if (LevelAssetCatalog::entry(asset).empty())
            faults.push_back(format("object %s is of an unknown asset \"%s\"",
                                    wrapper->get_meta("object_id").as_string().c_str(),
                                    asset.c_str()));
        // Null when the wrapper is empty or its instance is of another class, so the tests below
        // treat a null portal as a fault for Start and Finish and ignore it for other assets.
        auto *portal = dynamic_cast<MapStartStop *>(instance_of(wrapper));
        if (asset == LevelAssetCatalog::START_ID) {
            ++starts;
            if (!portal || MapStartStop::is_finish_name(portal->name()))
                faults.push_back("the Start is no Start Portal");
        }
        if (asset == LevelAssetCatalog::FINISH_ID) {
            ++finishes;
            if (!portal || !MapStartStop::is_finish_name(portal->name()))
                faults.push_back(format("the Finish's name \"%s\" holds no stop, finish or goal",
                                        portal ? portal->name().c_str() : "?"));
            if (!portal || !portal->get_node<engine::Area3D>("FinishArea"))
                faults.push_back("the Finish has no FinishArea");
        }
    }
    if (starts != 1) faults.push_back(format("%d Start Portals", starts));
    if (finishes != 1) faults.push_back(format("%d Finish Portals", finishes));
    const auto balls = _root.find_children_of_type<Ball>();
    if (balls.size() != 1) faults.push_back(format("%d balls", int(balls.size())));
    for (Ball *ball : balls) {
        int huds = 0;
        // Only direct children of the ball are counted; a HUD nested deeper does not satisfy this
        // check.
        for (engine::Node *child : ball->children())
            huds += dynamic_cast<GameplayHud *>(child) != 0;
        if (huds != 1) faults.push_back(format("the ball has %d HUDs", huds));
    }
    return faults;
}

std::vector<std::string> CourseChecks::chain() const {
    std::vector<std::string> faults;
    std::map<std::string, engine::Node3D *> by_id;
    for (engine::Node3D *wrapper : wrappers(_root))
        by_id[wrapper->get_meta("object_id").as_string()] = wrapper;
    const engine::Variant links_meta = _root.get_meta("course_links");
    const auto *links = links_meta.get_if<engine::VariantArray>();
    if (!links) return {"the root has no \"course_links\""};
    // Courses of up to three placed objects may have an empty link list without a fault.
    if (links->empty() && by_id.size() > 3) faults.push_back("the course records no links");
    // Resolves an object id to a named marker of its instance. An unknown id, an empty wrapper and
    // an absent marker all give null and end in the same fault message below.
    auto marker = [&](const std::string &id, const char *name) -> engine::Node3D * {
        const auto found = by_id.find(id);
        engine::Node3D *instance = found == by_id.end() ? nullptr : instance_of(found->second);
        return instance ? instance->get_node<engine::Node3D>(name) : nullptr;
    };
    for (const engine::Variant &entry : *links) {
        const engine::VariantDictionary link = entry.as_dictionary();
        auto value = [&](const char *key) {
            const auto found = link.find(engine::Variant(std::string(key)));
            return found == link.end() ? engine::Variant() : found->second;
        };
        const std::string from = value("exit").as_string(), to = value("entry").as_string();
        const bool join = value("join").as_bool();
        engine::Node3D *exit = marker(from, "Exit");
        engine::Node3D *entry_marker = marker(to, "Entry");
        // When both markers are absent the message names just the missing Exit, so the Entry shows
        // up once the Exit exists.
        if (!exit || !entry_marker) {
            faults.push_back(format("link %s -> %s: %s has no %s", from.c_str(), to.c_str(),
                                    exit ? to.c_str() : from.c_str(), exit ? "Entry" : "Exit"));
            continue;
        }
        const engine::Transform3D a = exit->global_transform();
        const engine::Transform3D b = entry_marker->global_transform();
        const float distance = (a.origin - b.origin).length();
        // Comparing the Z axes alone would miss a roll about the direction of travel, and the Y
        // axes alone a turn about the vertical. The larger of the two angles is held to the limit.
        const float angle =
            std::max(degrees_between(a.basis.z, b.basis.z), degrees_between(a.basis.y, b.basis.y));
        const float max_distance = join ? JOIN_DISTANCE : CHAIN_DISTANCE;
        const float max_angle = join ? JOIN_DEGREES : CHAIN_DEGREES;
        if (distance > max_distance || angle > max_angle)
            faults.push_back(format("%s %s -> %s misses by %.5f m and %.4f deg",
                                    join ? "join" : "link", from.c_str(), to.c_str(),
                                    double(distance), double(angle)));
    }
    return faults;
}

std::vector<std::string> CourseChecks::support() const {
    _rest_traps();
    std::vector<std::string> faults;
    const Sample *first_bare = nullptr;
    const Sample *last_bare = nullptr;
    // Closes the current run of bare samples and clears it, doing nothing when no run is open.
    // Bare samples at 4.0, 4.5 and 5.0 m thus give one fault, from 4.0 m to 5.0 m.
    auto report = [&] {
        if (first_bare)
            faults.push_back(format("no track under the route from %.1f m to %.1f m",
                                    double(first_bare->distance), double(last_bare->distance)));
        first_bare = last_bare = nullptr;
    };
    for (const Sample &sample : _samples) {
        if (sample.in_air || _supported(sample)) {
            report();
            continue;
        }
        if (!first_bare) first_bare = &sample;
        last_bare = &sample;
    }
    // A run that lasts to the end of the route meets no supported sample to close it, so it is
    // closed here.
    report();
    return faults;
}

std::vector<std::string> CourseChecks::jumps() const {
    _rest_traps();
    std::vector<std::string> faults;
    for (const Gap &gap : _gaps) {
        if (gap.kind != "jump") continue;
        const Vector3 lip = _route[std::size_t(gap.from)];
        const Vector3 landing = _route[std::size_t(gap.to)];
        const float length = horizontal_distance(lip, landing);
        const std::string where =
            format("the jump between route points %d and %d", gap.from, gap.to);
        // The extra millimetre keeps a gap built exactly to the limit from failing through float
        // rounding.
        if (length > _rules.max_gap + 0.001f)
            faults.push_back(format("%s is %.2f m long, over the group's %.1f m", where.c_str(),
                                    double(length), double(_rules.max_gap)));
        // Lip and landing one above the other give no horizontal direction to normalise, so the
        // flight test is skipped.
        if (length < 0.001f) continue;
        const Vector3 along = Vector3(landing.x - lip.x, 0, landing.z - lip.z).normalized();
        // The ball leaves along the surface just before the lip (a kicker throws it up).
        const Hit take_off = _ray_down(lip - along * 0.1f + UP * RAY_ABOVE, RAY_LENGTH);
        if (!take_off.hit) {
            faults.push_back(where + " has no track before its lip");
            continue;
        }
        // Probes 0.1 m past the landing point, since a ray on the very edge could miss the track.
        // If nothing is hit, the route point's own height is used instead.
        const Hit touch_down = _ray_down(landing + along * 0.1f + UP * RAY_ABOVE, RAY_LENGTH);
        const float landing_y = touch_down.hit ? touch_down.position.y : landing.y;
        // Removes the part of the heading that points along the surface normal, leaving the
        // slope's direction: a kicker gives a positive y, a downhill lip a negative one. A hit
        // with no usable normal keeps the level heading.
        Vector3 direction = along;
        if (take_off.normal.length_squared() > 0.5f)
            direction = (along - take_off.normal * take_off.normal.dot(along)).normalized();
        const float v = _rules.design_speed;
        const float vy = v * direction.y;
        const float vh = v * std::hypot(direction.x, direction.z);
        const float drop = take_off.position.y - landing_y;
        const float span = horizontal_distance(take_off.position, landing);
        // Solves for the time at which the ball falls back to the landing height, taking the later
        // root. At 8 m/s off a level lip with a 1 m drop, the discriminant is 19.6, the flight
        // lasts 4.43 / 9.8 = 0.45 s and the ball carries 3.6 m. A negative value means the landing
        // is higher than the top of the arc, so the carry counts as zero. The span starts at the
        // take-off hit, 0.1 m before the lip, so a 3 m gap asks for 3.1 m.
        const float discriminant = vy * vy + 2.0f * GRAVITY * drop;
        const float carried =
            discriminant < 0.0f ? 0.0f : vh * (vy + std::sqrt(discriminant)) / GRAVITY;
        if (carried < span)
            faults.push_back(
                format("%s is out of reach at %.0f m/s: the ball carries %.2f m of "
                       "%.2f m",
                       where.c_str(), double(v), double(carried), double(span)));
    }
    return faults;
}

std::vector<std::string> CourseChecks::checkpoints() const {
    _rest_traps();
    std::vector<std::string> faults;
    const auto found = _root.find_children_of_type<Checkpoint>();
    const int count = int(found.size());
    if (count < _rules.min_checkpoints || count > _rules.max_checkpoints)
        faults.push_back(format("%d checkpoints, outside %d-%d", count, _rules.min_checkpoints,
                                _rules.max_checkpoints));
    for (Checkpoint *checkpoint : found) {
        const engine::Transform3D at = checkpoint->global_transform();
        // A collapsed basis has no Y axis to normalise, so world up takes its place.
        const Vector3 up = at.basis.y.length_squared() > 0.0f ? at.basis.y.normalized() : UP;
        // The return point is lifted along the checkpoint's own up axis, but the ray falls along
        // world down, as a returned ball would. On a tilted checkpoint the ray can therefore land
        // beside its origin.
        const Vector3 back = at.origin + up * Checkpoint::RESPAWN_CLEARANCE;
        if (!_ray_down(back, RAY_LENGTH).hit)
            faults.push_back(
                format("the return point of the checkpoint at (%.1f, %.1f, %.1f) has "
                       "nothing under it",
                       double(back.x), double(back.y), double(back.z)));
    }
    return faults;
}

std::vector<std::string> CourseChecks::finish() const {
    _rest_traps();
    MapStartStop *portal = nullptr;
    // If several portals carry a finish name, the last one found is used; structure() is the check
    // that counts them.
    for (MapStartStop *candidate : _root.find_children_of_type<MapStartStop>())
        if (MapStartStop::is_finish_name(candidate->name())) portal = candidate;
    if (!portal) return {"no Finish Portal"};
    if (_route.size() < 2) return {"no route to the Finish"};
    auto *stone = portal->get_node<engine::CollisionObject3D>(MapStartStop::STONE_BODY_PATH);
    const engine::Transform3D frame = portal->global_transform();
    const engine::Transform3D to_portal = frame.affine_inverse();
    float left = FINISH_STRETCH;
    // Walks back from the end of the route until the stretch is used up. With last segments of 2 m
    // and 4 m, the first is taken whole and the second is cut to the 1 m nearest the Finish, by
    // moving its far end to a quarter of its length. The subtraction then takes the remainder
    // below zero, which ends the loop.
    for (std::size_t k = _route.size() - 1; k > 0 && left > 0.0f; --k) {
        Vector3 a = _route[k - 1];
        const Vector3 b = _route[k];
        const float length = (b - a).length();
        if (length > left) a = b + (a - b) * (left / length);
        left -= length;
        const Vector3 la = to_portal.xform(a), lb = to_portal.xform(b);
        if (!MapStartStop::crossing_passes(la, lb)) continue;
        // The point of the segment nearest the centre line, as the portal's own test takes it.
        const float dx = lb.x - la.x, dz = lb.z - la.z;
        const float squared = dx * dx + dz * dz;
        // Projects the portal's centre line, which is x = z = 0 in its own frame, onto the
        // segment. From (1, -2) to (1, 2) in x and z, t is 8 / 16 = 0.5 and the nearest point is
        // (1, 0). The clamp keeps it on the segment, and a segment without horizontal length uses
        // its end.
        const float t =
            squared < 1e-6f ? 1.0f : std::clamp(-(la.x * dx + la.z * dz) / squared, 0.0f, 1.0f);
        const Vector3 nearest = frame.xform(la + (lb - la) * t);
        const Hit under = _ray_down(nearest + UP * RAY_ABOVE, RAY_LENGTH);
        // The first crossing met from the end decides the result, pass or fail. A portal without
        // its stone body fails here, since the null pointer is tested before the comparison.
        if (under.hit && stone && engine::CollisionObject3D::from_owner(under.collider) == stone)
            return {};
        return {"the route passes the Finish's centre line but not over its stone"};
    }
    return {format("the route's last %.0f m keep more than %.1f m from the Finish's centre line",
                   double(FINISH_STRETCH), double(MapStartStop::FINISH_SAFE_SURFACE_RADIUS))};
}

// The lower bound of 0.01 keeps a stopped trap from dividing by zero: a speed of 0 gives a cycle
// of 100 s. A propeller at 0.5 turns per second gives 2 s. A behaviour of another class gets 1 s.
double CourseChecks::cycle_of(const MotionBehaviour &trap) {
    if (auto *arm = dynamic_cast<const HitArm *>(&trap))
        return std::max(0.01, arm->hit_time + arm->return_time + arm->wait_time);
    if (auto *propeller = dynamic_cast<const PropellerArm *>(&trap))
        return 1.0 / std::max(0.01, propeller->blade_turns_per_second);
    auto *motion = dynamic_cast<const TrapMotion *>(&trap);
    if (!motion) return 1.0;
    using Kind = TrapMotion::MotionType;
    const double turn = 1.0 / std::max(0.01, motion->speed);
    switch (motion->motion_type) {
        case Kind::STRIKE:
        case Kind::DROP:
        case Kind::FLIP_HOLD:
            return motion->cycle_length();
        case Kind::SPIN_PING_PONG:
            return 2.0 * turn;  // the drift takes two turns to come back
        default:
            return turn;  // the wobble's slower rocking aside: it moves no part across the track
    }
}

std::vector<std::string> CourseChecks::traps() const {
    std::vector<std::string> faults;
    // Returns no fault without a physics space, because the constructor has already recorded that
    // one for structure().
    if (!_space) return faults;
    _rest_traps();
    for (MotionBehaviour *trap : _root.find_children_of_type<MotionBehaviour>()) {
        auto *body = dynamic_cast<engine::CollisionObject3D *>(trap->moving_body());
        if (!body) {
            faults.push_back(format("the trap %s has no moving part", trap->path().c_str()));
            continue;
        }
        const double cycle = cycle_of(*trap);
        // Sample times run from 0 up to one step short of the full cycle, as the end is the same
        // pose as the start. A 2 s cycle is sampled every 0.02 s.
        auto time_of = [&](int k) { return cycle * double(k) / TRAP_SAMPLES; };
        // The cells the trap can reach: the route inside the space its part sweeps.
        engine::AABB swept;
        // The first pass over the cycle only merges the part's bounding boxes, so the costly cell
        // test in the second pass runs on nearby samples alone. The merged box may take in cells
        // the part never touches; they simply come out free.
        for (int k = 0; k < TRAP_SAMPLES; ++k) {
            trap->_apply_motion(time_of(k));
            const engine::AABB box = _space->body_get_aabb(body->get_rid());
            swept = k == 0 ? box : swept.merge(box);
        }
        const float reach = BALL_RADIUS + 0.25f;
        std::vector<const Sample *> cells;
        for (const Sample &sample : _samples) {
            const Vector3 low = swept.position, high = swept.end();
            // A ball on the track reaches 1 m above its sample, so a part hanging overhead still
            // matters: the lower bound in height is one ball diameter plus the reach, 1.75 m under
            // the box. Samples over a gap are left out, as no ball stands there.
            if (!sample.in_air && sample.at.x > low.x - reach && sample.at.x < high.x + reach &&
                sample.at.z > low.z - reach && sample.at.z < high.z + reach &&
                sample.at.y > low.y - 2.0f * BALL_RADIUS - reach && sample.at.y < high.y + reach)
                cells.push_back(&sample);
        }
        // Counts, per cell, the poses in which a ball finds room. The second pass poses the trap
        // once per time and tests the cells against that pose.
        std::vector<int> free(cells.size(), 0);
        for (int k = 0; k < TRAP_SAMPLES; ++k) {
            trap->_apply_motion(time_of(k));
            for (std::size_t c = 0; c < cells.size(); ++c) free[c] += _cell_free(*cells[c]);
        }
        // Starting at the full count with a strict comparison means a trap that never blocks a
        // cell leaves worst_cell null and raises no fault. Otherwise the tightest cell alone is
        // reported: with a share of 0.35, 34 free samples of 100 fail and 35 pass.
        int worst = TRAP_SAMPLES;
        const Sample *worst_cell = nullptr;
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (free[c] < worst) {
                worst = free[c];
                worst_cell = cells[c];
            }
        if (worst_cell && double(worst) / TRAP_SAMPLES < _rules.trap_free_share)
            faults.push_back(
                format("the trap %s leaves the route at %s free %d %% of its cycle, "
                       "under the group's %d %%",
                       trap->path().c_str(), _where(worst_cell->distance).c_str(),
                       worst * 100 / TRAP_SAMPLES, int(std::lround(_rules.trap_free_share * 100))));
    }
    return faults;
}

std::vector<std::string> CourseChecks::death_floor() const {
    auto *root = dynamic_cast<FixedCourseRoot *>(&_root);
    if (!root) return {"no FixedCourseRoot to set the death floor"};
    std::vector<std::string> faults;
    for (std::size_t k = 0; k < _route.size(); ++k)
        if (_route[k].y < root->death_floor()) {
            faults.push_back(format("route point %d lies at %.1f m, below the death floor %.1f m",
                                    int(k), double(_route[k].y), double(root->death_floor())));
            // Stops at the first low point, since a route that sinks below the floor would
            // otherwise repeat the fault for point after point. A point exactly at the floor's
            // height passes.
            break;
        }
    return faults;
}

std::vector<std::string> CourseChecks::bonus_route() const {
    auto *controller = _root.find_child_of_type<RunRunRunController>();
    if (!controller) return {"no bonus controller"};
    // These points come from the controller's own meta and are in the controller's frame, so they
    // need its transform and not the root's.
    const engine::Transform3D frame = controller->global_transform();
    std::vector<Vector3> route;
    const engine::Variant route_meta = controller->get_meta("route_points");
    if (const auto *points = route_meta.get_if<engine::VariantArray>())
        for (const engine::Variant &point : *points)
            if (const auto *p = point.get_if<Vector3>()) route.push_back(frame.xform(*p));
    if (route.size() < 2) return {"the bonus controller has no route"};
    std::vector<Vector3> probes;
    // The controller is asked which points it probes, so that the distances below are measured to
    // those and not to the denser full route.
    for (int i :
         RunRunRunController::probed_indices(int(route.size()), controller->route_probe_stride()))
        probes.push_back(route[std::size_t(i)]);
    const float allowed = float(controller->fall_respawn_distance()) - BONUS_MARGIN;
    std::vector<std::string> faults;
    const Sample *worst = nullptr;
    float worst_distance = 0.0f;
    int far = 0;
    for (const Sample &sample : _samples) {
        // Distances are full 3D ones, so height counts too. Starting from infinity makes an empty
        // probe list fail for the samples instead of passing unnoticed.
        float nearest = std::numeric_limits<float>::infinity();
        for (const Vector3 &probe : probes)
            nearest = std::min(nearest, (probe - sample.at).length());
        if (nearest <= allowed) continue;
        // Counts the samples beyond the limit but remembers just the farthest, so a long stretch
        // gives a single line with its extent and its worst place.
        ++far;
        if (nearest > worst_distance) {
            worst_distance = nearest;
            worst = &sample;
        }
    }
    if (worst)
        faults.push_back(
            format("%d track points lie over %.0f m from the probed route points, the "
                   "farthest %.1f m away at %s",
                   far, double(allowed), double(worst_distance), _where(worst->distance).c_str()));
    return faults;
}

}  // namespace velmora::test
