// The course pieces: where each is entered and left, that they chain with continuous track,
// that a ball stays on the deck and round a turn, and that each trap leaves the ball's lane
// free for part of its cycle and blocks it for another part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/resource/packed_scene.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/modules/module_registry.h"
#include "game/modules/motion/trap_motion.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Transform3D;
using engine::Vector3;
using Kind = TrapMotion::MotionType;

// Positions and headings are in the piece's own frame, as its Entry and Exit markers give them.
// The name is more than a label: tests below look for "jump" and "curve" in it to decide which
// checks a piece gets.
struct PieceCase {
    const char *name;
    Vector3 entry;
    Vector3 exit;
    // Measured as heading_of does: a left turn ends facing +x, which is 90, and a right turn ends
    // facing -x, which is -90.
    float exit_heading;  // degrees about +y, 0 along +z
    const char *category;
};

// The end of a 45 degree arc of radius 8 that starts at the origin facing +z: S45 is the distance
// gained along z and C45 the sideways shift along x.
constexpr float S45 = 5.65685f;  // 8 sin 45°
constexpr float C45 = 2.34315f;  // 8 - 8 cos 45°

// The S curve is two such arcs back to back, the second bending the other way, so it ends at x = 2
// * 2.34315 = 4.6863 and z = 2 * 5.65685 = 11.3137 with its heading back at 0. A newly registered
// piece needs a row here, or the catalog test reports that it has no case.
const PieceCase PIECES[] = {
    {"module_clean_deck", {0, 0, -8}, {0, 0, 8}, 0, "Platforms"},
    {"module_clean_deck_short", {0, 0, -4}, {0, 0, 4}, 0, "Platforms"},
    {"module_clean_landing", {0, 0, -4}, {0, 0, 4}, 0, "Platforms"},
    {"module_clean_narrow", {0, 0, -8}, {0, 0, 8}, 0, "Platforms"},
    {"module_clean_island", {0, 0, -4}, {0, 0, 4}, 0, "Platforms"},
    {"module_clean_turn_90_left", {0, 0, 0}, {8, 0, 8}, 90, "Turns"},
    {"module_clean_turn_90_right", {0, 0, 0}, {-8, 0, 8}, -90, "Turns"},
    {"module_clean_turn_45_left", {0, 0, 0}, {C45, 0, S45}, 45, "Turns"},
    {"module_clean_turn_45_right", {0, 0, 0}, {-C45, 0, S45}, -45, "Turns"},
    {"module_clean_curve_s", {0, 0, 0}, {2 * C45, 0, 2 * S45}, 0, "Turns"},
    {"module_clean_slope_up", {0, 0, -8}, {0, 4, 8}, 0, "Ramps & Drops"},
    {"module_clean_slope_down", {0, 0, -8}, {0, -4, 8}, 0, "Ramps & Drops"},
    {"module_clean_drop_2", {0, 0, -8}, {0, -2, 8}, 0, "Ramps & Drops"},
    {"module_clean_jump_3", {0, 0, -8}, {0, 0, 3}, 0, "Ramps & Drops"},
    {"module_clean_jump_5", {0, 0, -8}, {0, 0, 5}, 0, "Ramps & Drops"},
    {"module_clean_jump_7", {0, 0, -8}, {0, 0, 7}, 0, "Ramps & Drops"},
    {"module_clean_rail", {0, 0, -8}, {0, 0, 8}, 0, "Rails & Balance"},
    {"module_clean_rail_curve_left", {0, 0, 0}, {8, 0, 8}, 90, "Rails & Balance"},
    {"module_clean_rail_curve_right", {0, 0, 0}, {-8, 0, 8}, -90, "Rails & Balance"},
    {"module_clean_beam", {0, 0, -8}, {0, 0, 8}, 0, "Rails & Balance"},
    {"module_clean_halfpipe", {0, 0, -8}, {0, 0, 8}, 0, "Half-pipe"},
    {"module_clean_halfpipe_turn_90_left", {0, 0, 0}, {10, 0, 10}, 90, "Half-pipe"},
    {"module_clean_halfpipe_turn_90_right", {0, 0, 0}, {-10, 0, 10}, -90, "Half-pipe"},
    {"module_clean_halfpipe_drop", {0, 0, -8}, {0, -4, 8}, 0, "Half-pipe"},
};

// One row stands for two pieces, the named one and its twin with "_b" added, which must have the
// same kind and a phase offset of 0.5.
struct TrapCase {
    const char *name;
    Kind kind;
};

// Each name has to begin with "arm", because the catalog test takes that prefix to mean the asset
// is animated.
const TrapCase TRAPS[] = {
    {"arm_sweeper", Kind::ROTATE},         {"arm_slider", Kind::PING_PONG},
    {"arm_piston", Kind::STRIKE},          {"arm_pendulum", Kind::TILT},
    {"arm_dropper", Kind::DROP},           {"arm_flipper", Kind::FLIP_HOLD},
    {"arm_wobbler", Kind::WOBBLE},         {"arm_orbiter", Kind::ORBIT},
    {"arm_spinner", Kind::SPIN_PING_PONG},
};

std::string path_of(const std::string &name) {
    return "Module/" + name;
}

// A piece's marker frame in the piece's own frame.
std::optional<Transform3D> marker(engine::Node3D &piece, const char *name) {
    // A missing node and a node of another type both end as null here, so the caller sees a single
    // "no marker" result.
    auto *node = dynamic_cast<engine::Node3D *>(piece.get_node(name));
    if (!node) return std::nullopt;
    return node->transform();
}

// Only the x and z parts of the forward axis count, so pitch does not change the result. A forward
// axis of (0.7071, 0, 0.7071) gives atan2(0.7071, 0.7071), which is 45 degrees; (-1, 0, 0) gives
// -90.
float heading_of(const engine::Basis &basis) {
    return std::atan2(basis.z.x, basis.z.z) * 180.0f / std::numbers::pi_v<float>;
}

// The piece is not added to any world here, so the caller is its only owner and it is destroyed
// with the returned pointer.
std::unique_ptr<engine::Node3D> instance(const std::string &name) {
    return std::unique_ptr<engine::Node3D>(
        test::ModuleWorld::instance_module(path_of(name), false, {}));
}

// The height of the first course surface under `at` within 1.5 m below a point 1 m above it.
std::optional<float> surface_under(test::ModuleWorld &world, const Vector3 &at) {
    // The ray runs from 1 m above `at` to 1.5 m below it, 2.5 m in all, so a surface somewhat
    // higher than the expected one is found too and shows up as a wrong height. The tests step the
    // world once before they call this.
    engine::PhysicsRayQuery query;
    query.from = at + Vector3(0, 1.0f, 0);
    query.to = at - Vector3(0, 1.5f, 0);
    const engine::PhysicsRayResult hit =
        engine::PhysicsWorld3D::find_for(world.course())->space().intersect_ray(query);
    // An empty result keeps "nothing there" apart from a surface at height 0, which is where most
    // decks lie.
    if (!hit.hit) return std::nullopt;
    return hit.position.y;
}

TEST(CoursePieces, EachPieceIsEnteredAndLeftWhereItsCaseSaysAndFiledInItsCategory) {
    test::ModuleWorld world;
    for (const PieceCase &c : PIECES) {
        SCOPED_TRACE(c.name);
        auto piece = instance(c.name);
        ASSERT_TRUE(piece);
        const auto entry = marker(*piece, "Entry");
        const auto exit = marker(*piece, "Exit");
        ASSERT_TRUE(entry && exit);
        EXPECT_LT(entry->origin.distance_to(c.entry), 1e-3f);
        EXPECT_LT(exit->origin.distance_to(c.exit), 1e-3f)
            << exit->origin.x << " " << exit->origin.z;
        EXPECT_NEAR(heading_of(entry->basis), 0.0f, 0.01f);
        EXPECT_NEAR(heading_of(exit->basis), c.exit_heading, 0.01f);
        // The dot product is the cosine of the Exit's tilt, and 1e-5 allows about a quarter of a
        // degree. Slopes must level out by their Exit, since a chained piece takes over the whole
        // frame and a tilt would pass on to everything after it.
        EXPECT_NEAR(exit->basis.y.dot(Vector3::up()), 1.0f, 1e-5f);
        EXPECT_EQ(LevelAssetCatalog::piece_category(c.name), c.category);
    }
}

// Checks both directions: each registered piece must be among the known names, and each known name
// must be an asset in the catalog. Adding a piece in only one of the two places fails one of the
// loops.
TEST(CoursePieces, EveryPieceIsInTheCatalogAndEveryRegisteredPieceHasACase) {
    test::ModuleWorld world;
    // Cleared before the install so that the warnings searched for below can only come from the
    // install itself or what follows it.
    world.tree().clear_logs();
    LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    std::set<std::string> known;
    for (const PieceCase &c : PIECES) known.insert(c.name);
    // These two have no row in TRAPS and no "_b" twin; the last test in this file checks the nodes
    // they need.
    known.insert("arm1");
    known.insert("arm2");
    for (const TrapCase &c : TRAPS) {
        known.insert(c.name);
        known.insert(std::string(c.name) + "_b");
    }
    for (const CoursePieceDescription *piece : ModuleRegistry::pieces())
        EXPECT_TRUE(known.count(piece->base_name)) << piece->base_name << " has no case";
    for (const std::string &name : known) {
        const std::string id = "module:" + name;
        EXPECT_TRUE(LevelAssetCatalog::has_asset(id)) << id;
        // rfind with position 0 can only match at the start, so this is a prefix test: true for
        // "arm_slider", false for "module_clean_rail".
        EXPECT_EQ(LevelAssetCatalog::is_animated(id), name.rfind("arm", 0) == 0) << id;
        // The text has to match the catalog's message exactly. If the wording there changes, this
        // check passes without testing anything, so change both together.
        EXPECT_FALSE(world.tree().logged(engine::LogLevel::Warning,
                                         "Level editor asset is missing: Module/" + name + ".scn"))
            << name;
    }
}

// Pieces placed one after the other, each Entry on the Exit before it.
struct Chain {
    // Held by reference, so the world must outlive the chain. The tests fill this struct by
    // position, which makes the order of the fields matter.
    test::ModuleWorld &world;
    // Has no meaning until the first add; until then add uses the identity frame instead.
    Transform3D exit;  // the last Exit, in course space
    std::vector<engine::Node3D *> pieces;
    // One fewer than the pieces: joints[i] is the frame where piece i ends and piece i + 1 begins.
    std::vector<Transform3D> joints;

    // Solves at * entry = exit for `at`, the placement that puts the new Entry on the last Exit.
    // Take a deck and then a left turn: the deck's Entry at z = -8 moves it 8 m forward and its
    // Exit lands on (0, 0, 16); the turn is placed there and leaves at (8, 0, 24) facing +x.
    engine::Node3D *add(const std::string &name) {
        // A loose copy is read for its markers first, because the placement must be known before
        // the real piece is added to the world.
        auto probe = instance(name);
        const Transform3D entry = *marker(*probe, "Entry");
        const Transform3D leave = *marker(*probe, "Exit");
        const Transform3D at = (pieces.empty() ? Transform3D() : exit) * entry.affine_inverse();
        // Must come before `exit` is overwritten below, as it records the joint the new piece
        // starts from.
        if (!pieces.empty()) joints.push_back(exit);
        engine::Node3D *piece = world.add_module(path_of(name), false, {}, at);
        exit = at * leave;
        pieces.push_back(piece);
        return piece;
    }
};

TEST(CoursePieces, ChainedPiecesMeetWithContinuousTrackTops) {
    test::ModuleWorld world;
    Chain chain{world, {}, {}, {}};
    // Every piece that ends on track (a jump's Exit is its landing point over the gap).
    for (const PieceCase &c : PIECES) {
        if (std::string(c.name).find("jump") == std::string::npos) chain.add(c.name);
    }
    // Traps must join the clean pieces the same way, so one with a moving arm and one with a
    // moving floor are put between the last turn-free stretch and a deck.
    chain.add("arm_sweeper");
    chain.add("arm_flipper");
    chain.add("module_clean_deck");
    world.step();
    for (std::size_t i = 0; i < chain.joints.size(); ++i) {
        const Transform3D &joint = chain.joints[i];
        SCOPED_TRACE(i);
        const Vector3 along = joint.basis.z.normalized();
        // The first probe falls on the piece before the joint and the second on the piece after
        // it, so a failure at one offset tells which side is off.
        for (float offset : {-0.2f, 0.2f}) {
            const Vector3 at = joint.origin + along * offset;
            const auto top = surface_under(world, at);
            ASSERT_TRUE(top) << "no track " << offset << " m from the joint";
            // The tolerance leaves room for a joint next to a slope: an even climb of 4 m over 16
            // m changes the height by 0.05 m within 0.2 m.
            EXPECT_NEAR(*top, joint.origin.y, 0.06f);
        }
    }
}

TEST(CoursePieces, TheCentreLineOfEveryBendLiesOnItsTrack) {
    for (const PieceCase &c : PIECES) {
        SCOPED_TRACE(c.name);
        test::ModuleWorld world;
        // The piece is added without a placement, and the points of its centre line are then used
        // directly as positions in the world.
        engine::Node3D *piece = world.add_module(path_of(c.name));
        world.step();
        const engine::Variant line = piece->get_meta("centre_line");
        // The heading alone would miss the S curve, which bends twice and leaves at 0 degrees, so
        // the name is checked as well.
        const bool bent =
            c.exit_heading != 0.0f || std::string(c.name).find("curve") != std::string::npos;
        if (!bent) continue;
        const auto *points = line.get_if<engine::VariantArray>();
        ASSERT_TRUE(points && points->size() >= 8);
        EXPECT_LT(points->front().as_vector3().distance_to(c.entry), 1e-3f);
        EXPECT_LT(points->back().as_vector3().distance_to(c.exit), 1e-3f);
        for (std::size_t i = 0; i < points->size(); ++i) {
            const Vector3 p = (*points)[i].as_vector3();
            // Neighbouring points may be at most 1 m apart, so the line follows the bend closely
            // enough to steer by. A quarter turn of radius 8 is 12.57 m long and so needs at least
            // 14 points.
            if (i > 0) {
                EXPECT_LE(p.distance_to((*points)[i - 1].as_vector3()), 1.0f);
            }
            const auto top = surface_under(world, p);
            ASSERT_TRUE(top) << i;
            // Tighter than the joint test, since here the track is probed exactly under the point
            // and no slope over a distance has to be allowed for.
            EXPECT_NEAR(*top, p.y, 0.03f) << i;
        }
    }
}

// The gap runs from z = 0 to the Exit at z = gap. It is probed near both edges and in the middle,
// for a 3 m gap at 0.3, 1.5 and 2.9, and nothing may lie within 1.5 m below the track level there.
TEST(CoursePieces, AJumpLeavesItsGapEmptyAndItsKickerRises) {
    for (int gap : {3, 5, 7}) {
        SCOPED_TRACE(gap);
        test::ModuleWorld world;
        world.add_module(path_of("module_clean_jump_" + std::to_string(gap)));
        world.step();
        EXPECT_FALSE(surface_under(world, Vector3(0, 0, 0.3f)));
        EXPECT_FALSE(surface_under(world, Vector3(0, 0, gap * 0.5f)));
        EXPECT_FALSE(surface_under(world, Vector3(0, 0, gap - 0.1f)));
        // Just before the edge the kicker must already stand more than 0.3 m above the deck's
        // level.
        const auto lip = surface_under(world, Vector3(0, 0, -0.1f));
        ASSERT_TRUE(lip);
        EXPECT_GT(*lip, 0.3f);
    }
}

// A ball steered the way a player steers, by a push towards the centre line a few metres ahead,
// rolls along a deck, round a quarter turn and onto the next deck without leaving the track.
TEST(CoursePieces, ABallRollsAlongADeckAndRoundAQuarterTurnWithoutFalling) {
    for (const char *turn : {"module_clean_turn_90_left", "module_clean_turn_90_right"}) {
        SCOPED_TRACE(turn);
        test::ModuleWorld world;
        Chain chain{world, {}, {}, {}};
        chain.add("module_clean_deck");
        // Kept because its centre line is needed for the route and is stored in the bend's own
        // frame.
        engine::Node3D *bend = chain.add(turn);
        chain.add("module_clean_deck");
        // The route: the first deck, the bend's own centre line, the last deck.
        std::vector<Vector3> route;
        for (float z = 0; z < 16.0f; z += 0.5f) route.emplace_back(0, 0, z);
        for (const engine::Variant &p : bend->get_meta("centre_line").as_array())
            route.push_back(bend->transform().xform(p.as_vector3()));
        // The chain has two joints, and the last one is where the bend hands over to the final
        // deck.
        const Vector3 start_of_last = chain.joints.back().origin;
        const Vector3 along = (chain.exit.origin - start_of_last).normalized();
        // Starts half a metre in, because the bend's last point already lies on the joint.
        for (float d = 0.5f; d <= 16.0f; d += 0.5f) route.push_back(start_of_last + along * d);

        test::ProbeBall *ball =
            world.add_probe_ball(Vector3(0, 0.5f, 2));  // the chain starts at its Entry
        ball->set_linear_velocity(Vector3(0, 0, 5.0f));
        // Distance along the last deck from its start. It is negative while the ball is still
        // short of that line.
        auto progress = [&] { return (ball->global_position() - start_of_last).dot(along); };
        float lowest = 1.0f;
        // At most 720 steps. The way is about 14 m of deck, 12.6 m of bend and 6 m of the last
        // deck, roughly 6.5 s at 5 m/s, so 12 s leaves time for a slow bend while a stuck ball
        // still ends the loop.
        for (int frame = 0; frame < 60 * 12 && progress() < 6.0f; ++frame) {
            const Vector3 at = ball->global_position();
            std::size_t nearest = 0;
            for (std::size_t i = 1; i < route.size(); ++i)
                if (route[i].distance_to(at) < route[nearest].distance_to(at)) nearest = i;
            // Six points ahead is 3 m on the decks, where points lie 0.5 m apart. The index is
            // held at the last point so that it stays inside the route near the end.
            Vector3 ahead = route[std::min(nearest + 6, route.size() - 1)] - at;
            // Height is dropped from both the aim and the speed, so the push is purely horizontal
            // and cannot hold up a ball that has left the track.
            ahead.y = 0;
            Vector3 velocity = ball->linear_velocity();
            velocity.y = 0;
            // The force is proportional to the difference between the wanted and the present
            // velocity: 20 N for a ball at rest, none for one already going 5 m/s the right way.
            // This brakes sideways drift as well as driving the ball on.
            ball->apply_central_force((ahead.normalized() * 5.0f - velocity) * 4.0f);
            world.step();
            // The minimum over the whole run is kept, so a dip off the track counts even if the
            // ball were back up at the end.
            lowest = std::min(lowest, ball->global_position().y);
        }
        EXPECT_GT(lowest, 0.3f);
        EXPECT_GE(progress(), 6.0f) << "did not get round the turn";
        const Vector3 off = ball->global_position() - start_of_last;
        // The flat cross product with the unit direction, which is the sideways distance from the
        // deck's middle line. On a deck running along +x it comes down to the size of off.z.
        EXPECT_LT(std::abs(off.z * along.x - off.x * along.z), 1.5f) << "not on the last deck";
    }
}

// How a trap's moving part meets ball-sized spheres laid in rows across the deck, sampled 100
// times over its cycle: at how many samples it touches any of them, and at how many it closes a
// whole row, so that no line across the deck lets the ball by.
struct LaneSample {
    // `closed` can never exceed this, as a sample with a full row has also been touched.
    int touched = 0;
    int closed = 0;
    int samples = 0;
    float reach = 0;  // how far a point 2 m out from the moving body's origin travels at most
};

// Drives the trap by hand: its own processing is switched off, then each of 100 moments of the
// cycle is set directly and the space is queried. An empty result means the trap lacked its motion
// node or body; its reach of 0 then fails the caller's check too.
LaneSample sample_lane(const std::string &name, double cycle) {
    test::ModuleWorld world;
    engine::Node3D *piece = world.add_module(path_of(name));
    world.step();
    auto *motion = dynamic_cast<TrapMotion *>(piece->get_node("TrapMotion"));
    // ASSERT_TRUE cannot be used in a function that returns a value, hence the check followed by
    // an early return.
    EXPECT_TRUE(motion);
    if (!motion) return {};
    motion->set_physics_process(false);
    auto *body = dynamic_cast<engine::AnimatableBody3D *>(motion->moving_body());
    EXPECT_TRUE(body);
    if (!body) return {};
    // No step runs during the sampling below, so a pose set by _apply_motion has to reach the
    // space at once and not with the next step.
    body->set_sync_to_physics(false);
    auto sphere = std::make_shared<engine::SphereShape3D>();
    sphere->set_radius(0.5f);
    const engine::PhysicsSpace &space = engine::PhysicsWorld3D::find_for(world.course())->space();
    // Only the moving body counts. The deck and the trap's fixed parts may also overlap the
    // sphere, so the results are searched for that one object.
    auto hits_body = [&](const Vector3 &at) {
        engine::PhysicsShapeQuery query;
        query.shape = sphere;
        query.transform.origin = at;
        for (const engine::PhysicsShapeResult &hit : space.intersect_shape(query))
            if (hit.collider_object == body) return true;
        return false;
    };
    LaneSample out;
    const Transform3D start = body->global_transform();
    for (int i = 0; i < 100; ++i) {
        // Samples run from 0 to 0.99 of the cycle; the end is left out because it is the start
        // again. A 4 s cycle is sampled every 0.04 s.
        motion->_apply_motion(cycle * i / 100.0);
        const Transform3D now = body->global_transform();
        // Adds the shift of the origin to the swing of a point 2 m out on the x or z axis. A pure
        // slide of 1.5 m gives 1.5; a quarter turn about y on the spot moves each axis tip by
        // 1.414 and so gives 2.83.
        out.reach =
            std::max(out.reach, now.origin.distance_to(start.origin) +
                                    2.0f * std::max((now.basis.x - start.basis.x).length(),
                                                    (now.basis.z - start.basis.z).length()));
        bool touched = false;
        bool closed = false;
        for (float z = -7.0f; z <= 7.0f; z += 0.5f) {
            int row = 0;
            // Five spheres of radius 0.5 set 0.7 m apart overlap and cover x from -1.9 to 1.9.
            // Their centres at 0.52 keep them 2 cm clear of a deck at height 0.
            for (float x : {-1.4f, -0.7f, 0.0f, 0.7f, 1.4f}) row += hits_body(Vector3(x, 0.52f, z));
            touched = touched || row > 0;
            // All five in the same row must be hit; hits spread over different rows still leave a
            // way round.
            closed = closed || row == 5;
        }
        out.touched += touched;
        out.closed += closed;
        ++out.samples;
    }
    return out;
}

TEST(CoursePieces, EachTrapMovesAsItsKindSaysAndLeavesTheBallAWayThroughForPartOfItsCycle) {
    for (const TrapCase &c : TRAPS) {
        for (const std::string &name : {std::string(c.name), std::string(c.name) + "_b"}) {
            SCOPED_TRACE(name);
            auto piece = instance(name);
            ASSERT_TRUE(piece);
            auto *motion = dynamic_cast<TrapMotion *>(piece->get_node("TrapMotion"));
            ASSERT_TRUE(motion);
            EXPECT_EQ(motion->motion_type, c.kind);
            EXPECT_DOUBLE_EQ(motion->phase_offset, name.ends_with("_b") ? 0.5 : 0.0);
            ASSERT_TRUE(marker(*piece, "Entry") && marker(*piece, "Exit"));
            // These kinds get their period from cycle_length(); for the others `speed` is in
            // cycles per second, so 0.25 means a cycle of 4 s.
            const bool timed =
                c.kind == Kind::STRIKE || c.kind == Kind::DROP || c.kind == Kind::FLIP_HOLD;
            const double cycle = timed ? motion->cycle_length() : 1.0 / motion->speed;
            const LaneSample lane = sample_lane(name, cycle);
            // Floor traps carry the ball rather than stand in its way: what matters is that the
            // floor moves far enough to throw it.
            const bool floor = c.kind == Kind::WOBBLE || c.kind == Kind::FLIP_HOLD;
            // A floor that tilts on the spot passes 0.2 once it turns by about 5.7 degrees, as
            // that moves a point 2 m out by 0.2 m.
            EXPECT_GT(lane.reach, floor ? 0.2f : 0.5f);
            if (floor) continue;
            EXPECT_GT(lane.touched, 0) << "never reaches the track";
            // With 100 samples the limit is 80, so at least 21 of them must have no fully closed
            // row. Multiplying before dividing keeps the integer arithmetic exact.
            EXPECT_LT(lane.closed, lane.samples * 8 / 10) << "leaves too little time to pass";
        }
    }
}

// Counts the node itself and everything below it. The number is only used to compare a piece with
// its copy.
int count_shapes(engine::Node &node) {
    int count = dynamic_cast<engine::CollisionShape3D *>(&node) ? 1 : 0;
    for (engine::Node *child : node.children(true)) count += count_shapes(*child);
    return count;
}

// A course prepared for play is packed with its pieces' links to their scenes cleared: the copy
// must keep every part of each piece, its markers, its centre line and its trap's settings.
TEST(CoursePieces, APreparedCopyOfACourseKeepsEveryPieceWhole) {
    // Goes through the registry and not the tables above, so a newly registered piece is covered
    // without a new row.
    for (const CoursePieceDescription *description : ModuleRegistry::pieces()) {
        const std::string name = description->base_name;
        SCOPED_TRACE(name);
        test::ModuleWorld world;
        auto *content = world.course()->create_child<engine::Node3D>("CourseContent");
        // A raw pointer instead of instance(), because add_child hands the piece to the content,
        // which takes it along when it is freed.
        engine::Node3D *piece = test::ModuleWorld::instance_module(path_of(name), false, {});
        ASSERT_TRUE(piece);
        content->add_child(piece);
        piece->set_owner(content);
        piece->set_scene_file_path("");
        // Everything to be compared is read into locals now, since the original and its nodes are
        // gone before the copy is looked at.
        const int shapes = count_shapes(*piece);
        const engine::Variant line = piece->get_meta("centre_line");
        auto *motion = dynamic_cast<TrapMotion *>(piece->get_node("TrapMotion"));
        const bool trap = motion != nullptr;
        const double phase = trap ? motion->phase_offset : 0.0;
        const Kind kind = trap ? motion->motion_type : Kind::ROTATE;
        auto packed = std::make_shared<engine::PackedScene>();
        ASSERT_EQ(packed->pack(content), engine::OK);
        // The original leaves the course before the copy goes in, so nothing found later can
        // belong to it.
        content->parent()->remove_child(content);
        content->free();
        engine::Node *copy = packed->instantiate();
        ASSERT_NE(copy, nullptr);
        world.course()->add_child(copy);
        auto *again = dynamic_cast<engine::Node3D *>(copy->child(0));
        ASSERT_TRUE(again);
        EXPECT_EQ(count_shapes(*again), shapes);
        EXPECT_TRUE(marker(*again, "Entry") && marker(*again, "Exit"));
        EXPECT_EQ(again->get_meta("centre_line").as_array().size(), line.as_array().size());
        // After this point `trap` is the only thing to go by: `motion` still points to the freed
        // original.
        if (!trap) continue;
        auto *copied = dynamic_cast<TrapMotion *>(again->get_node("TrapMotion"));
        ASSERT_TRUE(copied && copied->get_node("MovingBody"));
        EXPECT_EQ(copied->motion_type, kind);
        EXPECT_DOUBLE_EQ(copied->phase_offset, phase);
    }
}

// Each cast fails both for a missing node and for one of another type, so renaming a node on these
// paths or changing its body type shows up here.
TEST(CoursePieces, TheHitArmAndPropellerDriveTheNodesTheirBehavioursMove) {
    test::ModuleWorld world;
    auto arm = instance("arm1");
    auto propeller = instance("arm2");
    ASSERT_TRUE(arm && propeller);
    EXPECT_TRUE(dynamic_cast<engine::AnimatableBody3D *>(arm->get_node("HitArm/HitBody")));
    EXPECT_TRUE(dynamic_cast<engine::AnimatableBody3D *>(
        propeller->get_node("PropellerArm/Propeller/BladePivot")));
}

}  // namespace
}  // namespace velmora
