// The world-time uploader behind the community service, against the local community server:
// what is journalled, when an upload starts and retries, what settles a time and the Top 10's
// checks.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "game/community/world_time_uploader.h"
#include "game/level/velmora_level_package.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;
using Service = CommunityLevelService;

// Drives the whole service against the local server. The helpers wait on the state the service
// reports and plant faults on the server, so a test sees the same path as a real upload.
class WorldTimesTest : public CommunityOnlineTest {
protected:
    // A level without a state gives "", so a comparison fails plainly where a missing field could
    // otherwise throw.
    std::string state_of(const std::string &id) {
        return service->get_world_time_sync_state(id).value("state", "");
    }
    // Waits until an upload attempt has an outcome. "retrying" counts although the time is still
    // journalled, so callers check state_of afterwards to learn which outcome it was; "pending"
    // and "waiting" do not end the wait.
    bool settles(const std::string &id) {
        return run_until([&] {
            const std::string state = state_of(id);
            return state == "published" || state == "outside_top10" || state == "unavailable" ||
                   state == "retrying";
        });
    }
    // The next time upload meets a server that is down.
    void fail_next_upload() {
        // The rule covers one POST only, so the ranking lookup, a GET, still passes and the next
        // attempt meets a working server. The path has a wildcard because the level's id is not
        // known until it has been seeded.
        FaultRule down;
        down.method = "POST";
        down.path = "/levels/*";
        down.times = 1;
        down.status = 503;
        server->control().add_fault(down);
    }
    // A Top 10 reply of exactly this text for the level.
    void answer_top_times(const std::string &id, const std::string &rows) {
        // An earlier rule would answer the request below in place of the server, so the faults go
        // first.
        server->control().clear_faults();
        CommunityResult real = run(service->get_top_times(id));
        // A failed ASSERT leaves only this helper, not the test that called it; the test would go
        // on without the rule.
        ASSERT_TRUE(real.ok) << real.error;
        FaultRule rule;
        rule.method = "GET";
        rule.path = "/levels/" + id + "/times";
        // The body is put together as text so that wrong rows reach the client unchanged. It
        // borrows the real course revision, which leaves the rows as the only thing a case can get
        // wrong.
        rule.raw_body = R"({"level_id":")" + id + R"(","course_revision":")" +
                        real.value("course_revision").get<std::string>() + R"(","rows":)" + rows +
                        "}";
        server->control().add_fault(rule);
    }
};

TEST_F(WorldTimesTest, AFinishedRunIsUploadedAndShowsInTheTopTen) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Timed Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    // settles also accepts failed outcomes, so the state is checked by itself.
    EXPECT_EQ(state_of(id), "published");
    EXPECT_TRUE(service->world_times().pending().empty());
    CommunityResult top = run(service->get_top_times(id));
    ASSERT_TRUE(top.ok) << top.error;
    ASSERT_EQ(top.value("rows").size(), 1u);
    EXPECT_EQ(top.value("rows")[0]["player_name"], "Ann");
    EXPECT_NEAR(top.value("rows")[0]["milliseconds"].get<double>(), 2000, 20);

    // A slower run of the same course version queues nothing.
    finish_again(id, 3.0);
    EXPECT_TRUE(service->world_times().pending().empty());
}

TEST_F(WorldTimesTest, AFailedUploadRetriesOnTheTimer) {
    sign_in("p1", "Ann");
    // Planted before the run, because the upload can start as soon as the run has finished.
    fail_next_upload();
    const std::string id = download_and_finish("Retry Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    EXPECT_EQ(state_of(id), "retrying");
    EXPECT_TRUE(service->get_world_time_sync_state(id)["retryable"].get<bool>());
    EXPECT_EQ(service->world_times().pending().size(), 1u);  // kept for the next try
    // The 30-second gate, then the timer's next round.
    advance(31.0);
    // The fault was good for one request and is used up, so this second attempt goes through.
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    EXPECT_TRUE(service->world_times().pending().empty());
}

TEST_F(WorldTimesTest, ACourseGoneAtSubmissionDropsTheTime) {
    sign_in("p1", "Ann");
    FaultRule gone;
    gone.method = "POST";
    gone.path = "/levels/*";
    gone.status = 404;
    server->control().add_fault(gone);
    const std::string id = download_and_finish("Gone Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    // A 404 for the submission is final: the time leaves the journal, where a 503 would have kept
    // it for another try.
    EXPECT_EQ(state_of(id), "unavailable");
    EXPECT_TRUE(service->world_times().pending().empty());
}

TEST_F(WorldTimesTest, AnotherPlayersTimeWaitsForThem) {
    sign_in("p1", "Ann");
    const std::string id = download_and_finish("Shared Path", 0, 2.0);
    ASSERT_TRUE(settles(id));
    // A second run while the server cannot be reached stays in the journal.
    server->control().add_fault([] {
        // No method or path narrows this rule, so it is not limited to the submission as the one
        // in fail_next_upload is.
        FaultRule down;
        down.status = 503;
        return down;
    }());
    // 1.0 s beats the 2.0 s already published. A slower run would queue nothing and leave no entry
    // to test with.
    finish_again(id, 1.0);
    ASSERT_TRUE(settles(id));
    ASSERT_EQ(service->world_times().pending().size(), 1u);
    server->control().clear_faults();

    sign_in("p2", "Bea");
    // Asking for a sync while Bea is signed in must not send Ann's entry. The second that follows
    // gives a wrong upload time to show itself as a missing entry.
    service->sync_pending_times();
    advance(1.0);
    EXPECT_EQ(service->world_times().pending().size(), 1u);
    EXPECT_TRUE(service->get_world_time_sync_state(id).empty());  // nothing to say to Bea

    sign_in("p1", "Ann");
    service->sync_pending_times();
    // The entry was only held back, so it uploads once its owner is signed in again, without a new
    // run.
    ASSERT_TRUE(run_until([&] { return service->world_times().pending().empty(); }));
    EXPECT_EQ(state_of(id), "published");
}

TEST_F(WorldTimesTest, TheTopTenIsRefusedWholeWhenAnyRowIsWrong) {
    const std::string id = seed("Ranked Path");
    struct Case {
        const char *name;
        std::string rows;
        bool ok;
    };
    // Each of the eleven rows is valid by itself, with ranks 1 to 11 and equal times, so only
    // their number breaks the rule.
    std::string eleven = "[";
    for (int i = 1; i <= 11; ++i)
        eleven += (i > 1 ? "," : "") + std::string(R"({"rank":)") + std::to_string(i) +
                  R"(,"player_name":"P","milliseconds":1000})";
    eleven += "]";
    // Ranks must run without a gap and times may repeat but not fall: 500 then 500 passes, 500
    // then 400 does not. A time lies between 1 and 86,400,000 ms, a full day, so 86400001 is one
    // too many.
    const Case cases[] = {
        {"equal times",
         R"([{"rank":1,"player_name":"A","milliseconds":500},{"rank":2,"player_name":"B","milliseconds":500}])",
         true},
        {"eleven rows", eleven, false},
        {"rank gap",
         R"([{"rank":1,"player_name":"A","milliseconds":500},{"rank":3,"player_name":"B","milliseconds":600}])",
         false},
        {"falling times",
         R"([{"rank":1,"player_name":"A","milliseconds":500},{"rank":2,"player_name":"B","milliseconds":400}])",
         false},
        {"zero", R"([{"rank":1,"player_name":"A","milliseconds":0}])", false},
        {"over a day", R"([{"rank":1,"player_name":"A","milliseconds":86400001}])", false},
        {"blank name", R"([{"rank":1,"player_name":"   ","milliseconds":500}])", false},
    };
    for (const Case &c : cases) {
        // Replaces the rule of the case before, so the cases do not depend on their order.
        answer_top_times(id, c.rows);
        CommunityResult top = run(service->get_top_times(id));
        EXPECT_EQ(top.ok, c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(top.error, "The community server returned invalid data.") << c.name;
            // A refused reply still has a rows field, but an empty one: valid rows beside a wrong
            // one are not passed on.
            EXPECT_TRUE(top.value("rows").empty()) << c.name;
        }
    }
    // An overlong name is no reason for refusal. It is cut, here from 40 characters to 32, and the
    // row is kept.
    answer_top_times(
        id, R"([{"rank":1,"player_name":")" + std::string(40, 'n') + R"(","milliseconds":500}])");
    EXPECT_EQ(run(service->get_top_times(id)).value("rows")[0]["player_name"],
              std::string(32, 'n'));
    // "draft-1" is not a public level id, so asking again could not help and the result must say
    // so.
    EXPECT_FALSE(run(service->get_top_times("draft-1")).retryable);
}

TEST(WorldTimeCodes, OnlyPublicCodesAreShownWithTheirExplanation) {
    struct Case {
        const char *code;
        bool shown;
        const char *explanation;
    };
    // A code passes only when its status and its reason are both accepted. "made_up" fails on the
    // reason, 600 on the status, and session_invalid does not have the form at all.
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
        // A code that may not be shown comes back as an empty string, not as an error.
        const std::string shown = WorldTimeUploader::public_error_code(c.code);
        EXPECT_EQ(shown.empty(), !c.shown) << c.code;
        if (c.explanation) {
            // The explanation is looked up with the filtered code, so what the filter accepts must
            // also be known to auth_explanation.
            EXPECT_EQ(WorldTimeUploader::auth_explanation(shown, "fallback"), c.explanation);
        }
    }
    // The empty code is what the filter returns for a hidden one, so chaining the two calls ends
    // in the fallback text.
    EXPECT_EQ(WorldTimeUploader::auth_explanation("", "fallback"), "fallback");
}

TEST_F(WorldTimesTest, OnlyALevelThatCannotHaveTimesIsNotWorthAnotherTry) {
    const std::string id = seed("Flagged Path");
    struct Case {
        const char *name;
        std::string level_id;
        std::optional<int> status;
        std::optional<std::string> raw_body;
        bool online;
        bool retryable;
    };
    // Only a malformed id, 404 and 410 rule out another try. A body that is no object or names
    // another level counts as a passing server fault. The "other level" reply has a well-formed
    // id, revision and rows, so the mismatch alone makes it fail.
    const Case cases[] = {
        {"not a public id", "draft-1", std::nullopt, std::nullopt, true, false},
        {"gone", id, 404, std::nullopt, true, false},
        {"removed", id, 410, std::nullopt, true, false},
        {"server error", id, 503, std::nullopt, true, true},
        {"not an object", id, std::nullopt, "[]", true, true},
        {"other level", id, std::nullopt,
         R"({"level_id":"0123456789abcdef0123456789abcdef","course_revision":")" +
             std::string(64, 'a') + R"(","rows":[]})",
         true, true},
        {"privacy closed", id, std::nullopt, std::nullopt, false, true},
    };
    for (const Case &c : cases) {
        server->control().clear_faults();
        // The malformed id and the closed privacy setting need no rule; they have to fail without
        // any fault on the server.
        if (c.status || c.raw_body) {
            FaultRule rule;
            rule.method = "GET";
            rule.path = "/levels/" + id + "/times";
            rule.status = c.status;
            rule.raw_body = c.raw_body;
            server->control().add_fault(rule);
        }
        set_online(c.online);
        CommunityResult top = run(service->get_top_times(c.level_id));
        // Access is opened again before the checks, so that the case with closed privacy does not
        // leak into whatever runs next.
        set_online(true);
        EXPECT_FALSE(top.ok) << c.name;
        EXPECT_TRUE(top.value("rows").empty()) << c.name;
        // The flag is checked both on the result and in its JSON form below, since readers of the
        // JSON fall back to true when the field is absent.
        EXPECT_EQ(top.retryable, c.retryable) << c.name;
        // Read as a record, a missing flag counts as worth another try.
        EXPECT_EQ(top.to_json().value("retryable", true), c.retryable) << c.name;
    }
}

TEST_F(WorldTimesTest, ATimeNoBetterThanOneAcceptedInThisRunIsSettledWithoutUploading) {
    sign_in("p1", "Ann");
    // The failed upload is what leaves the 3.0 s entry in the journal, ready to be copied.
    fail_next_upload();
    const std::string id = download_and_finish("Settled Path", 0, 3.0);
    ASSERT_TRUE(settles(id));
    ASSERT_EQ(service->world_times().pending().size(), 1u);
    // The journal's text while it holds only the 3.0 s entry. It has to be read before the better
    // run, which takes that entry's place.
    const std::string slower = read(Service::PENDING_WORLD_TIMES_PATH);
    // A better time of the same course version is accepted meanwhile.
    finish_again(id, 2.0);
    ASSERT_TRUE(run_until([&] { return state_of(id) == "published"; }));
    ASSERT_TRUE(service->world_times().pending().empty());
    // About 2000 ms, from the 2.0 s run. The service must still know this value when the 3.0 s
    // entry comes back.
    const std::int64_t accepted =
        service->get_world_time_sync_state(id)["milliseconds"].get<std::int64_t>();
    ASSERT_LT(accepted, 3000);
    // The slower time turns up in the journal again, as after a removal that was not saved.
    write(Service::PENDING_WORLD_TIMES_PATH, slower);
    // Rereads the journal in the same service. A restart would not do here, because the rule under
    // test concerns times accepted in this run of the game.
    service->world_times().load();
    ASSERT_EQ(service->world_times().pending().size(), 1u);
    // Connected only now, and the request log cleared below, so both cover the returned entry
    // alone and not the real upload before it.
    int finished = 0;
    service->world_time_submission_finished.connect(
        [&](const std::string &, const CommunityResult &) { ++finished; });
    server->control().clear_recorded();
    service->sync_pending_times();
    ASSERT_TRUE(run_until([&] { return service->world_times().pending().empty(); }));
    const engine::Json state = service->get_world_time_sync_state(id);
    EXPECT_EQ(state.value("state", ""), "published");
    EXPECT_EQ(state.value("stage", ""), "complete");
    // The state reports the better accepted time, not the 3000 or so of the entry that was just
    // dropped.
    EXPECT_EQ(state.value("milliseconds", 0), accepted);
    // The default of -1 sets a missing field apart from a status of 0, which stands here because
    // no server reply was involved.
    EXPECT_EQ(state.value("status", -1), 0);
    EXPECT_EQ(finished, 0);
    // Neither the ranking lookup nor the submission may go out: both use this path, so the method
    // does not matter.
    for (const auto &request : server->control().recorded())
        EXPECT_NE(request.path, "/levels/" + id + "/times") << request.method;
}

TEST_F(WorldTimesTest, TheJournalKeepsOnlyWellFormedEntriesAcrossARestart) {
    const std::string key(64, 'a');
    // An entry that passes each check; the cases below change its key or a single field, so a
    // refusal can have only one cause.
    const engine::Json good = {{"level_id", std::string(32, 'b')},
                               {"milliseconds", 1500},
                               {"course_revision", std::string(64, 'c')},
                               {"fingerprint", "import-" + std::string(64, 'd')},
                               {"api_url", server->base_url()},
                               {"owner", std::string(64, 'e')}};
    struct Case {
        const char *name;
        std::string key;
        const char *field;  // nullptr: the entry as it is
        engine::Json value;
        bool kept;
    };
    // The limits are tried from both sides: 86400000 is kept and 86400001 refused, 1500.0 is kept
    // and 1500.5 refused. An empty revision is allowed, since a time may be queued before its
    // course was looked up, but "abc" is not.
    const Case cases[] = {
        {"well formed", key, nullptr, nullptr, true},
        {"no revision yet", key, "course_revision", "", true},
        {"a whole real time", key, "milliseconds", 1500.0, true},
        {"a full day", key, "milliseconds", 86400000, true},
        {"short key", std::string(63, 'a'), nullptr, nullptr, false},
        {"upper-case key", std::string(64, 'A'), nullptr, nullptr, false},
        {"fingerprint without its prefix", key, "fingerprint", std::string(64, 'd'), false},
        {"address the rule refuses", key, "api_url", "ftp://127.0.0.1/", false},
        {"zero time", key, "milliseconds", 0, false},
        {"more than a day", key, "milliseconds", 86400001, false},
        {"fractional time", key, "milliseconds", 1500.5, false},
        {"time as text", key, "milliseconds", "1500", false},
        {"upper-case level id", key, "level_id", std::string(32, 'B'), false},
        {"short owner", key, "owner", std::string(63, 'e'), false},
        {"revision of the wrong length", key, "course_revision", "abc", false},
    };
    for (const Case &c : cases) {
        engine::Json entry = good;
        if (c.field) entry[c.field] = c.value;
        // A field the journal does not know is dropped on load without costing the entry its
        // place, so it is missing from expected below.
        entry["note"] = "dropped";
        // The second entry is never valid. A count of 1 for a kept case thus also shows that one
        // bad entry does not take the good one with it.
        engine::Json journal = {{c.key, entry}, {std::string(64, 'f'), "not an object"}};
        write(Service::PENDING_WORLD_TIMES_PATH, engine::canonical_json(journal));
        // The journal must be on disk before the restart, because the entries are checked as they
        // are read back.
        restart();
        const engine::Json &kept = service->world_times().pending();
        ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
        if (!c.kept) continue;
        engine::Json expected = good;
        if (c.field) expected[c.field] = c.value;
        // Turns the 1500.0 of one case into the integer 1500 that loading is expected to produce.
        expected["milliseconds"] = std::llround(expected["milliseconds"].get<double>());
        EXPECT_EQ(kept[c.key], expected) << c.name;
        // The type is checked apart from the value: a real number in the file has to become an
        // integer, even when the two compare as equal.
        EXPECT_TRUE(kept[c.key]["milliseconds"].is_number_integer()) << c.name;
    }
}

TEST_F(WorldTimesTest, AFinishedRunIsQueuedOnlyWhenEligibleAndBetter) {
    sign_in("p1", "Ann");
    const std::string id = seed("Queued Path");
    ASSERT_TRUE(run(service->download_level({{"id", id}})).ok);
    // queue_completed is given the level as the library has cached it, so that the run belongs to
    // a downloaded course.
    const engine::Json level = service->library().load_cached_level(id);
    // Reads the first entry only, which is enough because this test queues a single course. Zero
    // can mean an empty journal since a time of zero is never queued.
    const auto journal_ms = [&]() -> std::int64_t {
        if (service->world_times().pending().empty()) return 0;
        return service->world_times().pending().begin().value()["milliseconds"].get<std::int64_t>();
    };
    struct Case {
        const char *name;
        double elapsed;
        const char *state;
        const char *stage;
        std::int64_t journal;  // the time waiting afterwards, 0 for none
    };
    // The order of the rows matters, as each starts from the journal the last one left. 86400.001
    // s is 86400001 ms and refused, 86400.0 s is queued, 50 s replaces it, 52 s changes nothing
    // and 48 s replaces 50 s.
    const Case cases[] = {
        {"not finite", std::numeric_limits<double>::quiet_NaN(), "local_only", "eligibility", 0},
        {"no time", 0.0, "local_only", "eligibility", 0},
        {"just over a day", 86400.001, "local_only", "eligibility", 0},
        {"a full day", 86400.0, "pending", "queued", 86400000},
        {"better", 50.0, "pending", "queued", 50000},
        {"slower waits behind the better one", 52.0, "pending", "queued", 50000},
        {"better again", 48.0, "pending", "queued", 48000},
    };
    // All in one frame: no upload starts in between.
    for (const Case &c : cases) {
        // Takes seconds, while the journal holds milliseconds: 50.0 becomes 50000.
        service->world_times().queue_completed(level, c.elapsed);
        const engine::Json state = service->get_world_time_sync_state(id);
        EXPECT_EQ(state.value("state", ""), c.state) << c.name;
        EXPECT_EQ(state.value("stage", ""), c.stage) << c.name;
        EXPECT_EQ(journal_ms(), c.journal) << c.name;
    }
}

TEST_F(WorldTimesTest, ATimeWithoutARevisionWaitsForTheCourseLookup) {
    struct Case {
        const char *name;
        bool other_course;  // the server's copy is not the course that was played
        const char *state;
        const char *error;
    };
    const Case cases[] = {
        {"same course", false, "published", ""},
        {"other course", true, "unavailable",
         "The world time could not be matched to this published course."},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a player and a title of its own, p1 with "Lookup Path B" and p2 with
        // "Lookup Path C", so a time accepted in the first cannot settle the second.
        sign_in("p" + std::to_string(++n), "Ann");
        server->control().clear_faults();
        const std::string id = seed(std::string("Lookup Path ") + char('A' + n));
        ASSERT_TRUE(run(service->download_level({{"id", id}})).ok);
        // Removes the revision from the library's entry, so the time is queued with an empty one
        // and cannot be submitted until the course has been looked up.
        service->library().edit(id)->course_revision.reset();
        if (c.other_course) {
            // Added after the download, so the local copy is still the original course and only
            // the later lookup sees a different one.
            engine::Json other = complete_level("Other Course");
            other["test_passed"] = true;
            FaultRule rule;
            rule.method = "GET";
            rule.path = "/levels/" + id;
            rule.patch = engine::Json{{"level", other}};
            server->control().add_fault(rule);
        }
        // The download has requested this level too; its requests would otherwise be the first in
        // the list checked below.
        server->control().clear_recorded();
        service->world_times().queue_completed(service->library().load_cached_level(id), 2.0);
        ASSERT_EQ(service->world_times().pending().begin().value()["course_revision"], "")
            << c.name;
        ASSERT_TRUE(settles(id)) << c.name;
        const engine::Json state = service->get_world_time_sync_state(id);
        EXPECT_EQ(state.value("state", ""), c.state) << c.name;
        EXPECT_EQ(state.value("error", ""), c.error) << c.name;
        EXPECT_TRUE(service->world_times().pending().empty()) << c.name;
        // The lookup comes first; a course that does not match is never submitted to.
        std::vector<std::string> paths;
        // rfind with position 0 matches only at the start. It picks this level's requests in the
        // order they came and leaves out others, such as those for signing in.
        for (const auto &request : server->control().recorded())
            if (request.path.rfind("/levels/" + id, 0) == 0)
                paths.push_back(request.method + " " + request.path);
        ASSERT_FALSE(paths.empty()) << c.name;
        EXPECT_EQ(paths.front(), "GET /levels/" + id) << c.name;
        // The last request is the submission exactly when the courses match; for the other course
        // it must not be.
        EXPECT_EQ(paths.back() == "POST /levels/" + id + "/times", !c.other_course) << c.name;
    }
}

TEST_F(WorldTimesTest, ANotFoundAtSignInIsNoCourseGone) {
    sign_in("p1", "Ann");
    // The same status as for a course that is gone, but from signing in. The uploader has to go by
    // the stage that failed and not by the number alone.
    FaultRule sign_in_gone;
    sign_in_gone.method = "POST";
    sign_in_gone.path = "/auth/*";
    sign_in_gone.status = 404;
    server->control().add_fault(sign_in_gone);
    std::vector<CommunityResult> finished;
    service->world_time_submission_finished.connect(
        [&](const std::string &, const CommunityResult &result) { finished.push_back(result); });
    const std::string id = download_and_finish("Sign In Path", 0, 2.0);
    // Waits for the signal because the state ends up as "waiting", which settles does not accept
    // as an outcome.
    ASSERT_TRUE(run_until([&] { return !finished.empty(); }));
    EXPECT_EQ(finished[0].status.value_or(0), 404);
    // The stage is what tells this 404 from one that answers a submission.
    EXPECT_EQ(finished[0].stage, "authentication");
    EXPECT_EQ(service->world_times().pending().size(), 1u);  // kept for a later try
    // Read back while the sign-in back-off runs.
    const engine::Json state = service->get_world_time_sync_state(id);
    EXPECT_EQ(state.value("state", ""), "waiting");
    EXPECT_EQ(state.value("stage", ""), "authentication");
    EXPECT_TRUE(state.value("retryable", false));
}

// The uploader on its own, against a scripted host and a journal kept in memory.
constexpr const char *API = "https://levels.example.test";
// 32 lower-case hex digits, as a journalled level id must be; an id of another form would be
// refused before any request.
constexpr const char *LEVEL = "0123456789abcdef0123456789abcdef";

// What the scripted host answers; the uploader reads it through the functions of its host.
struct ScriptedHost {
    // Empty means that nothing holds uploads back. With retry_after_seconds in it, a queued time
    // stays where it is.
    engine::Json sign_in_backoff = engine::Json::object();
    engine::Json top_times_reply;
    std::vector<std::string> requests;  // "METHOD endpoint as player"
    std::optional<LibraryEntry> course;

    static engine::Task<bool> context_matches() { co_return true; }
    // A coroutine, so the strings are taken by value: they live in its frame, where references
    // could outlast what the caller passed.
    engine::Task<CommunityResult> answer(std::string method, std::string endpoint,
                                         std::string expected_player_id) {
        requests.push_back(method + " " + endpoint + " as " + expected_player_id);
        CommunityResult reply = CommunityResult::success();
        reply.status = 200;
        // A GET is answered as the ranking lookup, any other method as an accepted submission.
        reply.data = method == "GET" ? top_times_reply : engine::Json{{"qualified", true}};
        co_return reply;
    }

    // The lambdas read the fields at each call, not when they are made, so a test can change the
    // host after SetUp has built the uploader. They hold this, so the host must not move or end
    // while the uploader uses it.
    WorldTimeUploader::Host functions() {
        return {
            .api_base_url = [] { return std::string(API); },
            .api_configured = [] { return true; },
            .address_allowed = [](const std::string &) { return true; },
            .online_access_allowed = [] { return true; },
            .online_access_error = [] { return CommunityResult::failure("offline"); },
            .account =
                [] {
                    // Account and epoch never change, so no upload is interrupted by a change of
                    // player.
                    return PlayGamesIdentity{
                        .ok = true, .display_name = "Ann", .player_id = "p1", .error = ""};
                },
            .auth_epoch = [] { return std::uint64_t{1}; },
            .sign_in_backoff = [this](const std::string &, std::uint64_t,
                                      const std::string &) { return sign_in_backoff; },
            .authentication_retry_state = [] { return engine::Json::object(); },
            .context_matches = [](std::string, std::uint64_t,
                                  std::string) { return context_matches(); },
            .request =
                [this](std::string method, std::string endpoint, engine::Json,
                       std::string expected_player_id) {
                    // Logs the request when the coroutine runs; the payload is left out, so tests
                    // can check the order, path and player but not the contents.
                    return answer(std::move(method), std::move(endpoint),
                                  std::move(expected_player_id));
                },
            .course = [this](const std::string &) { return course; },
        };
    }
};

// Runs the uploader without service or server. The host's course, its ranking reply and the queued
// level are made to agree, so an upload succeeds unless a test disturbs it.
class UploaderAloneTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        level = VelmoraLevelDefinition::create_empty("Alone");
        level["level_id"] = LEVEL;
        LibraryEntry entry;
        entry.id = LEVEL;
        entry.level_id = LEVEL;
        entry.source = LibraryEntry::SOURCE_DOWNLOADED;
        entry.origin = "server";
        entry.api_url = API;
        // Computed from the very level the tests queue, after its id is set, so the entry's
        // fingerprint matches the course that was played.
        entry.course_fingerprint = VelmoraLevelPackage::content_id(level);
        // The same revision as in the ranking reply below; a reply with another one would be about
        // a different version of the course.
        entry.course_revision = std::string(64, 'c');
        host.course = entry;
        host.top_times_reply = {
            {"level_id", LEVEL}, {"course_revision", std::string(64, 'c')}, {"rows", {}}};
        // Set apart so that rows is an empty array for certain, whatever the braces above make of
        // {}.
        host.top_times_reply["rows"] = engine::Json::array();
        uploader = new WorldTimeUploader(
            host.functions(), {.load =
                                   [this](const std::string &relative) {
                                       auto it = files.find(relative);
                                       // A missing file reads as an empty object, that is, a
                                       // journal without entries and not one that cannot be read.
                                       return it != files.end() ? it->second
                                                                : engine::Json::object();
                                   },
                               .save =
                                   [this](const std::string &relative, const engine::Json &value) {
                                       // Refuses before files is touched, so a failed save leaves
                                       // the older journal in place.
                                       if (journal_fails) return false;
                                       files[relative] = value;
                                       return true;
                                   }});
        // The uploader works frame by frame, so it has to be in the tree before the steps of a
        // test can move an upload along.
        root()->add_child(uploader);
        step();
    }
    // A missing field reads as "", which is also how the tests check that a warning is gone.
    std::string state(const char *field) { return uploader->sync_state(LEVEL).value(field, ""); }

    ScriptedHost host;
    std::map<std::string, engine::Json> files;
    bool journal_fails = false;
    engine::Json level;
    WorldTimeUploader *uploader = nullptr;
};

TEST_F(UploaderAloneTest, AnUploadLooksUpTheRankingThenSubmitsAsTheRunsPlayer) {
    std::vector<std::string> finished;
    uploader->submission_finished.connect(
        [&](const std::string &id, const CommunityResult &result) {
            finished.push_back(id + (result.ok ? " ok" : " failed"));
        });
    uploader->queue_completed(level, 2.0);
    // Checked before any further frame: the time is saved when it is queued, not when its upload
    // starts.
    ASSERT_EQ(files[WorldTimeUploader::JOURNAL_PATH].size(), 1u);
    ASSERT_TRUE(step_until([&] { return state("state") == "published"; }, 600));
    const std::string times = std::string("/levels/") + LEVEL + "/times";
    // The whole list is compared, so one extra request would fail. There is no course lookup
    // because the revision is known. The ranking is asked for with no expected player, while the
    // submission is tied to p1.
    EXPECT_EQ(host.requests,
              (std::vector<std::string>{"GET " + times + " as ", "POST " + times + " as p1"}));
    EXPECT_EQ(finished, std::vector<std::string>{std::string(LEVEL) + " ok"});
    EXPECT_TRUE(uploader->pending().empty());
    // The journal is saved again once the time is accepted; an entry left in it would return at
    // the next load.
    EXPECT_EQ(files[WorldTimeUploader::JOURNAL_PATH], engine::Json::object());
}

TEST_F(UploaderAloneTest, ATimeTheJournalCannotKeepWaitsInMemoryAndSaysSo) {
    // Set before the time is queued, so the states below are those of a waiting time and not of an
    // upload under way.
    host.sign_in_backoff = {{"retry_after_seconds", 30}};  // no upload starts meanwhile
    journal_fails = true;
    uploader->queue_completed(level, 2.0);
    // Unlike a refused time, this one is kept: the failed save costs only its survival past this
    // run, which is what the message tells the player.
    ASSERT_EQ(uploader->pending().size(), 1u);
    EXPECT_FALSE(files.contains(WorldTimeUploader::JOURNAL_PATH));
    EXPECT_EQ(state("state"), "pending");
    EXPECT_EQ(state("error"),
              "The upload could not be saved for the next launch. Check free storage.");
    EXPECT_EQ(state("message"),
              "Keep the game open until your time uploads. Saving it for the "
              "next launch failed; check free storage.");

    // A better time once the storage is back is journalled, and the warning goes.
    journal_fails = false;
    // 1.5 s beats the waiting 2.0 s, so the entry is replaced and the journal saved anew, with
    // 1500 ms in it.
    uploader->queue_completed(level, 1.5);
    ASSERT_EQ(files[WorldTimeUploader::JOURNAL_PATH].size(), 1u);
    EXPECT_EQ(files[WorldTimeUploader::JOURNAL_PATH].begin().value()["milliseconds"], 1500);
    EXPECT_EQ(state("error"), "");
    EXPECT_EQ(state("message"), "Uploading your world time…");
    // Shows that the back-off held throughout, so the warning went because of the save and not
    // because of an upload.
    EXPECT_TRUE(host.requests.empty());
}

}  // namespace
}  // namespace velmora::test
