// The size gates and the ball-size controller: how fast and where the ball changes size, the
// wait for room, what counts as a respawn, and when a request is refused.
#include "game/modules/size_gate/size_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/size_gate/special_player_size.h"
#include "game/modules/teleporter/teleporter.h"
#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *MINI = "Module/Special/size_gate_miniature";
constexpr const char *GIANT = "Module/Special/size_gate_giant";
constexpr const char *NORMAL = "Module/Special/size_gate_normal";

// Null as long as the ball has no controller, which the tests also use as the sign that no gate
// has acted on it.
SpecialPlayerSize *controller_of(engine::Node &ball) {
    return dynamic_cast<SpecialPlayerSize *>(ball.get_node(SpecialPlayerSize::NODE_NAME));
}

// The cast is unchecked, so this is for balls whose "CollisionShape" holds a sphere. Read next to
// mesh_radius, it shows that the body and the drawn ball change together.
float shape_radius(Ball &ball) {
    auto *node = dynamic_cast<engine::CollisionShape3D *>(ball.get_node("CollisionShape"));
    return std::static_pointer_cast<engine::SphereShape3D>(node->shape())->radius();
}

float mesh_radius(Ball &ball) {
    return std::static_pointer_cast<engine::SphereMesh>(ball.mesh()->get_mesh())->get_radius();
}

// `at` is the centre of the box, not its underside.
engine::StaticBody3D *add_box(test::ModuleWorld &world, const Vector3 &at, const Vector3 &size) {
    auto *body = world.course()->create_child<engine::StaticBody3D>("Box");
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size(size);
    body->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    body->set_position(at);
    return body;
}

// Steps first and asks afterwards, so a condition that already holds gives 1, not 0. Running out
// of steps gives -1, which is why callers assert a result above 0. The default limit is 10 s at 60
// steps a second.
int steps_until(test::ModuleWorld &world, const std::function<bool()> &done, int limit = 600) {
    for (int i = 1; i <= limit; ++i) {
        world.step();
        if (done()) return i;
    }
    return -1;
}

TEST(SizeGate, AMiniatureGateShrinksTheBallOnItsFloorInAboutPoint18Seconds) {
    test::ModuleWorld world;
    world.add_floor();
    world.add_module(MINI);
    Ball *ball = world.add_ball({0, 0.5f, 0});
    // The controller appears when the gate first acts on the ball, so timing starts here and not
    // when the ball is added.
    ASSERT_GT(steps_until(
                  world, [&] { return controller_of(*ball) != nullptr; }, 10),
              0);
    SpecialPlayerSize *size = controller_of(*ball);
    EXPECT_DOUBLE_EQ(size->target_size(), 0.45);
    const int steps = steps_until(world, [&] { return size->current_size() <= 0.45; });
    // Shrinking from 1.0 to 0.45 at 3.1 a second takes 0.55 / 3.1 = 0.177 s, or 10.6 steps. The
    // tolerance of one and a half steps accepts 10, 11 or 12, as the change may already have begun
    // when counting starts.
    EXPECT_NEAR(steps / 60.0, 0.55 / 3.1, 1.5 / 60.0);
    // The factor multiplies the ball's own radius: 0.5 x 0.45 = 0.225.
    EXPECT_NEAR(shape_radius(*ball), 0.225f, 1e-5);
    EXPECT_NEAR(mesh_radius(*ball), 0.225f, 1e-5);
    world.advance(0.5);
    EXPECT_NEAR(ball->global_position().y, 0.225f, 0.02f);  // still resting on the floor
}

TEST(SizeGate, AGiantGateUnderALowCeilingWaitsThenGrowsInAboutPoint32Seconds) {
    test::ModuleWorld world;
    world.add_floor();
    world.add_module(GIANT, false, {{"target_size", 2.0}});
    // A slab 1.6 m over the floor: room for the ball now, not for one twice its size.
    engine::StaticBody3D *ceiling = add_box(world, {0, 1.85f, 0}, {4, 0.5f, 4});
    Ball *ball = world.add_ball({0, 0.5f, 0});
    ASSERT_GT(steps_until(
                  world, [&] { return controller_of(*ball) != nullptr; }, 10),
              0);
    SpecialPlayerSize *size = controller_of(*ball);
    int waits = 0;
    size->size_blocked.connect([&](double) { ++waits; });
    // Three times what the growth needs, so a size still at 1.0 means that it is waiting and not
    // merely slow.
    world.advance(1.0);
    EXPECT_TRUE(size->is_blocked());
    EXPECT_DOUBLE_EQ(size->current_size(), 1.0);
    EXPECT_DOUBLE_EQ(size->target_size(), 2.0);
    // The signal tells of the start of a wait; it is not repeated for each blocked step.
    EXPECT_EQ(waits, 1);

    // The slab goes with the queue at the end of a frame, so one step passes before the growth is
    // timed.
    ceiling->queue_free();
    world.step();
    const int steps = steps_until(world, [&] { return size->current_size() >= 2.0; });
    // Growing by 1.0 at 3.1 a second takes 0.323 s, or 19.4 steps, so 18 to 20 pass.
    EXPECT_NEAR(steps / 60.0, 1.0 / 3.1, 1.5 / 60.0);
    EXPECT_FALSE(size->is_blocked());
    EXPECT_NEAR(shape_radius(*ball), 1.0f, 1e-5);
    world.advance(0.5);
    EXPECT_NEAR(ball->global_position().y, 1.0f, 0.03f);
}

TEST(SizeGate, ARespawnReturnsSizeOneAndATeleportOrATransportDoesNot) {
    // A respawn at the return point, by the ball's own sign.
    {
        test::ModuleWorld world;
        world.add_floor();
        world.add_module(MINI);
        Ball *ball = world.add_ball({12, 0.5f, 0});
        world.step();
        ball->set_global_position({0, 0.5f, 0});
        world.advance(0.5);
        SpecialPlayerSize *size = controller_of(*ball);
        ASSERT_NE(size, nullptr);
        ASSERT_DOUBLE_EQ(size->current_size(), 0.45);
        // One step is enough because a respawn sets the size at once. Growing back at the usual
        // rate would take about 11 steps.
        ball->die();
        world.step();
        EXPECT_DOUBLE_EQ(size->current_size(), 1.0);
        EXPECT_DOUBLE_EQ(size->target_size(), 1.0);
        EXPECT_EQ(size->source(), nullptr);
    }
    // A jump of more than 3 m with nothing to explain it counts as a respawn; a tube that says
    // it moved the ball, or a teleporter lock, keeps the size.
    for (int how = 0; how < 3; ++how) {
        test::ModuleWorld world;
        world.add_floor();
        Ball *ball = world.add_ball({0, 0.5f, 0});
        world.step();
        // Here the controller is made directly and no gate stands in the course, so nothing but
        // the jump can change the size afterwards.
        SpecialPlayerSize *size = SpecialPlayerSize::for_player(*ball);
        ASSERT_TRUE(size->request_size(0.45));
        world.advance(0.5);
        auto *portal = world.course()->create_child<engine::Node3D>("Portal");
        // A jump of about 11.3 m, well over the limit. Case 0 leaves it unexplained, case 1
        // acknowledges it and case 2 sets the lock; both explanations are given before the next
        // step looks at the position.
        ball->set_global_position({8, 0.6f, 8});
        if (how == 1) size->acknowledge_transport_position();
        if (how == 2) ball->set_meta(SpecialPlayerSize::TELEPORT_LOCK, engine::Variant(portal));
        world.step();
        EXPECT_DOUBLE_EQ(size->current_size(), how == 0 ? 1.0 : 0.45) << how;
    }
}

TEST(SizeGate, ATeleportedBallKeepsItsRequestedSize) {
    test::ModuleWorld world;
    world.add_floor();
    world.add_module("Module/Special/teleporter");
    // The second pad stands 30 m away and is turned a quarter, so that an arrival shows in both
    // place and heading.
    auto *arrival = dynamic_cast<Teleporter *>(world.add_module(
        "Module/Special/teleporter", false, {},
        {engine::Basis::from_axis_angle(Vector3::up(), 1.5707964f), Vector3(30, 0, 0)}));
    int sends = 0;
    arrival->teleported.connect([&](engine::Node3D *, engine::Node3D *) { ++sends; });
    Ball *ball = world.add_ball({0, 0.5f, 4});
    world.step();
    SpecialPlayerSize *size = SpecialPlayerSize::for_player(*ball);
    // The course is named as the source because it outlives the ride; a source that went away
    // would give the ball its own size back.
    ASSERT_TRUE(size->request_size(0.45, world.course()));
    // Shrinking takes 0.18 s, so the ball is at 0.45 before it rolls to the pad.
    world.advance(0.3);
    ball->set_linear_velocity({0, 0, -6});
    // Looked up by name. If nothing is found, the count stays at zero and the wait below fails the
    // test instead of a null pointer being followed.
    Teleporter *departure = dynamic_cast<Teleporter *>(world.course()->get_node("Teleporter"));
    int departures = 0;
    if (departure)
        departure->teleported.connect([&](engine::Node3D *, engine::Node3D *) { ++departures; });
    ASSERT_GT(steps_until(
                  world, [&] { return departures > 0; }, 120),
              0);
    world.advance(0.5);
    // A quarter turn carries the pad's own +z onto +x, so a ball past 30.5 has left by that side
    // and has not kept its heading along -z.
    EXPECT_GT(ball->global_position().x, 30.5f);
    EXPECT_DOUBLE_EQ(size->current_size(), 0.45);
    EXPECT_DOUBLE_EQ(size->target_size(), 0.45);
    // The arrival pad must not send the ball on again.
    EXPECT_EQ(sends, 0);
}

TEST(SizeGate, AHeldOrFrozenBallIsNotResizedAndTheGateRetriesWhileItStaysInside) {
    test::ModuleWorld world;
    world.add_floor();
    auto *gate = dynamic_cast<SizeGate *>(world.add_module(MINI));
    int requests = 0;
    gate->size_requested.connect([&](engine::Node3D *, double) { ++requests; });
    Ball *ball = world.add_ball({0, 0.5f, 0});
    auto *holder = world.course()->create_child<engine::Node3D>("Holder");
    // This mark says that another module holds the ball. The gate then asks for nothing, and a
    // direct request is refused as well.
    ball->set_meta(ModuleBall::CAPTURE_OWNER, engine::Variant(holder));
    world.advance(0.5);
    EXPECT_EQ(requests, 0);
    SpecialPlayerSize *size = SpecialPlayerSize::for_player(*ball);
    EXPECT_FALSE(size->request_size(2.0));
    EXPECT_DOUBLE_EQ(size->current_size(), 1.0);
    ball->remove_meta(ModuleBall::CAPTURE_OWNER);
    // The ball has not left the gate, so no new entry can set off this request; the gate has to
    // try again by itself.
    world.step(2);
    EXPECT_EQ(requests, 1);  // still inside, so the request goes through now
    world.advance(0.5);
    EXPECT_DOUBLE_EQ(size->current_size(), 0.45);

    ball->set_freeze_enabled(true);
    EXPECT_FALSE(size->request_size(1.0));
    EXPECT_FALSE(size->request_size(std::numeric_limits<double>::quiet_NaN()));
    ball->set_freeze_enabled(false);
    // A factor out of range is accepted and limited, not refused: 9.0 becomes the largest, 2.5.
    EXPECT_TRUE(size->request_size(9.0));
    EXPECT_DOUBLE_EQ(size->target_size(), 2.5);
}

TEST(SizeGate, ADisabledGateOrAFinishingBallTriggersNoRequest) {
    for (bool disabled : {true, false}) {
        test::ModuleWorld world;
        world.add_floor();
        auto *gate = dynamic_cast<SizeGate *>(world.add_module(GIANT));
        // Each pass sets exactly one obstacle: first a disabled gate with an ordinary ball, then
        // an enabled gate with a finishing ball.
        gate->set_enabled(!disabled);
        Ball *ball = world.add_ball({0, 0.5f, 0});
        ball->_finishing = !disabled;
        world.advance(0.5);
        // No controller at all is stricter than an unchanged size: the gate has not even begun to
        // deal with the ball.
        EXPECT_EQ(controller_of(*ball), nullptr) << (disabled ? "disabled" : "finishing");
    }
}

TEST(SizeGate, TheGateThatAskedGoingAwayOrIntoPreviewReturnsTheBallToItsOwnSize) {
    for (bool preview : {false, true}) {
        test::ModuleWorld world;
        world.add_floor();
        auto *gate = dynamic_cast<SizeGate *>(world.add_module(MINI));
        Ball *ball = world.add_ball({0, 0.5f, 0});
        world.advance(0.5);
        // About 2 m from the gate's centre, under the 3 m at which a jump counts as a respawn. The
        // size must still be 0.45 here, so that what follows is due to the gate alone.
        ball->set_global_position({0, 0.3f, 2});  // out of the gate, a short roll away
        world.step();
        SpecialPlayerSize *size = controller_of(*ball);
        ASSERT_DOUBLE_EQ(size->current_size(), 0.45);
        if (preview)
            gate->set_preview_mode(true);
        else
            gate->queue_free();
        world.advance(0.5);
        EXPECT_DOUBLE_EQ(size->current_size(), 1.0) << preview;
        // The ball grows back on the floor, so its centre rises from 0.225 to 0.5 and does not
        // sink into it.
        EXPECT_NEAR(ball->global_position().y, 0.5f, 0.03f) << preview;
    }
}

TEST(SizeGate, CrossingASecondGateReplacesTargetAndSource) {
    test::ModuleWorld world;
    world.add_floor();
    world.add_module(MINI);
    engine::Node3D *giant =
        world.add_module(GIANT, false, {{"target_size", 1.5}}, {{}, Vector3(0, 0, -10)});
    Ball *ball = world.add_ball({0, 0.5f, 0});
    world.advance(0.5);
    ball->set_global_position({0, 0.3f, -10});
    // Even the whole way from 0.45 to 1.5 takes 1.05 / 3.1 = 0.34 s, which fits into this half
    // second.
    world.advance(0.5);
    SpecialPlayerSize *size = controller_of(*ball);
    EXPECT_EQ(size->source(), giant);
    EXPECT_DOUBLE_EQ(size->current_size(), 1.5);
}

TEST(SizeGate, InTheAirTheBallChangesAboutItsCentre) {
    test::ModuleWorld world;
    // With no floor and no gravity, only the resizing could move the centre. On a floor the same
    // growth would lift it by 0.5 m.
    Ball *ball = world.add_ball({0, 10, 0});
    ball->set_gravity_scale(0.0f);
    world.step();
    SpecialPlayerSize *size = SpecialPlayerSize::for_player(*ball);
    ASSERT_TRUE(size->request_size(2.0));
    world.advance(0.5);
    EXPECT_DOUBLE_EQ(size->current_size(), 2.0);
    EXPECT_NEAR(ball->global_position().y, 10.0f, 1e-3);
}

TEST(SizeGate, TheStyleFollowsTheFactorAndTheStoredFactorIsMadeSafe) {
    // `set` is what the gate is given and `stored` what it then reports. Factors from 0.9 to 1.1,
    // both ends included, have the NORMAL style; outside that band the symbol and colour change.
    // Stored values are limited to 0.35 to 2.5, and a NaN becomes 1.0.
    struct Case {
        double set;
        double stored;
        const char *symbol;
        const char *color;
    } cases[] = {
        {0.45, 0.45, "MINI", "9f83ff"},
        {0.9, 0.9, "NORMAL", "48e2ef"},
        {0.95, 0.95, "NORMAL", "48e2ef"},
        {1.05, 1.05, "NORMAL", "48e2ef"},
        {1.1, 1.1, "NORMAL", "48e2ef"},
        {2.0, 2.0, "GÉANT", "ffbc63"},
        {9.0, 2.5, "GÉANT", "ffbc63"},
        {0.1, 0.35, "MINI", "9f83ff"},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, "NORMAL", "48e2ef"},
    };
    test::ModuleWorld world;
    auto *gate = dynamic_cast<SizeGate *>(world.add_module(MINI));
    world.step();
    for (const Case &c : cases) {
        gate->set_target_size(c.set);  // after setup: restyled at once
        EXPECT_DOUBLE_EQ(gate->target_size(), c.stored) << c.set;
        EXPECT_EQ(gate->symbol()->get_text(), c.symbol) << c.set;
        const engine::Color colour = *engine::Color::from_html(c.color);
        EXPECT_NEAR(gate->glow_material()->emission.r, colour.r, 1e-6) << c.set;
        EXPECT_NEAR(gate->glow_material()->emission.b, colour.b, 1e-6) << c.set;
    }
    auto *normal = dynamic_cast<SizeGate *>(world.add_module(NORMAL));
    EXPECT_DOUBLE_EQ(normal->target_size(), 1.0);
}

TEST(SizeGate, ABallWithoutASphereGetsAnInertControllerAndLeavingGivesTheShapeBack) {
    test::ModuleWorld world;
    test::ProbeBall *probe = world.add_probe_ball({0, 5, 0});  // a sphere shape but no mesh
    world.step();
    // A controller is returned even for a ball that cannot be resized. It is not set up and
    // refuses requests, so callers get a valid pointer to ask.
    SpecialPlayerSize *inert = SpecialPlayerSize::for_player(*probe);
    EXPECT_FALSE(inert->is_set_up());
    EXPECT_FALSE(inert->request_size(2.0));

    Ball *ball = world.add_ball({5, 5, 0});
    world.step();
    auto *node = dynamic_cast<engine::CollisionShape3D *>(ball->get_node("CollisionShape"));
    // Held through the whole test, so that the ball's first shape can be measured after the resize
    // and compared after the controller is gone.
    const auto own = node->shape();
    SpecialPlayerSize *size = SpecialPlayerSize::for_player(*ball);
    // Asking again finds the controller already on the ball. A second one would take the resized
    // copy for the ball's own shape.
    EXPECT_EQ(SpecialPlayerSize::for_player(*ball), size);
    EXPECT_NE(node->shape(), own);  // a copy of its own is resized, never the shared one
    ASSERT_TRUE(size->request_size(2.0));
    world.advance(0.5);
    EXPECT_NEAR(std::static_pointer_cast<engine::SphereShape3D>(own)->radius(), 0.5f, 1e-6);
    // Freed at once and not queued, so the shape must be back by the next line without a step.
    size->free();
    EXPECT_EQ(node->shape(), own);
}

}  // namespace
}  // namespace velmora
