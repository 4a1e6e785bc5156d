// The HUD over a course page with the real ball: the failure panel after the last life, the
// rewarded continue with a fake advert, the pause stopping the clock and the tree, the bonus
// course's panel, a restart or return that does not replace the page, and the mirrored layout.
#include "game/play/gameplay_hud.h"

#include <gtest/gtest.h>

#include "engine/core/input_event.h"

#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "game/core/level_manager.h"
#include "game/core/scene_transition.h"
#include "game/frontend/course_menu/course_menu.h"
#include "game/play/ball.h"
#include "game/play/hud/lives_display.h"
#include "game/play/play_scenes.h"
#include "game/play/test_course.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/rewarded_ad_service.h"
#include "play_fixture.h"
#include "support/assets_without_course_scenes.h"

namespace velmora {
namespace {

using engine::Vector3;

// A page change that stays under way until the test ends it.
class BusyTransition final : public SceneTransition {
public:
    bool is_busy() const override { return busy; }
    bool busy = true;
};

// The course menu is made in code in this build; a test whose leave must fail hides it for its
// own length, and it is made again for the tests after it whatever happens there.
struct MenuHidden {
    MenuHidden() { engine::ResourceLoader::instance().unregister_scene(LevelManager::MENU_SCENE); }
    ~MenuHidden() {
        engine::ResourceLoader::instance().register_scene(LevelManager::MENU_SCENE,
                                                          [] { return new CourseMenu(); });
    }
};

class GameplayHudTest : public test::PlayTest {
protected:
    // "No course scene can be loaded here": the baked courses are kept out of reach.
    test::AssetsWithoutCourseScenes _assets;

    void TearDown() override {
        RewardedAdService::set_provider(nullptr, nullptr);
        PlayTest::TearDown();
        engine::TranslationServer::process().set_locale("en");
    }

    // A course page of the table (a deck with the player on it) shown inside an interface view.
    void open_course(int level) {
        gui = root()->create_child<engine::GuiViewport>("Gui");
        gui->set_size(engine::Vector2(1280, 720));
        auto *scene = new engine::Node3D();
        scene->set_name("Course");
        scene->set_scene_file_path(std::string(LevelManager::LEVEL_SCENE_PATHS[level]));
        TestCourse::deck(scene, "Deck", Vector3(0, 0, 8), Vector3(0, 0, -8));
        scene->add_child(PlayScenes::build_player());
        // Current before it enters, as a page is once the tree has switched to it.
        tree().set_current_scene(scene);
        gui->add_child(scene);
        page = scene;
        step();
        ball = scene->find_child_of_type<Ball>();
        ASSERT_NE(ball, nullptr);
        hud = ball->hud();
        ASSERT_NE(hud, nullptr);
        advance(Ball::APPEAR_HOLD_SECONDS + 0.05);
    }

    template <class T = engine::Control>
    T *node(const char *name) const {
        return dynamic_cast<T *>(hud->get_node(std::string("%") + name));
    }
    engine::Button *button(const char *name) const { return node<engine::Button>(name); }
    std::string text(const char *name) const { return node<engine::Label>(name)->text(); }
    bool panel_shown() const { return node("PauseLayer")->is_visible(); }
    engine::Control *focused() const { return gui->focus_owner(); }

    // The fake advert: available, and it answers at once, earned or not.
    void fake_advert(bool earns) {
        RewardedAdService::set_provider(
            [] { return engine::Variant(true); },
            [earns](RewardedAdService::Earned earned, RewardedAdService::Closed closed,
                    RewardedAdService::Failed) {
                if (earns) earned();
                closed();
            });
    }

    void key(std::string_view action) {
        engine::InputEventAction event;
        event.action = std::string(action);
        event.pressed = true;
        tree().dispatch_input(event);
        event.pressed = false;
        tree().dispatch_input(event);
    }

    void spend_all_lives() {
        const int lives = hud->remaining_lives();
        for (int i = 0; i < lives; ++i) hud->consume_life();
    }

    engine::GuiViewport *gui = nullptr;
    Ball *ball = nullptr;
    GameplayHud *hud = nullptr;
};

TEST_F(GameplayHudTest, TheFifthLifeOnTheFirstCourseOpensTheFailurePanelWithRestartFocused) {
    open_course(1);
    EXPECT_EQ(hud->starting_lives(), 5);
    ASSERT_NE(hud->lives_display(), nullptr);
    EXPECT_EQ(hud->lives_display()->name(), "LivesDisplay");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(hud->consume_life());
    EXPECT_FALSE(hud->consume_life());
    EXPECT_FALSE(hud->gameplay_enabled());
    EXPECT_FALSE(panel_shown());  // at the end of the frame
    step();
    EXPECT_TRUE(panel_shown());
    EXPECT_TRUE(tree().is_paused());
    advance(0.3);
    EXPECT_EQ(text("PauseSubtitle"), "NO LIVES REMAINING");
    EXPECT_EQ(node<engine::Label>("PauseSubtitle")->get_theme_color("font_color"),
              *engine::Color::from_html("ff6478"));
    EXPECT_EQ(node<engine::ColorRect>("AccentStrip")->color(), *engine::Color::from_html("ff6478"));
    EXPECT_FALSE(button("ResumeButton")->is_visible());
    EXPECT_FALSE(hud->reward_offer()->is_visible());  // no advert available
    EXPECT_EQ(text("PauseHint"), "Restart the level to try again with all your lives.");
    EXPECT_EQ(focused(), button("RestartButton"));
    EXPECT_FALSE(hud->consume_life());
    EXPECT_EQ(hud->remaining_lives(), 0);
    EXPECT_FALSE(hud->lives_display()->is_visible());

    // The pause key does nothing after a failure.
    hud->toggle_pause();
    advance(0.3);
    EXPECT_TRUE(panel_shown());
}

TEST_F(GameplayHudTest, ARewardedAdvertRestoresTheLivesAndTheClockLeavesOutTheFailurePanel) {
    open_course(1);
    levels->begin_current_level_run();
    advance(2.0);
    fake_advert(true);
    spend_all_lives();
    step();
    const double at_failure = levels->current_elapsed_seconds();
    advance(5.0);  // the player looks at the failure panel
    EXPECT_NEAR(levels->current_elapsed_seconds(), at_failure, 1e-9);
    ASSERT_TRUE(hud->reward_offer()->is_visible());
    EXPECT_EQ(button("ContinueButton")->text(), "RECOVER 5 LIVES\nWATCH A VIDEO");
    EXPECT_EQ(focused(), button("ContinueButton"));

    button("ContinueButton")->pressed.emit();
    ASSERT_TRUE(step_until([&] { return !hud->pause_open(); }, 60));
    EXPECT_FALSE(tree().is_paused());
    EXPECT_TRUE(hud->gameplay_enabled());
    EXPECT_EQ(hud->remaining_lives(), 5);
    EXPECT_TRUE(hud->lives_display()->is_visible());
    EXPECT_NE(hud->lives_display()->row()->get_node("LifeBall4"), nullptr);
    EXPECT_FALSE(ball->_awaiting_retry);
    // The clock goes on from where the failure panel stopped it (plus the closing frames,
    // which the paused tree does not count).
    EXPECT_NEAR(levels->current_elapsed_seconds(), at_failure, 0.05);
    advance(1.0);
    EXPECT_NEAR(levels->current_elapsed_seconds(), at_failure + 1.0, 0.05);
}

TEST_F(GameplayHudTest, AnAdvertNotEarnedKeepsTheFailurePanelWithItsErrorAndRestartFocused) {
    open_course(1);
    fake_advert(false);
    spend_all_lives();
    advance(0.3);
    button("ContinueButton")->pressed.emit();
    step();
    EXPECT_TRUE(hud->pause_open());
    EXPECT_TRUE(tree().is_paused());
    EXPECT_EQ(hud->remaining_lives(), 0);
    EXPECT_EQ(text("PauseHint"), "The ad was closed without a reward.");
    EXPECT_FALSE(button("RestartButton")->is_disabled());
    EXPECT_TRUE(hud->reward_offer()->is_visible());  // still available: try again
    EXPECT_EQ(focused(), button("RestartButton"));
}

TEST_F(GameplayHudTest, PauseStopsTheClockAndTheTreeAndResumeStartsThemAgain) {
    open_course(1);
    levels->begin_current_level_run();
    advance(1.0);
    bool paused_signal = false;
    hud->pause_state_changed.connect([&](bool paused) { paused_signal = paused; });
    hud->toggle_pause();
    EXPECT_TRUE(paused_signal);
    EXPECT_TRUE(tree().is_paused());
    const double at_pause = levels->current_elapsed_seconds();
    hud->toggle_pause();  // refused during the opening animation
    advance(3.0);
    EXPECT_TRUE(hud->pause_open());
    EXPECT_NEAR(levels->current_elapsed_seconds(), at_pause, 1e-9);
    EXPECT_EQ(text("PauseSubtitle"), "RUN PAUSED  /  TIMER STOPPED");
    EXPECT_EQ(text("PauseLevel"), "LEVEL 01");
    EXPECT_EQ(text("PauseCourseTitle"), engine::to_upper(LevelManager::level_title(1)));
    EXPECT_EQ(focused(), button("ResumeButton"));
    EXPECT_FALSE(node("TimerPanel")->is_visible());
    EXPECT_FALSE(button("MenuButton")->is_visible());

    hud->toggle_pause();
    ASSERT_TRUE(step_until([&] { return !hud->pause_open(); }, 30));
    EXPECT_FALSE(paused_signal);
    EXPECT_FALSE(tree().is_paused());
    EXPECT_TRUE(node("TimerPanel")->is_visible());
    EXPECT_TRUE(button("MenuButton")->is_visible());
    advance(1.0);
    EXPECT_NEAR(levels->current_elapsed_seconds(), at_pause + 1.0, 0.05);
    EXPECT_EQ(text("TimerValue"), LevelManager::format_time(levels->current_elapsed_seconds()));
}

TEST_F(GameplayHudTest, TheBonusCourseHasUnlimitedLivesAndItsOwnAccent) {
    open_course(37);
    EXPECT_TRUE(hud->has_unlimited_lives());
    EXPECT_EQ(hud->lives_display(), nullptr);
    EXPECT_EQ(hud->get_node("Root/LivesDisplay"), nullptr);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(hud->consume_life());
    hud->toggle_pause();
    advance(0.3);
    EXPECT_EQ(text("PauseLevel"), "BONUS B1");
    EXPECT_EQ(text("PauseCourseTitle"), "ZODIRAVUD");
    EXPECT_EQ(node<engine::Label>("PauseLevel")->get_theme_color("font_color"),
              *engine::Color::from_html("ffd166"));
}

TEST_F(GameplayHudTest, BeforeTheClockAndWithoutABestTheTimesShowZeroAndDashes) {
    open_course(13);
    EXPECT_EQ(hud->starting_lives(), 10);
    EXPECT_EQ(text("TimerValue"), "00:00.000");
    EXPECT_FALSE(node("BestValue")->is_visible());
    EXPECT_EQ(text("PauseBestValue"), "--:--.---");
}

TEST_F(GameplayHudTest, ARestartThatDoesNotReplaceThePageBringsThePanelBack) {
    open_course(1);
    hud->toggle_pause();
    advance(0.3);
    // No course scene can be loaded here: the reload fails and the page stays.
    button("RestartButton")->pressed.emit();
    button("RestartButton")->pressed.emit();  // the second press is refused
    advance(0.5);
    EXPECT_TRUE(hud->pause_open());
    EXPECT_TRUE(tree().is_paused());
    EXPECT_FALSE(hud->model().transitioning());
    EXPECT_EQ(node("PausePanel")->modulate().a, 1.0f);
    EXPECT_EQ(focused(), button("ResumeButton"));
    EXPECT_TRUE(hud->gameplay_enabled());
    // The panel works again.
    button("ResumeButton")->pressed.emit();
    ASSERT_TRUE(step_until([&] { return !hud->pause_open(); }, 30));
    EXPECT_FALSE(tree().is_paused());
}

TEST_F(GameplayHudTest, AReturnThatDoesNotLeaveGivesGameplayBackOnTheFailurePanel) {
    MenuHidden hidden;
    open_course(1);
    spend_all_lives();
    advance(0.3);
    button("ReturnMenuButton")->pressed.emit();
    advance(0.5);
    EXPECT_TRUE(hud->pause_open());
    EXPECT_TRUE(tree().is_paused());
    EXPECT_EQ(text("PauseSubtitle"), "NO LIVES REMAINING");
    EXPECT_FALSE(hud->gameplay_enabled());  // as before: the run has failed
    EXPECT_EQ(focused(), button("RestartButton"));
}

TEST_F(GameplayHudTest, LeavingTheTreeWithThePanelOpenLiftsThePause) {
    open_course(1);
    hud->toggle_pause();
    advance(0.1);
    ASSERT_TRUE(tree().is_paused());
    page->free();
    page = nullptr;
    EXPECT_FALSE(tree().is_paused());
}

TEST_F(GameplayHudTest, ARightToLeftLanguageMirrorsTheHud) {
    open_course(1);
    const float width = node("Root")->size().x;
    EXPECT_LT(node("TimerPanel")->position().x, width * 0.5f);
    EXPECT_GT(button("MenuButton")->position().x, width * 0.5f);
    engine::TranslationServer::process().set_locale("ar");
    step();
    step();
    EXPECT_GT(node("TimerPanel")->position().x, width * 0.5f);
    EXPECT_LT(button("MenuButton")->position().x, width * 0.5f);
    EXPECT_LT(hud->lives_display()->position().x, width * 0.5f);
    // The panel's button column moves to the left.
    EXPECT_LT(node("Shell")->position().x, node("Info")->position().x);
}

TEST_F(GameplayHudTest, ThePauseKeyOpensAndClosesThePanelOnlyWhileGameplayIsOn) {
    open_course(1);
    key(GameSettings::ACTION_MENU);
    EXPECT_TRUE(hud->pause_open());
    key(GameSettings::ACTION_MENU);  // during the opening animation: nothing
    advance(0.3);
    EXPECT_TRUE(hud->pause_open());
    key(engine::InputMap::UI_CANCEL);  // the cancel action (the back button) too
    ASSERT_TRUE(step_until([&] { return !hud->pause_open(); }, 30));

    hud->set_gameplay_enabled(false);  // the finish, say
    EXPECT_TRUE(button("MenuButton")->is_disabled());
    key(GameSettings::ACTION_MENU);
    advance(0.3);
    EXPECT_FALSE(hud->pause_open());
    EXPECT_FALSE(tree().is_paused());
}

TEST_F(GameplayHudTest, AFailedLeaveWaitsForACoveredPageChangeToEndBeforeThePanelReturns) {
    MenuHidden hidden;
    auto *transition = new BusyTransition();
    add_service(SceneTransition::SERVICE_NAME, transition);
    open_course(1);
    hud->toggle_pause();
    advance(0.3);
    button("ReturnMenuButton")->pressed.emit();
    advance(1.0);
    // The change runs: the page may still go, so the HUD stays out of the way.
    EXPECT_TRUE(hud->model().transitioning());
    EXPECT_FALSE(tree().is_paused());
    transition->busy = false;  // it was backed out of: the page stays
    advance(0.5);
    EXPECT_FALSE(hud->model().transitioning());
    EXPECT_TRUE(hud->pause_open());
    EXPECT_TRUE(tree().is_paused());
    EXPECT_TRUE(hud->gameplay_enabled());
    EXPECT_EQ(focused(), button("ResumeButton"));
    transition->free();
}

TEST_F(GameplayHudTest, TheWorldTopTenOverlayOpensOverThePanelAndLocksItUntilClosed) {
    open_course(1);
    hud->toggle_pause();
    advance(0.3);
    ASSERT_TRUE(hud->world_times_button()->is_visible_in_tree());
    EXPECT_EQ(hud->world_times_button()->index() + 1, node("Spacer")->index());
    hud->world_times_button()->pressed.emit();
    MapRankingsOverlay *overlay = hud->world_times_overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), node("Root"));
    hud->world_times_button()->pressed.emit();  // already open
    EXPECT_EQ(hud->world_times_overlay(), overlay);
    hud->toggle_pause();  // refused while it is open
    button("RestartButton")->pressed.emit();
    advance(0.3);
    EXPECT_TRUE(hud->pause_open());
    EXPECT_FALSE(hud->model().transitioning());

    overlay->close();
    ASSERT_TRUE(step_until([&] { return hud->world_times_overlay() == nullptr; }, 120));
    EXPECT_EQ(focused(), hud->world_times_button());
    EXPECT_TRUE(tree().is_paused());  // the HUD's pause, left alone by the overlay
}

}  // namespace
}  // namespace velmora
