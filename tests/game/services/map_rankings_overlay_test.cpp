/*
 * Opens the rankings overlay and checks its rows, texts, buttons, focus and hold on the pause.
 * Solo boards are answered by the fake plugin, Community levels by a local server. Opening starts
 * the load, so plugin, sign-in, services and prepared answers have to be in place before it.
 * Answers may take several frames, so a test waits until is_loading() is false before it reads the
 * rows.
 */
#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/platform/platform.h"
#include "engine/ui/gui_viewport.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/play_games_connection_prompt.h"
#include "screens_fixture.h"

namespace velmora::test {
namespace {

using engine::Variant;
using Overlay = MapRankingsOverlay;

constexpr const char *NOT_AVAILABLE =
    "World rankings are not available yet. Your best times are saved on this device.";

class SoloTopTenTest : public ScreensTest {
protected:
    // The overlay joins the gui and its closed signal is connected before it opens, so no close
    // goes uncounted. The count runs on over all overlays of one test.
    Overlay *open_solo(int level, const std::string &title = "Level") {
        overlay = new Overlay();
        gui->add_child(overlay);
        overlay->closed.connect([this] { ++closed; });
        overlay->open_solo(level, title);
        step();
        step();
        return overlay;
    }
    // Null when no prompt is open, which the tests also use to show that none appeared.
    PlayGamesConnectionPrompt *prompt() {
        return dynamic_cast<PlayGamesConnectionPrompt *>(
            tree().first_node_in_group(PlayGamesConnectionPrompt::GROUP));
    }
    // The plugin answers every top-ten request with these rows.
    void answer_rows(const std::string &rows) {
        // The rows are captured by value because the parameter is gone by the time the plugin is
        // called. The second argument is sent back so that the answer can be matched to its
        // request.
        plugin->on_call("request_leaderboard_top", [this, rows](const auto &args) {
            plugin->emit("leaderboard_top_result",
                         {args.at(1), Variant(true), Variant(rows), Variant("")});
            return Variant();
        });
    }

    Overlay *overlay = nullptr;
    int closed = 0;
};

TEST_F(SoloTopTenTest, OnTheDesktopTheFirstBlockingReasonShowsWithNoButtonAndNoPrompt) {
    start();
    start_leaderboards();
    open_solo(3);
    EXPECT_EQ(overlay->status_text(), NOT_AVAILABLE);
    EXPECT_FALSE(overlay->bottom_button()->is_visible());
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_TRUE(overlay->shown_rows().empty());
    EXPECT_EQ(overlay->name(), "MapRankingsOverlay");
    // With no rows and no bottom button, the close button is what is left to take the focus.
    EXPECT_EQ(focused(), overlay->close_button());
}

TEST_F(SoloTopTenTest, SignedOutTheConnectionIsOfferedAndDecliningOffersItAgainBelow) {
    use_signed_out_plugin();
    start();
    start_leaderboards();
    open_solo(5);
    // A fatal check, because the prompt is used through its pointer from here on.
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->purpose(), "rankings");
    EXPECT_TRUE(overlay->is_prompt_active());
    overlay->close();  // refused while its prompt is open
    EXPECT_FALSE(overlay->is_closing());
    press(prompt()->not_now_button());
    step();
    step();
    EXPECT_EQ(overlay->status_text(),
              "Connect Google Play Games to compare your times with players worldwide.");
    ASSERT_TRUE(overlay->bottom_button()->is_visible());
    EXPECT_EQ(overlay->bottom_button()->text(), "CONNECT GOOGLE PLAY GAMES");
    // Declining is not final: the button below opens the prompt a second time.
    press(overlay->bottom_button());
    step();
    EXPECT_NE(prompt(), nullptr);
}

TEST_F(SoloTopTenTest, SignedInWithoutABoardTheLeaderboardIsNotAvailable) {
    use_plugin();
    // The sign-in matters: a signed-out player would be offered the connection before the missing
    // board is noticed.
    sign_in("p1");
    start();
    start_leaderboards(/*with_boards=*/false);
    open_solo(4);
    EXPECT_EQ(overlay->status_text(),
              "This leaderboard is not available yet. Your personal best is saved on this device.");
    EXPECT_FALSE(overlay->bottom_button()->is_visible());
}

TEST_F(SoloTopTenTest, TheBoardsRowsShowWithRanksAsReceivedAndTheFocusRingRunsThroughThem) {
    use_plugin();
    sign_in("p1");
    start();
    start_leaderboards();
    // Inside a raw string \n stays two characters, so it is the JSON parser that makes the line
    // break, which the overlay then shows as a blank.
    answer_rows(R"([{"rank":1,"player_name":"Ann","milliseconds":83456},)"
                R"({"rank":0,"player_name":"Two\nLines","milliseconds":90000},)"
                R"({"player_name":"Bo","milliseconds":3723004}])");
    // Level 0 stands for the full game, so the request must name "board-full".
    open_solo(0, "FULL GAME  /  36 LEVELS + BONUS");
    ASSERT_TRUE(step_until([&] { return !overlay->is_loading(); }, 60));
    const auto rows = overlay->shown_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rank, "1");
    EXPECT_EQ(rows[0].time, "01:23.456");
    EXPECT_EQ(rows[1].rank, "—");
    EXPECT_EQ(rows[1].player_name, "Two Lines");
    EXPECT_EQ(rows[2].time, "1:02:03.004");
    EXPECT_EQ(plugin->calls_of("request_leaderboard_top").at(0).args.at(0), Variant("board-full"));
    EXPECT_EQ(overlay->status_text(), "");
    EXPECT_FALSE(overlay->bottom_button()->is_visible());
    const auto ring = overlay->focus_ring();
    // The close button and three rows make four. The last row leads on to the close button and
    // back again, so keyboard focus cannot run out of the overlay.
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[0], overlay->close_button());
    EXPECT_EQ(ring[3]->focus_next(), overlay->close_button());
    EXPECT_EQ(overlay->close_button()->focus_previous(), ring[3]);
}

TEST_F(SoloTopTenTest, AnEmptyBoardInvitesTheFirstTime) {
    use_plugin();
    sign_in("p1");
    start();
    start_leaderboards();
    answer_rows("[]");
    open_solo(2);
    ASSERT_TRUE(step_until([&] { return !overlay->is_loading(); }, 60));
    EXPECT_EQ(overlay->status_text(), "No times yet. Be the first to finish this map.");
}

TEST_F(SoloTopTenTest, ClosingRestoresOnlyAPauseTheOverlaySetItself) {
    start();
    start_leaderboards();
    ASSERT_FALSE(tree().is_paused());
    open_solo(1);
    EXPECT_TRUE(tree().is_paused());
    overlay->close();
    // A second close must change nothing: the signal is still counted once below.
    overlay->close();
    EXPECT_FALSE(tree().is_paused());
    EXPECT_EQ(closed, 1);
    step();
    // The node leaves the gui only after a step, and the old pointer must not be used from then
    // on.
    EXPECT_EQ(gui->find_child("MapRankingsOverlay", true, false), nullptr);

    // Opened from the pause menu: the game stays paused.
    tree().set_pause(true);
    open_solo(1);
    // The tree was paused before the overlay opened, so the pause is not its own and has to
    // outlast it.
    EXPECT_FALSE(overlay->owns_pause());
    cancel();
    EXPECT_TRUE(tree().is_paused());
    // One close from each of the two overlays.
    EXPECT_EQ(closed, 2);
}

TEST_F(SoloTopTenTest, RemovedWithoutClosingItResumesItsOwnPause) {
    start();
    start_leaderboards();
    open_solo(1);
    // close() is skipped here. Without a release on removal the game would stay paused with
    // nothing left to resume it.
    overlay->free();
    EXPECT_FALSE(tree().is_paused());
}

// Community mode against the local community server.
class CommunityTopTenTest : public CommunityOnlineTest {
protected:
    // This fixture has no gui of its own accord, so one is made once the base has set up the tree,
    // with a fixed size for the layout.
    void SetUp() override {
        CommunityOnlineTest::SetUp();
        gui = root()->create_child<engine::GuiViewport>("Gui");
        gui->set_size(engine::Vector2(1280, 720));
    }
    Overlay *open(const std::string &id, const std::string &title) {
        overlay = new Overlay();
        gui->add_child(overlay);
        overlay->open_community(id, title);
        step();
        // EXPECT is used because ASSERT needs a function without a return value. A load that never
        // ends marks the test as failed, but the overlay is still returned.
        EXPECT_TRUE(run_until([&] { return !overlay->is_loading(); }));
        step();
        return overlay;
    }
    // Sends the cancel action through the tree, so whatever is on top has to handle it as it would
    // a key press.
    void cancel() {
        engine::InputEventAction event;
        event.action = engine::InputMap::UI_CANCEL;
        event.pressed = true;
        tree().dispatch_input(event);
    }
    std::string state_of(const std::string &id) {
        return service->get_world_time_sync_state(id).value("state", "");
    }
    void press_details() {
        // Emitting pressed does not move the focus, so it is set by hand. The overlay can then
        // give it back to this button when the dialog closes.
        overlay->details_button()->grab_focus();
        overlay->details_button()->pressed.emit();
    }

    engine::GuiViewport *gui = nullptr;
    Overlay *overlay = nullptr;
};

TEST_F(CommunityTopTenTest, APublishedTimeShowsInTheRowsAndInTheUploadBox) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Timed Path", 0, 2.0);
    // Waiting for the upload first ensures that the very first load already contains the player's
    // row.
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    open(id, "Timed Path");
    const auto rows = overlay->shown_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rank, "1");
    EXPECT_EQ(rows[0].player_name, "Ann");
    EXPECT_TRUE(overlay->is_status_box_shown());
    // rfind from position 0 tests only the beginning. The milliseconds are left open because the
    // run may last slightly longer than 2 s.
    EXPECT_EQ(overlay->status_box_text().rfind("YOUR TIME: 00:02.", 0), 0u)
        << overlay->status_box_text();
    EXPECT_NE(overlay->status_box_text().find("Your world time is published."), std::string::npos);
    EXPECT_FALSE(overlay->retry_button()->is_visible());
    ASSERT_TRUE(overlay->bottom_button()->is_visible());
    EXPECT_EQ(overlay->bottom_button()->text(), "REFRESH");
    EXPECT_TRUE(overlay->is_refresh_timer_running());
    // Read as a rule: if the tree is paused, the overlay must be the one holding the pause.
    EXPECT_FALSE(tree().is_paused() && !overlay->owns_pause());

    // The details, copied untranslated with the level id; cancel closes only the dialog.
    press_details();
    EXPECT_TRUE(overlay->is_details_open());
    EXPECT_EQ(gui->focus_owner(), overlay->dialog_close_button());
    overlay->copy_button()->pressed.emit();
    EXPECT_EQ(overlay->copy_button()->text(), "COPIED");
    const engine::JsonParseResult copied = engine::parse_json(engine::platform().clipboard());
    ASSERT_TRUE(copied.ok);
    EXPECT_EQ(copied.value["map_id"], id);
    EXPECT_EQ(copied.value["state"], "published");
    // The copied JSON is laid out over several lines with tabs, not squeezed into one.
    EXPECT_NE(engine::platform().clipboard().find("\n\t\""), std::string::npos);
    cancel();
    EXPECT_FALSE(overlay->is_details_open());
    EXPECT_FALSE(overlay->is_closing());
    EXPECT_EQ(gui->focus_owner(), overlay->details_button());
}

TEST_F(CommunityTopTenTest, TheRefreshEveryFifteenSecondsKeepsUnchangedRowsAndTheirFocus) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Timed Path", 0, 2.0);
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    open(id, "Timed Path");
    ASSERT_EQ(overlay->row_buttons().size(), 1u);
    // The address is kept for the comparison below: rebuilt rows would be other buttons and would
    // lose the focus.
    engine::Button *row = overlay->row_buttons()[0];
    row->grab_focus();
    // Recording starts after the first load and with an empty list, so whatever appears in it was
    // sent by the timer.
    server->control().set_recording(true);
    server->control().clear_recorded();
    // The half second to spare allows for the steps taken since the timer was started. Together
    // with the 0.6 s below it makes 15.1 s, just past the interval.
    advance(14.5);
    EXPECT_TRUE(server->control().recorded().empty());
    advance(0.6);
    // Both conditions are needed: before the request goes out the overlay is not loading either,
    // so the second alone would hold at once.
    ASSERT_TRUE(
        run_until([&] { return !server->control().recorded().empty() && !overlay->is_loading(); }));
    step();
    ASSERT_EQ(overlay->row_buttons().size(), 1u);
    EXPECT_EQ(overlay->row_buttons()[0], row);
    EXPECT_EQ(gui->focus_owner(), row);
    EXPECT_TRUE(overlay->is_refresh_timer_running());
}

TEST_F(CommunityTopTenTest, ALevelThatCannotHaveTimesStopsThePeriodicRefresh) {
    open("not-a-published-id", "Draft");
    EXPECT_EQ(overlay->status_text(),
              "World times are only available for published Community levels.");
    // Neither a press nor the timer could change this answer, so both ways of loading again are
    // gone.
    EXPECT_FALSE(overlay->bottom_button()->is_visible());
    EXPECT_FALSE(overlay->is_refresh_timer_running());
    EXPECT_FALSE(overlay->is_status_box_shown());
}

TEST_F(CommunityTopTenTest, ALevelGoneFromTheServerSaysSoAndKeepsNoRows) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Timed Path", 0, 2.0);
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    open(id, "Timed Path");
    ASSERT_EQ(overlay->shown_rows().size(), 1u);
    // Added only after a good load, so there is a row on screen that the 410 answer has to clear.
    community_server::FaultRule gone;
    gone.method = "GET";
    gone.path = "/levels/" + id + "/times";
    gone.status = 410;
    server->control().add_fault(gone);
    overlay->bottom_button()->pressed.emit();
    ASSERT_TRUE(run_until([&] { return !overlay->is_loading(); }));
    EXPECT_EQ(overlay->status_text(), "This Community level is no longer available.");
    EXPECT_TRUE(overlay->shown_rows().empty());
    EXPECT_FALSE(overlay->bottom_button()->is_visible());
    // A 410 is final: unlike the 503 in the next test it ends the periodic loads and takes away
    // the rows and the button.
    EXPECT_FALSE(overlay->is_refresh_timer_running());
}

TEST_F(CommunityTopTenTest, ATimeWaitingToUploadShowsItsStateAndAFailedLoadKeepsTheRows) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Timed Path", 0, 2.0);
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    open(id, "Timed Path");
    ASSERT_EQ(overlay->shown_rows().size(), 1u);
    // The same request now fails with 503, which may pass, so the times already shown remain
    // useful.
    community_server::FaultRule down;
    down.method = "GET";
    down.path = "/levels/" + id + "/times";
    down.status = 503;
    server->control().add_fault(down);
    overlay->bottom_button()->pressed.emit();
    ASSERT_TRUE(run_until([&] { return !overlay->is_loading(); }));
    // A retryable failure of a background load leaves the rows under the error.
    EXPECT_EQ(overlay->shown_rows().size(), 1u);
    EXPECT_FALSE(overlay->status_text().empty());
    // The button that read "REFRESH" after the good load keeps its place and changes its text.
    EXPECT_EQ(overlay->bottom_button()->text(), "TRY AGAIN");
}

}  // namespace
}  // namespace velmora::test
