// A new player's first course, from the home screen to the course menu again, with nothing but
// the keyboard and with nothing but a controller: SOLO, PLAY on course 1, the course played to
// its finish by the course pilot through the player's own bindings, the results panel, MENU, and
// course 2 unlocked. Course 1 is the baked one; in a tree where it is not baked, the test course
// stands in for it under course 1's path.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "course_pilot.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "front_end_game_fixture.h"
#include "game/frontend/course_menu/course_menu.h"
#include "game/frontend/course_menu/level_card.h"
#include "game/frontend/home/adventure_card.h"
#include "game/frontend/home/start_screen.h"
#include "game/play/ball.h"
#include "game/play/ball_camera.h"
#include "game/play/play_scenes.h"
#include "game/play/results/level_complete_overlay.h"

namespace velmora {
namespace {

using Kind = test::PlayerDevice::Kind;

constexpr double COURSE_TIME_LIMIT = 240.0;  // seconds of game time for the whole course

class RunThroughTest : public test::FrontEndGameTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        FrontEndGameTest::SetUp();
        auto &loader = engine::ResourceLoader::instance();
        course_path = LevelManager::scene_path(1);
        if (!loader.exists(course_path)) {
            loader.register_scene(course_path, [] {
                auto scene =
                    engine::ResourceLoader::instance().load_scene(PlayScenes::TEST_COURSE_SCENE);
                return scene ? scene->instantiate() : nullptr;
            });
            standing_in = true;
        }
    }
    void TearDown() override {
        FrontEndGameTest::TearDown();
        if (standing_in) engine::ResourceLoader::instance().unregister_scene(course_path);
    }

    // Rolls the ball along its course with the player's device until the results panel is up.
    LevelCompleteOverlay *play_to_the_finish(test::PlayerDevice &player) {
        engine::Node *course = t.tree().current_scene();
        Ball *ball = course ? course->find_child_of_type<Ball>() : nullptr;
        if (!ball) {
            ADD_FAILURE() << "no ball on the course page";
            return nullptr;
        }
        // Built as the autopilot builds it: the route with its jumps and transits.
        autopilot::CoursePilot pilot(autopilot::CoursePilot::route_of(course),
                                     autopilot::CoursePilot::gaps_of(course));
        EXPECT_GE(pilot.route().size(), 2u) << "the course carries its route";
        for (double played = 0.0; played < COURSE_TIME_LIMIT; played += test::TestTree::FRAME) {
            if (auto *panel = t.root()->find_child_of_type<LevelCompleteOverlay>()) {
                player.let_go();
                return panel;
            }
            if (ball->_awaiting_retry) {
                ADD_FAILURE() << "the ball ran out of lives at " << played << " s";
                return nullptr;
            }
            if (ball->_finishing) {
                player.let_go();
            } else {
                BallCamera *camera = ball->camera();
                const autopilot::PilotCommand command =
                    pilot.steer(ball->global_position(), ball->linear_velocity(),
                                camera ? camera->flat_forward() : engine::Vector3(0, 0, -1),
                                camera ? camera->flat_right() : engine::Vector3(1, 0, 0));
                player.steer(command.move, command.camera);
            }
            frame();
        }
        ADD_FAILURE() << "no finish within " << COURSE_TIME_LIMIT << " s; the ball was on segment "
                      << pilot.segment() << " of " << pilot.route().size();
        return nullptr;
    }

    std::string course_path;
    bool standing_in = false;
};

TEST_P(RunThroughTest, HomeSoloCourseOneToTheResultsAndBackToTheMenuWithCourseTwoUnlocked) {
    test::PlayerDevice player(t.tree(), *input, *settings, GetParam());
    ASSERT_EQ(t.tree().change_scene_to_file(StartScreen::PATH), engine::OK);
    ASSERT_TRUE(settled_on<StartScreen>());
    StartScreen *home = page<StartScreen>();
    ASSERT_TRUE(run_until([&] { return home->solo_card()->has_focus(); }, 0.2));

    player.tap(engine::InputMap::UI_ACCEPT);
    ASSERT_TRUE(settled_on<CourseMenu>()) << "SOLO leads to the course menu";
    CourseMenu *menu = page<CourseMenu>();
    EXPECT_EQ(menu->selected_level(), 1);
    EXPECT_TRUE(menu->card(2)->is_disabled()) << "course 2 starts locked";
    ASSERT_TRUE(run_until([&] { return menu->play_button()->has_focus(); }, 0.2));

    player.tap(engine::InputMap::UI_ACCEPT);
    ASSERT_TRUE(menu->is_launching());
    ASSERT_TRUE(run_until(
        [&] {
            engine::Node *current = t.tree().current_scene();
            return current && current != menu && current->find_child_of_type<Ball>();
        },
        20.0))
        << "PLAY loads course 1";
    EXPECT_EQ(levels->active_level(), 1);

    LevelCompleteOverlay *results = play_to_the_finish(player);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->completed_level(), 1);
    ASSERT_TRUE(run_until([&] { return results->next_button()->has_focus(); }, 2.0))
        << "NEXT takes the focus when the panel opens";
    player.tap(engine::InputMap::UI_LEFT);
    ASSERT_TRUE(results->menu_button()->has_focus());
    player.tap(engine::InputMap::UI_ACCEPT);

    ASSERT_TRUE(run_until([&] { return page<CourseMenu>() != nullptr; }, 5.0))
        << "MENU returns to the course menu";
    menu = page<CourseMenu>();
    EXPECT_TRUE(levels->is_level_completed(1));
    EXPECT_TRUE(levels->is_level_unlocked(2));
    EXPECT_GT(levels->best_time_seconds(1), 0.0);
    frame();
    EXPECT_EQ(menu->selected_level(), 2) << "the menu opens on the course just unlocked";
    EXPECT_FALSE(menu->card(2)->is_disabled());
    EXPECT_FALSE(menu->play_button()->is_disabled());
}

INSTANTIATE_TEST_SUITE_P(WithEachDevice, RunThroughTest,
                         ::testing::Values(Kind::Keyboard, Kind::Controller),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                             return info.param == Kind::Keyboard ? "Keyboard" : "Controller";
                         });

}  // namespace
}  // namespace velmora
