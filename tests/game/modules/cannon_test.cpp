/*
 * Follows a ball through a Cannon: capture at the entrance, the glide to the chamber, the hold and
 * the launch, with the ways in which a hold can end early. The Range record notes the physics
 * frame of each signal and copies the state of the ball at the launch. Tests roll a ball in, wait
 * for one of these events and then disturb or measure the ball. A cancelled hold ends differently
 * depending on its cause: a moved ball, a finishing ball and a removed cannon each have a test of
 * their own. Settings, preview and the barrel mesh come last.
 */
#include "game/modules/cannon/cannon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh.h"
#include "game/modules/brake_zone/brake_zone.h"
#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/cannon";

struct Range {
    test::ModuleWorld world;
    Cannon *cannon = nullptr;
    engine::RigidBody3D *ball = nullptr;
    std::optional<std::uint64_t> captured_at, launched_at, cancelled_at;
    Vector3 launch_velocity, launch_position, launch_spin, ball_velocity_at_launch;
    engine::Connection connections[3];

    explicit Range(std::map<std::string, engine::Variant> settings = {}, bool preview = false) {
        world.add_floor();
        cannon = dynamic_cast<Cannon *>(world.add_module(SCENE, preview, settings));
        // Captures this and is copied into each handler, so it stays usable after the constructor
        // has returned.
        auto frame = [this] { return world.tree().tree().physics_frames(); };
        connections[0] = cannon->capture_started.connect(
            [this, frame](engine::Node3D *) { captured_at = frame(); });
        connections[1] = cannon->launched.connect([this, frame](engine::Node3D *, Vector3 v) {
            launched_at = frame();
            launch_velocity = v;
            // The state is read inside the signal handler, before later physics can change it. The
            // ball member must be set by then, which roll_in does.
            launch_position = ball->global_position();
            launch_spin = ball->angular_velocity();
            ball_velocity_at_launch = ball->linear_velocity();
        });
        connections[2] = cannon->capture_cancelled.connect(
            [this, frame](engine::Node3D *) { cancelled_at = frame(); });
    }
    ~Range() {
        // The handlers write to members that are destroyed before the world, so they must be cut
        // off before it goes down.
        for (engine::Connection &c : connections) c.disconnect();
    }
    // The speed is given as a positive number toward the cannon, which lies in the negative Z
    // direction from the start point.
    void roll_in(float speed = 4.0f, float from_z = 5.0f) {
        ball = world.add_ball({0, 0.56f, from_z});
        ball->set_linear_velocity({0, 0, -speed});
    }
    // The event is taken by reference and looked at again after stepping. An event left from
    // earlier would end the wait, so a test that waits for a second capture has to reset it first.
    // False means that the frames ran out.
    bool wait(std::optional<std::uint64_t> &event, int frames = 240) {
        return world.tree().step_until([&] { return event.has_value(); }, frames);
    }
    Vector3 chamber() const {
        return dynamic_cast<engine::Node3D *>(cannon->get_node("BarrelPivot/Chamber"))
            ->global_position();
    }
};

TEST(Cannon, DrawsTheBallInByTheChamberTimeAndFiresItAtExactlyTheLaunchSpeed) {
    struct Case {
        double duration;
        int chamber_frame, fire_frame;
    };
    // The frames are rounded up: 0.62 × 0.55 s is 20.46 frames, so the ball arrives at frame 21,
    // and it is fired at 0.55 × 60 = 33. For 0.2 s they are 7.44, so 8, and 12.
    for (Case c : {Case{0.55, 21, 33}, Case{0.2, 8, 12}}) {
        Range r({{"capture_duration", c.duration}});
        r.roll_in();
        ASSERT_TRUE(r.wait(r.captured_at)) << c.duration;
        EXPECT_TRUE(r.cannon->is_loaded());
        EXPECT_TRUE(r.ball->is_freeze_enabled());
        // 0.62 of the hold is the glide: 0.341 s with the defaults, 0.124 s for 0.2 s.
        r.world.step(c.chamber_frame - 1);
        // One frame before its time the ball must still be on the way, which rules out a glide
        // that is too quick.
        EXPECT_GT(r.ball->global_position().distance_to(r.chamber()), 1e-3) << c.duration;
        r.world.step();
        EXPECT_LT(r.ball->global_position().distance_to(r.chamber()), 1e-4) << c.duration;
        ASSERT_TRUE(r.wait(r.launched_at)) << c.duration;
        EXPECT_EQ(static_cast<int>(*r.launched_at - *r.captured_at), c.fire_frame) << c.duration;

        const Vector3 direction = r.cannon->launch_direction();
        EXPECT_NEAR(r.ball_velocity_at_launch.dot(direction), 22.0f, 1e-4);
        // The whole vector is compared, so no sideways remainder of the entry speed may survive
        // beside the 22 m/s along the barrel.
        EXPECT_NEAR((r.ball_velocity_at_launch - direction * 22.0f).length(), 0.0f, 1e-4);
        EXPECT_EQ(r.launch_spin, Vector3());
        EXPECT_FALSE(r.ball->is_freeze_enabled());
        EXPECT_TRUE(r.ball->is_physics_processing());
        EXPECT_FALSE(r.ball->has_meta("special_cannon_capture_owner"));
        auto *pivot = dynamic_cast<engine::Node3D *>(r.cannon->get_node("BarrelPivot"));
        const Vector3 barrel_end = pivot->global_transform().xform({0, 0, -2.65f});
        // The ball is let go 0.7 m from the end of the barrel, measured with the pivot as it is
        // tilted.
        EXPECT_NEAR(r.launch_position.distance_to(barrel_end), 0.7f, 1e-4);
        // The sine of 25° is about 0.42.
        EXPECT_GT(direction.y, 0.4f);  // 25° above the base
    }
}

TEST(Cannon, ASlowOrBackwardBallIsNotTaken) {
    Range slow;
    slow.roll_in(0.2f, 2.6f);
    slow.ball->set_friction(0.0f);
    slow.world.advance(0.5);
    EXPECT_FALSE(slow.captured_at.has_value());

    Range backwards;
    // Here the ball starts closer in and moves along positive Z, away from the barrel.
    backwards.ball = backwards.world.add_ball({0, 0.56f, 2.0f});
    backwards.ball->set_linear_velocity({0, 0, 4.0f});
    backwards.world.advance(0.5);
    EXPECT_FALSE(backwards.captured_at.has_value());
}

TEST(Cannon, ABallWithAnotherLiveHolderIsNotTakenAndAHeldBallIsRefusedByTheOtherZones) {
    Range r;
    engine::Node3D *other = r.world.course()->create_child<engine::Node3D>("OtherHolder");
    r.roll_in();
    r.ball->set_meta("special_cannon_capture_owner",
                     engine::Variant(engine::WeakRef<engine::Object>(other)));
    r.world.advance(0.6);
    EXPECT_FALSE(r.captured_at.has_value());

    Range held;
    held.roll_in();
    ASSERT_TRUE(held.wait(held.captured_at));
    // The brake zone is built around the ball while it is held, 0.6 m below its centre, so only
    // the holder's mark can keep the zone from stopping it.
    auto *zone = dynamic_cast<BrakeZone *>(held.world.add_module(
        "Module/Special/brake_zone", false, {},
        {engine::Basis(), held.ball->global_position() - Vector3(0, 0.6f, 0)}));
    int stops = 0;
    engine::Connection counting = zone->stopped.connect([&](engine::Node3D *) { ++stops; });
    held.world.step(10);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(held.cannon->is_loaded());
    counting.disconnect();
}

TEST(Cannon, ARespawnDuringTheHoldLeavesTheBallWhereItNowIsWithoutItsOldSpeed) {
    Range r;
    r.roll_in();
    ASSERT_TRUE(r.wait(r.captured_at));
    r.world.step(3);
    r.ball->set_global_position({20, 1, 20});
    r.world.step();
    ASSERT_TRUE(r.cancelled_at.has_value());
    EXPECT_FALSE(r.ball->is_freeze_enabled());
    EXPECT_TRUE(r.ball->is_physics_processing());
    EXPECT_NEAR(r.ball->global_position().x, 20.0f, 0.05f);
    // The entry speed of 4 m/s is not given back after a move; the ball would otherwise roll off
    // from its new place.
    EXPECT_LT(r.ball->linear_velocity().length(), 0.5f);
}

TEST(Cannon, ABallThatStartsFinishingWhileHeldStaysFrozenWhereItIs) {
    Range r;
    r.roll_in();
    ASSERT_TRUE(r.wait(r.captured_at));
    r.world.step(5);
    const Vector3 where = r.ball->global_position();
    dynamic_cast<Ball *>(r.ball)->_finishing = true;
    r.world.step();
    ASSERT_TRUE(r.cancelled_at.has_value());
    // The hold is cancelled, but the ball stays frozen, unlike after a move. Only its own physics
    // processing is turned on again.
    EXPECT_TRUE(r.ball->is_freeze_enabled());
    EXPECT_TRUE(r.ball->is_physics_processing());
    EXPECT_LT(r.ball->global_position().distance_to(where), 1e-4);
}

TEST(Cannon, RemovingTheCannonPutsTheBallBackWithItsEntryVelocity) {
    Range r;
    r.roll_in();
    ASSERT_TRUE(r.wait(r.captured_at));
    r.world.step(5);
    // The handlers must be gone before the cannon is taken out and deleted, as removing it ends
    // the hold.
    for (engine::Connection &c : r.connections) c.disconnect();
    r.world.course()->remove_child(r.cannon);
    EXPECT_FALSE(r.ball->is_freeze_enabled());
    // The ball came in at -4 along Z. The loose bound leaves room for speed lost on the way to the
    // capture.
    EXPECT_LT(r.ball->linear_velocity().z, -1.5f);  // rolling in again, as it was caught
    EXPECT_GT(r.ball->global_position().z, 1.5f);
    // remove_child does not destroy the node, so the test has to delete it once the checks on the
    // ball are done.
    delete r.cannon;
    r.cannon = nullptr;
}

TEST(Cannon, AFiredBallIsRefusedUntilItsReloadTimeHasPassed) {
    // A level barrel and a slow shot of 8 m/s go with a long reload time of 2 s, which gives room
    // to try the entrance twice.
    Range r({{"rearm_delay", 2.0}, {"elevation_degrees", 0.0}, {"launch_speed", 8.0}});
    r.roll_in();
    ASSERT_TRUE(r.wait(r.launched_at));
    // Without the reset the old capture would still be set, and both checks below would say
    // nothing about the second try.
    r.captured_at.reset();
    // Back into the entrance straight away: refused.
    r.ball->set_global_position({0, 0.56f, 3.5f});
    r.ball->set_linear_velocity({0, 0, -4.0f});
    r.world.advance(0.5);
    EXPECT_FALSE(r.captured_at.has_value());
    // Out, and in again after the reload time.
    r.ball->set_global_position({0, 0.56f, 8.0f});
    r.ball->set_linear_velocity({});
    // Together with the 0.5 s above, 2.5 s have passed since the shot, more than the 2 s of reload
    // time.
    r.world.advance(2.0);
    r.ball->set_global_position({0, 0.56f, 3.8f});
    r.ball->set_linear_velocity({0, 0, -4.0f});
    EXPECT_TRUE(r.wait(r.captured_at, 90));
}

TEST(Cannon, SettingsAreKeptAndClampedAsTheyAreUsed) {
    Range r({{"launch_speed", 50.0}, {"elevation_degrees", 90.0}});
    EXPECT_DOUBLE_EQ(r.cannon->elevation_degrees(), 80.0);
    // The two settings differ: the angle is stored clamped to 80, while the speed is kept as 50
    // and limited to 40 only at the launch.
    EXPECT_DOUBLE_EQ(r.cannon->launch_speed(), 50.0);
    auto *pivot = dynamic_cast<engine::Node3D *>(r.cannon->get_node("BarrelPivot"));
    EXPECT_NEAR(pivot->rotation().x, 80.0f * 3.14159265f / 180.0f, 1e-4);
    r.cannon->set_elevation_degrees(10.0);
    // The barrel turns inside the setter; no step lies between the call and this check.
    EXPECT_NEAR(pivot->rotation().x, 10.0f * 3.14159265f / 180.0f, 1e-4);
    r.roll_in();
    ASSERT_TRUE(r.wait(r.launched_at));
    EXPECT_NEAR(r.launch_velocity.length(), 40.0f, 1e-4);
}

TEST(Cannon, InPreviewItTakesNoBallButShowsItsBarrelAtTheSetAngle) {
    Range r({{"elevation_degrees", 40.0}}, true);
    r.roll_in();
    r.world.advance(1.0);
    EXPECT_FALSE(r.captured_at.has_value());
    auto *pivot = dynamic_cast<engine::Node3D *>(r.cannon->get_node("BarrelPivot"));
    EXPECT_NEAR(pivot->rotation().x, 40.0f * 3.14159265f / 180.0f, 1e-4);
    auto *walls =
        dynamic_cast<engine::StaticBody3D *>(r.cannon->get_node("BarrelPivot/BarrelCollision"));
    // The walls of the barrel are built in preview too, although no ball is taken there.
    EXPECT_EQ(walls->child_count(true), 16);
    EXPECT_EQ(walls->child(0, true)->name(), "TubeWall00");
}

TEST(Cannon, TheBarrelMeshIsAHollowTubeOf960Vertices) {
    std::shared_ptr<engine::Mesh> tube = Cannon::_tube_mesh();
    ASSERT_EQ(tube->get_surface_count(), 1);
    const engine::MeshArrays &arrays = tube->surface(0)->arrays;
    EXPECT_EQ(arrays.vertices.size(), 960u);
    EXPECT_TRUE(arrays.indices.empty());
    // The inner radius starts at 10, above any radius of the barrel, so that the first vertex
    // replaces it.
    float outer = 0, inner = 10;
    for (const Vector3 &v : arrays.vertices) {
        // The tube runs along the Z axis, so the radius comes from X and Y alone.
        const float r = std::hypot(v.x, v.y);
        outer = std::max(outer, r);
        inner = std::min(inner, r);
    }
    EXPECT_NEAR(outer, 0.76f, 1e-4);
    // The smallest radius is 0.59 and not 0, so no vertex closes the bore at its centre. The wall
    // is 0.76 - 0.59 = 0.17 thick.
    EXPECT_NEAR(inner, 0.59f, 1e-4);
}

}  // namespace
}  // namespace velmora
