// The touch brake assist's step on the values a ball's force integration hands it.
#include <vector>

#include <gtest/gtest.h>

#include "game/play/touch_brake_assist.h"

namespace velmora {
namespace {

using engine::Vector3;

// The normal is normalised here, so a case can pass any length. `(1, 0.5, 0)` becomes a slope
// whose upward part is about 0.45. `surface` is the velocity of the touched body at the contact
// point.
engine::PhysicsContact ground(Vector3 normal = {0, 1, 0}, Vector3 surface = {}) {
    engine::PhysicsContact contact;
    contact.normal = normal.normalized();
    contact.collider_velocity_at_position = surface;
    return contact;
}

constexpr float MASS = 2.0f;

// The acceleration one 1/60 s step of the assist asks for.
Vector3 acceleration(TouchBrakeAssist &assist, Vector3 velocity,
                     const std::vector<engine::PhysicsContact> &contacts) {
    // The step returns a force, so dividing by the same mass that was passed in gives m/s^2, the
    // unit of the expected values.
    return assist.step_force(1.0 / 60.0, velocity, contacts, MASS, false, true) / MASS;
}

TEST(TouchBrakeAssist, BrakesAsHardAsTheStrengthAllowsButNeverPastStoppingTheSlide) {
    struct Case {
        float strength;
        float opposing_slide;  // m/s against the command
        float expected;        // m/s^2 along the command
    };
    // At full strength the brake gives 3 m/s^2 and at half strength 1.5. A slide of 0.01 m/s needs
    // just 0.01 / (1/60) = 0.6 m/s^2 to stop within the step, so that smaller value wins over 1.5.
    // With no slide there is nothing to brake.
    for (const Case c : {Case{0.5f, 2.0f, 1.5f}, Case{0.5f, 0.01f, 0.6f}, Case{1.0f, 5.0f, 3.0f},
                         Case{1.0f, 0.0f, 0.0f}}) {
        TouchBrakeAssist assist;
        assist.update_input(true, engine::Vector2(0, c.strength), Vector3(0, 0, -1));
        const Vector3 a = acceleration(assist, Vector3(0, 0, c.opposing_slide), {ground()});
        // `a` is already taken, so this extra step with the frozen flag set cannot disturb the
        // values compared below.
        EXPECT_EQ(
            assist.step_force(1.0 / 60.0, Vector3(0, 0, 2), {ground()}, MASS, true, true).length(),
            0.0f)
            << "a frozen ball";
        EXPECT_NEAR(-a.z, c.expected, 1e-4) << c.strength << " " << c.opposing_slide;
        EXPECT_NEAR(a.x, 0.0f, 1e-6);
        EXPECT_NEAR(a.y, 0.0f, 1e-6);
    }
}

TEST(TouchBrakeAssist, LeavesTheBallAloneWhereItShould) {
    struct Case {
        const char *why;
        bool touch;
        Vector3 velocity;
        std::vector<engine::PhysicsContact> contacts;
        double protection;
    };
    // Each row departs in one respect from a ball that would be braked: touch input, 2 m/s against
    // the command, flat resting ground and no protection. On the moving deck the ground runs at
    // the same 2 m/s, so the slide relative to it is zero.
    const std::vector<Case> cases = {
        {"bouncing off the ground", true, Vector3(0, 0.6f, 2.0f), {ground()}, 0.0},
        {"no ground steep enough", true, Vector3(0, 0, 2.0f), {ground(Vector3(1, 0.5f, 0))}, 0.0},
        {"not in the air", true, Vector3(0, 0, 2.0f), {}, 0.0},
        {"already rolling the way asked", true, Vector3(0, 0, -2.0f), {ground()}, 0.0},
        {"not touch-controlled", false, Vector3(0, 0, 2.0f), {ground()}, 0.0},
        {"protected after a push", true, Vector3(0, 0, 2.0f), {ground()}, 0.6},
        {"sliding with a moving deck",
         true,
         Vector3(0, 0, 2.0f),
         {ground({0, 1, 0}, {0, 0, 2})},
         0.0},
    };
    for (const Case &c : cases) {
        TouchBrakeAssist assist;
        assist.update_input(c.touch, c.touch ? engine::Vector2(0, 1) : engine::Vector2(),
                            Vector3(0, 0, -1));
        if (c.protection > 0) assist.protect_motion(c.protection);
        EXPECT_EQ(acceleration(assist, c.velocity, c.contacts).length(), 0.0f) << c.why;
    }
}

TEST(TouchBrakeAssist, AProtectedBallGetsNothingForThatLongThenTheBrakeReturns) {
    TouchBrakeAssist assist;
    assist.update_input(true, engine::Vector2(0, 1), Vector3(0, 0, -1));
    assist.protect_motion(0.6);
    assist.protect_motion(0.2);  // the longer protection stays
    int quiet_steps = 0;
    // Each call also runs the protection down by 1/60 s. The first braked step ends the loop
    // uncounted, and the limit of 100 ends it if the brake never returns.
    while (acceleration(assist, Vector3(0, 0, 2), {ground()}).length() == 0.0f && quiet_steps < 100)
        ++quiet_steps;
    EXPECT_EQ(quiet_steps, 36);  // 0.6 s at 60 steps a second
}

TEST(TouchBrakeAssist, TouchLatchesUntilANonZeroInputFromAnotherDevice) {
    TouchBrakeAssist assist;
    // The strength is the length of the input, here sqrt(0.09 + 0.16) = 0.5, while the direction
    // of length 5 is reduced to a unit command.
    assist.update_input(true, engine::Vector2(0.3f, 0.4f), Vector3(3, 0, 4));
    EXPECT_TRUE(assist.touch_controlled());
    EXPECT_NEAR(assist.strength(), 0.5f, 1e-6);
    EXPECT_NEAR(assist.command().length(), 1.0f, 1e-6);
    // An idle report from another device clears the command but keeps the touch latch; the
    // non-zero one below releases it.
    assist.update_input(false, engine::Vector2(), Vector3());
    EXPECT_TRUE(assist.touch_controlled());
    EXPECT_EQ(assist.command().length(), 0.0f);
    assist.update_input(false, engine::Vector2(0, 1), Vector3(0, 0, -1));
    EXPECT_FALSE(assist.touch_controlled());
    // An input of length 2 is clamped to strength 1.
    assist.update_input(true, engine::Vector2(0, 2), Vector3(0, 0, -1));
    EXPECT_EQ(assist.strength(), 1.0f);
    assist.protect_motion(0.5);
    // A plain reset drops the touch latch but lets a running protection go on; passing true clears
    // the protection too.
    assist.reset();
    EXPECT_FALSE(assist.touch_controlled());
    EXPECT_EQ(assist.protection_time(), 0.5);
    assist.reset(true);
    EXPECT_EQ(assist.protection_time(), 0.0);
}

}  // namespace
}  // namespace velmora
