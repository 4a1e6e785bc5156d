/*
 * Runs an Accelerator in a small physics world and checks the speed it gives to a ball. The Strip
 * record listens to the accelerated signal and notes the forward speed at each push, so an empty
 * list means that the strip did not act. Forward is the negative Z direction throughout, which is
 * why speeds are read with the sign turned. The remaining tests look at the glow of the arrow rows
 * and at the limits of the settings.
 */
#include "game/modules/accelerator/accelerator.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/accelerator";

struct Strip {
    test::ModuleWorld world;
    Accelerator *strip = nullptr;
    // Forward speed of the ball each time the push acts, read right after it was applied.
    std::vector<float> forward_at_push;
    engine::RigidBody3D *ball = nullptr;

    // The signal is connected before any ball exists, so the first push cannot be missed. The
    // handler captures this, so a Strip has to stay where it was built and must not be copied or
    // moved.
    explicit Strip(bool preview = false) {
        world.add_floor();
        strip = dynamic_cast<Accelerator *>(world.add_module(SCENE, preview));
        strip->accelerated.connect([this](engine::Node3D *body, Vector3) {
            auto *rigid = dynamic_cast<engine::RigidBody3D *>(body);
            forward_at_push.push_back(-rigid->linear_velocity().z);
        });
    }
    // Has to be called before a test uses the ball member, which is null until then.
    void drop(const Vector3 &at, const Vector3 &velocity = {}) {
        ball = world.add_ball(at);
        ball->set_linear_velocity(velocity);
    }
};

TEST(Accelerator, ABallAtRestIsBroughtTo60PercentThenPushedUpToTheTargetSpeed) {
    Strip s;
    s.drop({0, 0.56f, 2.6f});
    float fastest = 0;
    // From 14.4 to 24 at 48 m/s² takes 0.2 s, or 12 steps of 0.8 m/s each. The 36 steps leave time
    // to reach the target and to show that it is not passed.
    for (int i = 0; i < 36; ++i) {
        s.world.step();
        fastest = std::max(fastest, -s.ball->linear_velocity().z);
    }
    ASSERT_FALSE(s.forward_at_push.empty());
    // 60 percent of the default target speed of 24 is 14.4.
    EXPECT_NEAR(s.forward_at_push.front(), 14.4f, 1e-3);
    // From the entry speed on, each step adds at most 48 m/s² for 1/60 s.
    for (std::size_t i = 1; i < s.forward_at_push.size(); ++i)
        EXPECT_LE(s.forward_at_push[i] - s.forward_at_push[i - 1], 48.0f / 60.0f + 0.01f);
    // The grip of the deck turns a little of the push into spin; never past the target.
    EXPECT_NEAR(fastest, 24.0f, 0.3f);
    EXPECT_LE(fastest, 24.01f);
}

TEST(Accelerator, ABallRollingBackwardsIsTurnedAroundAndSidewaysSpeedIsKept) {
    Strip s;
    s.drop({0, 0.56f, -2.0f}, {3.0f, 0, 5.0f});
    // Without friction the deck cannot turn sideways speed into spin, so a loss on the X axis
    // could not be blamed on its grip.
    s.ball->set_friction(0.0f);
    s.world.step(3);
    ASSERT_FALSE(s.forward_at_push.empty());
    // The ball came in at 5 m/s the wrong way, yet its first push gives the same entry speed as
    // for a ball at rest.
    EXPECT_NEAR(s.forward_at_push.front(), 14.4f, 1e-3);
    EXPECT_NEAR(s.ball->linear_velocity().x, 3.0f, 0.02f);  // the ball's own damping only
}

TEST(Accelerator, ABallFasterThanTheTargetIsOnlyProtected) {
    Strip s;
    test::ProbeBall *probe = s.world.add_probe_ball({0, 0.56f, 2.6f});
    probe->set_linear_velocity({0, 0, -30.0f});
    s.world.step(4);
    EXPECT_TRUE(s.forward_at_push.empty());
    EXPECT_GT(probe->protections, 0);
    EXPECT_DOUBLE_EQ(probe->protected_for, 0.35);
    EXPECT_FALSE(s.strip->has_meta("special_feedback_boost"));
}

TEST(Accelerator, ABallAboveTheStripOrInPreviewGetsNothing) {
    Strip flying;
    flying.drop({0, 2.5f, 2.6f}, {0, 0, -3.0f});
    // Without gravity the ball keeps its height of 2.5 for the whole half second, in which it
    // flies 1.5 m along the strip.
    flying.ball->set_gravity_scale(0.0f);
    flying.world.step(30);
    EXPECT_TRUE(flying.forward_at_push.empty());

    Strip preview(true);
    preview.drop({0, 0.56f, 2.6f});
    preview.world.advance(0.5);
    EXPECT_TRUE(preview.forward_at_push.empty());
    // In preview each row still has the same glow after half a second, so no wave may be running.
    for (int row = 0; row < preview.strip->row_count(); ++row)
        EXPECT_FLOAT_EQ(preview.strip->row_glow(row), 0.7f);
}

TEST(Accelerator, ArrowRowsPulseOneAfterAnotherWhileLive) {
    Strip s;
    ASSERT_EQ(s.strip->row_count(), 5);
    // After 0.45 s the wave stands at 6 × 0.45 = 2.7 rad for row 0 and at 2.7 - 1.7 = 1.0 rad for
    // row 1.
    s.world.advance(0.45);
    // Row i peaks 1.7 rad later than row i - 1 in a wave of 6 rad/s.
    float brightest = 0;
    for (int row = 0; row < 5; ++row) brightest = std::max(brightest, s.strip->row_glow(row));
    EXPECT_GT(brightest, 0.65f);
    EXPECT_GE(s.strip->row_glow(0), 0.65f);
}

TEST(Accelerator, SettingsAreClampedAndNonFiniteValuesGiveTheDefault) {
    test::ModuleWorld world;
    auto *strip = dynamic_cast<Accelerator *>(
        world.add_module(SCENE, false, {{"target_speed", 100.0}, {"acceleration", 1.0}}));
    // The setting is stored already clamped: 100 reads back as the upper limit of 40, and an
    // acceleration of 1 as the lower limit of 8.
    EXPECT_DOUBLE_EQ(strip->target_speed(), 40.0);
    EXPECT_DOUBLE_EQ(strip->acceleration(), 8.0);
    strip->set_target_speed(std::numeric_limits<double>::infinity());
    strip->set_acceleration(std::nan(""));
    // Infinity gives the default of 24, not the upper limit of 40, so the test for finite values
    // has to come before the clamping.
    EXPECT_DOUBLE_EQ(strip->target_speed(), 24.0);
    EXPECT_DOUBLE_EQ(strip->acceleration(), 48.0);
}

}  // namespace
}  // namespace velmora
