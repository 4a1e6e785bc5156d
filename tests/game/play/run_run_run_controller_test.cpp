// The bonus controller with a real ball below it, on a manual clock.
#include <gtest/gtest.h>

#include "engine/physics/rigid_body_3d.h"
#include "game/play/ball.h"
#include "game/play/run_run_run_controller.h"
#include "play_fixture.h"

namespace velmora {
namespace {

using engine::Vector3;

class BonusControllerTest : public test::PlayTest {
protected:
    // A controller at `origin` with a straight route of `points` points along -z, 10 m apart,
    // and a ball below it counting its deaths.
    void build(int points, Vector3 origin = {}) {
        controller = new RunRunRunController();
        controller->set_name("RunController");
        controller->set_position(origin);
        engine::VariantArray route;
        for (int i = 0; i < points; ++i) route.emplace_back(Vector3(0, 0, -10.0f * float(i)));
        controller->set_meta("route_points", engine::Variant(route));
        auto *holder = controller->create_child<engine::Node3D>("Content");
        ball = new Ball();
        ball->build_children();
        holder->add_child(ball);
        show_page(controller, false);
        ball->set_gravity_scale(0.0f);
        ball->set_freeze_enabled(false);
    }
    // Keeps the ball where the test puts it, moving as asked, and counts the controller's calls.
    void place(Vector3 position, Vector3 velocity) {
        ball->set_global_position(position);
        ball->set_linear_velocity(velocity);
    }
    int deaths() const { return ball->lives_lost(); }

    RunRunRunController *controller = nullptr;
    Ball *ball = nullptr;
};

TEST(BonusControllerRoute, ProbesEveryStrideAndTheLastPoint) {
    EXPECT_EQ(RunRunRunController::probed_indices(10, 4), (std::vector<int>{0, 4, 8, 9}));
    EXPECT_EQ(RunRunRunController::probed_indices(9, 4), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(RunRunRunController::probed_indices(3, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(RunRunRunController::probed_indices(0, 4).empty());
}

TEST_F(BonusControllerTest, TheRouteIsTakenInWorldPositionsOnce) {
    build(3, Vector3(5, 0, 0));
    step();
    ASSERT_EQ(controller->_route.size(), 3u);
    EXPECT_EQ(controller->_route[2], Vector3(5, 0, -20));
    controller->set_position(Vector3(50, 0, 0));
    step();
    EXPECT_EQ(controller->_route[2], Vector3(5, 0, -20));
}

TEST_F(BonusControllerTest, CapsTheSpeedInTheSameStepKeepingTheDirection) {
    struct Case {
        Vector3 velocity;
        Vector3 expected;
    };
    build(4);
    step();
    for (const Case c : {Case{Vector3(0, 0, -70), Vector3(0, 0, -58)},
                         Case{Vector3(42, 0, -56), Vector3(34.8f, 0, -46.4f)},
                         Case{Vector3(0, 0, -58), Vector3(0, 0, -58)}}) {
        place(Vector3(0, 1, -10), c.velocity);
        tree().iterate(0.0);  // no step: nothing changes
        step();
        const Vector3 v = ball->linear_velocity();
        EXPECT_NEAR(v.x, c.expected.x, 0.05f);
        EXPECT_NEAR(v.z, c.expected.z, 0.05f);
    }
}

TEST_F(BonusControllerTest, EndsAFallFarFromTheRouteOncePerExcursionAndOnlyWhileFalling) {
    build(10);
    step();
    // Far off and still rising: nothing yet.
    place(Vector3(60, 1, -40), Vector3(0, 5, 0));
    advance(0.5);
    EXPECT_EQ(deaths(), 0);
    EXPECT_FALSE(controller->_respawn_requested);
    // Starting to fall: one death; the ball returns to its start, near the route.
    place(Vector3(60, 1, -40), Vector3(0, -5, 0));
    ASSERT_TRUE(step_until([&] { return deaths() == 1; }, 30));
    advance(0.5);
    EXPECT_EQ(deaths(), 1);
    EXPECT_FALSE(controller->_respawn_requested);  // cleared back near the route

    // A long excursion while the ball is held far away and falling: exactly one call.
    for (int i = 0; i < 120; ++i) {
        if (ball->lives_lost() == 1) place(Vector3(-70, 1, -20), Vector3(0, -3, 0));
        ball->respawn_position.origin = Vector3(-70, 1, -20);  // it returns far away again
        step();
    }
    EXPECT_EQ(deaths(), 2);
    EXPECT_TRUE(controller->_respawn_requested);
}

TEST_F(BonusControllerTest, WithFewerThanTwoRoutePointsItDoesNothingAtAll) {
    for (int points : {0, 1}) {
        build(points);
        step();
        place(Vector3(90, 1, 0), Vector3(0, -70, 0));
        advance(0.5);
        EXPECT_EQ(deaths(), 0) << points;
        EXPECT_GT(ball->linear_velocity().length(), 60.0f) << points;
        page->free();
        page = nullptr;
    }
}

}  // namespace
}  // namespace velmora
