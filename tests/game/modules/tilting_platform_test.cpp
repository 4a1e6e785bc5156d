/*
 * Checks how a platform tilts under a ball, when it counts as occupied, when a crossing is
 * announced and how its deck is rebuilt. Most tests pin a weightless ball to a point of the deck
 * and step the world, so that the ball's place is given and the platform's answer is all that
 * moves. Points are in the deck's own coordinates and follow its tilt, while the angles come back
 * in radians. Tests that read signals connect before the ball first touches the deck.
 */
#include "game/modules/tilting_platform/tilting_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/animatable_body_3d.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/tilting_maze";
// Degrees in one radian: multiplying turns a measured angle into degrees, dividing turns a limit
// in degrees into radians.
constexpr double RAD = 180.0 / 3.14159265358979;

// Settings left out keep the module's defaults, among them the largest tilt of 30 degrees that the
// tests count on.
TiltingPlatform *add_platform(test::ModuleWorld &world,
                              const std::map<std::string, engine::Variant> &settings = {}) {
    return dynamic_cast<TiltingPlatform *>(world.add_module(SCENE, false, settings));
}

// Keeps a ball standing at the deck point (x, z), resting on the surface as the deck turns, for
// `seconds`; `each` runs after every step.
void hold_on_deck(test::ModuleWorld &world, TiltingPlatform *platform, engine::RigidBody3D *ball,
                  float x, float z, double seconds, const std::function<void()> &each = {}) {
    // Rounded and not cut off, so that a duration of 1.0 / 60 gives exactly one step even if the
    // product falls just short of one.
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
        // Worked out again before every step, because the deck has turned since the last one.
        ball->set_global_position(platform->deck_body()->global_transform().xform({x, 0.42f, z}));
        // Without this the ball would carry speed from one step into the next and drift from its
        // point.
        ball->set_linear_velocity({});
        ball->set_angular_velocity({});
        world.step();
        if (each) each();
    }
}

TEST(TiltingPlatform, ABallAtACornerTiltsItAboutBothAxesBy21Point2Degrees) {
    test::ModuleWorld world;
    TiltingPlatform *platform = add_platform(world);
    test::ProbeBall *ball = world.add_probe_ball({0, 3, 0});
    ball->set_gravity_scale(0.0f);
    double fastest = 0.0;
    engine::Vector2 before;
    // Both coordinates are 95 percent of the way to the edge, on a deck reaching 5 along x and 6
    // along z. The two equal shares are limited together to 30 degrees, which leaves 30 / sqrt(2)
    // = 21.21 on each axis.
    hold_on_deck(world, platform, ball, 0.95f * 5.0f, 0.95f * 6.0f, 8.0, [&] {
        const engine::Vector2 now = platform->tilt_angles();
        // The change over one step, taken across both axes together and multiplied by 60, is the
        // turning rate in radians a second.
        fastest = std::max(fastest, std::hypot(now.x - before.x, now.y - before.y) * 60.0);
        before = now;
    });
    EXPECT_NEAR(platform->tilt_angles().x * RAD, 21.21, 0.05);   // the +z end goes down
    EXPECT_NEAR(platform->tilt_angles().y * RAD, -21.21, 0.05);  // and the +x side
    EXPECT_LE(fastest, 25.0 / RAD + 1e-4);
    EXPECT_TRUE(platform->is_occupied());
    // The glow grows with the whole tilt of 30 degrees and not with the 21.21 of one axis: 30 /
    // RAD is 0.5236, six times that is 3.14, and with 0.65 the result is about 3.79.
    EXPECT_NEAR(platform->glow_energy(), 0.65 + 6.0 * 30.0 / RAD, 0.02);
}

TEST(TiltingPlatform, ItFollowsTheBallAtACappedRateAndLevelsOutWhenLeft) {
    test::ModuleWorld world;
    TiltingPlatform *platform = add_platform(world, {{"response_speed", 6.0}});
    std::vector<bool> announced;
    platform->occupancy_changed.connect([&](bool occupied) { announced.push_back(occupied); });
    test::ProbeBall *ball = world.add_probe_ball({0, 3, 0});
    ball->set_gravity_scale(0.0f);
    // At the +z end on the centre line: the tilt is about x only, at 25° a second at most
    // (the first step only finds the touch).
    hold_on_deck(world, platform, ball, 0.0f, 6.0f, 0.5);
    // Half a second has 30 steps, of which 29 turn the deck: 29 * 25 / 60 is about 12.08 degrees.
    EXPECT_NEAR(platform->tilt_angles().x * RAD, 25.0 * (0.5 - 1.0 / 60), 0.01);
    EXPECT_FLOAT_EQ(platform->tilt_angles().y, 0.0f);
    hold_on_deck(world, platform, ball, 0.0f, 6.0f, 2.5);
    EXPECT_NEAR(platform->tilt_angles().x * RAD, 30.0, 0.05);

    // Gone from the deck: counting stops at once (out of its box), then back to level.
    ball->set_global_position({30, 3, 0});
    world.step();
    EXPECT_FALSE(platform->is_occupied());
    world.advance(0.5);
    // The step above already turned it back a little, so 31 steps count: 30 - 12.92 is about 17.08
    // degrees.
    EXPECT_NEAR(platform->tilt_angles().x * RAD, 30.0 - 25.0 * (0.5 + 1.0 / 60), 0.5);
    world.advance(2.0);
    EXPECT_NEAR(platform->tilt_angles().x, 0.0, 1e-3);
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
}

TEST(TiltingPlatform, AHoppingBallCountsForTheGraceTimeAfterItsLastTouch) {
    test::ModuleWorld world;
    TiltingPlatform *platform = add_platform(world);
    test::ProbeBall *ball = world.add_probe_ball({0, 3, 0});
    ball->set_gravity_scale(0.0f);
    hold_on_deck(world, platform, ball, 0.0f, 3.0f, 0.2);
    ASSERT_TRUE(platform->is_occupied());
    // In the air over the deck, clear of it: still counted for 0.6 s after the last touch.
    int counted = 0;
    // The count stops at 60 if the ball is never dropped, which then fails the check below instead
    // of looping on.
    for (int i = 0; i < 60 && platform->is_occupied(); ++i, ++counted) {
        ball->set_global_position(platform->deck_body()->global_transform().xform({0, 1.2f, 3}));
        ball->set_linear_velocity({});
        world.step();
    }
    // 0.6 s at 60 steps a second is 36.
    EXPECT_NEAR(counted, 36, 2);
}

TEST(TiltingPlatform, NoTiltWithoutMaximumOrWhenDisabledAndOccupancyStillWithoutMaximum) {
    for (bool disabled : {false, true}) {
        test::ModuleWorld world;
        TiltingPlatform *platform = add_platform(world, {{"max_tilt_degrees", 0.0}});
        // The second pass restores a normal maximum before disabling, so that being disabled is
        // the only thing left to prevent the tilt.
        if (disabled) {
            platform->set_max_tilt_degrees(30.0);
            platform->set_enabled(false);
        }
        test::ProbeBall *ball = world.add_probe_ball({0, 3, 0});
        ball->set_gravity_scale(0.0f);
        hold_on_deck(world, platform, ball, 4.0f, 5.0f, 1.0);
        EXPECT_FLOAT_EQ(platform->tilt_angles().x, 0.0f) << disabled;
        EXPECT_FLOAT_EQ(platform->tilt_angles().y, 0.0f) << disabled;
        // A maximum of zero stops only the tilt, and the ball is still noticed; a disabled
        // platform does not count it at all.
        EXPECT_EQ(platform->is_occupied(), !disabled);
    }
}

TEST(TiltingPlatform, ACrossingFromThePlusZEndToTheMinusZEndIsAnnouncedOnce) {
    struct Case {
        float from, to;
        int crossings;
    };
    // The second row runs the wrong way, and the third stops at -4, short of the far end, so
    // neither is a crossing.
    for (auto [from, to, crossings] :
         std::initializer_list<Case>{{5.5f, -5.5f, 1}, {-5.5f, 5.5f, 0}, {5.5f, -4.0f, 0}}) {
        test::ModuleWorld world;
        TiltingPlatform *platform = add_platform(world, {{"max_tilt_degrees", 0.0}});
        int seen = 0;
        platform->platform_crossed.connect([&](engine::Node3D *) { ++seen; });
        test::ProbeBall *ball = world.add_probe_ball({0, 3, 0});
        ball->set_gravity_scale(0.0f);
        // The 11 m are walked in 61 points of one step each, about 0.18 m apart, so the ball
        // passes over the deck and does not jump across.
        for (int i = 0; i <= 60; ++i)
            hold_on_deck(world, platform, ball, 0.0f, from + (to - from) * i / 60.0f, 1.0 / 60);
        hold_on_deck(world, platform, ball, 0.0f, to, 0.5);  // lingering there adds nothing
        EXPECT_EQ(seen, crossings) << from << " to " << to;
    }
}

TEST(TiltingPlatform, ItBuildsItsDeckInCodeAndRebuildsOnceForSeveralSizeChanges) {
    test::ModuleWorld world;
    TiltingPlatform *platform = add_platform(world, {{"width", 30.0}});
    // A width of 30 is cut to the largest allowed, 18.
    EXPECT_DOUBLE_EQ(platform->width(), 18.0);
    ASSERT_NE(platform->get_node("TiltPlatformAssembly"), nullptr);
    // The id is kept and not the pointer, because the rebuild replaces this deck.
    const engine::ObjectId deck = platform->deck_body()->id();
    ASSERT_NE(platform->get_node("TiltPlatformAssembly/TiltingDeck/WoodDeckCollision"), nullptr);
    EXPECT_TRUE(platform->deck_body()->is_sync_to_physics_enabled());
    // Both sizes change before the next step, so one rebuild can take in the two of them.
    engine::ClassDB::instance().set(*platform, "width", engine::Variant(9.0));
    engine::ClassDB::instance().set(*platform, "depth", engine::Variant(20.0));
    world.step();
    int assemblies = 0;
    for (engine::Node *child : platform->children())
        if (child->name() == "TiltPlatformAssembly") ++assemblies;
    EXPECT_EQ(assemblies, 1);
    EXPECT_NE(platform->deck_body()->id(), deck);
    // In preview it is level, still and not synced to physics.
    platform->set_preview_mode(true);
    EXPECT_FALSE(platform->deck_body()->is_sync_to_physics_enabled());
    EXPECT_FALSE(platform->is_physics_processing());
}

}  // namespace
}  // namespace velmora
