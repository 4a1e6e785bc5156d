/*
 * Checks the functions that decide what the rankings screen says, with no scene tree, plugin or
 * server. Each test hands in JSON or a set of plain facts and compares the returned value. A load
 * result becomes a LoadOutcome through read_result(), and such an outcome is what
 * bottom_button_after() uses to choose the button. The state of an upload is turned separately
 * into box text and buttons, into a details text and into a record for copying.
 */
#include <gtest/gtest.h>

#include "game/services/map_rankings_model.h"

namespace velmora::map_rankings {
namespace {

using engine::Json;

TEST(MapRankingsModel, TimesReadWithUnpaddedHoursFromOneHour) {
    struct Case {
        std::int64_t ms;
        const char *shown;
    };
    // 3723004 ms is 1 h (3600000), 2 min (120000) and 3.004 s. Negative input reads as zero, 59999
    // is not rounded up to a minute, and 30 hours do not wrap at 24.
    for (auto [ms, shown] : std::initializer_list<Case>{{83456, "01:23.456"},
                                                        {3723004, "1:02:03.004"},
                                                        {0, "00:00.000"},
                                                        {-40, "00:00.000"},
                                                        {3600000, "1:00:00.000"},
                                                        {59999, "00:59.999"},
                                                        {36000000 * 3 + 1, "30:00:00.001"}})
        EXPECT_EQ(format_milliseconds(ms), shown) << ms;
}

TEST(MapRankingsModel, OnlyTheFirstTenEntriesWithATimeAreShownAsReceived) {
    Json rows = Json::array();
    rows.push_back({{"rank", 0}, {"player_name", "Zero\nRank"}, {"milliseconds", 1000}});
    // An entry that is not an object is skipped but still uses up one of the ten places, as does
    // the one with time 0 below.
    rows.push_back("not a record");
    rows.push_back({{"rank", 3}, {"player_name", "NoTime"}, {"milliseconds", 0}});
    rows.push_back({{"player_name", "NoRank"}, {"milliseconds", 1500}});
    rows.push_back({{"rank", 7}, {"player_name", "Seven"}, {"milliseconds", 2000}});
    // With the five entries above this makes 13. Only i = 0 to 4 fall within the first ten, so the
    // last rank shown is 10 + 4 = 14.
    for (int i = 0; i < 8; ++i)
        rows.push_back({{"rank", 10 + i}, {"player_name", "P"}, {"milliseconds", 3000 + i}});
    const LoadOutcome outcome = read_result({{"ok", true}, {"rows", rows}});
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.status, "");
    // Ten entries looked at; the non-record and the one without a time leave 8 rows.
    ASSERT_EQ(outcome.rows.size(), 8u);
    // Rank 0 and a missing rank both show as a dash, and the line break in the name becomes a
    // blank so that the row stays on one line.
    EXPECT_EQ(outcome.rows[0].rank, "—");
    EXPECT_EQ(outcome.rows[0].player_name, "Zero Rank");
    EXPECT_EQ(outcome.rows[0].time, "00:01.000");
    EXPECT_EQ(outcome.rows[1].rank, "—");
    EXPECT_EQ(outcome.rows[2].rank, "7");
    EXPECT_EQ(outcome.rows.back().rank, "14");  // not renumbered
}

TEST(MapRankingsModel, StatusLineOfEachKindOfResult) {
    struct Case {
        const char *name;
        Json result;
        const char *status;
        bool retryable;
    };
    // An outcome can be tried again unless the result says "retryable" false, and an absent "ok"
    // counts as failure. A success whose rows are no list gets the default error, not the text for
    // an empty board.
    const std::vector<Case> cases = {
        {"empty success", {{"ok", true}, {"rows", Json::array()}}, NO_TIMES_YET, true},
        {"failure without text", {{"ok", false}}, DEFAULT_ERROR, true},
        {"failure with text", {{"ok", false}, {"error", "Server down."}}, "Server down.", true},
        {"no rows list", {{"ok", true}, {"rows", "x"}}, DEFAULT_ERROR, true},
        {"not worth another try",
         {{"ok", false}, {"error", "Gone."}, {"retryable", false}},
         "Gone.",
         false},
        {"nothing at all", Json::object(), DEFAULT_ERROR, true},
    };
    for (const Case &c : cases) {
        const LoadOutcome outcome = read_result(c.result);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.retryable, c.retryable) << c.name;
    }
}

TEST(MapRankingsModel, TheBottomButtonAfterALoad) {
    // The three outcomes differ in what the button depends on: success, a failure worth another
    // try and a final failure.
    const LoadOutcome ok{.ok = true, .retryable = true, .status = "", .rows = {}};
    const LoadOutcome again{.ok = false, .retryable = true, .status = "x", .rows = {}};
    const LoadOutcome never{.ok = false, .retryable = false, .status = "x", .rows = {}};
    struct Case {
        const char *name;
        bool community;
        LoadOutcome outcome;
        const char *blocked;
        bool signed_in;
        BottomButton button;
    };
    // Community mode offers a refresh after success even when signed out; solo mode never does.
    // After a retryable solo failure a blocking text comes first and hides the button, then the
    // sign-in decides between trying again and connecting.
    const std::vector<Case> cases = {
        {"community success", true, ok, "", false, BottomButton::Refresh},
        {"community retryable failure", true, again, "", true, BottomButton::TryAgain},
        {"community final failure", true, never, "", true, BottomButton::Hidden},
        {"solo success", false, ok, "", true, BottomButton::Hidden},
        {"solo final failure", false, never, "", true, BottomButton::Hidden},
        {"solo retryable, signed in", false, again, "", true, BottomButton::TryAgain},
        {"solo retryable, signed out", false, again, "", false, BottomButton::Connect},
        {"solo retryable, now blocked", false, again, "Reopen.", false, BottomButton::Hidden},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bottom_button_after(c.community, c.outcome, c.blocked, c.signed_in), c.button)
            << c.name;
}

TEST(MapRankingsModel, TheFirstSoloBlockingReasonWins) {
    // Nothing blocks here. The checks below start from a copy and spoil one fact or two.
    SoloFacts open{.bridge = true,
                   .play_games_configured = true,
                   .privacy_present = true,
                   .restricted = false,
                   .restart_pending = false,
                   .leaderboards_present = true,
                   .signed_in = true,
                   .board_available = true};
    EXPECT_EQ(solo_blocked_reason(open), "");
    SoloFacts f = open;
    f.bridge = false;
    // Two facts are spoilt together to test the order: the missing bridge is named before the
    // restricted profile, which in turn is named before the pending restart.
    f.restricted = true;
    EXPECT_EQ(solo_blocked_reason(f),
              "World rankings are not available yet. Your best times are saved on this device.");
    f = open;
    f.restricted = true;
    f.restart_pending = true;
    EXPECT_EQ(solo_blocked_reason(f),
              "This profile uses offline play. Online services and advertising are disabled.");
    f = open;
    f.restart_pending = true;
    EXPECT_EQ(solo_blocked_reason(f), "Your choice is saved. Reopen Velmora to apply it.");
    f = open;
    // This copy is not reset before the last check, so there the board is still unavailable while
    // nobody is signed in.
    f.board_available = false;
    EXPECT_EQ(solo_blocked_reason(f),
              "This leaderboard is not available yet. Your personal best is saved on this device.");
    // Nobody signed in: the board is not looked at; the connection is offered first.
    f.signed_in = false;
    EXPECT_EQ(solo_blocked_reason(f), "");
}

TEST(MapRankingsModel, TheUploadBoxButtonsFollowTheStateAndTheSignIn) {
    struct Case {
        const char *name;
        Json state;
        bool signed_in;
        bool retry, connect;
    };
    // Retry needs a signed-in player, a retryable state and no back-off time left. Connect needs
    // "needs_connection" and a player who is not signed in, so a pending upload without that flag
    // shows neither button when signed out.
    const std::vector<Case> cases = {
        {"pending, signed in",
         {{"state", "pending"}, {"message", "m"}, {"retryable", true}},
         true,
         true,
         false},
        {"pending, signed out", {{"state", "pending"}, {"retryable", true}}, false, false, false},
        {"waiting with a back-off",
         {{"state", "waiting"}, {"retryable", true}, {"retry_after_seconds", 30}},
         true,
         false,
         false},
        {"local only, nobody signed in",
         {{"state", "local_only"}, {"needs_connection", true}},
         false,
         false,
         true},
        {"local only, signed in since",
         {{"state", "local_only"}, {"needs_connection", true}},
         true,
         false,
         false},
        {"published", {{"state", "published"}, {"retryable", false}}, true, false, false},
    };
    for (const Case &c : cases) {
        const UploadStatus status = upload_status(c.state, c.signed_in);
        EXPECT_TRUE(status.shown) << c.name;
        EXPECT_EQ(status.retry, c.retry) << c.name;
        EXPECT_EQ(status.connect, c.connect) << c.name;
    }
    // With no state, or with something that is not an object, there is nothing to tell and the box
    // stays hidden.
    EXPECT_FALSE(upload_status(Json::object(), true).shown);
    EXPECT_FALSE(upload_status(Json("text"), true).shown);
}

TEST(MapRankingsModel, TheUploadTextLeadsWithThePlayersTime) {
    const UploadStatus status = upload_status(
        {{"message", "  Your world time is published. "}, {"milliseconds", 83456}}, true);
    // The blank at the end is gone while the two leading ones stay, because they now stand inside
    // the text, after the line with the time.
    EXPECT_EQ(status.text, "YOUR TIME: 01:23.456\n  Your world time is published.");
}

TEST(MapRankingsModel, DetailsBlocksAreCleanedCutAndSeparated) {
    // Longer than the 400 characters an error may take up, so the cut becomes visible further
    // down.
    const std::string long_error(500, 'e');
    // The stage mixes a line break with too much text: both the cleaning and the length limit have
    // to work on the same value.
    Json state = {{"message", "Uploading your world time…"},
                  {"error", "Bad\x01 answer (Google Play Games: -12)"},
                  {"stage", std::string("sub\nmission") + std::string(100, 's')},
                  {"error_code", "code_1"},
                  {"status", 503}};
    const std::string details = upload_details(state);
    // Control characters are removed, not replaced by blanks as in player names. The stage is cut
    // to 80 characters: the 10 of "submission" and 70 times "s".
    EXPECT_EQ(details,
              "Uploading your world time…\n\nBad answer (Google Play Games: -12)\n\n"
              "Upload step: submission" +
                  std::string(70, 's') + "\n\nError code: code_1\n\nHTTP status: 503");
    // Status 0 means there is no HTTP answer to report, so no status block is expected.
    state = {{"message", "m"}, {"error", long_error}, {"status", 0}};
    EXPECT_EQ(upload_details(state), "m\n\n" + std::string(400, 'e'));
    EXPECT_EQ(upload_details({{"message", "m"}}), "m");
}

TEST(MapRankingsModel, TheCopiedRecordHoldsOnlyPlainMembers) {
    // "error" is on the list of copied members but holds an object here, and "other" is not on the
    // list; both have to be missing from the copy.
    const Json state = {{"state", "retrying"},   {"milliseconds", 1200},    {"retryable", true},
                        {"stage", "submission"}, {"error", Json::object()}, {"status", 503},
                        {"other", "left out"}};
    const Json copied = copied_details(state, "abc", "1.0.0");
    // The level id and the version are not part of the state; they come from the arguments and are
    // added to the record.
    EXPECT_EQ(copied, (Json{{"map_id", "abc"},
                            {"version", "1.0.0"},
                            {"state", "retrying"},
                            {"milliseconds", 1200},
                            {"retryable", true},
                            {"stage", "submission"},
                            {"status", 503}}));
}

}  // namespace
}  // namespace velmora::map_rankings
