// Moving into and out of fixed courses: the load behind the loading panel, its failures, the
// panel's progress, texts and timings, restart, next course and the return to the menu.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/node_3d.h"
#include "engine/io/translation_server.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/label.h"
#include "engine/ui/window_root.h"
#include "game/core/audio_manager.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/play/loading_overlay.h"
#include "support/assets_without_course_scenes.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

// Nothing in these tests deletes the node. It goes straight into the tree, or is returned by a
// scene factory to whoever asked for the scene.
engine::Node *make_course(const char *name) {
    auto *course = new engine::Node3D();
    course->set_name(name);
    return course;
}

struct LevelLoadingTest : ::testing::Test {
    // The courses here are stand-ins, or missing; the baked ones must not answer for them.
    test::AssetsWithoutCourseScenes assets;
    // Attached only by the tests that hear music; it outlives the tree.
    engine::AudioServer audio;
    // t takes ownership of the window in the next member. Members are initialised in the order
    // they are declared, so window has to stay above t, or t would be given an indeterminate
    // pointer.
    engine::WindowRoot *window = new engine::WindowRoot();
    test::TestTree t{std::unique_ptr<engine::Node>(window)};
    LevelManager *levels = nullptr;
    std::vector<std::pair<int, std::string>> failures;
    std::vector<std::string> registered;

    // The failure handler is connected before a test can call start_level, because a missing
    // course reports its failure inside that very call. The menu page gives every test a current
    // scene that a failed load has to leave in place.
    void SetUp() override {
        register_game_resources();
        levels = new LevelManager();
        t.root()->add_child(levels);
        t.tree().services().add("LevelManager", levels);
        levels->level_load_failed.connect([this](int level, std::string message) {
            failures.push_back({level, message});
        });
        auto *menu = make_course("Menu");
        ASSERT_EQ(t.tree().change_scene_to_node(menu), engine::OK);
        t.step();
    }
    // The resource loader is one shared instance, so a path left registered would still answer in
    // the next test. The missing course test depends on nothing being found for course 1.
    void TearDown() override {
        audio.detach();  // the server outlives the tree it listens to
        for (const std::string &path : registered)
            engine::ResourceLoader::instance().unregister_scene(path);
    }
    // The factory captures the pointer, not the characters, so name must stay valid until TearDown
    // unregisters the path. String literals do.
    void provide(int level, const char *name) {
        const std::string path = LevelManager::scene_path(level);
        engine::ResourceLoader::instance().register_scene(path,
                                                          [name] { return make_course(name); });
        registered.push_back(path);
    }
    void provide(const char *path, const char *name) {
        engine::ResourceLoader::instance().register_scene(path,
                                                          [name] { return make_course(name); });
        registered.push_back(path);
    }
    // The cast gives null if the manager has no panel of this type, and text() dereferences the
    // result unchecked. The first test therefore asserts that it is there.
    LoadingOverlay *panel() const {
        return dynamic_cast<LoadingOverlay *>(levels->loading_panel());
    }
    std::string text(const char *name) const { return panel()->label(name)->text(); }
    // One frame after the background loader has finished what it had, so a loaded machine
    // cannot outrun the load.
    void frame() {
        engine::ResourceLoader::instance().wait_idle();
        t.step();
    }
    ::testing::AssertionResult frames_until(const std::function<bool()> &done, int frames = 600) {
        // The condition is asked before each frame, so one that already holds returns at once and
        // moves no time forward.
        for (int i = 0; i < frames; ++i) {
            if (done()) return ::testing::AssertionSuccess();
            frame();
        }
        return ::testing::AssertionFailure() << "not reached in " << frames << " frames";
    }
    // Completing course 36 is what opens bonus course 37, so the loop has to run through the last
    // main course.
    void unlock_all() {
        for (int level = 1; level <= LevelManager::MAIN_LEVEL_COUNT; ++level)
            levels->complete_level(level, 60.0);
    }
};

TEST_F(LevelLoadingTest, ALockedCourseOrASecondRequestShowsNothing) {
    ASSERT_NE(panel(), nullptr);
    // With no stored progress only course 1 is unlocked, so this request is refused without a
    // panel, a loading number or a failure signal.
    levels->start_level(5);
    EXPECT_FALSE(panel()->is_visible());
    EXPECT_EQ(levels->loading_level(), 0);
    EXPECT_TRUE(failures.empty());

    provide(1, "Course1");
    levels->start_level(1);
    EXPECT_EQ(levels->loading_level(), 1);
    const int generation = panel()->generation();
    levels->start_level(1);
    // The panel is already visible here, so visibility could not reveal a second showing. An
    // unchanged generation does.
    EXPECT_EQ(panel()->generation(), generation);
    ASSERT_TRUE(frames_until([&] { return levels->loading_level() == 0; }));
    EXPECT_TRUE(failures.empty());
}

TEST_F(LevelLoadingTest, ACourseLoadsBehindThePanelAndSwitchesWithItsMusicRequest) {
    provide(1, "Course1");
    levels->start_level(1);
    EXPECT_TRUE(panel()->is_visible());
    EXPECT_EQ(text("Eyebrow"), "CELVANE  /  COURSE LOAD");
    EXPECT_EQ(text("LevelLabel"), "LEVEL 01");
    EXPECT_EQ(text("TitleLabel"), "FIRST TURNS");
    EXPECT_EQ(text("StatusLabel"), "PREPARING COURSE");
    EXPECT_EQ(text("PercentLabel"), "0%");
    EXPECT_FALSE(panel()->label("ErrorLabel")->is_visible());

    // The load is under way for exactly as long as the course number is held.
    while (t.tree().current_scene()->name() != "Course1") {
        // This assertion also ends the loop when the load fails: the loading number then falls
        // back to 0 while the menu stays the current scene, and the name waited for would never
        // come.
        ASSERT_EQ(levels->loading_level(), 1);
        EXPECT_LE(panel()->target_progress(), 0.98);
        EXPECT_GE(panel()->target_progress(), 0.02);
        frame();
    }
    EXPECT_EQ(levels->loading_level(), 0);
    EXPECT_EQ(levels->active_level(), 1);
    // Arriving on the page does not start the clock. That takes a call to
    // begin_current_level_run().
    EXPECT_FALSE(levels->is_run_running());
    EXPECT_EQ(text("StatusLabel"), "READY");
    EXPECT_EQ(text("PercentLabel"), "100%");
    // Then it fades away: 0.12 s held, 0.22 s fading.
    t.advance(0.1);
    EXPECT_TRUE(panel()->is_visible());
    // The first 0.1 s lies inside the hold. Together the two advances make 0.5 s, past the 0.12 +
    // 0.22 = 0.34 s after which the panel is gone.
    t.advance(0.4);
    EXPECT_FALSE(panel()->is_visible());
    EXPECT_TRUE(failures.empty());
}

TEST_F(LevelLoadingTest, AMissingCourseFailsAtOnceAndTheHideWaitsForItsTime) {
    levels->start_level(1);  // nothing registered under course 1's path
    // No frame has been stepped since the request, so the signal must have been emitted within
    // start_level() itself.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], (std::pair<int, std::string>{1, "Level file not found."}));
    EXPECT_TRUE(panel()->is_visible());
    EXPECT_FLOAT_EQ(panel()->root_opacity(), 1.0f);
    EXPECT_EQ(text("StatusLabel"), "LOAD FAILED");
    EXPECT_EQ(text("SpinnerLabel"), "!");
    EXPECT_EQ(text("ErrorLabel"), "Level file not found.");
    EXPECT_EQ(levels->loading_level(), 0);
    EXPECT_EQ(t.tree().current_scene()->name(), "Menu");
    // The two advances bracket the hide: the panel is still there 2.3 s after the failure and gone
    // by 2.8 s.
    t.advance(2.3);
    EXPECT_TRUE(panel()->is_visible());
    t.advance(0.5);
    EXPECT_FALSE(panel()->is_visible());
}

TEST_F(LevelLoadingTest, ANewLoadSoonAfterAFailureKeepsItsPanel) {
    levels->start_level(1);
    ASSERT_EQ(failures.size(), 1u);
    t.advance(1.0);
    panel()->show_loading(1, "First Turns");  // a load still under way when the old hide falls due
    // This reaches 3.0 s after the failure, later than the 2.8 s by which an undisturbed failure
    // panel has gone. A hide still pending from the failure would show here.
    t.advance(2.0);
    EXPECT_TRUE(panel()->is_visible());
    EXPECT_FLOAT_EQ(panel()->root_opacity(), 1.0f);
}

TEST_F(LevelLoadingTest, TheBarMovesTowardItsTargetAtABoundedRate) {
    provide(1, "Course1");
    panel()->show_loading(3, "Soft Landing");
    // The target is held between 0.02 and 0.98, so 1.0 becomes 0.98 and 0.0 becomes 0.02. The full
    // 100% is left for the moment the course is really there.
    panel()->set_progress(1.0);
    EXPECT_DOUBLE_EQ(panel()->target_progress(), 0.98);
    EXPECT_EQ(text("StatusLabel"), "FINAL CHECKS");
    panel()->set_progress(0.5);
    EXPECT_EQ(text("StatusLabel"), "BUILDING COURSE");
    panel()->set_progress(0.0);
    EXPECT_DOUBLE_EQ(panel()->target_progress(), 0.02);
    EXPECT_EQ(text("StatusLabel"), "LOADING GEOMETRY");
    panel()->set_progress(0.9);
    t.step();
    // The earlier calls moved only the target, as no frame ran between them. The bar therefore
    // starts from 0 and one frame of 1/60 s adds a sixtieth of FILL_RATE.
    EXPECT_NEAR(panel()->display_progress(), LoadingOverlay::FILL_RATE / 60.0, 1e-6);
    t.advance(1.0);
    // After another second the bar has arrived and rests on the target without running past it.
    EXPECT_NEAR(panel()->display_progress(), 0.9, 1e-9);
    // The third argument selects the bonus wording, and the bonus courses are numbered on their
    // own: 37 is shown as B1.
    panel()->show_loading(37, "ZodIraVud", true);
    EXPECT_EQ(text("Eyebrow"), "CELVANE  /  BONUS COURSE");
    EXPECT_EQ(text("LevelLabel"), "BONUS B1");
    EXPECT_EQ(text("StatusLabel"), "PREPARING BONUS COURSE");
}

TEST_F(LevelLoadingTest, NextAfterTheLastMainCourseIsTheBonusAndAfterItTheMenu) {
    unlock_all();
    provide(37, "Bonus");
    provide(LevelManager::MENU_SCENE, "CourseMenu");
    levels->start_next_level(36);
    EXPECT_EQ(levels->loading_level(), 37);
    ASSERT_TRUE(frames_until([&] { return t.tree().current_scene()->name() == "Bonus"; }));
    // No course follows 37, so the menu scene comes next. One step is enough here, with no wait
    // for the background loader.
    levels->start_next_level(37);
    t.step();
    EXPECT_EQ(t.tree().current_scene()->name(), "CourseMenu");
    EXPECT_EQ(levels->active_level(), 0);
}

TEST_F(LevelLoadingTest, RestartReloadsThePageUnpausedWithTheClockStopped) {
    provide(1, "Course1");
    levels->start_level(1);
    ASSERT_TRUE(frames_until([&] { return t.tree().current_scene()->name() == "Course1"; }));
    levels->begin_current_level_run();
    EXPECT_TRUE(levels->is_run_running());
    // Old and new page bear the same name, so only a different node proves the reload. The pointer
    // is compared and not dereferenced, as the old page may be gone by then.
    engine::Node *before = t.tree().current_scene();
    t.tree().set_pause(true);
    levels->restart_current_level();
    t.step();
    EXPECT_FALSE(t.tree().is_paused());
    EXPECT_FALSE(levels->is_run_running());
    EXPECT_NE(t.tree().current_scene(), before);
    EXPECT_EQ(t.tree().current_scene()->name(), "Course1");
    EXPECT_EQ(levels->active_level(), 1);
}

TEST_F(LevelLoadingTest, ACourseThatCannotBeOpenedGivesTheStayingPageItsMusicBack) {
    audio.attach(t.tree());
    auto *music = new AudioManager(5);
    t.root()->add_child(music);
    t.tree().services().add(music);
    // make_course() sets just a name, so the page gets the menu's scene path by hand.
    t.tree().current_scene()->set_scene_file_path("assets://Menu/menu.scn");
    music->enter_menu();
    // Loads as a scene, but makes no page.
    const std::string path = LevelManager::scene_path(1);
    // The path is registered, so the request passes the check that stops a missing file. It fails
    // later, when no node comes out, and therefore with a different message.
    engine::ResourceLoader::instance().register_scene(path, [] { return nullptr; });
    registered.push_back(path);

    levels->start_level(1);
    ASSERT_TRUE(frames_until([&] { return !failures.empty(); }));
    EXPECT_EQ(failures[0], (std::pair<int, std::string>{1, "The level could not be opened."}));
    EXPECT_EQ(t.tree().current_scene()->name(), "Menu");
    EXPECT_EQ(music->mode(), "menu");
    EXPECT_TRUE(music->player()->is_playing());
    ASSERT_TRUE(music->player()->stream());
    EXPECT_NE(music->player()->stream()->path().find(AudioManager::MENU_TRACK_PATH),
              std::string::npos);
}

TEST_F(LevelLoadingTest, InALanguageReadRightToLeftThePanelIsMirrored) {
    panel()->show_loading(3, "Soft Landing");
    t.step();
    const float view = dynamic_cast<engine::Control *>(panel()->get_node("%Root"))->size().x;
    auto *title = panel()->label("TitleLabel");
    auto *spinner = panel()->label("SpinnerLabel");
    auto *status = panel()->label("StatusLabel");
    auto *percent = panel()->label("PercentLabel");
    const float start = title->position().x;
    EXPECT_LT(spinner->position().x, status->position().x);
    EXPECT_LT(status->position().x, percent->position().x);

    engine::TranslationServer::process().set_locale("ar");
    t.step();
    // Mirroring turns the distance from the left edge into the same distance from the right. In a
    // view 1000 wide, a title starting at 100 has to end at 900.
    EXPECT_NEAR(title->position().x + title->size().x, view - start, 0.5f);
    EXPECT_GT(spinner->position().x, status->position().x);
    EXPECT_GT(status->position().x, percent->position().x);

    // Switching back checks that the layout is restored exactly, and keeps the Arabic locale from
    // staying set on the shared translation server.
    engine::TranslationServer::process().set_locale("en");
    t.step();
    EXPECT_FLOAT_EQ(title->position().x, start);
}

}  // namespace
}  // namespace velmora
