/*
 * Rolls a ball into a BrakeZone and checks how it is stopped, held and let go. The Zone record
 * notes the physics frame of the stopped and released signals, and the tests step the world until
 * one of them is set or a frame limit runs out. The hold time is the difference of the two frames.
 * Other tests disturb the hold by moving the ball, by disabling the zone or by giving the ball
 * another holder.
 */
#include "game/modules/brake_zone/brake_zone.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/brake_zone";

struct Zone {
    test::ModuleWorld world;
    BrakeZone *zone = nullptr;
    engine::RigidBody3D *ball = nullptr;
    // Physics frame numbers; empty as long as the signal has not come.
    std::optional<std::uint64_t> stopped_at, released_at;
    Vector3 velocity_at_release;

    explicit Zone(std::map<std::string, engine::Variant> settings = {}, bool preview = false) {
        world.add_floor();
        zone = dynamic_cast<BrakeZone *>(world.add_module(SCENE, preview, settings));
        connections[0] = zone->stopped.connect(
            [this](engine::Node3D *) { stopped_at = world.tree().tree().physics_frames(); });
        connections[1] = zone->released.connect(
            [this](engine::Node3D *) { released_at = world.tree().tree().physics_frames(); });
    }
    // The zone lets its ball go as the tree goes down, after this record is gone.
    ~Zone() {
        // Members are destroyed in reverse order, so released_at is gone before the world is. A
        // released signal sent while the world is torn down would otherwise write into a dead
        // member.
        for (engine::Connection &connection : connections) connection.disconnect();
    }
    engine::Connection connections[2];
    void roll_in(const Vector3 &velocity) {
        // The ball starts 4 m to the negative X side, so a velocity along positive X carries it
        // into the zone.
        ball = world.add_ball({-4.0f, 0.5f, 0});
        ball->set_linear_velocity(velocity);
    }
    // Both frames must be set before this is called, as reading an empty optional is undefined.
    // The physics run at 60 frames per second.
    double held_seconds() const { return static_cast<double>(*released_at - *stopped_at) / 60.0; }
};

TEST(BrakeZone, StopsARollingBallDeadAndReleasesItFromRestAfterTheStopDuration) {
    Zone z;
    z.roll_in({8.0f, 0, 0});
    ASSERT_TRUE(z.world.tree().step_until([&] { return z.stopped_at.has_value(); }, 120));
    EXPECT_TRUE(z.zone->is_holding(z.ball));
    EXPECT_TRUE(z.ball->is_freeze_enabled());
    // While the ball is held its own physics processing is off as well; freezing the body is only
    // half of the hold.
    EXPECT_FALSE(z.ball->is_physics_processing());
    EXPECT_EQ(z.ball->linear_velocity(), Vector3());
    EXPECT_EQ(z.ball->angular_velocity(), Vector3());
    const Vector3 stopped_at = z.ball->global_position();
    ASSERT_TRUE(z.world.tree().step_until([&] { return z.released_at.has_value(); }, 120));
    // 0.35 s is 21 frames, with one frame allowed either way.
    EXPECT_NEAR(z.held_seconds(), 0.35, 1.0 / 60 + 1e-9);
    EXPECT_FALSE(z.ball->is_freeze_enabled());
    EXPECT_TRUE(z.ball->is_physics_processing());
    // The mark that names the holder has to go at the release. A mark left behind by a live holder
    // would make other zones refuse the ball.
    EXPECT_FALSE(z.ball->has_meta("special_cannon_capture_owner"));
    EXPECT_LT(z.ball->global_position().distance_to(stopped_at), 0.01f);
    z.world.step();
    EXPECT_LT(z.ball->linear_velocity().length(), 0.3f);  // from rest, only gravity since
}

TEST(BrakeZone, TheStopDurationIsClampedWhenUsed) {
    // A duration of 0 is held for 0.15 s, or 9 frames, and one of 5 for 2 s, or 120 frames.
    for (auto [written, held] : {std::pair{0.0, 0.15}, std::pair{5.0, 2.0}}) {
        Zone z({{"stop_duration", written}});
        // The getter returns the number as written. The limits apply only when a hold begins,
        // unlike the accelerator's settings, which are clamped as they are stored.
        EXPECT_DOUBLE_EQ(z.zone->stop_duration(), written);
        z.roll_in({6.0f, 0, 0});
        ASSERT_TRUE(z.world.tree().step_until([&] { return z.released_at.has_value(); }, 400));
        EXPECT_NEAR(z.held_seconds(), held, 1.0 / 60 + 1e-9) << written;
    }
}

TEST(BrakeZone, ABallLeftOnThePadIsNotStoppedAgainUntilItLeavesTheLatchBox) {
    Zone z;
    z.roll_in({6.0f, 0, 0});
    ASSERT_TRUE(z.world.tree().step_until([&] { return z.released_at.has_value(); }, 120));
    int stops = 0;
    engine::Connection counting = z.zone->stopped.connect([&](engine::Node3D *) { ++stops; });
    z.world.advance(0.5);
    EXPECT_EQ(stops, 0);
    // Far away and back: stopped again.
    z.ball->set_global_position({-6.0f, 0.5f, 0});
    // The steps let the zone see the ball outside before it rolls back in.
    z.world.step(3);
    z.ball->set_linear_velocity({6.0f, 0, 0});
    ASSERT_TRUE(z.world.tree().step_until([&] { return stops == 1; }, 120));
    // The handler refers to the local counter, which is destroyed before z, so it has to be
    // disconnected first.
    counting.disconnect();
}

TEST(BrakeZone, ABallThatAnotherHolderHoldsOrThatIsFinishingIsNotStopped) {
    Zone held;
    // A plain node serves as the holder: what counts is the mark on the ball, not the type of the
    // node it points to.
    engine::Node3D *cannon = held.world.course()->create_child<engine::Node3D>("Cannon");
    held.roll_in({6.0f, 0, 0});
    held.ball->set_meta("special_cannon_capture_owner",
                        engine::Variant(engine::WeakRef<engine::Object>(cannon)));
    held.world.advance(1.0);
    EXPECT_FALSE(held.stopped_at.has_value());

    Zone finishing;
    finishing.roll_in({6.0f, 0, 0});
    dynamic_cast<Ball *>(finishing.ball)->_finishing = true;
    finishing.world.advance(1.0);
    EXPECT_FALSE(finishing.stopped_at.has_value());
}

TEST(BrakeZone, ARespawnDuringTheHoldLetsTheBallGoWhereItNowIs) {
    Zone z;
    z.roll_in({6.0f, 0, 0});
    ASSERT_TRUE(z.world.tree().step_until([&] { return z.stopped_at.has_value(); }, 120));
    z.ball->set_global_position({10.0f, 0.5f, 10.0f});
    z.world.step();
    // One step is enough. The zone lets go as soon as the ball is no longer where it was held,
    // without waiting for the rest of the stop duration.
    ASSERT_TRUE(z.released_at.has_value());
    EXPECT_FALSE(z.ball->is_freeze_enabled());
    EXPECT_NEAR(z.ball->global_position().x, 10.0f, 0.01f);
}

TEST(BrakeZone, InPreviewOrDisabledItStopsNothing) {
    Zone preview({}, true);
    preview.roll_in({6.0f, 0, 0});
    preview.world.advance(1.0);
    EXPECT_FALSE(preview.stopped_at.has_value());

    Zone z;
    z.roll_in({6.0f, 0, 0});
    ASSERT_TRUE(z.world.tree().step_until([&] { return z.stopped_at.has_value(); }, 120));
    z.zone->set_enabled(false);
    // No step lies between disabling and this check, so the release has to happen inside
    // set_enabled.
    EXPECT_TRUE(z.released_at.has_value());
    EXPECT_FALSE(z.ball->is_freeze_enabled());
}

TEST(BrakeZone, TheLightsFlashCyanAtAStopAndFadeBackToAmber) {
    Zone z;
    const engine::Color amber = engine::Color::from_rgba8(0xed, 0xbd, 0x57);
    z.roll_in({6.0f, 0, 0});
    ASSERT_TRUE(z.world.tree().step_until([&] { return z.stopped_at.has_value(); }, 120));
    z.world.step();
    // The blue part of amber is 0x57, or about 0.34, so the flash has to lift it above 0.64.
    EXPECT_GT(z.zone->glow_color().b, amber.b + 0.3f);
    z.world.advance(0.7);
    EXPECT_NEAR(z.zone->glow_color().b, amber.b, 1e-3);
}

}  // namespace
}  // namespace velmora
