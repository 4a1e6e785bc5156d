/*
 * Plays finished runs through the real service against a test server and watches each time move
 * from the pending list to a published, retried or dropped state. The tests share one pattern:
 * sign in, place a fault rule on the server, finish a level, wait for the sync state to settle,
 * then compare that state with what is left in the pending list. Replies for the top ten are
 * scripted so that their validation can be checked row by row. The last test needs no server and
 * checks which authorization codes may reach the player.
 */
#include <string>

#include <gtest/gtest.h>

#include "community_online_fixture.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;
using Service = CommunityLevelService;

class WorldTimesTest : public CommunityOnlineTest {
protected:
    std::string state_of(const std::string &id) {
        return service->get_world_time_sync_state(id).value("state", "");
    }
    // Waits for the upload to reach a resting state, not for success: "retrying" counts too,
    // although its entry is still pending. Callers therefore check state_of afterwards. A level
    // without a report has the state "", which keeps the wait going.
    bool settles(const std::string &id) {
        return run_until([&] {
            const std::string state = state_of(id);
            return state == "published" || state == "outside_top10" || state == "unavailable" ||
                   state == "retrying";
        });
    }
    // A Top 10 reply of exactly this text for the level.
    void answer_top_times(const std::string &id, const std::string &rows) {
        // A rule left by an earlier call would answer the request below in place of the server, so
        // the rules go first.
        server->control().clear_faults();
        CommunityResult real = run(service->get_top_times(id));
        ASSERT_TRUE(real.ok) << real.error;
        FaultRule rule;
        rule.method = "GET";
        rule.path = "/levels/" + id + "/times";
        // The revision comes from the server's own reply, so only the rows can make the scripted
        // one invalid. The rows are pasted in as raw JSON and must be a complete array.
        rule.raw_body = R"({"level_id":")" + id + R"(","course_revision":")" +
                        real.value("course_revision").get<std::string>() + R"(","rows":)" + rows + "}";
        server->control().add_fault(rule);
    }
};

TEST_F(WorldTimesTest, AFinishedRunIsUploadedAndShowsInTheTopTen) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Timed Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    EXPECT_EQ(state_of(id), "published");
    EXPECT_TRUE(service->_pending_world_times.empty());
    CommunityResult top = run(service->get_top_times(id));
    ASSERT_TRUE(top.ok) << top.error;
    ASSERT_EQ(top.value("rows").size(), 1u);
    EXPECT_EQ(top.value("rows")[0]["player_name"], "Ann");
    // A run of 2.0 seconds is reported in milliseconds; anything from 1980 to 2020 passes.
    EXPECT_NEAR(top.value("rows")[0]["milliseconds"].get<double>(), 2000, 20);

    // A slower run of the same course version queues nothing.
    finish_again(id, 3.0);
    EXPECT_TRUE(service->_pending_world_times.empty());
}

TEST_F(WorldTimesTest, AFailedUploadRetriesOnTheTimer) {
    sign_in("p1", "Ann");
    FaultRule down;
    down.method = "POST";
    down.path = "/levels/*";
    // The rule answers a single upload, so the later retry reaches the real handler without the
    // rule being cleared.
    down.times = 1;
    down.status = 503;
    server->control().add_fault(down);
    const std::string id = download_and_finish("Retry Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    EXPECT_EQ(state_of(id), "retrying");
    EXPECT_TRUE(service->get_world_time_sync_state(id)["retryable"].get<bool>());
    EXPECT_EQ(service->_pending_world_times.size(), 1u);  // kept for the next try
    // The 30-second gate, then the timer's next round.
    advance(31.0);
    // Waiting with settles could end at once here, since "retrying" already satisfies it.
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    EXPECT_TRUE(service->_pending_world_times.empty());
}

TEST_F(WorldTimesTest, ACourseGoneAtSubmissionDropsTheTime) {
    sign_in("p1", "Ann");
    FaultRule gone;
    gone.method = "POST";
    gone.path = "/levels/*";
    // Unlike the 503 above, a 404 is final: the entry leaves the pending list and no retry is
    // kept.
    gone.status = 404;
    server->control().add_fault(gone);
    const std::string id = download_and_finish("Gone Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    EXPECT_EQ(state_of(id), "unavailable");
    EXPECT_TRUE(service->_pending_world_times.empty());
}

TEST_F(WorldTimesTest, AnotherPlayersTimeWaitsForThem) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Shared Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    // A second run while the server cannot be reached stays in the journal.
    server->control().add_fault([] {
        FaultRule down;
        down.status = 503;
        return down;
    }());
    // 1.0 beats the published 2.0, so this run is queued, where a slower one would not be.
    finish_again(id, 1.0);
    ASSERT_TRUE(settles(id));
    // Confirms there is an entry to protect; without it the count checked under the second player
    // would prove nothing.
    ASSERT_EQ(service->_pending_world_times.size(), 1u);
    server->control().clear_faults();

    sign_in("p2", "Bea");
    service->sync_pending_times();
    advance(1.0);
    // Still one entry after a sync with a working server: Bea's session neither sends Ann's time
    // nor throws it away.
    EXPECT_EQ(service->_pending_world_times.size(), 1u);
    EXPECT_TRUE(service->get_world_time_sync_state(id).empty());  // nothing to say to Bea

    sign_in("p1", "Ann");
    service->sync_pending_times();
    // Ann's return is enough to send the kept entry; the level is not played again.
    ASSERT_TRUE(run_until([&] { return service->_pending_world_times.empty(); }));
    EXPECT_EQ(state_of(id), "published");
}

TEST_F(WorldTimesTest, TheTopTenIsRefusedWholeWhenAnyRowIsWrong) {
    const std::string id = seed("Ranked Path");
    struct Case {
        const char *name;
        std::string rows;
        bool ok;
    };
    // Ranks run from 1 to 11 without a gap and the equal times are allowed, so the row count is
    // the only thing wrong.
    std::string eleven = "[";
    for (int i = 1; i <= 11; ++i)
        eleven += (i > 1 ? "," : "") + std::string(R"({"rank":)") + std::to_string(i) +
                  R"(,"player_name":"P","milliseconds":1000})";
    eleven += "]";
    // Each refused case breaks one rule. Equal times pass as long as the ranks still count up,
    // while 500 followed by 400 does not. A day is 24 * 60 * 60 * 1000 = 86400000 milliseconds, so
    // 86400001 is the first value beyond it.
    const Case cases[] = {
        {"equal times", R"([{"rank":1,"player_name":"A","milliseconds":500},{"rank":2,"player_name":"B","milliseconds":500}])", true},
        {"eleven rows", eleven, false},
        {"rank gap", R"([{"rank":1,"player_name":"A","milliseconds":500},{"rank":3,"player_name":"B","milliseconds":600}])", false},
        {"falling times", R"([{"rank":1,"player_name":"A","milliseconds":500},{"rank":2,"player_name":"B","milliseconds":400}])", false},
        {"zero", R"([{"rank":1,"player_name":"A","milliseconds":0}])", false},
        {"over a day", R"([{"rank":1,"player_name":"A","milliseconds":86400001}])", false},
        {"blank name", R"([{"rank":1,"player_name":"   ","milliseconds":500}])", false},
    };
    for (const Case &c : cases) {
        answer_top_times(id, c.rows);
        CommunityResult top = run(service->get_top_times(id));
        EXPECT_EQ(top.ok, c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(top.error, "The community server returned invalid data.") << c.name;
            // The rank gap case has a valid first row, and even that one must not come through.
            EXPECT_TRUE(top.value("rows").empty()) << c.name;
        }
    }
    // An overlong name is no reason to refuse the reply: 40 characters are cut to 32 and the row
    // is kept.
    answer_top_times(id, R"([{"rank":1,"player_name":")" + std::string(40, 'n') + R"(","milliseconds":500}])");
    EXPECT_EQ(run(service->get_top_times(id)).value("rows")[0]["player_name"], std::string(32, 'n'));
    EXPECT_FALSE(run(service->get_top_times("draft-1")).retryable);
}

TEST(WorldTimeCodes, OnlyPublicCodesAreShownWithTheirExplanation) {
    struct Case {
        const char *code;
        bool shown;
        const char *explanation;
    };
    // A code is shown only if its prefix, status and reason all fit. The refused ones fail in one
    // part each: an unknown reason, a status of 600, which is outside the HTTP range, and a code
    // without the token exchange prefix.
    const Case cases[] = {
        {"google_token_exchange_400_invalid_grant", true,
         "Google's authorization expired or was rejected. A new authorization will be requested "
         "automatically."},
        {"google_token_exchange_401_invalid_client", true,
         "The Community server's Google configuration needs to be corrected. You do not need to "
         "reconnect."},
        {"google_token_exchange_400_made_up", false, nullptr},
        {"google_token_exchange_600_invalid_grant", false, nullptr},
        {"session_invalid", false, nullptr},
    };
    for (const Case &c : cases) {
        const std::string shown = CommunityLevelService::_world_time_public_error_code(c.code);
        EXPECT_EQ(shown.empty(), !c.shown) << c.code;
        if (c.explanation) {
            // Takes the filtered code, not the raw one, so the explanation is looked up from what
            // the player would see.
            EXPECT_EQ(CommunityLevelService::_world_time_auth_explanation(shown, "fallback"),
                      c.explanation);
        }
    }
    // A hidden code is filtered to an empty string, which leads here to the caller's fallback
    // text.
    EXPECT_EQ(CommunityLevelService::_world_time_auth_explanation("", "fallback"), "fallback");
}

}  // namespace
}  // namespace velmora::test
