/*
 * Tests the pneumatic tube from its curve to a full ride. The first tests measure curves,
 * geometry, saving and the links between neighbouring pieces; the rest roll a weightless ball into
 * a mouth and follow it through capture, suction, travel and launch or cancellation. `add_piece`
 * places a tube in a `ModuleWorld`, and `Ride` adds the ball and a log of the tube's signals.
 * Links and geometry settle at the end of a frame, so tests step the world before reading them.
 * Several expected numbers count steps of 1/60 s.
 */
#include "game/modules/pneumatic_tube/pneumatic_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Basis;
using engine::Transform3D;
using engine::Vector3;

constexpr float PI = std::numbers::pi_v<float>;
constexpr const char *STRAIGHT = "Module/Special/pneumatic_straight";
constexpr const char *INTAKE = "Module/Special/pneumatic_intake";
constexpr const char *ELBOW_45 = "Module/Special/pneumatic_elbow_45";
constexpr const char *ELBOW_90 = "Module/Special/pneumatic_elbow_90";

// Arc length of a cubic Bezier path by 20-point Gauss-Legendre quadrature of |B'(t)| on 64
// sub-intervals of every segment, independent of the engine's own measuring.
double quadrature_length(const engine::Curve3D &curve) {
    // Only the ten positive nodes of the symmetric rule are listed; the loop below uses each one
    // on both sides of the middle.
    static const double NODES[10] = {0.0765265211334973, 0.2277858511416451, 0.3737060887154195,
                                     0.5108670019508271, 0.6360536807265150, 0.7463319064601508,
                                     0.8391169718222188, 0.9122344282513259, 0.9639719272779138,
                                     0.9931285991850949};
    // The listed weights add up to 1 and serve two mirrored samples each, so the full rule weighs
    // 2, the length of its standard interval from -1 to 1.
    static const double WEIGHTS[10] = {0.1527533871307258, 0.1491729864726037, 0.1420961093183820,
                                       0.1316886384491766, 0.1181945319615184, 0.1019301198172404,
                                       0.0832767415767048, 0.0626720483341091, 0.0406014298003869,
                                       0.0176140071391521};
    double total = 0.0;
    // A curve with fewer than two points has no segment and measures 0.
    for (int s = 0; s + 1 < curve.get_point_count(); ++s) {
        const Vector3 p0 = curve.get_point_position(s), p3 = curve.get_point_position(s + 1);
        // Handles are stored relative to their own point, so the point is added to get the control
        // points.
        const Vector3 p1 = p0 + curve.get_point_out(s), p2 = p3 + curve.get_point_in(s + 1);
        auto speed = [&](double t) {
            const double u = 1.0 - t;
            double d[3];
            // The derivative of the cubic. With evenly spaced control points all three differences
            // are equal and the factors add up to 3, which gives a constant speed.
            for (int c = 0; c < 3; ++c)
                d[c] = 3 * u * u * (p1[c] - p0[c]) + 6 * u * t * (p2[c] - p1[c]) +
                       3 * t * t * (p3[c] - p2[c]);
            return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        };
        constexpr int PARTS = 64;
        for (int i = 0; i < PARTS; ++i) {
            const double a = double(i) / PARTS, b = double(i + 1) / PARTS;
            // `half` scales the rule to its sub-interval. The first part runs from 0 to 1/64, so
            // `mid` and `half` are both 1/128.
            const double mid = (a + b) / 2, half = (b - a) / 2;
            for (int n = 0; n < 10; ++n)
                total += WEIGHTS[n] * half *
                         (speed(mid - half * NODES[n]) + speed(mid + half * NODES[n]));
        }
    }
    return total;
}

// Adds a tube to the given parent, or to the course when there is none. Preview, settings and
// transform are in place before the tube enters the tree. Returns null when the scene is not a
// tube.
PneumaticTube *add_piece(test::ModuleWorld &world, const char *scene, const Transform3D &at = {},
                         engine::Node *parent = nullptr, bool preview = false,
                         std::map<std::string, engine::Variant> settings = {}) {
    engine::Node3D *root = test::ModuleWorld::instance_module(scene, preview, settings);
    auto *tube = dynamic_cast<PneumaticTube *>(root);
    if (!tube) return nullptr;
    tube->set_transform(at);
    (parent ? parent : world.course())->add_child(tube);
    return tube;
}

Transform3D turned(const Vector3 &axis, float degrees, const Vector3 &at,
                   const Vector3 &scale = {1, 1, 1}) {
    // The scale acts first and the turn second, so a piece is stretched along its own axes. The
    // position is affected by neither.
    return {Basis::from_axis_angle(axis, degrees * PI / 180.0f) * Basis::from_scale(scale), at};
}

TEST(PneumaticTube, PieceCurvesStartAlongMinusZAndMeasureAsTheQuadratureSays) {
    // Kinds 2 and 3 are bends of radius 3 m. For 45 degrees the end is 3 * (1 - cos 45) = 0.878680
    // to the side and 3 * sin 45 = 2.121320 forward.
    struct Case {
        int kind;
        Vector3 end;
        Vector3 leaving;
        float bake;
    };
    for (Case c : {Case{1, {0, 0, -6}, {0, 0, -1}, 0.06f},
                   Case{2, {0.878680f, 0, -2.121320f}, {0.707107f, 0, -0.707107f}, 0.06f},
                   Case{3, {3, 0, -3}, {1, 0, 0}, 0.06f}, Case{4, {0, 0, -2}, {0, 0, -1}, 0.06f},
                   Case{0, {10, 4.2f, -14}, {0, 0, -1}, 0.12f}}) {
        auto curve = PneumaticTube::curve_for_piece(c.kind);
        const int last = curve->get_point_count() - 1;
        EXPECT_LT(curve->get_point_position(last).distance_to(c.end), 1e-5f) << c.kind;
        // The last point's incoming handle points back into the pipe, so its negative is the
        // direction of travel at the outlet.
        EXPECT_LT((-curve->get_point_in(last)).normalized().distance_to(c.leaving), 1e-5f)
            << c.kind;
        EXPECT_GT(curve->get_point_out(0).length(), 0.1f) << c.kind;
        EXPECT_FLOAT_EQ(curve->get_bake_interval(), c.bake) << c.kind;
        // The free-form curve of kind 0 is not held to starting at the origin along -Z.
        if (c.kind != 0) {
            EXPECT_EQ(curve->get_point_position(0), Vector3()) << c.kind;
            EXPECT_LT(curve->get_point_out(0).normalized().distance_to({0, 0, -1}), 1e-6f);
        }
        EXPECT_NEAR(curve->get_baked_length(), quadrature_length(*curve), 1e-3) << c.kind;
    }
    // An arc is drawn with handles of 4/3 * tan(angle / 4) * radius: 0.265216 * 3 = 0.795649 for
    // 45 degrees and 0.552285 * 3 = 1.656854 for 90.
    EXPECT_NEAR(PneumaticTube::curve_for_piece(2)->get_point_out(0).length(), 0.795649f, 1e-5f);
    EXPECT_NEAR(PneumaticTube::curve_for_piece(3)->get_point_out(0).length(), 1.656854f, 1e-5f);
    // A fresh copy each call.
    EXPECT_NE(PneumaticTube::curve_for_piece(1), PneumaticTube::curve_for_piece(1));
}

TEST(PneumaticTube, ACustomPieceWithoutTwoPointsUsesTheDefaultCurve) {
    test::ModuleWorld world;
    const float expected = PneumaticTube::default_curve()->get_baked_length();
    auto *plain = add_piece(world, STRAIGHT);
    plain->set_piece_type(0);
    // One point makes no path, so this piece must fall back just like the one that was given no
    // curve.
    auto one_point = std::make_shared<engine::Curve3D>();
    one_point->add_point({1, 2, 3});
    auto *lonely = add_piece(world, STRAIGHT);
    lonely->set_piece_type(0);
    lonely->set_path_curve(one_point);
    auto *custom = add_piece(world, STRAIGHT);
    custom->set_piece_type(0);
    auto two = std::make_shared<engine::Curve3D>();
    // The handles lie on the line between the points, so the curve is straight and 3 m long.
    two->add_point({}, {}, {0, 0, -1});
    two->add_point({0, 0, -3}, {0, 0, 1}, {});
    custom->set_path_curve(two);
    world.step();
    EXPECT_FLOAT_EQ(plain->path_length(), expected);
    EXPECT_FLOAT_EQ(lonely->path_length(), expected);
    EXPECT_NEAR(custom->path_length(), 3.0f, 1e-4f);
    // A later change of the custom curve reshapes the piece at the end of the frame.
    two->set_point_position(1, {0, 0, -4});
    // Right after the edit the old length still stands; the new one appears only once a frame has
    // run.
    EXPECT_NEAR(custom->path_length(), 3.0f, 1e-4f);
    world.step();
    EXPECT_NEAR(custom->path_length(), 4.0f, 1e-4f);
    EXPECT_LT(custom->exit_position().distance_to({0, 0, -4}), 1e-4f);
}

TEST(PneumaticTube, APreparedCopyOfACourseKeepsEachPiecesKindAndSettings) {
    test::ModuleWorld world;
    auto *content = world.course()->create_child<engine::Node3D>("CourseContent");
    auto *bend = add_piece(world, ELBOW_45, turned({0, 1, 0}, 30, {2, 1, 0}), content, false,
                           {{"transit_speed", engine::Variant(20.0)}});
    bend->set_owner(content);
    // With the path blank, the copy can learn its kind only from its own saved properties.
    bend->set_scene_file_path("");  // a prepared scene keeps no links to the module files
    world.step();
    auto scene = std::make_shared<engine::PackedScene>();
    ASSERT_EQ(scene->pack(content), engine::OK);
    engine::Error error = engine::OK;
    // Goes through bytes and back, so the written form is tested and not just the scene held in
    // memory.
    const std::string bytes = scene->encode(&error);
    ASSERT_EQ(error, engine::OK);
    auto again = std::make_shared<engine::PackedScene>();
    ASSERT_EQ(again->decode(bytes), engine::OK);
    engine::Node *copy = again->instantiate();
    ASSERT_NE(copy, nullptr);
    world.course()->add_child(copy);
    world.step();
    auto *piece = dynamic_cast<PneumaticTube *>(copy->get_node(bend->name()));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->piece_type(), PneumaticTube::ELBOW_45);
    EXPECT_DOUBLE_EQ(piece->transit_speed(), 20.0);
    EXPECT_NEAR(piece->path_length(), bend->path_length(), 1e-5f);
    // The copy must have built its own geometry once it was in the tree.
    EXPECT_NE(piece->get_node("TubeGeometry"), nullptr);
}

TEST(PneumaticTube, BuildsItsGeometryFromTheCurve) {
    test::ModuleWorld world;
    auto *tube = add_piece(world, STRAIGHT);
    world.step();
    engine::Node *group = tube->get_node("TubeGeometry");
    ASSERT_NE(group, nullptr);
    // Captures `group` by reference, so the same helper counts the new geometry after `group` is
    // assigned again below.
    auto count = [&](const char *pattern) {
        return static_cast<int>(group->find_children(pattern, false, false).size());
    };
    // Collars stand at both ends of each span, so there is one more than the spans: 3 + 1 = 4.
    // With four rivets on each, that makes 16.
    EXPECT_EQ(count("BrassCollar*"), 4);  // 6 m: three spans
    EXPECT_EQ(count("CyanSeam*"), 4);
    EXPECT_EQ(count("CollarRivet*"), 16);
    EXPECT_EQ(count("WoodMouth*"), 2);
    EXPECT_EQ(count("DarkMouthLip*"), 2);
    EXPECT_EQ(count("LongitudinalRail*"), 16);
    EXPECT_EQ(count("WoodPylon*"), 8);
    EXPECT_EQ(count("AirPulse*"), 8);
    EXPECT_NE(group->get_node("HollowTubeWalls/OpenEndedShell"), nullptr);
    auto *intake = dynamic_cast<engine::Area3D *>(group->get_node("Intake"));
    ASSERT_NE(intake, nullptr);
    // The pipe runs towards -Z, so +0.25 puts the intake in front of the mouth, outside the pipe.
    EXPECT_LT(intake->position().distance_to({0, 0, 0.25f}), 1e-5f);
    // On no layer itself, the intake is not found by other bodies' masks; its own mask still lets
    // it see bodies on the first layer.
    EXPECT_EQ(intake->collision_layer(), 0u);
    EXPECT_EQ(intake->collision_mask(), 1u);

    // Turning the supports off rebuilds once at the end of the frame.
    tube->set_supports_enabled(false);
    tube->set_piece_type(PneumaticTube::INTAKE);
    world.step();
    // Fetched again because the rebuild may have replaced the node that the old pointer names.
    group = tube->get_node("TubeGeometry");
    EXPECT_EQ(count("WoodPylon*"), 0);
    EXPECT_EQ(count("BrassCollar*"), 3);  // 2 m: the least two spans
    EXPECT_NEAR(tube->path_length(), 2.0f, 1e-4f);
}

// Two pieces: `a` at the origin and `b` placed against its outlet by the case, then what each
// end sees.
TEST(PneumaticTube, LinksAndNearMissesAsTheirPortsMeet) {
    // The cases come in pairs around each limit: a gap of 0.12 links and 0.13 does not, and
    // likewise 7.9 and 9 degrees, and scales of 1.05 and 1.07. `linked` and `near_miss` are never
    // both true; when both are false the pieces take no notice of each other.
    struct Case {
        const char *name;
        // Measured from the outlet of `a` at (0, 0, -6), so an empty offset makes the ports
        // coincide.
        Vector3 offset;
        float yaw_degrees;
        float roll_degrees;
        float scale;
        bool linked;
        bool near_miss;
        // Runs on `b` after it is added and before the first step, so the pieces never link in
        // their unchanged state.
        std::function<void(PneumaticTube &)> change = nullptr;
        bool other_scope = false;
    };
    const Case cases[] = {
        {"flush", {}, 0, 0, 1, true, false},
        {"gap 0.12", {0.12f, 0, 0}, 0, 0, 1, true, false},
        {"gap 0.13", {0.13f, 0, 0}, 0, 0, 1, false, true},
        {"angle 7.9", {}, 7.9f, 0, 1, true, false},
        {"angle 9", {}, 9.0f, 0, 1, false, true},
        {"scaled 1.05", {}, 0, 0, 1.05f, true, false},
        {"scaled 1.07", {}, 0, 0, 1.07f, false, true},
        {"rolled", {}, 0, 90, 1, true, false},
        {"gap beyond the shell", {0, 1.2f, 0}, 0, 0, 1, false, false},
        {"disabled", {}, 0, 0, 1, false, true, [](PneumaticTube &t) { t.set_enabled(false); }},
        {"in preview",
         {},
         0,
         0,
         1,
         false,
         true,
         [](PneumaticTube &t) { t.set_preview_mode(true); }},
        {"too short",
         {},
         0,
         0,
         1,
         false,
         true,
         [](PneumaticTube &t) {
             auto stub = std::make_shared<engine::Curve3D>();
             stub->add_point({}, {}, {0, 0, -0.1f});
             // The whole pipe is 0.25 m long: too short to link, yet still near enough to count as
             // a near miss.
             stub->add_point({0, 0, -0.25f}, {0, 0, 0.1f}, {});
             t.set_piece_type(0);
             t.set_path_curve(stub);
         }},
        {"other scope", {}, 0, 0, 1, false, false, nullptr, true},
    };
    for (const Case &c : cases) {
        test::ModuleWorld world;
        auto *a = add_piece(world, STRAIGHT);
        engine::Node *parent = world.course();
        if (c.other_scope) {
            parent = world.course()->create_child<engine::Node3D>("OtherCourse");
            // The mark on the parent separates the two pieces, so even ports that coincide must
            // not see each other.
            parent->set_meta("special_module_scope", engine::Variant(true));
        }
        // The yaw turns `b` about its own origin, which is its entrance, so the mouth stays at the
        // outlet and only its direction changes.
        Transform3D at = turned({0, 1, 0}, c.yaw_degrees, Vector3(0, 0, -6) + c.offset,
                                {c.scale, c.scale, c.scale});
        // Multiplied on the right, the roll turns `b` about its own pipe axis and leaves the
        // direction of the port alone.
        at.basis = at.basis * Basis::from_axis_angle({0, 0, 1}, c.roll_degrees * PI / 180.0f);
        auto *b = add_piece(world, STRAIGHT, at, parent);
        if (c.change) c.change(*b);
        world.step();
        EXPECT_EQ(a->get_connected_output() == b, c.linked) << c.name;
        EXPECT_EQ(b->get_connected_input() == a, c.linked) << c.name;
        // True for a linked joint as well as for a near miss, so it tells only whether a port is
        // close.
        EXPECT_EQ(a->has_nearby_unconnected_port(true), c.linked || c.near_miss) << c.name;
        // A mouth is open only with no port near it; a near miss closes it just as a link does.
        EXPECT_EQ(b->is_input_open(), !c.linked && !c.near_miss) << c.name;
        EXPECT_EQ(a->connection_status().output_candidates, c.linked ? 1 : 0) << c.name;
    }
}

TEST(PneumaticTube, AThirdEntranceAtAnOutletBreaksTheLinkForBoth) {
    test::ModuleWorld world;
    auto *a = add_piece(world, STRAIGHT);
    auto *b = add_piece(world, STRAIGHT, turned({0, 1, 0}, 0, {0, 0, -6}));
    world.step();
    // The link has to exist first, or the checks below would pass without a break.
    ASSERT_EQ(a->get_connected_output(), b);
    // An entrance 5 cm off is within the 0.12 m limit, so the outlet has two fitting partners. The
    // exact fit of `b` gives it no preference: neither is linked.
    auto *c = add_piece(world, ELBOW_90, turned({0, 1, 0}, 0, {0.05f, 0, -6}));
    world.step();
    EXPECT_EQ(a->get_connected_output(), nullptr);
    EXPECT_EQ(b->get_connected_input(), nullptr);
    EXPECT_EQ(c->get_connected_input(), nullptr);
    EXPECT_EQ(a->connection_status().output_candidates, 2);
}

TEST(PneumaticTube, ALinkedJointShowsOnlyTheNextPiecesCollar) {
    test::ModuleWorld world;
    auto *a = add_piece(world, STRAIGHT);
    auto *b = add_piece(world, ELBOW_45, turned({0, 1, 0}, 0, {0, 0, -6}));
    world.step();
    auto shown = [](PneumaticTube &tube, const char *path) {
        return dynamic_cast<engine::Node3D *>(tube.get_node(path))->is_visible();
    };
    // A 6 m piece has collars 00 to 03, so 03 sits at the joint, where the next piece shows its
    // own 00.
    EXPECT_FALSE(shown(*a, "TubeGeometry/BrassCollar03"));
    EXPECT_TRUE(shown(*a, "TubeGeometry/BrassCollar00"));
    EXPECT_TRUE(shown(*b, "TubeGeometry/BrassCollar00"));
    int hidden_mouths = 0;
    for (engine::Node *n : a->get_node("TubeGeometry")->find_children("WoodMouth*", false, false))
        hidden_mouths += dynamic_cast<engine::Node3D *>(n)->is_visible() ? 0 : 1;
    // Only the mouth at the joint is hidden; the free entrance keeps its own.
    EXPECT_EQ(hidden_mouths, 1);
    // In the editor's view nothing links, so every end shows an open mouth; no pulses run.
    b->set_preview_mode(true);
    // Leaves time for the change to spread: `a` loses its link and shows its last collar again,
    // although only `b` was changed.
    world.advance(0.4);
    EXPECT_TRUE(shown(*a, "TubeGeometry/BrassCollar03"));
    EXPECT_FALSE(shown(*b, "TubeGeometry/AirPulse00"));
    EXPECT_TRUE(shown(*a, "TubeGeometry/AirPulse00"));
    EXPECT_TRUE(b->is_physics_processing());
}

// A course for a ride: the pieces, a ball that floats (no gravity, no floor) and what the pieces
// announce.
struct Ride {
    test::ModuleWorld world;
    std::vector<PneumaticTube *> pieces;
    test::ProbeBall *ball = nullptr;
    struct Event {
        std::string what;
        PneumaticTube *piece;
        // The physics frame of the signal. Differences between two events give travel times in
        // whole steps.
        std::uint64_t frame;
        Vector3 velocity;
        std::string reason;
        Vector3 position;
    };
    std::vector<Event> events;
    std::vector<engine::Connection> connections;

    // Disconnects while `events` and `ball` still exist, since the handlers write to them. Members
    // are destroyed only after this body, and `world`, declared first, goes last.
    ~Ride() {
        for (engine::Connection &c : connections) c.disconnect();
    }
    PneumaticTube *add(const char *scene, const Transform3D &at = {}) {
        PneumaticTube *tube = add_piece(world, scene, at);
        pieces.push_back(tube);
        // Each handler holds a copy of this closure and, in it, a pointer to the ride, so a `Ride`
        // must stay where it was made. Events noted before a ball exists get a zero position.
        auto note = [this, tube](std::string what, Vector3 v = {}, std::string reason = {}) {
            events.push_back({std::move(what), tube, world.tree().tree().physics_frames(), v,
                              std::move(reason), ball ? ball->global_position() : Vector3()});
        };
        connections.push_back(
            tube->capture_started.connect([note](engine::Node3D *) { note("captured"); }));
        connections.push_back(tube->segment_entered.connect(
            [note](engine::Node3D *, engine::Node3D *) { note("entered"); }));
        connections.push_back(
            tube->launched.connect([note](engine::Node3D *, Vector3 v) { note("launched", v); }));
        connections.push_back(
            tube->capture_cancelled.connect([note](engine::Node3D *) { note("cancelled"); }));
        connections.push_back(tube->connection_blocked.connect(
            [note](engine::Node3D *, std::string reason) { note("blocked", {}, reason); }));
        return tube;
    }
    void roll(const Vector3 &at, const Vector3 &velocity, float radius = 0.5f) {
        ball = world.add_probe_ball(at);
        // Without gravity and damping the ball keeps its speed exactly until a tube takes it.
        ball->set_gravity_scale(0.0f);
        ball->set_linear_damp(0.0f);
        ball->set_angular_damp(0.0f);
        auto *shape = dynamic_cast<engine::CollisionShape3D *>(ball->get_node("Shape"));
        // The ball made its sphere in its own constructor, so the new radius reaches no other
        // ball.
        std::dynamic_pointer_cast<engine::SphereShape3D>(shape->shape())->set_radius(radius);
        ball->set_linear_velocity(velocity);
    }
    // `nth` counts from 0 and goes down only on matching names, so 1 finds the second event of
    // that name. The pointer leads into `events` and may be invalid once another event is noted.
    const Event *find(const std::string &what, int nth = 0) const {
        for (const Event &e : events)
            if (e.what == what && nth-- == 0) return &e;
        return nullptr;
    }
    // Watches for the first event of that name, so it cannot be used to wait for a second one.
    // Returns false when the frames run out.
    bool wait(const std::string &what, int frames = 300) {
        return world.tree().step_until([&] { return find(what) != nullptr; }, frames);
    }
};

TEST(PneumaticTube, CatchesABallEnteringTheMouthAtTheLeastEntrySpeed) {
    for (auto [speed, caught] : {std::pair{0.34f, false}, std::pair{0.35f, true}}) {
        Ride r;
        r.add(STRAIGHT);
        // At 0.34 m/s the slow ball drifts only about 0.14 m in the 0.4 s, from 1.2 to 1.06, so
        // speed alone separates the two cases.
        r.roll({0, 0, 1.2f}, {0, 0, -speed});
        r.world.advance(0.4);
        EXPECT_EQ(r.find("captured") != nullptr, caught) << speed;
        EXPECT_EQ(r.pieces[0]->is_loaded(), caught) << speed;
        if (!caught) continue;
        // Frozen and with its own update switched off, the ball is moved by the tube alone. Both
        // marks below name the tube that holds it.
        EXPECT_TRUE(r.ball->is_freeze_enabled());
        EXPECT_FALSE(r.ball->is_physics_processing());
        EXPECT_EQ(r.ball->get_meta("special_cannon_capture_owner").as_object(), r.pieces[0]);
        EXPECT_EQ(r.ball->get_meta("special_pneumatic_lock").as_object(), r.pieces[0]);
    }
}

TEST(PneumaticTube, TakesBallsUpToTheSizeLimitOfItsScaledPipe) {
    struct Case {
        float scale, radius;
        bool caught;
    };
    // The limit does not simply double with the scale: it lies between 0.99 and 1.0 at scale 1,
    // but between 2.04 and 2.05 at scale 2.
    for (Case c : {Case{1, 0.99f, true}, Case{1, 1.0f, false}, Case{2, 2.04f, true},
                   Case{2, 2.05f, false}}) {
        Ride r;
        r.add(STRAIGHT, turned({0, 1, 0}, 0, {}, {c.scale, c.scale, c.scale}));
        // The starting distance grows with the scale, so the ball begins at the same place
        // relative to the mouth.
        r.roll({0, 0, 0.6f * c.scale}, {0, 0, -2.0f}, c.radius);
        r.world.advance(0.3);
        EXPECT_EQ(r.find("captured") != nullptr, c.caught) << c.scale << " " << c.radius;
    }
}

TEST(PneumaticTube, ASixMetreStraightAtTwelveTakesHalfASecondAfterTheSuction) {
    Ride r;
    PneumaticTube *tube = r.add(STRAIGHT);
    r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
    ASSERT_TRUE(r.wait("captured"));
    // 14 steps are 0.233 s, just short of the 0.25 s of suction, so the ball must not have reached
    // the entrance yet.
    r.world.step(14);
    EXPECT_GT(r.ball->global_position().distance_to(tube->entrance_position()), 1e-4f);
    r.world.step();  // suction over after 0.25 s: the first step along the pipe
    // One step at 12 m/s is 12 / 60 = 0.2 m.
    EXPECT_NEAR(r.ball->global_position().z, -0.2f, 1e-4f);
    ASSERT_TRUE(r.wait("launched"));
    const auto *launch = r.find("launched");
    EXPECT_EQ(launch->frame - r.find("captured")->frame, 45u);  // 15 + 30 steps
    // The ball leaves at 16 m/s, faster than the 12 it travels at, and is set down 0.88 m beyond
    // the outlet at -6.
    EXPECT_LT(launch->velocity.distance_to({0, 0, -16.0f}), 1e-4f);
    EXPECT_LT(launch->position.distance_to({0, 0, -6.88f}), 1e-4f);
    EXPECT_LT(r.ball->linear_velocity().distance_to({0, 0, -16.0f}), 1e-3f);
    EXPECT_FALSE(r.ball->is_freeze_enabled());
    EXPECT_TRUE(r.ball->is_physics_processing());
    EXPECT_FALSE(r.ball->has_meta("special_cannon_capture_owner"));
    EXPECT_FALSE(r.ball->has_meta("special_pneumatic_lock"));
    // The launch asks for momentum protection exactly once, for 0.6 s.
    EXPECT_EQ(r.ball->protections, 1);
    EXPECT_DOUBLE_EQ(r.ball->protected_for, 0.6);
}

TEST(PneumaticTube, AChainKeepsTheWorldSpeedAcrossScaledJoints) {
    Ride r;
    r.add(INTAKE);
    // Scaled by 1.05 the 6 m piece is 6.3 m long, so it ends at -8.3, where the third piece
    // begins.
    r.add(STRAIGHT, turned({0, 1, 0}, 0, {0, 0, -2}, {1.05f, 1.05f, 1.05f}));
    r.add(STRAIGHT, turned({0, 1, 0}, 0, {0, 0, -8.3f}));
    r.world.step();
    ASSERT_EQ(r.pieces[0]->get_connected_output(), r.pieces[1]);
    ASSERT_EQ(r.pieces[1]->get_connected_output(), r.pieces[2]);
    r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
    ASSERT_TRUE(r.wait("captured"));
    r.world.step(15);  // through the suction
    float last = r.ball->global_position().z;
    int steps = 0;
    // The chain is 2 + 6.3 + 6 = 14.3 m, or about 72 steps of 0.2 m; the cap only ends a ride that
    // never launches.
    while (!r.find("launched") && steps < 200) {
        r.world.step();
        ++steps;
        // The launch sets the ball beyond the outlet, so that last jump is kept out of the step
        // check.
        if (r.find("launched")) break;
        const float z = r.ball->global_position().z;
        // Measured in the world. Inside the scaled piece this is only 0.2 / 1.05 = 0.19 m of local
        // length, and a step across a joint must carry its remainder into the next piece.
        EXPECT_NEAR(last - z, 0.2f, 1e-3f) << "step " << steps << " at " << z;
        last = z;
    }
    ASSERT_NE(r.find("launched"), nullptr);
    ASSERT_NE(r.find("entered", 1), nullptr);
    // The piece that catches the ball reports "captured" and not "entered", so the first entry
    // belongs to the second piece.
    EXPECT_EQ(r.find("entered", 0)->piece, r.pieces[1]);
    EXPECT_EQ(r.find("entered", 1)->piece, r.pieces[2]);
    EXPECT_EQ(r.find("launched")->piece, r.pieces[2]);
}

TEST(PneumaticTube, AClosedLoopCarriesTheBallRoundWithoutEnd) {
    Ride r;
    // Four right bends make a circle of radius 3 m; the last one closes it after the catch, since
    // a mouth that is part of a loop is never open.
    r.add(ELBOW_90);
    // The first bend ends at (3, 0, -3) heading along +X; a turn of -90 degrees swings this one's
    // -Z start onto that heading.
    r.add(ELBOW_90, turned({0, 1, 0}, -90, {3, 0, -3}));
    r.add(ELBOW_90, turned({0, 1, 0}, 180, {6, 0, 0}));
    r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
    ASSERT_TRUE(r.wait("captured"));
    r.add(ELBOW_90, turned({0, 1, 0}, 90, {3, 0, 3}));
    r.world.step();
    ASSERT_EQ(r.pieces[3]->get_connected_output(), r.pieces[0]);
    r.world.advance(6.0);  // about three times round at 12 m/s
    EXPECT_EQ(r.find("launched"), nullptr);
    EXPECT_EQ(r.find("cancelled"), nullptr);
    int entries = 0;
    for (const auto &e : r.events) entries += e.what == "entered" ? 1 : 0;
    // Four entries make a round, so 10 stands for two and a half rounds and leaves some slack
    // below the expected number.
    EXPECT_GE(entries, 10);
    // The circle's centre is (3, 0, 0); the ball has to be on the 3 m line around it wherever the
    // time runs out.
    EXPECT_NEAR(r.ball->global_position().distance_to({3, 0, 0}), 3.0f, 0.05f);
    int holders = 0;
    for (PneumaticTube *piece : r.pieces) holders += piece->is_loaded() ? 1 : 0;
    // The hold passes from piece to piece, so exactly one of them has the ball at any stop.
    EXPECT_EQ(holders, 1);
}

TEST(PneumaticTube, AnUnusableOutletGivesTheBallBackAtTheFirstMouthWithItsEntryVelocity) {
    struct Case {
        const char *name;
        std::function<void(Ride &)> block;
        const char *reason;
    };
    const Case cases[] = {
        {"a wall",
         [](Ride &r) {
             auto *wall = r.world.course()->create_child<engine::StaticBody3D>("Wall");
             auto *shape = wall->create_child<engine::CollisionShape3D>("Shape");
             shape->set_shape(std::make_shared<engine::BoxShape3D>(Vector3(4, 4, 0.2f)));
             // The outlet is at -8, so a launch would put the ball at -8.88, reaching from -8.38
             // to -9.38. The wall fills -8.5 to -8.7 and is in the way.
             wall->set_position({0, 0, -8.6f});
         },
         "The tube outlet is obstructed or its next piece is misaligned."},
        {"a misaligned neighbour",
         [](Ride &r) {
             // Both the 0.4 m gap and the 30 degrees are past the link limits, yet the piece is
             // near enough to block the outlet.
             r.add(STRAIGHT, turned({0, 1, 0}, 30, {0, 0, -8.4f}));
         },
         "The next tube piece is too close but its ports do not match."},
        {"two neighbours",
         [](Ride &r) {
             // Both entrances are within the limits for a link, so the outlet cannot choose
             // between them.
             r.add(STRAIGHT, turned({0, 1, 0}, 0, {0, 0, -8}));
             r.add(ELBOW_45, turned({0, 1, 0}, 0, {0.04f, 0, -8}));
         },
         "Several tube pieces overlap this outlet."},
    };
    for (const Case &c : cases) {
        Ride r;
        r.add(INTAKE);
        r.add(STRAIGHT, turned({0, 1, 0}, 0, {0, 0, -2}));
        c.block(r);
        r.world.step();
        ASSERT_EQ(r.pieces[0]->get_connected_output(), r.pieces[1]) << c.name;
        r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
        ASSERT_TRUE(r.wait("captured")) << c.name;
        // Copied out at once, because a pointer into the event log may not survive the next event.
        const Vector3 caught_at = r.find("captured")->position;
        ASSERT_TRUE(r.wait("cancelled")) << c.name;
        ASSERT_NE(r.find("blocked"), nullptr) << c.name;
        EXPECT_EQ(r.find("blocked")->reason, c.reason) << c.name;
        // The last piece of the chain reports the block, but the ball goes back to where the first
        // piece caught it.
        EXPECT_EQ(r.find("blocked")->piece, r.pieces[1]) << c.name;
        EXPECT_EQ(r.find("launched"), nullptr) << c.name;
        EXPECT_LT(r.find("cancelled")->position.distance_to(caught_at), 1e-4f) << c.name;
        // It gets back the velocity it arrived with, not the 16 m/s of a launch.
        EXPECT_LT(r.ball->linear_velocity().distance_to({0, 0, -3.0f}), 1e-3f) << c.name;
        EXPECT_FALSE(r.ball->is_freeze_enabled()) << c.name;
        EXPECT_FALSE(r.ball->has_meta("special_cannon_capture_owner")) << c.name;
        // Neither the first mouth nor the blocked piece takes it again within the second.
        r.world.advance(0.5);
        EXPECT_EQ(r.find("captured", 1), nullptr) << c.name;
    }
}

TEST(PneumaticTube, ALaunchedBallIsRefusedForASecondByTheMouthItEnteredAt) {
    Ride r;
    r.add(INTAKE);
    r.world.step();
    r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
    ASSERT_TRUE(r.wait("launched"));
    // Puts the ball in front of the mouth again with a speed that is enough for a capture, so only
    // the waiting time can refuse it.
    auto back_in = [&] {
        r.ball->set_global_position({0, 0, 1.2f});
        r.ball->set_linear_velocity({0, 0, -3.0f});
    };
    back_in();
    r.world.advance(0.3);
    EXPECT_EQ(r.find("captured", 1), nullptr);
    // Parked far from the mouth while the rest of the second runs out; together with the 0.3 s
    // before, 1.3 s have passed.
    r.ball->set_global_position({0, 8, 8});
    r.ball->set_linear_velocity({});
    r.world.advance(1.0);
    back_in();
    r.world.advance(0.3);
    EXPECT_NE(r.find("captured", 1), nullptr);
}

TEST(PneumaticTube, LetsGoOfABallThatIsMovedAwayOrStartsFinishing) {
    for (bool finishing : {false, true}) {
        Ride r;
        r.add(STRAIGHT);
        r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
        ASSERT_TRUE(r.wait("captured"));
        // 20 steps are past the 15 of suction, so the ball is travelling inside the pipe.
        r.world.step(20);
        Vector3 where = r.ball->global_position();
        if (finishing) {
            r.ball->_finishing = true;
        } else {
            where = {20, 3, 20};
            // The tube must notice that the ball is not where it left it, and let go without
            // pulling it back.
            r.ball->set_global_position(where);
        }
        r.world.step();
        ASSERT_NE(r.find("cancelled"), nullptr) << finishing;
        EXPECT_LT(r.ball->global_position().distance_to(where), 1e-3f) << finishing;
        // A finishing ball stays frozen when the tube lets go; a ball that was moved away is free
        // to roll again. Its own update resumes in both cases.
        EXPECT_EQ(r.ball->is_freeze_enabled(), finishing) << finishing;
        EXPECT_TRUE(r.ball->is_physics_processing()) << finishing;
        EXPECT_FALSE(r.pieces[0]->is_loaded());
    }
}

TEST(PneumaticTube, PreviewAndDisablingCancelATransportAndStopTheIntake) {
    for (bool preview : {true, false}) {
        Ride r;
        PneumaticTube *tube = r.add(STRAIGHT);
        r.roll({0, 0, 1.2f}, {0, 0, -3.0f});
        ASSERT_TRUE(r.wait("captured"));
        const Vector3 caught_at = r.find("captured")->position;
        r.world.step(20);
        if (preview)
            tube->set_preview_mode(true);
        else
            tube->set_enabled(false);
        // No step lies between the switch and this check, so the ride is cancelled inside the
        // setter itself.
        ASSERT_NE(r.find("cancelled"), nullptr);
        EXPECT_LT(r.ball->global_position().distance_to(caught_at), 1e-4f);
        r.world.step(2);
        auto *intake = dynamic_cast<engine::Area3D *>(tube->get_node("TubeGeometry/Intake"));
        // Only preview stops the intake's monitoring. A disabled tube still watches its mouth.
        EXPECT_EQ(intake->is_monitoring(), !preview) << preview;
        engine::Variant flag;
        ASSERT_TRUE(engine::ClassDB::instance().get(*tube, "preview_only", flag));
        EXPECT_EQ(flag.as_bool(), preview);
    }
}

TEST(PneumaticTube, APieceMadeInPreviewComesUpInertButKeepsStepping) {
    test::ModuleWorld world;
    engine::Node3D *root = test::ModuleWorld::instance_module(STRAIGHT, true, {});
    auto *tube = dynamic_cast<PneumaticTube *>(root);
    ASSERT_NE(tube, nullptr);
    EXPECT_TRUE(tube->preview_only());
    EXPECT_EQ(tube->get_node("TubeGeometry"), nullptr);  // nothing built outside the tree
    // Entering the tree is what starts the build; until then the tube holds only its flag.
    world.course()->add_child(tube);
    world.step(2);
    // Stays on in preview, while the intake and the links are off.
    EXPECT_TRUE(tube->is_physics_processing());
    auto *intake = dynamic_cast<engine::Area3D *>(tube->get_node("TubeGeometry/Intake"));
    ASSERT_NE(intake, nullptr);
    EXPECT_FALSE(intake->is_monitoring());
    EXPECT_FALSE(tube->is_connectable());
    tube->set_preview_mode(false);
    world.step(2);
    // The pointer taken in preview is used again, so leaving preview has to switch this same
    // intake on and not replace it.
    EXPECT_TRUE(intake->is_monitoring());
    EXPECT_TRUE(tube->is_connectable());
}

}  // namespace
}  // namespace velmora
