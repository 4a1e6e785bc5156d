// The playability checks of a baked course, read from the course as it stands in a tree with its
// physics world, not from the script it was baked from. Each check returns what it found wrong,
// one line per fault ("" nowhere), so a table test can print every fault of every course.
//
//   CourseChecks checks(*root, 9);         // root: the instanced scene, inside a tree, one step on
//   for (const std::string &fault : checks.support()) ADD_FAILURE() << fault;
//
// The root carries the baker's metas: "route_points" (centre line on the track top, root frame,
// Start to Finish), "route_gaps" ({"from", "to", "kind"}: between those route points the ball is
// in the air or carried), "course_links" ({"exit", "entry", "join"}: object ids of joined pieces)
// and "course_number". Trap sampling moves the traps and leaves them where the last sample put
// them, so a course that was sampled is not played afterwards; the checks of the still track put
// every trap in its rest pose first.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Node;
class Node3D;
class PhysicsSpace;
}  // namespace engine

namespace velmora {
class MotionBehaviour;
}

namespace velmora::test {

// What a course of a group must meet. The design speed is the speed a player takes a jump at:
// well inside the ball's driven top speed of 13 m/s for the first groups, close to it later, and
// on the bonus course (downhill, with accelerators) a little beyond it.
struct GroupRules {
    const char *folder;
    float max_gap;       // metres, horizontally from the lip to the landing point
    float design_speed;  // m/s at the lip
    // Checkpoints: from the fewest pieces at the widest spacing to the most pieces at the
    // closest spacing of the group's plan.
    int min_checkpoints;
    int max_checkpoints;
    double trap_free_share;  // of a trap's cycle, at every route cell the trap crosses
};

const GroupRules &rules_for(int course);

class CourseChecks {
public:
    static constexpr float GRAVITY = 9.8f;
    static constexpr float SAMPLE_STEP = 0.5f;  // along the route
    static constexpr float RAY_ABOVE = 1.0f;
    static constexpr float RAY_LENGTH = 1.5f;
    static constexpr float BALL_RADIUS = 0.5f;
    // A ball over a slit this wide between two boards sinks 2 cm into it: it rolls on.
    static constexpr float SLIT = 0.3f;
    static constexpr float CHAIN_DISTANCE = 0.0001f;
    static constexpr float CHAIN_DEGREES = 0.01f;
    static constexpr float JOIN_DISTANCE = 0.05f;
    static constexpr float JOIN_DEGREES = 1.0f;
    static constexpr float FINISH_STRETCH = 3.0f;
    static constexpr int TRAP_SAMPLES = 100;
    static constexpr float BONUS_MARGIN = 6.0f;

    // One point of the route every SAMPLE_STEP metres (and every route point), in the world.
    struct Sample {
        engine::Vector3 at;
        engine::Vector3 along;  // unit, horizontal, the direction of travel
        float distance = 0.0f;  // from the Start along the route
        bool in_air = false;    // over a declared gap
    };
    struct Gap {
        int from = 0;
        int to = 0;
        std::string kind;
    };

    // `root` must be in a tree whose physics world has seen it (one step after entering).
    CourseChecks(engine::Node3D &root, int course);

    // One Start and one Finish Portal (its name marks it, it has its FinishArea), one ball with
    // one HUD, every object of a known asset, the root and its metas as the baker writes them.
    std::vector<std::string> structure() const;
    // Every recorded Exit meets its Entry within CHAIN_DISTANCE and CHAIN_DEGREES, a join within
    // JOIN_DISTANCE and JOIN_DEGREES.
    std::vector<std::string> chain() const;
    // Track under the route every SAMPLE_STEP, except over a declared gap.
    std::vector<std::string> support() const;
    // Each jump no longer than the group allows, and carried across at the design speed: the
    // ball leaves along the surface just before the lip, flies with gravity alone and must not
    // come down to the landing's height before the landing point.
    std::vector<std::string> jumps() const;
    // The count within the group's range, and track under each return point.
    std::vector<std::string> checkpoints() const;
    // The route's last FINISH_STRETCH metres cross the Finish's centre line, as the portal's own
    // crossing test takes it, over the portal's stone.
    std::vector<std::string> finish() const;
    // Each trap posed by its own motion at TRAP_SAMPLES times of one cycle: at every route cell
    // its moving part can reach, a ball can stand somewhere across the track (a floor under it,
    // nothing in its way) at least the group's share of the samples.
    std::vector<std::string> traps() const;
    // No route point under the root's death floor.
    std::vector<std::string> death_floor() const;
    // The bonus controller, from its own route and settings, keeps every route sample (gaps
    // included) within its reach less BONUS_MARGIN of a probed route point.
    std::vector<std::string> bonus_route() const;

    const std::vector<engine::Vector3> &route() const { return _route; }
    const std::vector<Gap> &gaps() const { return _gaps; }
    const std::vector<Sample> &samples() const { return _samples; }

    // How long one cycle of a trap's own motion lasts, in its own seconds.
    static double cycle_of(const MotionBehaviour &trap);

private:
    struct Hit {
        bool hit = false;
        engine::Vector3 position;
        engine::Vector3 normal;
        void *collider = nullptr;
    };

    // Every trap's moving part placed at once where it is set and in its rest pose (a floor
    // panel shut), as the checks of the still track see it.
    void _rest_traps() const;
    Hit _ray_down(const engine::Vector3 &from, float length) const;
    // The floor under `from`, a slit narrower than SLIT across `along` bridged.
    Hit _floor_under(const engine::Vector3 &from, float length, const engine::Vector3 &along) const;
    bool _supported(const Sample &sample) const;
    bool _sphere_free(const engine::Vector3 &centre) const;
    // Whether a ball can stand somewhere across the track at the sample.
    bool _cell_free(const Sample &sample) const;
    std::string _where(float distance) const;

    engine::Node3D &_root;
    int _course;
    const GroupRules &_rules;
    engine::PhysicsSpace *_space = nullptr;
    std::vector<engine::PhysicsBodyId> _ball_bodies;
    std::vector<engine::Vector3> _route;
    std::vector<Gap> _gaps;
    std::vector<Sample> _samples;
    std::vector<std::string> _meta_faults;
};

}  // namespace velmora::test
