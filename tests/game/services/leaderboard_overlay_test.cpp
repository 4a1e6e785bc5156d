/*
 * Drives the best times overlay through its buttons, signals and the cancel action, and checks its
 * rows, total, focus and child panels. A test prepares the plugin first if it needs one, then
 * calls start(), start_leaderboards() and open(). From there, finished courses and the leaderboard
 * service's signals change the open overlay in place. The top ten, the connection prompt and the
 * privacy panel each take the cancel action before the overlay does, which the closed counter
 * confirms.
 */
#include <gtest/gtest.h>

#include "engine/io/safe_format.h"
#include "game/services/leaderboard_overlay.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/play_games_connection_prompt.h"
#include "game/services/privacy_panel.h"
#include "screens_fixture.h"

namespace velmora::test {
namespace {

using engine::Variant;
using Overlay = LeaderboardOverlay;

// Stands in for the total until all 37 courses have a best time.
constexpr const char *INCOMPLETE = "Complete every course to set your total";

class TimesOverlayTest : public ScreensTest {
protected:
    Overlay *open() {
        overlay = new Overlay();
        gui->add_child(overlay);
        // Connected before open(), so a close during opening would be counted too.
        overlay->closed.connect([this] { ++closed; });
        overlay->open();
        step();
        return overlay;
    }
    // Looks the prompt up by group, as it need not be a child of the overlay. Gives null while
    // none is open.
    PlayGamesConnectionPrompt *prompt() {
        return dynamic_cast<PlayGamesConnectionPrompt *>(
            tree().first_node_in_group(PlayGamesConnectionPrompt::GROUP));
    }
    // Each course gets its own time, 60 s plus its number, so a mixed-up row would show: course 2
    // reads 01:02.000.
    void finish_courses(int last) {
        for (int level = 1; level <= last; ++level) levels->complete_level(level, 60.0 + level);
    }

    Overlay *overlay = nullptr;
    int closed = 0;
};

TEST_F(TimesOverlayTest, WithNoBestTimeEveryRowIsEmptyAndTheTotalAsksForEveryCourse) {
    start();
    start_leaderboards();
    open();
    EXPECT_EQ(overlay->name(), "LeaderboardOverlay");
    for (int level = 1; level <= 37; ++level) {
        EXPECT_EQ(overlay->row_time(level), "--:--.---") << level;
        EXPECT_EQ(overlay->row(level)->name(), engine::safe_format("Level_%02d", {level}));
    }
    // Ordinary rows start with a two-digit number; the last one has BONUS in its place.
    EXPECT_EQ(overlay->row_label(1), "01   " + LevelManager::level_title(1));
    EXPECT_EQ(overlay->row_label(37), "BONUS   " + LevelManager::level_title(37));
    EXPECT_EQ(overlay->full_game_button()->name(), "FullGameLeaderboard");
    EXPECT_EQ(overlay->total_line(), INCOMPLETE);
    EXPECT_EQ(overlay->progress_line(),
              "0 / 37 finished  •  Sum of your best times on all maps, including ZodIraVud.");
    EXPECT_EQ(focused(), overlay->close_button());
}

TEST_F(TimesOverlayTest, TheTotalWaitsForTheBonusCourseAndThenSumsEveryBestTime) {
    start();
    start_leaderboards();
    open();
    finish_courses(36);
    EXPECT_EQ(overlay->total_line(), INCOMPLETE);
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(overlay->progress_line().rfind("36 / 37 finished", 0), 0u);
    EXPECT_EQ(overlay->row_time(2), "01:02.000");
    levels->complete_level(37, 97.0);
    // 36 courses give 36 * 60 + 666 = 2826 s, and the bonus course brings the sum to 2923 s. The
    // overlay shows it without being reopened or stepped.
    double sum = 97.0;
    for (int level = 1; level <= 36; ++level) sum += 60.0 + level;
    EXPECT_EQ(overlay->total_line(), LevelManager::format_time(sum));
    EXPECT_EQ(overlay->row_time(37), "01:37.000");
}

TEST_F(TimesOverlayTest, OnTheDesktopWorldRankingsStaysOffAndARowStillOpensTheTopTen) {
    start();
    start_leaderboards();
    open();
    EXPECT_TRUE(overlay->world_rankings_button()->is_disabled());
    EXPECT_EQ(overlay->status_text(),
              "World rankings are not available yet. Your best times are saved on this device.");
    EXPECT_EQ(overlay->row(4)->tooltip_text(), "Personal best saved on this device");
    overlay->row(4)->pressed.emit();
    step();
    step();
    MapRankingsOverlay *top = overlay->top_ten();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->status_text(),
              "World rankings are not available yet. Your best times are saved on this device.");
    overlay->row(5)->pressed.emit();  // no second one while it is open
    EXPECT_EQ(overlay->top_ten(), top);

    // The cancel action closes the top ten, not this overlay; the focus comes back to CLOSE.
    cancel();
    step();
    EXPECT_EQ(overlay->top_ten(), nullptr);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(focused(), overlay->close_button());
    // With the top ten gone, the same action now reaches this overlay and closes it.
    cancel();
    EXPECT_EQ(closed, 1);
}

TEST_F(TimesOverlayTest, WhileASignInRunsOnlyCloseIsInTheFocusRing) {
    // Set before start(), so the overlay opens with the sign-in already running.
    use_signed_out_plugin().set_answer("is_sign_in_in_progress", true);
    start();
    start_leaderboards();
    open();
    EXPECT_TRUE(overlay->world_rankings_button()->is_disabled());
    EXPECT_TRUE(overlay->full_game_button()->is_disabled());
    EXPECT_TRUE(overlay->row(1)->is_disabled());
    ASSERT_EQ(overlay->focus_ring().size(), 1u);
    EXPECT_EQ(overlay->focus_ring()[0], overlay->close_button());

    plugin->set_answer("is_sign_in_in_progress", false);
    // The plugin's answer alone changes nothing on screen; this signal makes the overlay read it
    // again and rebuild the ring.
    leaderboards->changed.emit();
    // CLOSE, WORLD RANKINGS, the full game and the 37 rows, wrapping both ways.
    const auto &ring = overlay->focus_ring();
    ASSERT_EQ(ring.size(), 40u);
    EXPECT_EQ(ring.back()->focus_next(), overlay->close_button());
    EXPECT_EQ(overlay->close_button()->focus_neighbor(engine::Side::Top), ring.back());
    EXPECT_EQ(ring[1], overlay->world_rankings_button());
}

TEST_F(TimesOverlayTest, ANoticeStaysUntilTheServiceNextChanges) {
    start();
    start_leaderboards();
    open();
    leaderboards->notice.emit("A notice.");
    EXPECT_EQ(overlay->status_text(), "A notice.");
    // A frame passing must not clear the notice; only the changed signal does.
    step();
    EXPECT_EQ(overlay->status_text(), "A notice.");
    leaderboards->changed.emit();
    EXPECT_NE(overlay->status_text(), "A notice.");
}

TEST_F(TimesOverlayTest, WorldRankingsOffersTheConnectionFirstAndThenShowsEveryBoard) {
    use_signed_out_plugin();
    start();
    start_leaderboards();
    open();
    ASSERT_FALSE(overlay->world_rankings_button()->is_disabled());
    overlay->world_rankings_button()->pressed.emit();
    step();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_TRUE(overlay->is_prompt_awaited());
    cancel();  // answered by the prompt, not by this overlay
    step();
    EXPECT_EQ(closed, 0);
    // Turning the prompt down ends the request, so no board may be opened.
    EXPECT_FALSE(plugin->was_called("show_leaderboard"));

    overlay->world_rankings_button()->pressed.emit();
    step();
    // The overlay is still waiting on the prompt. Once the plugin reports the new identity it goes
    // on by itself, with no further press.
    sign_in("p1");
    plugin->emit("identity_changed");
    step();
    step();
    const auto shown = plugin->calls_of("show_leaderboard");
    // Exactly one call: the press that was cancelled earlier must not be carried out late.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args.at(0), Variant(""));
}

TEST_F(TimesOverlayTest, APrivacyRequestOpensThePanelAndReasksForTheSameBoardAfterIt) {
    use_plugin();
    sign_in("p1");
    start();
    start_leaderboards();
    open();
    leaderboards->privacy_access_requested.emit(7);
    step();
    PrivacyPanel *panel = overlay->privacy_panel();
    ASSERT_NE(panel, nullptr);
    // A second request while the panel is open keeps the same panel, and closing it leads to one
    // call for board 7, not two.
    leaderboards->privacy_access_requested.emit(7);
    EXPECT_EQ(overlay->privacy_panel(), panel);
    cancel();  // closes the panel only
    step();
    EXPECT_EQ(overlay->privacy_panel(), nullptr);
    EXPECT_EQ(closed, 0);
    const auto shown = plugin->calls_of("show_leaderboard");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args.at(0), Variant("board-7"));
}

TEST_F(TimesOverlayTest, OpeningFadesIn) {
    start();
    start_leaderboards();
    open();
    auto *content =
        dynamic_cast<engine::Control *>(overlay->close_button()->parent()->parent()->parent());
    ASSERT_NE(content, nullptr);
    // open() has already run one step, so the fade must still be in its first half after that.
    EXPECT_LT(content->modulate().a, 0.5f);
    advance(0.3);
    EXPECT_FLOAT_EQ(content->modulate().a, 1.0f);
}

TEST_F(TimesOverlayTest, ALargerWindowShowsTheDesignLayoutScaledUpAndStillPicksItsButtons) {
    start();
    start_leaderboards();
    gui->set_size(engine::Vector2(1920, 1080));
    open();
    // 1920 / 1280 and 1080 / 720 are both 1.5. The overlay keeps its design size and is scaled to
    // fill the window.
    EXPECT_FLOAT_EQ(overlay->scale().x, 1.5f);
    EXPECT_EQ(overlay->size(), engine::Vector2(1280, 720));
    const engine::Rect2 close = overlay->close_button()->global_rect();
    // A right edge beyond 1800 lies outside the 1280 wide design, so the rectangle is in window
    // coordinates and includes the scale.
    EXPECT_GT(close.position.x + close.size.x, 1800.0f);
    // Picking at the button's centre must undo the same scale, or clicks would land on another
    // control.
    EXPECT_EQ(gui->control_at(close.position + close.size * 0.5f), overlay->close_button());
    gui->set_size(engine::Vector2(800, 600));
    step();
    // Below the design size nothing is shrunk: the scale stays at 1 and the overlay takes the
    // window's own size.
    EXPECT_FLOAT_EQ(overlay->scale().x, 1.0f);
    EXPECT_EQ(overlay->size(), engine::Vector2(800, 600));
}

}  // namespace
}  // namespace velmora::test
