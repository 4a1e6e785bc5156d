/*
 * Places a fan in a small physics world and checks when its wind pushes a ball, how hard, and what
 * silences it. Column joins the two halves: it adds the fan, listens to its wind_applied signal
 * and records the size of each push, so a test drops balls in, steps the world and reads the
 * record. An empty record means no wind reached a ball, and its first entry is the push before the
 * wind has changed the ball's speed much. Several tests pair a silent case with a blowing one, so
 * that silence has a proven cause.
 */
#include "game/modules/fan/fan.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "game/play/ball.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/fan";

// The signal handler captures this, so a Column has to stay where it was built.
struct Column {
    test::ModuleWorld world;
    Fan *fan = nullptr;
    // Only the length is kept, not the direction or the ball, so pushes on several balls in one
    // Column mix here.
    std::vector<float> pushes;  // acceleration per step, m/s²
    engine::Connection connection;

    explicit Column(const engine::Transform3D &at = {}, bool preview = false,
                    std::map<std::string, engine::Variant> settings = {}) {
        fan = dynamic_cast<Fan *>(world.add_module(SCENE, preview, settings, at));
        connection = fan->wind_applied.connect(
            [this](engine::Node3D *, Vector3 a) { pushes.push_back(a.length()); });
    }
    // Runs before the members are destroyed. As pushes goes before world, a handler still
    // connected while the world is torn down could write to a dead vector.
    ~Column() { connection.disconnect(); }
    // A weightless ball, so only the wind moves it.
    engine::RigidBody3D *float_ball(const Vector3 &at) {
        engine::RigidBody3D *ball = world.add_ball(at);
        ball->set_gravity_scale(0.0f);
        return ball;
    }
};

TEST(Fan, ABallRestingInAnUpwardColumnRisesUntilItMovesAtTheTopWindSpeed) {
    Column c;
    engine::RigidBody3D *ball = c.world.add_ball({0, 0.5f, 0});
    c.world.step(3);
    ASSERT_FALSE(c.pushes.empty());
    EXPECT_NEAR(c.pushes.front(), 22.0f, 1e-3);
    EXPECT_GT(ball->linear_velocity().y, 0.0f);  // 22 m/s² beats gravity
    // The peak over the 60 steps is kept, since the last speed alone could miss an earlier
    // overshoot.
    float fastest = 0;
    for (int i = 0; i < 60; ++i) {
        c.world.step();
        fastest = std::max(fastest, ball->linear_velocity().y);
    }
    EXPECT_LE(fastest, 18.0f + 0.01f);
    EXPECT_TRUE(c.fan->has_meta("special_feedback_wind"));
}

TEST(Fan, TheWindFadesTowardTheRimOfTheColumn) {
    struct Case {
        float share_of_radius;
        float factor;
    };
    // With the radius of 1.5 m the balls sit 0.75, 1.2 and 1.35 m from the axis, where 22, about
    // 17.64 and about 6.42 m/s² are expected. The tolerance is the same 0.066 m/s² for each. A
    // fresh Column per case keeps front() from returning an earlier case's push.
    for (Case k : {Case{0.5f, 1.0f}, Case{0.8f, 0.802f}, Case{0.9f, 0.292f}}) {
        Column c;
        c.float_ball({1.5f * k.share_of_radius, 3.0f, 0});
        c.world.step(2);
        ASSERT_FALSE(c.pushes.empty()) << k.share_of_radius;
        EXPECT_NEAR(c.pushes.front(), 22.0f * k.factor, 22.0f * 0.003f) << k.share_of_radius;
    }
    Column outside;
    // One ball is 0.05 m beyond the rim, the other on the axis but past the far end. One empty
    // record clears both.
    outside.float_ball({1.55f, 3.0f, 0});
    outside.float_ball({0, 7.6f, 0});
    outside.world.step(3);
    EXPECT_TRUE(outside.pushes.empty());
    EXPECT_NEAR(outside.fan->edge_factor(1.5), 0.0, 1e-9);
}

TEST(Fan, AWallBetweenTheFaceAndTheBallBlocksTheWindButTheHousingDoesNot) {
    // Blowing along +x.
    const engine::Basis sideways = engine::Basis::from_axis_angle(Vector3(0, 0, 1), -1.5707964f);
    // The turn of -90° about z takes the fan's up axis to +x. This open run is the control: it
    // shows the wind does reach 4 m when nothing stands between.
    Column open({sideways, {0, 2, 0}});
    open.float_ball({4.0f, 2.0f, 0});
    open.world.step(2);
    EXPECT_FALSE(open.pushes.empty());

    Column walled({sideways, {0, 2, 0}});
    auto *wall = walled.world.course()->create_child<engine::StaticBody3D>("Wall");
    auto box = std::make_shared<engine::BoxShape3D>();
    // Centred at y = 2, the wall spans y 0 to 4 and z -2 to 2, so it covers the whole column of
    // radius 1.5 m.
    box->set_size({0.2f, 4.0f, 4.0f});
    wall->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    wall->set_position({2.0f, 2.0f, 0});
    walled.float_ball({4.0f, 2.0f, 0});
    walled.world.step(3);
    EXPECT_TRUE(walled.pushes.empty());
}

TEST(Fan, AnOffFanOrAFanInPreviewBlowsNothingAndItsRotorRests) {
    Column off({}, false, {{"wind_acceleration", 0.0}});
    off.float_ball({0, 2.0f, 0});
    off.world.advance(0.5);
    EXPECT_TRUE(off.pushes.empty());
    EXPECT_FLOAT_EQ(off.fan->rotor_angle(), 0.0f);
    EXPECT_FALSE(off.fan->has_meta("special_feedback_wind"));

    // The wind setting stays at its default here, so preview alone must keep the fan still.
    Column preview({}, true);
    preview.float_ball({0, 2.0f, 0});
    preview.world.advance(0.5);
    EXPECT_TRUE(preview.pushes.empty());
    EXPECT_FLOAT_EQ(preview.fan->rotor_angle(), 0.0f);

    // No ball is added: the rotor turns without one, so the zero angles above come from the fan
    // being off or in preview.
    Column live;
    live.world.advance(0.3);
    EXPECT_NE(live.fan->rotor_angle(), 0.0f);
}

TEST(Fan, AFinishingBallIsNotPushedAndReachAndRadiusReshapeTheColumn) {
    Column c;
    auto *ball = dynamic_cast<Ball *>(c.float_ball({0, 2.0f, 0}));
    // Set before the first step, as a single earlier push would already fill the record.
    ball->_finishing = true;
    c.world.step(3);
    EXPECT_TRUE(c.pushes.empty());

    Column wide({}, false, {{"wind_radius", 3.0}, {"wind_length", 12.0}});
    // This spot is outside the default column both sideways and lengthwise, so the ball is reached
    // only if both settings take effect.
    wide.float_ball({2.5f, 10.0f, 0});
    wide.world.step(3);
    EXPECT_FALSE(wide.pushes.empty());
    // A length beyond the range is clamped: 100 becomes 16.
    wide.fan->set_wind_length(100.0);
    EXPECT_DOUBLE_EQ(wide.fan->wind_length(), 16.0);
}

}  // namespace
}  // namespace velmora
