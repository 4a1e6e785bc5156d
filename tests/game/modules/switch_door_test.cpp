// The pressure switch and its linked doors: what presses a plate, how long a door stays open,
// the doorway that keeps a closing door up, and who may link with whom.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/pressure_switch/pressure_switch.h"
#include "game/modules/switch_door/switch_door.h"
#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SWITCH = "Module/Special/pressure_switch";
constexpr const char *DOOR = "Module/Special/switch_door";
// Half a metre above the top of the plate, which the fixture puts at the origin. AWAY is twelve
// metres off on both x and z, clear of that plate and of the doorway at z = -10.
const Vector3 ON_PLATE(0, PressureSwitch::PLATE_TOP + 0.5f, 0);
const Vector3 AWAY(12, 0.5f, 12);

// One floor, a plate at the origin and a door ten metres along -z, linked because both get the
// same link_id by default. The world is declared first because the constructor fills the two
// pointers from it, and either pointer stays null if the scene's root is not of the expected
// class.
struct Pair {
    test::ModuleWorld world;
    PressureSwitch *plate = nullptr;
    SwitchDoor *door = nullptr;

    // The duration is in seconds. A positive value counts down after release, while zero holds the
    // door open for good.
    explicit Pair(double open_duration, const char *switch_link = "door-a",
                  const char *door_link = "door-a") {
        world.add_floor();
        plate = dynamic_cast<PressureSwitch *>(world.add_module(
            SWITCH, false,
            {{"link_id", engine::Variant(switch_link)}, {"open_duration", open_duration}}));
        door = dynamic_cast<SwitchDoor *>(
            world.add_module(DOOR, false, {{"link_id", engine::Variant(door_link)}},
                             {engine::Basis(), Vector3(0, 0, -10)}));
    }
};

// Returns the number of the step, counted from one, after which the condition first held, or -1
// when the limit runs out; callers therefore assert a result above zero. The condition is not
// tested before the first step, so one that already holds still returns 1. At 60 steps a second
// the default limit is 15 seconds.
int steps_until(test::ModuleWorld &world, const std::function<bool()> &done, int limit = 900) {
    for (int i = 1; i <= limit; ++i) {
        world.step();
        if (done()) return i;
    }
    return -1;
}

TEST(SwitchDoor, AnOpenTimeOfThreeClosesThreeSecondsAfterReleaseAndShutsAboutPoint77Later) {
    Pair pair(3.0);
    ASSERT_NE(pair.plate, nullptr);
    ASSERT_NE(pair.door, nullptr);
    std::vector<bool> edges;
    // Connected before the ball arrives, so that the first opening is recorded too.
    pair.door->opening_changed.connect([&](bool opening) { edges.push_back(opening); });
    Ball *ball = pair.world.add_ball(ON_PLATE);
    ASSERT_GT(steps_until(pair.world, [&] { return pair.door->is_open(); }, 120), 0);
    EXPECT_TRUE(pair.plate->is_pressed());
    // A switch with a positive open time must not latch; the test with an open time of zero
    // expects the opposite.
    EXPECT_FALSE(pair.plate->is_latched());
    EXPECT_NEAR(pair.plate->press_level(), 1.0f, 1e-6);

    ball->set_global_position(AWAY);
    // Moving the ball does not stop it, so its speed is cleared as well.
    ball->set_linear_velocity({});
    // Waiting for the release separately matters: the next count starts again at one, so it
    // measures the countdown from the release and not from the moment the ball was moved.
    const int release = steps_until(pair.world, [&] { return !pair.plate->is_pressed(); }, 10);
    ASSERT_GT(release, 0);
    const int closing = steps_until(pair.world, [&] { return !pair.door->is_opening(); }, 400);
    // Three seconds are 180 steps, and the tolerance of two and a half steps accepts 178 to 182.
    EXPECT_NEAR(closing / 60.0, 3.0, 2.5 / 60.0);
    // At 1.3 of its travel a second the door loses about 0.022 in one step. A door that was fully
    // up has therefore about 0.978 left when the turn is first seen, while one that started lower
    // would fail.
    EXPECT_GT(pair.door->open_amount(), 0.97f);  // it was fully up until it turned
    // The exact comparison works only if the amount stops at zero and does not merely come close
    // to it.
    const int shut = steps_until(pair.world, [&] { return pair.door->open_amount() == 0.0f; });
    // 1 / 1.3 is 0.769 s or about 46 steps, so 45 to 47 pass.
    EXPECT_NEAR(shut / 60.0, 1.0 / 1.3, 1.5 / 60.0);
    // One opening and one closing, with no flicker in between.
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
}

TEST(SwitchDoor, AnOpenTimeOfZeroKeepsTheDoorsOpenForTheRunAndTheLightGreen) {
    Pair pair(0.0);
    Ball *ball = pair.world.add_ball(ON_PLATE);
    pair.world.advance(1.0);
    ball->set_global_position(AWAY);
    // Long enough that any ordinary countdown of a few seconds would have ended and shut the door.
    pair.world.advance(10.0);
    EXPECT_FALSE(pair.plate->is_pressed());
    // The plate is no longer pressed but stays latched, and the green light below follows the
    // latch, not the weight.
    EXPECT_TRUE(pair.plate->is_latched());
    EXPECT_TRUE(pair.door->is_open());
    EXPECT_TRUE(pair.door->is_permanently_open());
    const engine::Color light = pair.plate->light_material()->emission;
    EXPECT_NEAR(light.g, 1.0f, 1e-6);
    EXPECT_NEAR(light.r, 0.14f, 1e-6);
    EXPECT_NEAR(pair.plate->light_material()->emission_energy_multiplier, 0.6f, 1e-6);
}

TEST(SwitchDoor, ABodyInTheSweepSendsAClosingDoorBackUpButAShutDoorIgnoresIt) {
    Pair pair(0.5);
    Ball *ball = pair.world.add_ball(ON_PLATE);
    pair.world.advance(1.0);
    ball->set_global_position(AWAY);
    // The half-second countdown has run out here, so from now on no switch asks for the door to be
    // open.
    ASSERT_GT(steps_until(pair.world, [&] { return !pair.door->is_opening(); }), 0);
    // With the step that turned it, the door has closed for about eleven steps: 1 - 11 * 1.3 / 60
    // is roughly 0.76. It is well on its way but still high enough for a ball to fit under it.
    pair.world.step(10);
    ASSERT_GT(pair.door->open_amount(), 0.5f);

    // A ball rolls into the doorway under the closing leaf.
    test::ProbeBall *visitor = pair.world.add_probe_ball({0, 0.5f, -10.7f});
    // The reversal has to come within five steps, long before the leaf could reach the ball.
    ASSERT_GT(steps_until(pair.world, [&] { return pair.door->is_opening(); }, 5), 0);
    // Two seconds are more than the door needs to go fully up, and it must then stay there for as
    // long as the ball is in the doorway.
    pair.world.advance(2.0);
    EXPECT_TRUE(pair.door->is_open());
    const engine::Color amber = pair.door->stripe_material()->emission;
    EXPECT_NEAR(amber.r, 1.0f, 1e-6);
    EXPECT_NEAR(amber.g, 0.67f, 1e-6);

    // Once the doorway is clear the door shuts, and then a body in front of it opens nothing.
    visitor->set_global_position({-8, 0.5f, -4});
    ASSERT_GT(steps_until(pair.world, [&] { return pair.door->open_amount() == 0.0f; }), 0);
    // The same spot that reversed the closing door, so the only difference is that the door is now
    // shut.
    visitor->set_global_position({0, 0.5f, -10.7f});
    visitor->set_linear_velocity({});
    pair.world.advance(1.0);
    EXPECT_EQ(pair.door->open_amount(), 0.0f);
    EXPECT_FALSE(pair.door->is_opening());
}

TEST(SwitchDoor, AFrozenOrTerminalBallPressesNothingAndABallTurningTerminalReleases) {
    {
        // With an open time of zero a press of even one step would leave a permanent request
        // behind, so the check after a second also catches a brief one.
        Pair pair(0.0);
        Ball *ball = pair.world.add_ball(ON_PLATE);
        // Set before the first step, so the plate never meets this ball in a live state.
        ball->_finishing = true;
        pair.world.advance(1.0);
        EXPECT_FALSE(pair.plate->is_pressed());
        EXPECT_FALSE(pair.door->is_requested());
    }
    {
        Pair pair(0.0);
        Ball *ball = pair.world.add_ball(ON_PLATE);
        pair.world.step();
        ball->set_freeze_enabled(true);
        pair.world.advance(1.0);
        EXPECT_FALSE(pair.plate->is_pressed());
    }
    {
        Pair pair(2.0);
        int releases = 0;
        pair.plate->released.connect([&] { ++releases; });
        Ball *ball = pair.world.add_ball(ON_PLATE);
        pair.world.advance(0.5);
        ASSERT_TRUE(pair.plate->is_pressed());
        // The ball stays where it is; the change of state alone has to release the plate, and
        // within one step.
        ball->_awaiting_retry = true;
        pair.world.step();
        EXPECT_FALSE(pair.plate->is_pressed());
        // The release must be announced once and not again while the ball goes on lying there.
        EXPECT_EQ(releases, 1);
        pair.world.advance(2.5);  // the countdown runs out
        EXPECT_FALSE(pair.door->is_requested());
    }
}

TEST(SwitchDoor, AMovableBlockRestingOnThePlateKeepsItPressed) {
    Pair pair(1.0);
    // A plain rigid body and not a Ball, so it can count only through its group.
    auto *block = pair.world.course()->create_child<engine::RigidBody3D>("Block");
    block->add_to_group(PressureSwitch::PUSHABLE_GROUP);
    block->set_max_contacts_reported(8);
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size({1.2f, 1.2f, 1.2f});
    block->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    // Half of the 1.2 m cube is 0.6, so it starts 0.02 above the plate and settles onto it.
    block->set_global_position({0, PressureSwitch::PLATE_TOP + 0.62f, 0});
    // Five times the open time: the door would be shut by now if the plate had let go early on.
    pair.world.advance(5.0);
    EXPECT_TRUE(pair.plate->is_pressed());
    EXPECT_TRUE(pair.door->is_open());
    // A plain body outside both groups does not count.
    block->remove_from_group(PressureSwitch::PUSHABLE_GROUP);
    block->set_global_position(AWAY);
    // Two steps away from the plate let it notice that the block has left, so the return is a
    // fresh contact.
    pair.world.step(2);
    block->set_global_position({0, PressureSwitch::PLATE_TOP + 0.62f, 0});
    pair.world.advance(1.0);
    EXPECT_FALSE(pair.plate->is_pressed());
}

TEST(SwitchDoor, TwoSwitchesOnOneNameHoldTheDoorWhileEitherHoldsOrCountsDown) {
    Pair pair(1.0);
    // No link_id is given, so this switch relies on its default name being the one the door uses.
    auto *second = dynamic_cast<PressureSwitch *>(pair.world.add_module(
        SWITCH, false, {{"open_duration", 4.0}}, {engine::Basis(), Vector3(6, 0, 0)}));
    Ball *first_ball = pair.world.add_ball(ON_PLATE);
    Ball *second_ball = pair.world.add_ball({6, ON_PLATE.y, 0});
    pair.world.advance(1.0);
    ASSERT_TRUE(pair.plate->is_pressed());
    ASSERT_TRUE(second->is_pressed());
    first_ball->set_global_position(AWAY);
    second_ball->set_global_position({-12, 0.5f, 12});
    // The countdowns are 1 s and 4 s and began together, so after 3.5 s only the second has time
    // left, about half a second.
    pair.world.advance(3.5);  // the first ran out, the second still counts
    EXPECT_TRUE(pair.door->is_requested());
    EXPECT_TRUE(pair.door->is_open());
    // Now 4.5 s have passed since both releases, and the last request is gone.
    pair.world.advance(1.0);
    EXPECT_FALSE(pair.door->is_requested());

    // Pressing again during a countdown restores the full time.
    second_ball->set_global_position({6, ON_PLATE.y, 0});
    pair.world.advance(0.5);
    second_ball->set_global_position({-12, 0.5f, 12});
    pair.world.advance(3.5);
    EXPECT_TRUE(pair.door->is_requested());
}

TEST(SwitchDoor, DoorsRefuseRequestsTheyShouldNotHonour) {
    Pair pair(0.0);
    pair.world.step();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto *stranger = pair.world.course()->create_child<engine::Node3D>("NoScope");
    struct Case {
        const char *what;
        engine::Node *source;
        double duration;
    } cases[] = {
        {"a node without a link scope", stranger, 2.0},
        {"a negative duration", pair.plate, -1.0},
        {"a duration that is not a number", pair.plate, nan},
        {"an endless duration", pair.plate, std::numeric_limits<double>::infinity()},
        {"no source", nullptr, 2.0},
    };
    // The cases share one door, and a refused request must leave no trace. Each source or duration
    // is wrong in one respect, with the other argument valid.
    for (const Case &c : cases) {
        pair.door->request_open(c.source, c.duration);
        pair.world.step();
        EXPECT_FALSE(pair.door->is_requested()) << c.what;
    }
    // Names that differ in letter case do not link.
    pair.plate->set_link_id("Door-A");
    // Source and duration are valid here, so the name is the only ground for refusing. No step
    // follows, because a request is judged as soon as it is made.
    pair.door->request_open(pair.plate, 2.0);
    EXPECT_FALSE(pair.door->is_requested());
    // In preview the door is shut and refuses everything, a permanent request too.
    pair.plate->set_link_id("door-a");
    // With the name restored the same switch is accepted, which shows that the refusal above came
    // from the name.
    pair.door->request_open(pair.plate, 0.0);
    EXPECT_TRUE(pair.door->is_permanently_open());
    // Entering preview cancels even a permanent request at once, without waiting for a step.
    pair.door->set_preview_mode(true);
    EXPECT_FALSE(pair.door->is_permanently_open());
    EXPECT_EQ(pair.door->open_amount(), 0.0f);
    pair.door->request_open(pair.plate, 0.0);
    EXPECT_FALSE(pair.door->is_requested());
}

TEST(SwitchDoor, SwitchesOpenOnlyTheDoorsOfTheirScopeAndNameAndPressNothingInPreview) {
    test::ModuleWorld world;
    world.add_floor();
    // Two instanced pieces of a fixed course, each with a switch and a door of one name.
    auto piece = [&](float x) {
        auto *scene = world.course()->create_child<engine::Node3D>("Piece");
        // The scene path is what makes a piece count as instanced, and so as a link scope of its
        // own.
        scene->set_scene_file_path("res://piece.scn");
        scene->set_position({x, 0, 0});
        engine::Node3D *plate = test::ModuleWorld::instance_module(SWITCH, false, {});
        engine::Node3D *door = test::ModuleWorld::instance_module(DOOR, false, {});
        // Set before the door joins the piece, so it is relative to the piece: the left door ends
        // up at (-10, 0, -8).
        door->set_position({0, 0, -8});
        scene->add_child(plate);
        scene->add_child(door);
        return std::pair{dynamic_cast<PressureSwitch *>(plate), dynamic_cast<SwitchDoor *>(door)};
    };
    auto [left_plate, left_door] = piece(-10);
    auto [right_plate, right_door] = piece(10);
    auto *other_name = dynamic_cast<SwitchDoor *>(world.add_module(
        DOOR, false, {{"link_id", engine::Variant("door-b")}}, {engine::Basis(), {0, 0, -20}}));
    world.add_ball({-10, ON_PLATE.y, 0});
    world.advance(1.0);
    EXPECT_TRUE(left_plate->is_pressed());
    EXPECT_TRUE(left_door->is_open());
    // This door has the same name as the pressed plate's, so only the scope keeps it shut.
    EXPECT_FALSE(right_door->is_requested());
    EXPECT_FALSE(other_name->is_requested());
    EXPECT_EQ(left_plate->get_link_scope(), left_door->get_link_scope());
    EXPECT_NE(left_plate->get_link_scope(), right_plate->get_link_scope());

    // A community course marks its root as the one scope of all its modules.
    world.course()->set_meta("special_module_scope", engine::Variant(true));
    // Without a scene path the pieces no longer count as scopes, and the search goes on up to the
    // marked root. The modules are not added again, so the scope has to be looked up afresh on
    // each call.
    for (engine::Node *piece_root : world.course()->children())
        piece_root->set_scene_file_path("");
    EXPECT_EQ(left_plate->get_link_scope(), world.course());
    EXPECT_EQ(right_door->get_link_scope(), world.course());

    // In preview the plate presses nothing and lets its doors go.
    right_plate->set_preview_mode(true);
    world.add_ball({10, ON_PLATE.y, 0});
    world.advance(1.0);
    EXPECT_FALSE(right_plate->is_pressed());
    EXPECT_FALSE(right_door->is_requested());
}

}  // namespace
}  // namespace velmora
