// A ball rolled by scripted input through a small course: the Start Portal starts the run clock,
// a tilted checkpoint takes the return point, the Finish Portal records the crossing plus the
// finish wait, and a fall spends a life and brings the ball back to the checkpoint at rest.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/math/basis.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/label.h"
#include "game/core/game_registration.h"
#include "game/level/prepared_level_cache.h"
#include "game/play/ball.h"
#include "game/play/checkpoint.h"
#include "game/play/fixed_course_root.h"
#include "game/play/gameplay_hud.h"
#include "game/play/gameplay_vfx.h"
#include "game/play/map_start_stop.h"
#include "game/play/play_scenes.h"
#include "game/play/results/level_complete_overlay.h"
#include "game/play/test_course.h"
#include "play_fixture.h"
#include "support/assets_without_course_scenes.h"

namespace velmora {
namespace {

using engine::Vector3;

constexpr float CHECKPOINT_TILT = 0.35f;  // radians about the travel axis
constexpr float CHECKPOINT_Z = -12.0f;
constexpr float FINISH_Z = -30.0f;

class CourseRunTest : public test::PlayTest {
protected:
    // A straight course along -z: Start at the origin, a tilted checkpoint, the Finish. A
    // `packed` course is first stored node by node, as baked and prepared courses are, and
    // played from an instance of what was stored.
    void build_course(bool packed = false) {
        course = new FixedCourseRoot();
        course->set_name("Course");
        TestCourse::deck(course, "Deck", Vector3(0, 0, 4), Vector3(0, 0, -40));
        start = static_cast<MapStartStop *>(PlayScenes::build_portal("MapStart"));
        start->set_position(Vector3(0, 0.13f, 0));
        course->add_child(start);
        checkpoint = static_cast<Checkpoint *>(PlayScenes::build_checkpoint());
        checkpoint->set_position(Vector3(0, 0, CHECKPOINT_Z));
        checkpoint->set_rotation(Vector3(0, 0, CHECKPOINT_TILT));
        course->add_child(checkpoint);
        finish = static_cast<MapStartStop *>(PlayScenes::build_portal("MapStop"));
        finish->set_position(Vector3(0, 0.13f, FINISH_Z));
        course->add_child(finish);
        if (packed) {
            engine::PackedScene scene;
            ASSERT_EQ(PreparedLevelCache::pack_course(course, scene), engine::OK);
            delete course;
            course = dynamic_cast<FixedCourseRoot *>(scene.instantiate());
            ASSERT_NE(course, nullptr);
            start = static_cast<MapStartStop *>(course->get_node("MapStart"));
            finish = static_cast<MapStartStop *>(course->get_node("MapStop"));
            checkpoint = course->find_child_of_type<Checkpoint>();
            ASSERT_TRUE(start && finish && checkpoint);
        }
        auto *player = PlayScenes::build_player();
        course->add_child(player);
        show_page(course);
        step();
        ball = course->find_child_of_type<Ball>();
        ASSERT_NE(ball, nullptr);
        advance(Ball::APPEAR_HOLD_SECONDS + 0.05);  // the ball appears, then is free to roll
    }

    FixedCourseRoot *course = nullptr;
    MapStartStop *start = nullptr;
    MapStartStop *finish = nullptr;
    Checkpoint *checkpoint = nullptr;
    Ball *ball = nullptr;
};

TEST_F(CourseRunTest, ScriptedRunStartsTheClockTakesTheTiltedCheckpointAndRecordsTheFinish) {
    register_game_resources();
    build_course();
    step();  // the Start Portal starts the clock on the idle moment after entering
    EXPECT_TRUE(levels->is_run_running());
    EXPECT_GE(start->_run_started_at, 0.0);

    hold(GameSettings::ACTION_MOVE_FORWARD);
    ASSERT_TRUE(step_until([&] { return ball->has_checkpoint; }, 600));
    const Vector3 up = engine::Basis::from_euler(Vector3(0, 0, CHECKPOINT_TILT)).y.normalized();
    const Vector3 expected = Vector3(0, 0, CHECKPOINT_Z) + up * Checkpoint::RESPAWN_CLEARANCE;
    EXPECT_NEAR(ball->respawn_position.origin.x, expected.x, 1e-4);
    EXPECT_NEAR(ball->respawn_position.origin.y, expected.y, 1e-4);
    EXPECT_NEAR(ball->respawn_position.origin.z, expected.z, 1e-4);
    EXPECT_LT(expected.x, -0.1f);  // the tilt moved the return point sideways

    ASSERT_TRUE(step_until([&] { return finish->_finish_started || ball->lives_lost() > 0; }, 900));
    ASSERT_EQ(ball->lives_lost(), 0)
        << ball->global_position().x << " " << ball->global_position().y << " "
        << ball->global_position().z;
    const double crossed_at = tree().clock().seconds();
    release(GameSettings::ACTION_MOVE_FORWARD);
    EXPECT_TRUE(ball->_finishing);
    ASSERT_TRUE(step_until([&] { return finish->_run_completed_at >= 0.0; }, 200));
    const double expected_time = crossed_at - start->_run_started_at + GameplayVfx::FINISH_DURATION;
    EXPECT_EQ(finish->_result.level, 1);
    EXPECT_NEAR(finish->_result.elapsed, expected_time, 1.0 / 60.0 + 0.002);
    EXPECT_EQ(ball->lives_lost(), 0);

    // Then the results panel opens on the course page with the time the run recorded.
    LevelCompleteOverlay *panel = nullptr;
    ASSERT_TRUE(step_until(
        [&] { return (panel = course->find_child_of_type<LevelCompleteOverlay>()) != nullptr; },
        120));
    EXPECT_EQ(panel->completed_level(), 1);
    EXPECT_EQ(panel->label("TimeValue")->text(),
              LevelManager::format_time(finish->_result.elapsed));
}

// The portals and checkpoints listen to their areas themselves: a stored copy has no
// connections made where the course was built, and must still take the ball.
TEST_F(CourseRunTest, ACourseStoredNodeByNodeStillTakesItsCheckpointAndFinish) {
    register_game_resources();
    build_course(true);
    step();
    EXPECT_TRUE(levels->is_run_running());
    hold(GameSettings::ACTION_MOVE_FORWARD);
    ASSERT_TRUE(step_until([&] { return ball->has_checkpoint; }, 600));
    ASSERT_TRUE(step_until([&] { return finish->_finish_started || ball->lives_lost() > 0; }, 900));
    EXPECT_EQ(ball->lives_lost(), 0);
    ASSERT_TRUE(step_until([&] { return finish->_run_completed_at >= 0.0; }, 200));
}

TEST_F(CourseRunTest, APauseDuringTheFinishWaitEndsTheClockThereAndTheWaitStillRunsOut) {
    build_course();
    step();
    hold(GameSettings::ACTION_MOVE_FORWARD);
    ASSERT_TRUE(step_until([&] { return finish->_finish_started; }, 900));
    release(GameSettings::ACTION_MOVE_FORWARD);
    advance(0.5);
    const double paused_at = tree().clock().seconds();
    // The HUD's pause key is off once the finish starts; an overlay that pauses the game (a
    // setup sheet, a sign-in prompt) pauses the run the same way.
    levels->pause_current_run();
    tree().set_pause(true);
    ASSERT_TRUE(step_until([&] { return finish->_run_completed_at >= 0.0; }, 200));
    EXPECT_NEAR(finish->_result.elapsed, paused_at - start->_run_started_at, 0.002);
}

TEST_F(CourseRunTest, LeavingThePageDuringTheFinishWaitCompletesNothing) {
    build_course();
    step();
    hold(GameSettings::ACTION_MOVE_FORWARD);
    ASSERT_TRUE(step_until([&] { return finish->_finish_started; }, 900));
    auto *other = new engine::Node();
    root()->add_child(other);
    tree().set_current_scene(other);
    advance(GameplayVfx::FINISH_DURATION + 0.5);
    EXPECT_LT(finish->_run_completed_at, 0.0);
    EXPECT_TRUE(levels->is_run_running());
    other->free();
}

TEST_F(CourseRunTest, AFallBelowTheDeathFloorCostsALifeAndReturnsTheBallToTheCheckpointAtRest) {
    build_course();
    GameplayHud *hud = ball->hud();
    ASSERT_NE(hud, nullptr);
    const int lives = hud->remaining_lives();
    ball->set_global_position(Vector3(0, 1, CHECKPOINT_Z + 1.0f));
    ASSERT_TRUE(step_until([&] { return ball->has_checkpoint; }, 120));
    const Vector3 return_point = ball->respawn_position.origin;

    // Off the side of the deck: the ball drops until it passes the course's floor.
    ball->set_global_position(Vector3(6, -2, CHECKPOINT_Z));
    ASSERT_TRUE(step_until([&] { return ball->lives_lost() == 1; }, 600));
    EXPECT_LT(course->death_floor(), -19.0f);
    EXPECT_EQ(hud->remaining_lives(), lives - 1);
    EXPECT_NEAR(ball->global_position().distance_squared_to(return_point), 0.0f, 1e-6);
    EXPECT_LT(ball->linear_velocity().length(), 1e-4f);
    EXPECT_LT(ball->angular_velocity().length(), 1e-4f);
    EXPECT_GT(ball->_impact_grace_time, 0.0);
    EXPECT_FALSE(ball->_awaiting_retry);
}

TEST_F(CourseRunTest, TheLastLifeLeavesTheBallWaitingForARetryUntilARewardedReturn) {
    build_course();
    GameplayHud *hud = ball->hud();
    const int lives = hud->remaining_lives();
    for (int i = 0; i < lives; ++i) {
        ball->die();
        step();
    }
    EXPECT_TRUE(ball->_awaiting_retry);
    EXPECT_EQ(hud->remaining_lives(), 0);
    EXPECT_FALSE(hud->gameplay_enabled());
    ball->die();  // ignored while waiting
    EXPECT_EQ(ball->lives_lost(), lives);

    ball->respawn_after_reward();
    EXPECT_FALSE(ball->_awaiting_retry);
    EXPECT_TRUE(hud->gameplay_enabled());
    EXPECT_EQ(ball->lives_lost(), lives);
}

TEST_F(CourseRunTest, AFastBallWhoseSamplesAllMissTheRadiusStillFinishes) {
    build_course();
    // Straight across the Finish at 80 m/s, already on the stone: one physics step moves it
    // 1.33 m, so no sample can fall within 0.5 of the centre line, yet the path crosses it.
    ball->set_global_position(Vector3(0, 0.5f + 0.016f, FINISH_Z + 2.0f));
    ball->set_linear_velocity(Vector3(0, 0, -80.0f));
    bool sample_inside = false;
    ASSERT_TRUE(step_until(
        [&] {
            const Vector3 local =
                finish->global_transform().affine_inverse().xform(ball->global_position());
            if (local.x * local.x + local.z * local.z <= 0.25f) sample_inside = true;
            return finish->_finish_started || ball->global_position().z < FINISH_Z - 8.0f;
        },
        120));
    EXPECT_TRUE(finish->_finish_started);
    EXPECT_FALSE(sample_inside);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// How the ball answers the stick on a long flat deck: quick to speed, quick to stop when the
// player reverses, and rolling on (slowing gently) when the player lets go.
class BallFeelTest : public test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        auto *course = new FixedCourseRoot();
        for (int i = 0; i < 8; ++i)
            TestCourse::deck(course, "Deck", engine::Vector3(0, 0, 10 - 20.0f * i),
                             engine::Vector3(0, 0, -10 - 20.0f * i));
        course->add_child(PlayScenes::build_player());
        show_page(course, false);
        step();
        ball = course->find_child_of_type<Ball>();
        advance(Ball::APPEAR_HOLD_SECONDS + 0.05);
    }
    double seconds_until(const std::function<bool()> &done, double limit) {
        double t = 0;
        while (!done() && t < limit) {
            step();
            t += 1.0 / 60.0;
        }
        return t;
    }
    Ball *ball = nullptr;
};

TEST_F(BallFeelTest, ReachesSpeedQuicklyStopsFirmlyAndCoastsWhenLetGo) {
    hold(GameSettings::ACTION_MOVE_FORWARD);
    const double to_ten =
        seconds_until([&] { return ball->linear_velocity().length() >= 10.0f; }, 5);
    EXPECT_LT(to_ten, 1.2);
    advance(2.0);
    const float top = ball->linear_velocity().length();
    EXPECT_GT(top, Ball::MAX_SPEED - 0.8f);
    EXPECT_LT(top, Ball::MAX_SPEED + 0.8f);  // the input alone never runs away on the flat

    release(GameSettings::ACTION_MOVE_FORWARD);
    advance(1.0);
    const float coasting = ball->linear_velocity().length();
    EXPECT_GT(coasting, top * 0.6f);   // it rolls on
    EXPECT_LT(coasting, top * 0.97f);  // but slows

    hold(GameSettings::ACTION_MOVE_BACK);
    const double to_stop =
        seconds_until([&] { return ball->linear_velocity().z > -0.2f; }, 5);  // was rolling -z
    EXPECT_LT(to_stop, 0.9);
    int grounded = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        grounded += ball->is_on_ground() ? 1 : 0;
    }
    EXPECT_EQ(grounded, 60);  // no hopping while it rolls on a flat deck
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A course reached by a scene change: its nodes enter before the page is made current.
class CourseLoadTest : public test::PlayTest {
protected:
    test::AssetsWithoutCourseScenes _assets;  // the test course stands in for a baked one
};

TEST_F(CourseLoadTest, ABallLoadedWithItsCourseAppearsAndCountsTheCourseTablesLives) {
    engine::use_resource_loader_for_scenes(tree());
    const std::string path = LevelManager::scene_path(13);
    engine::ResourceLoader::instance().register_scene(
        path, [] { return static_cast<engine::Node *>(TestCourse::build()); });
    ASSERT_EQ(tree().change_scene_to_file(path), engine::OK);
    step();
    engine::Node *course = tree().current_scene();
    ASSERT_NE(course, nullptr);
    auto *ball = course->find_child_of_type<Ball>();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->hud()->starting_lives(), LevelManager::starting_lives(13));
    EXPECT_NE(course->get_node("ParticleTransit"), nullptr);  // the appearing transit
    EXPECT_FALSE(ball->is_freeze_enabled());
    engine::ResourceLoader::instance().unregister_scene(path);
    page = course;
}

}  // namespace
}  // namespace velmora
