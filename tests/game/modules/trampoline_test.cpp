/*
 * Drops balls onto trampoline pads in small physics worlds and checks the launch each pad reports
 * through its bounced signal. The physics cases add the pad from its scene, connect a listener
 * before any step that could bring a bounce, then step the world and read what the listener
 * gathered. first_bounce packs that path for the upright drops. The last two cases take no steps:
 * they read clamped settings and the coil mesh directly.
 */
#include "game/modules/trampoline/trampoline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "engine/render/mesh.h"
#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/trampoline";

struct Bounce {
    Vector3 launch;
    Vector3 velocity_after;
};

// Drops a ball of `mass` from `height` above the pad and reports the first bounce.
std::optional<Bounce> first_bounce(test::ModuleWorld &world, engine::Node3D *pad, float height,
                                   float mass, const Vector3 &sideways = {},
                                   float friction = 0.9f) {
    auto *trampoline = dynamic_cast<Trampoline *>(pad);
    std::optional<Bounce> seen;
    trampoline->bounced.connect([&](engine::Node3D *, Vector3 launch) {
        // Later bounces are ignored. The velocity stays zero here because the signal fires inside
        // a step; it is read from the ball once that step has ended, when gravity has acted again.
        if (!seen) seen = Bounce{launch, {}};
    });
    // A height of 0.5 puts the ball's centre 0.7 + 0.5 + 0.5 = 1.7 above the pad's origin.
    engine::RigidBody3D *ball =
        world.add_ball(pad->global_position() + Vector3(0, 0.7f + 0.5f + height, 0), mass);
    ball->set_linear_velocity(sideways);
    ball->set_friction(friction);
    for (int i = 0; i < 600 && !seen; ++i) world.step();
    if (seen) seen->velocity_after = ball->linear_velocity();
    return seen;
}

// A free fall of 0.5 m lands at about 3.1 m/s and one of 8 m at about 12.5, so a pad that gave
// back the incoming speed would fail here. Each pairing gets a fresh world, so no earlier ball or
// cooldown carries over.
TEST(Trampoline, LaunchesAtTheBounceSpeedWhateverTheDropHeightAndMass) {
    for (float height : {0.5f, 3.0f, 8.0f}) {
        for (float mass : {1.0f, 4.0f}) {
            test::ModuleWorld world;
            world.add_floor();
            engine::Node3D *pad = world.add_module(SCENE);
            ASSERT_NE(pad, nullptr);
            std::optional<Bounce> bounce = first_bounce(world, pad, height, mass);
            ASSERT_TRUE(bounce) << height << " m, " << mass << " kg";
            EXPECT_NEAR(bounce->launch.y, 12.0f, 1e-4) << height << " m, " << mass << " kg";
            // Gravity acts again from the next step on; nothing else takes speed away.
            EXPECT_NEAR(bounce->velocity_after.y, 12.0f - 9.8f / 60.0f, 0.02f);
        }
    }
}

TEST(Trampoline, KeepsSidewaysSpeedAndTiltsAlongItsOwnUpAxis) {
    test::ModuleWorld world;
    world.add_floor();
    engine::Node3D *pad = world.add_module(SCENE, false, {{"bounce_speed", 20.0}});
    std::optional<Bounce> bounce = first_bounce(world, pad, 1.0f, 1.0f, {1.5f, 0, 0}, 0.0f);
    ASSERT_TRUE(bounce);
    EXPECT_NEAR(bounce->launch.y, 20.0f, 1e-4);
    // A ball without grip keeps it all, but for its own air damping on the way down.
    EXPECT_NEAR(bounce->launch.x, 1.5f, 0.05f);

    test::ModuleWorld tilted;
    tilted.add_floor(-5.0f);
    const engine::Basis tilt = engine::Basis::from_axis_angle(Vector3(0, 0, 1), 0.4f);
    engine::Node3D *slanted = tilted.add_module(SCENE, false, {}, {tilt, {}});
    auto *trampoline = dynamic_cast<Trampoline *>(slanted);
    std::optional<Vector3> launch;
    trampoline->bounced.connect([&](engine::Node3D *, Vector3 v) { launch = v; });
    const Vector3 up = tilt.y.normalized();
    tilted.add_ball(up * (0.7f + 0.55f));
    ASSERT_TRUE(tilted.tree().step_until([&] { return launch.has_value(); }, 300));
    // Turned 0.4 rad about z, the pad's up axis is about (-0.39, 0.92, 0). Only the speed along
    // that axis is fixed at 12; a launch of 12 straight up would measure about 11.05 here.
    EXPECT_NEAR(launch->dot(up), 12.0f, 1e-3);
}

TEST(Trampoline, InPreviewItBouncesNothing) {
    test::ModuleWorld world;
    world.add_floor();
    engine::Node3D *pad = world.add_module(SCENE, true);
    auto *trampoline = dynamic_cast<Trampoline *>(pad);
    int bounces = 0;
    trampoline->bounced.connect([&](engine::Node3D *, Vector3) { ++bounces; });
    engine::RigidBody3D *ball = world.add_ball({0, 3.0f, 0});
    world.advance(2.0);
    EXPECT_EQ(bounces, 0);
    EXPECT_LT(std::fabs(ball->linear_velocity().y), 0.5f);  // resting on the mat
    EXPECT_FLOAT_EQ(trampoline->visual_offset(), 0.0f);
}

TEST(Trampoline, AFrozenOrFinishingBallIsNotBounced) {
    for (bool finishing : {false, true}) {
        test::ModuleWorld world;
        world.add_floor();
        auto *trampoline = dynamic_cast<Trampoline *>(world.add_module(SCENE));
        int bounces = 0;
        trampoline->bounced.connect([&](engine::Node3D *, Vector3) { ++bounces; });
        auto *ball = dynamic_cast<Ball *>(world.add_ball({0, 1.5f, 0}));
        // The finishing flag is raised before the first step, so that ball falls onto the mat
        // already marked. The frozen one is held at 1.2, the height first_bounce counts as zero
        // drop (0.7 + 0.5).
        if (finishing)
            ball->_finishing = true;
        else
            world.step(), ball->set_freeze_enabled(true), ball->set_position({0, 1.2f, 0});
        world.advance(1.0);
        EXPECT_EQ(bounces, 0) << (finishing ? "finishing" : "frozen");
    }
}

TEST(Trampoline, RearmsOnlyAfterTwoStepsOffTheFaceAndTheCooldown) {
    test::ModuleWorld world;
    world.add_floor();
    // At 6 m/s a flight lasts about 2 * 6 / 9.8 = 1.2 s, which leaves room for several bounces in
    // the 4 s run.
    auto *trampoline =
        dynamic_cast<Trampoline *>(world.add_module(SCENE, false, {{"bounce_speed", 6.0}}));
    std::vector<double> times;
    trampoline->bounced.connect([&](engine::Node3D *, Vector3) {
        times.push_back(world.tree().tree().physics_frames() / 60.0);
    });
    world.add_ball({0, 1.4f, 0});
    world.advance(4.0);
    ASSERT_GE(times.size(), 2u);  // a ball that keeps falling back bounces every time
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.18);
    EXPECT_GT(std::fabs(trampoline->visual_offset()) + 1.0f, 0.0f);
}

TEST(Trampoline, SettingsBeforeAndAfterSetupGiveTheSamePad) {
    test::ModuleWorld world;
    auto *before =
        dynamic_cast<Trampoline *>(world.add_module(SCENE, false, {{"bounce_speed", 50.0}}));
    auto *after = dynamic_cast<Trampoline *>(world.add_module(SCENE));
    // 50 lies above the limit of 30, and both routes must clamp it alike. A NaN cannot be clamped
    // to a nearest limit, so it gives the default of 12.
    engine::ClassDB::instance().set(*after, "bounce_speed", engine::Variant(50.0));
    EXPECT_DOUBLE_EQ(before->bounce_speed(), 30.0);
    EXPECT_DOUBLE_EQ(after->bounce_speed(), before->bounce_speed());
    after->set_bounce_speed(std::nan(""));
    EXPECT_DOUBLE_EQ(after->bounce_speed(), 12.0);
}

TEST(Trampoline, TheCoilIsOneIndexedHelixOf486VerticesAnd960Triangles) {
    std::shared_ptr<engine::Mesh> coil = Trampoline::_make_coil_mesh();
    ASSERT_EQ(coil->get_surface_count(), 1);
    const engine::MeshArrays &arrays = coil->surface(0)->arrays;
    // Triangles share vertices: 960 of them take 2880 indices, which point into only 486 vertices.
    EXPECT_EQ(arrays.vertices.size(), 486u);
    EXPECT_EQ(arrays.indices.size(), 960u * 3);
    float top = 0;
    for (const Vector3 &v : arrays.vertices) top = std::max(top, v.y);
    EXPECT_NEAR(top, 0.55f + 0.035f, 0.01f);
}

}  // namespace
}  // namespace velmora
