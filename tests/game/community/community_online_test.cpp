/*
 * Drives the community service through its public calls against the local server and checks three
 * sides of the outcome: the returned result, what the device stores, and which requests went out.
 * The calls return tasks that advance as frames are stepped, so a test can start a task, change
 * the player, privacy or address while it waits, and then run it to its end. Fault rules alter,
 * hold or cut a server reply, and failing renames stop the device's own writes. Tables of cases
 * share one server and one library within a test, so their rounds use fresh ids, titles or players
 * where an earlier round would otherwise show through. The publication tests build on each other's
 * idea of a record: pending before the upload, then holding a receipt, then replaced by a
 * published copy.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/io/image.h"
#include "engine/io/paths.h"
#include "engine/render/texture.h"
#include "game/core/community_votes.h"
#include "game/core/project_keys.h"
#include "game/level/velmora_level_package.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;
using community_server::SignInMode;
using Service = CommunityLevelService;

// No player signs in here, so the report cannot be sent. The call still succeeds because the
// report is kept on the device; the missing sign-in shows as a warning and not as an error.
TEST_F(CommunityOnlineTest, WithoutAPlayerAReportIsStoredUnsent) {
    const std::string level = seed("Epsilon Path");
    CommunityResult report = run(service->report_level(level, "spam"));
    ASSERT_TRUE(report.ok);
    EXPECT_FALSE(report.value("reported").get<bool>());
    EXPECT_EQ(report.warning, "Connect Google Play Games before publishing or reporting online.");
    // The stored record must say it was not sent, or the device would take the report as
    // delivered.
    EXPECT_EQ(service->personal_lists().report(level)["submitted"], false);
    // An unknown reason is an error of its own, unlike the missing player above, which leaves the
    // result ok.
    EXPECT_FALSE(run(service->report_level(level, "nonsense")).ok);
}

// The server refuses a second report of the same level by the same player, and the service has to
// read that refusal as proof that the report arrived.
TEST_F(CommunityOnlineTest, ARepeatedReportTheServerAlreadyHasCountsAsSent) {
    sign_in("p1");
    const std::string level = seed("Zeta Path");
    ASSERT_TRUE(run(service->report_level(level, "spam")).value("reported").get<bool>());
    // As on a second installation of the same player: no report stored on this device.
    write(Service::REPORTS_PATH, "{}");
    // Rewriting the file alone would leave the first report in memory. Loading again makes the
    // service forget it, so the next call goes back to the server.
    service->personal_lists().load();
    CommunityResult again = run(service->report_level(level, "spam"));
    EXPECT_TRUE(again.value("reported").get<bool>()) << again.warning;
}

// Seeds three levels whose order differs for votes, title and age, so that no sort can pass by
// matching another one.
TEST_F(CommunityOnlineTest, SearchPagesAndSorts) {
    // A fixed clock moved on by 60 between seeds gives three distinct creation times: Cherry at
    // 1800000000, apple 60 later, Banana 120 later. Without the steps, "newest" could meet equal
    // times and have no certain order.
    server->control().set_clock(1'800'000'000);
    seed("Cherry", 5);
    server->control().advance_clock(60);
    seed("apple", 9);
    server->control().advance_clock(60);
    seed("Banana", 1);
    // With votes 9, 5 and 1 and two levels to a page, page 1 holds apple and Cherry and reports
    // more to come; page 2 holds just Banana and ends the list.
    CommunityResult page = run(service->browse_levels("", 1, 2, "votes"));
    ASSERT_TRUE(page.ok) << page.error;
    ASSERT_EQ(page.value("levels").size(), 2u);
    EXPECT_EQ(page.value("levels")[0]["title"], "apple");
    EXPECT_EQ(page.value("levels")[1]["title"], "Cherry");
    EXPECT_TRUE(page.value("has_more").get<bool>());
    CommunityResult next = run(service->browse_levels("", 2, 2, "votes"));
    ASSERT_EQ(next.value("levels").size(), 1u);
    EXPECT_FALSE(next.value("has_more").get<bool>());

    struct Case {
        const char *sort;
        std::vector<std::string> titles;
    };
    // The title order ignores case: compared by bytes, "Banana" and "Cherry" would come before
    // "apple".
    const Case cases[] = {
        {"title", {"apple", "Banana", "Cherry"}},
        {"newest", {"Banana", "apple", "Cherry"}},
        {"unknown", {"apple", "Cherry", "Banana"}},  // sent as "votes"
    };
    for (const Case &c : cases) {
        // Page 0 has to give the first page, so all three titles are expected in one reply.
        CommunityResult sorted = run(service->browse_levels("", 0, 100, c.sort));
        std::vector<std::string> titles;
        for (const auto &item : sorted.value("levels")) titles.push_back(item["title"]);
        EXPECT_EQ(titles, c.titles) << c.sort;
    }
    // The device's filters apply to every page.
    const std::string hidden = run(service->browse_levels()).value("levels")[0]["id"];
    // One of the three seeded levels is hidden on this device, which leaves two, although the
    // server still has all three.
    ASSERT_TRUE(service->hide_level(hidden));
    EXPECT_EQ(run(service->browse_levels()).value("levels").size(), 2u);
}

// Replaces the fixture's plain server with one that speaks TLS, then searches once with the test
// authority as an extra trust anchor and once without it.
TEST_F(CommunityOnlineTest, SearchOverHttpsTrustsOnlyTheAuthorityItWasGiven) {
    const std::string tls = std::string(VELMORA_TEST_FIXTURES) + "/tls";
    community_server::ServerConfig config = test_community_server::test_config(SignInMode::Verified);
    config.tls_certificate_path = tls + "/server.pem";
    config.tls_key_path = tls + "/server.key";
    // The old server is stopped before its owner is replaced, and the new one gets its own
    // address, which the game learns further down.
    server->stop();
    server = std::make_unique<community_server::CommunityServer>(config);
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
    // Makes sure the server really came up with TLS; over plain HTTP the anchor would have no
    // effect and the first case would prove nothing.
    ASSERT_EQ(server->base_url().rfind("https://", 0), 0u) << server->base_url();
    // The service takes its address from this setting. Left unchanged, it would still call the
    // server that was just stopped.
    tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                  engine::Variant(server->base_url()));
    seed("Sealed Path");
    struct Case {
        std::string anchor;
        bool reached;
    };
    // The test authority signed the server's certificate; the system's store knows neither.
    const Case cases[] = {{tls + "/ca.pem", true}, {"", false}};
    // The trusted case runs first on purpose: the second then also shows that trust ends with the
    // anchor and that an earlier successful connection does not carry it over.
    for (const Case &c : cases) {
        service->web_client().set_extra_trust_anchor(c.anchor);
        CommunityResult found = run(service->browse_levels());
        EXPECT_EQ(found.ok, c.reached) << c.anchor << ": " << found.error;
        if (c.reached) {
            ASSERT_EQ(found.value("levels").size(), 1u);
            EXPECT_EQ(found.value("levels")[0]["title"], "Sealed Path");
        } else {
            // A certificate that is not trusted gives the same text as a server that does not
            // answer, so the player sees no TLS detail.
            EXPECT_EQ(found.error, "The community server could not be reached.") << c.anchor;
        }
    }
}

// Votes need a finished run, so these tests get their level id from a helper that seeds, downloads
// and plays it.
class CommunityVoteTest : public CommunityOnlineTest {
protected:
    // Leaves the play time at its default of 1 second, because the votes do not depend on it.
    std::string play_and_finish(const std::string &title, std::int64_t votes) {
        return download_and_finish(title, votes);
    }
};

// Votes twice on the same level. The first vote raises the server's count from 4 to 5; the second
// is answered from what the device has stored.
TEST_F(CommunityVoteTest, AVoteCountsOnceAndARepeatSendsNothing) {
    const std::string id = play_and_finish("Mu Path", 4);
    // As the results panel reaches it: through the vote interface the service serves.
    CommunityVotes *votes = tree().services().find<CommunityVotes>();
    // The cast turns the service pointer into a pointer to the interface before the comparison, so
    // both sides have the same type and the adjusted address of the same object.
    ASSERT_EQ(votes, static_cast<CommunityVotes *>(service));
    EXPECT_TRUE(votes->completed_level_vote_state(id)["eligible"].get<bool>());
    CommunityResult vote = run(votes->vote_for_level(id));
    ASSERT_TRUE(vote.ok) << vote.error;
    EXPECT_FALSE(vote.value("already_voted").get<bool>());
    EXPECT_EQ(vote.value("votes"), 5);
    EXPECT_TRUE(service->library_entry(id)->voted);

    server->control().set_recording(true);
    // Clears the requests of the first vote, so that an empty list afterwards speaks for the
    // repeat alone.
    server->control().clear_recorded();
    CommunityResult again = run(service->vote_for_level(id));
    EXPECT_TRUE(again.value("already_voted").get<bool>());
    EXPECT_EQ(again.value("votes"), 5);
    EXPECT_TRUE(server->control().recorded().empty());
    // Stored and offline afterwards.
    EXPECT_TRUE(run(service->download_level({{"id", id}})).value("cached").get<bool>());
}

// A 409 that says the vote already exists counts as success and not as an error. The reply brings
// no count, so the result has to take the level's 2 votes from elsewhere.
TEST_F(CommunityVoteTest, AVoteTheServerAlreadyHasReadsTheCountBack) {
    const std::string id = play_and_finish("Nu Path", 2);
    FaultRule counted;
    counted.method = "POST";
    counted.path = "/levels/*";
    counted.times = 1;
    counted.status = 409;
    // Patching "votes" to null takes the count out of the reply; with a number there, the service
    // would have no reason to ask for it again.
    counted.patch = engine::Json{{"already_voted", true}, {"votes", nullptr}};
    counted.error = "Already voted.";
    server->control().add_fault(counted);
    CommunityResult vote = run(service->vote_for_level(id));
    ASSERT_TRUE(vote.ok) << vote.error;
    EXPECT_TRUE(vote.value("already_voted").get<bool>());
    EXPECT_EQ(vote.value("votes"), 2);
}

// Covers a vote that is accepted while its reply lacks the count. The service then adds one to the
// number in its own library.
TEST_F(CommunityVoteTest, AVoteWithoutACountRaisesTheLocalOneByOne) {
    const std::string id = play_and_finish("Tau Path", 4);
    service->library().edit(id)->votes = 10;  // the device's own count, apart from the server's
    FaultRule uncounted;
    uncounted.method = "POST";
    uncounted.path = "/levels/*";
    uncounted.times = 1;
    uncounted.patch = engine::Json{{"votes", nullptr}};
    server->control().add_fault(uncounted);
    CommunityResult vote = run(service->vote_for_level(id));
    ASSERT_TRUE(vote.ok) << vote.error;
    EXPECT_FALSE(vote.value("already_voted").get<bool>());
    // The two counts are kept apart so the source can be told: 10 on the device plus 1 gives 11,
    // while the server's 4 plus 1 would give 5.
    EXPECT_EQ(vote.value("votes"), 11);
    EXPECT_EQ(service->library_entry(id)->votes, 11);
}

// The level exists on the server but was neither downloaded nor played here, so the vote is
// refused with the general text.
TEST_F(CommunityVoteTest, OnlyAFinishedRunOffersAVote) {
    const std::string id = seed("Xi Path");
    EXPECT_EQ(run(service->vote_for_level(id)).error, "This level cannot be voted on.");
}

// Two requests for the same cover share one download and one texture, and the picture ends up in
// the library's file for that level.
TEST_F(CommunityOnlineTest, CoversAreFetchedOnceAndKept) {
    community_server::SeedLevel level;
    level.level = complete_level("Cover Path");
    level.level["test_passed"] = true;
    // A real JPEG is needed because the bytes that the seeding helper uses as a cover cannot be
    // decoded.
    level.cover = engine::Image(16, 9, 0x3366ccff).encode_jpeg(0.9);
    // Turns a failed seeding into an empty id, which the next line catches before any search
    // depends on it.
    const std::string id = server->seed_level(level).value_or("");
    ASSERT_FALSE(id.empty());
    const engine::Json item = run(service->browse_levels()).value("levels")[0];
    ASSERT_FALSE(item.value("thumbnail_url", "").empty());

    server->control().set_recording(true);
    server->control().clear_recorded();
    // Both tasks are created before a frame is stepped, so the second call meets the first one's
    // download still under way. Running the first to its end before the second call would test the
    // stored file instead.
    engine::Task<std::shared_ptr<engine::Texture>> first = service->load_thumbnail(item);
    engine::Task<std::shared_ptr<engine::Texture>> second = service->load_thumbnail(item);
    std::shared_ptr<engine::Texture> a = run(std::move(first));
    std::shared_ptr<engine::Texture> b = run(std::move(second));
    ASSERT_TRUE(a);
    // Compares the pointers: both callers hold the same texture object and not two decoded copies.
    EXPECT_EQ(a, b);
    EXPECT_EQ(server->control().recorded().size(), 1u);
    EXPECT_TRUE(engine::file_exists(service->library().thumbnail_path(id)));
}

// A failed decode has to complete both waiting tasks. If just the first were told, the second
// would use up its frames and be reported as not finished.
TEST_F(CommunityOnlineTest, AnUndecodableCoverGivesNoneToEveryWaiter) {
    const std::string id = seed("Omicron Path");  // its cover bytes are no picture
    const engine::Json item = run(service->browse_levels()).value("levels")[0];
    engine::Task<std::shared_ptr<engine::Texture>> first = service->load_thumbnail(item);
    engine::Task<std::shared_ptr<engine::Texture>> second = service->load_thumbnail(item);
    EXPECT_FALSE(run(std::move(first)));
    EXPECT_FALSE(run(std::move(second)));
    // Nothing is written for bytes that cannot be decoded, so a later request does not find a
    // broken file in the place of a cover.
    EXPECT_FALSE(engine::file_exists(service->library().thumbnail_path(id)));
}

// ---- a changed sign-in context ------------------------------------------------------------------

TEST_F(CommunityOnlineTest, AChangedContextResumesWaitingWorldTimesAtOnce) {
    // A case is one way to leave the current context and come back to it while an upload waits for
    // its retry.
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    // Both changes end as they began, with p1 signed in and online play enabled, so the waiting
    // time can go out for the player who set it. The step in the middle gives the game one frame
    // in the changed state; without it, leaving and returning could fall into the same frame.
    const Case cases[] = {
        {"player",
         [&] {
             sign_in("p2", "Bea");
             bridge->identity_changed.emit();
             step();
             sign_in("p1", "Ann");
             bridge->identity_changed.emit();
         }},
        {"privacy",
         [&] {
             set_online(false);
             step();
             set_online(true);
         }},
    };
    for (const Case &c : cases) {
        sign_in("p1", "Ann");
        // One 503 sends the upload into its waiting state. The rule is used up by then, so the
        // next attempt reaches the real server.
        FaultRule down;
        down.method = "POST";
        down.path = "/levels/*";  // the time's upload is the only such POST here
        down.times = 1;
        down.status = 503;
        server->control().add_fault(down);
        const std::string id = download_and_finish(std::string("Resume ") + c.name, 0, 2.0);
        // The change must come while the service waits for its retry, so the test first sees the
        // "retrying" state.
        ASSERT_TRUE(run_until([&] {
            return service->get_world_time_sync_state(id).value("state", "") == "retrying";
        })) << c.name;
        // Taken just before the change, so the growth checked below can be put down to the change
        // and not to the sign-in at the start of the round.
        const std::uint64_t epoch = service->web_client().auth_epoch();
        c.change();
        EXPECT_GT(service->web_client().auth_epoch(), epoch) << c.name;
        // Well inside the 30-second retry gate.
        EXPECT_TRUE(run_until(
            [&] {
                // The limit here is 300 frames and not the default 4000; a resume that waited for
                // the ordinary retry would run out of frames and fail.
                return service->get_world_time_sync_state(id).value("state", "") == "published";
            },
            300))
            << c.name;
        // Ends the run on this level before the next round downloads and plays another one.
        service->leave_active_level();
    }
}

// Feeds the search a handmade reply with six list items, good and bad, and checks which items and
// fields survive and what the device adds to them.
TEST_F(CommunityOnlineTest, SearchItemsTakeTheServerFieldsAndTheDevicesKnowledge) {
    const std::string kept = seed("Known Path", 3);
    ASSERT_TRUE(run(service->download_level({{"id", kept}})).ok);
    // Fixes the starting count at 3, so the 0 found at the end must come from the search reply.
    ASSERT_EQ(service->library_entry(kept)->votes, 3);
    ASSERT_TRUE(service->hide_level("hidden-1"));
    ASSERT_TRUE(service->block_creator("blocked-creator"));
    FaultRule reply;
    reply.path = "/levels/search";
    reply.raw_body = engine::canonical_json(
        engine::Json{
            {"levels", engine::Json::array({{{"id", kept},
                                             {"title", "Known Path"},
                                             {"votes", -4},
                                             {"level", {{"objects", engine::Json::array()}}},
                                             {"secret", "x"}},
                                            {{"title", "No id"}},
                                            5,
                                            {{"id", "hidden-1"}, {"title", "Hidden"}},
                                            {{"id", "e-1"}, {"creator_id", "blocked-creator"}},
                                            {{"id", "f-1"}, {"title", "Fresh"}, {"votes", 2}}})},
            {"page", 7}},
        engine::JsonForm::Compact);
    server->control().add_fault(reply);
    server->control().clear_recorded();
    // Asks for page -3 with 0 items to see how values below the range are treated.
    CommunityResult page = run(service->browse_levels("", -3, 0, "votes"));
    ASSERT_TRUE(page.ok) << page.error;
    // Both numbers were raised to 1 before sending. The keys stand in sorted order, so the whole
    // body can be compared as text.
    EXPECT_EQ(server->control().recorded().at(0).body,
              R"({"page":1,"page_size":1,"search":"","sort":"votes"})");
    // The page number comes from the reply, 7, and not from the request, which asked for 1. The
    // reply has no "has_more", and that reads as false.
    EXPECT_EQ(page.value("page"), 7);
    EXPECT_EQ(page.value("has_more"), false);
    // Two of the six items remain. The one without an id, the bare number, the hidden level and
    // the blocked creator's level are dropped, and the fields "level" and "secret" are left out of
    // the first item. Its -4 votes stay as sent; "best_time" appears for the downloaded level
    // alone, with -1.0 because it has no finished run.
    const engine::Json expected = engine::Json::array(
        {{{"id", kept},
          {"title", "Known Path"},
          {"votes", -4},
          {"voted", false},
          {"cached", true},
          {"best_time", -1.0}},
         {{"id", "f-1"}, {"title", "Fresh"}, {"votes", 2}, {"voted", false}, {"cached", false}}});
    EXPECT_EQ(page.value("levels"), expected);
    // The downloaded copy's count follows the server's, never below 0, on disk too.
    EXPECT_EQ(service->library_entry(kept)->votes, 0);
    // Reads the file itself, since the check above would also pass if the count had changed in
    // memory alone.
    EXPECT_EQ(engine::parse_json(read("library.json")).value[kept]["votes"], 0);
}

// Runs downloads with replaced replies first, then one whose service address changes on the way,
// and last the offline answers. The later parts rely on copies stored by the first.
TEST_F(CommunityOnlineTest, ADownloadStoresOnlyAUsableLevelOfTheSameService) {
    const engine::Json good = complete_level("Direct Path");
    engine::Json broken = good;
    broken["objects"] = engine::Json::array();
    // The expected message is built from the validator's own lines, joined by line breaks, so this
    // test does not have to change when the wording of a check does.
    const ValidationResult broken_check = VelmoraLevelDefinition::validate(broken);
    ASSERT_FALSE(broken_check.valid);
    std::string broken_errors;
    for (const std::string &line : broken_check.errors)
        broken_errors += (broken_errors.empty() ? "" : "\n") + line;
    struct Case {
        const char *name;
        std::optional<std::string> body;  // the reply instead of the server's own
        std::string error;                // empty: stored
    };
    // Two reply shapes are accepted: an object with the course under "level", and the course
    // itself at the top.
    const Case cases[] = {
        {"as served", std::nullopt, ""},
        {"the reply is the level", engine::canonical_json(good, engine::JsonForm::Compact), ""},
        {"a level that is no object", R"({"level":5,"title":"x"})",
         "The downloaded level is invalid."},
        {"a level that fails its checks",
         engine::canonical_json(engine::Json{{"level", broken}}, engine::JsonForm::Compact),
         broken_errors},
        {"a list", "[]", "The community server returned invalid data."},
    };
    for (const Case &c : cases) {
        // A fresh level for each case: with a shared id, the copy stored by the first case would
        // be served again and the altered replies would not be read.
        const std::string id = seed(std::string("Direct ") + c.name);
        if (c.body) {
            FaultRule rule;
            rule.method = "GET";
            rule.path = "/levels/" + id;
            rule.raw_body = *c.body;
            server->control().add_fault(rule);
        }
        // The id is given as "level_id" here and as "id" elsewhere in these tests; the service
        // takes both names.
        CommunityResult result = run(service->download_level({{"level_id", id}}));
        EXPECT_EQ(result.error, c.error) << c.name;
        // The library must agree with the result: an entry exists exactly when no error was
        // returned.
        EXPECT_EQ(service->library_entry(id).has_value(), c.error.empty()) << c.name;
        if (!c.error.empty()) continue;
        EXPECT_FALSE(result.value("cached").get<bool>()) << c.name;
        // The bare course in the second case was built before this id existed, so the match shows
        // that the service stamps the requested id on what it stores.
        EXPECT_EQ(result.value("level")["level_id"], id) << c.name;
        const LibraryEntry entry = *service->library_entry(id);
        EXPECT_EQ(entry.source, LibraryEntry::SOURCE_DOWNLOADED) << c.name;
        EXPECT_EQ(entry.origin.value_or(""), "server") << c.name;
        // The entry remembers the address it came from, which ties the copy to one service when
        // the setting changes later.
        EXPECT_EQ(entry.api_url.value_or(""), service->api_base_url()) << c.name;
        EXPECT_EQ(entry.id, id) << c.name;
        EXPECT_TRUE(entry.is_server_copy()) << c.name;
    }

    // The address changes while the level is on its way: nothing is stored.
    const std::string moved = seed("Direct moved");
    // A held reply keeps the download open for as long as the test needs to change the address.
    FaultRule hold;
    hold.method = "GET";
    hold.path = "/levels/" + moved;
    hold.hang = true;
    server->control().add_fault(hold);
    engine::Task<CommunityResult> download = service->download_level({{"id", moved}});
    // Waiting until the server holds the request makes sure it was sent to the old address;
    // changing the setting earlier would just send it elsewhere.
    ASSERT_TRUE(run_until([&] { return server->held_count() == 1; }, 400));
    tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                  engine::Variant(std::string("http://localhost:1")));
    server->release_held();
    CommunityResult result = run(std::move(download));
    // A reply for an address that is no longer set counts as restricted, even though the course in
    // it is valid.
    EXPECT_TRUE(result.restricted);
    EXPECT_FALSE(service->library_entry(moved).has_value());

    // Stored copies are served offline; without a copy, offline has its own words.
    set_online(false);
    // Takes any stored id; the cases above left at least two entries, so the map is not empty
    // here. The address still points elsewhere, and the copy must be served all the same.
    const std::string stored = service->library().entries().begin()->first;
    EXPECT_TRUE(run(service->download_level({{"id", stored}})).value("cached").get<bool>());
    EXPECT_TRUE(run(service->download_level({{"id", moved}})).restricted);
    set_online(true);
    tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                  engine::Variant(std::string("")));
    EXPECT_EQ(run(service->download_level({{"id", moved}})).error,
              "This level is not available offline.");
    // Without an id there is nothing to look up, and the call says so instead of sending a request
    // for no level.
    EXPECT_EQ(run(service->download_level(engine::Json::object())).error,
              "This level has no identifier.");
}

// Checks that a creator report needs an exact reason and a level that belongs to that creator,
// then that reporting and hiding in one call does both.
TEST_F(CommunityOnlineTest, CreatorReportsTakeOnlyExactReasonsAndReportAndHideHides) {
    sign_in("p1");
    const std::string level = seed("Creator Path", 0, "Carla");
    const std::string other = seed("Other Creator Path", 0, "Olga");
    // Both levels are downloaded because the creator's id is read from the library entry, where
    // the download put it.
    ASSERT_TRUE(run(service->download_level({{"id", level}})).ok);
    ASSERT_TRUE(run(service->download_level({{"id", other}})).ok);
    const std::string creator = service->library_entry(level)->creator_id.value_or("");
    ASSERT_FALSE(creator.empty());
    struct Case {
        std::string creator, level, reason;
        std::string error;  // empty: reported
    };
    const std::string invalid = "Choose a valid report reason.";
    // Reasons are compared as they are, with no trimming and no change of case. The sixth case
    // names an existing creator and an existing level that do not belong together. The valid
    // report comes last, so the refusals before it cannot be owed to a report already made.
    const Case cases[] = {
        {creator, level, "SPAM", invalid},
        {creator, level, " spam", invalid},
        {creator, level, "broken", invalid},  // a level reason only
        {"", level, "spam", invalid},
        {creator, "", "spam", invalid},
        {creator, other, "spam", "Choose a valid creator report and level."},
        {creator, level, "spam", ""},
    };
    for (const Case &c : cases) {
        CommunityResult result = run(service->report_creator(c.creator, c.level, c.reason));
        EXPECT_EQ(result.error, c.error) << c.level << " " << c.reason;
        EXPECT_EQ(result.ok, c.error.empty()) << c.reason;
    }
    CommunityResult hidden = run(service->report_and_hide_level(other, "copyright"));
    EXPECT_TRUE(hidden.value("reported").get<bool>()) << hidden.warning;
    EXPECT_TRUE(hidden.value("hidden").get<bool>());
    EXPECT_TRUE(service->is_level_hidden(other));
    // A refused reason returns no "hidden" flag at all, so the caller cannot mistake the answer
    // for one about the level's state.
    EXPECT_FALSE(run(service->report_and_hide_level(level, "meh")).value("hidden").is_boolean());
}

// ---- votes, filters and covers -----------------------------------------------------------------

TEST_F(CommunityVoteTest, AVoteLendsAHeldSessionButNeverSignsIn) {
    // This first level is finished and voted on before anyone signs in, so its vote has no session
    // to send along.
    const std::string first = play_and_finish("Rho Path", 1);
    server->control().clear_recorded();
    ASSERT_TRUE(run(service->vote_for_level(first)).ok);

    // The report is there to open a session, since a report needs the player's account and a vote
    // does not.
    sign_in("p1");
    ASSERT_TRUE(run(service->report_level(first, "spam")).value("reported").get<bool>());
    ASSERT_TRUE(service->web_client().held_session().has_value());
    const std::string second = play_and_finish("Sigma Path", 1);
    // The same call as before, but now a session is held, and the vote is expected to carry it.
    ASSERT_TRUE(run(service->vote_for_level(second)).ok);

    std::vector<std::string> vote_auth;
    for (const auto &request : server->control().recorded()) {
        if (request.path.size() > 5 && request.path.ends_with("/vote")) {
            // A missing header is noted as empty text, and a present one is cut to its first 7
            // characters, "Bearer ". That compares the kind of authorization without depending on
            // the token.
            auto it = request.headers.find("authorization");
            vote_auth.push_back(it == request.headers.end() ? "" : it->second.substr(0, 7));
        }
    }
    EXPECT_EQ(vote_auth, (std::vector<std::string>{"", "Bearer "}));
    // Neither vote asked the platform for a code; a vote that signed in by itself would raise this
    // number.
    EXPECT_EQ(bridge->code_requests, 1);  // the report's sign-in only
    // The store says only that the installation voted.
    const engine::JsonParseResult votes = engine::parse_json(read("votes.json"));
    ASSERT_TRUE(votes.ok);
    EXPECT_EQ(votes.value, (engine::Json{{first, true}, {second, true}}));
}

// Builds up hidden and blocked records with full, partial and blank names, then checks the names
// shown, their order and the number of change signals.
TEST_F(CommunityOnlineTest, HiddenLevelsAndBlockedCreatorsListWhatTheDeviceKnows) {
    const std::string id = seed("Pi Path", 0, "Paula");
    ASSERT_TRUE(run(service->download_level({{"id", id}})).ok);
    const std::string creator_id = service->library_entry(id)->creator_id.value_or("");
    ASSERT_FALSE(creator_id.empty());
    int changes = 0;
    service->library_changed.connect([&] { ++changes; });

    // Hidden: the given metadata, else the library's; a blank title shows the id.
    EXPECT_TRUE(service->hide_level(id));
    EXPECT_TRUE(service->hide_level("w-level", {{"title", "kilo 10"}, {"creator_name", "Bo"}}));
    EXPECT_TRUE(service->hide_level("v-level", {{"title", "Kilo 9"}}));
    EXPECT_TRUE(service->hide_level("x-level", {{"creator", "Di"}}));
    PersonalLists &lists = service->personal_lists();
    // Goes straight to the lists, past the service, to store a blank title as it is and without a
    // time of hiding.
    ASSERT_TRUE(lists.hide("y-level", {{"title", "   "}, {"creator", ""}}));
    // Starts from the stored record, so the creator's name and the time of hiding stay and just
    // the title becomes blank.
    engine::Json blank_title = lists.hidden().value(id, engine::Json::object());
    blank_title["title"] = " ";  // the library still knows "Pi Path"
    ASSERT_TRUE(lists.hide(id, blank_title));
    EXPECT_FALSE(service->hide_level(""));
    struct Row {
        std::string id, title, creator;
    };
    // Natural order without regard to case; the hexadecimal id sorts before "k".
    const std::vector<Row> hidden = {{id, id, "Paula"},
                                     {"v-level", "Kilo 9", ""},
                                     {"w-level", "kilo 10", "Bo"},
                                     {"x-level", "x-level", "Di"},
                                     {"y-level", "y-level", ""}};
    // In natural order digits count as numbers, so "Kilo 9" stands before "kilo 10"; compared by
    // characters, the 1 would come before the 9.
    std::vector<engine::Json> listed = service->list_hidden_levels();
    ASSERT_EQ(listed.size(), hidden.size());
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        EXPECT_EQ(listed[i]["id"], hidden[i].id) << i;
        EXPECT_EQ(listed[i]["title"], hidden[i].title) << i;
        EXPECT_EQ(listed[i]["creator"], hidden[i].creator) << i;
        EXPECT_TRUE(listed[i].contains("hidden_at") || hidden[i].id == "y-level") << i;
    }
    EXPECT_TRUE(service->is_level_hidden(id));
    EXPECT_TRUE(service->unhide_level(id));
    // Removing something that is no longer listed reports false, and it must not signal a change
    // either, as the count below shows.
    EXPECT_FALSE(service->unhide_level(id));
    EXPECT_FALSE(service->is_level_hidden(id));

    // Blocked: the given name, else a named library entry of the creator, else the id.
    EXPECT_TRUE(service->block_creator(creator_id));
    // The spaces around the name are trimmed for display, which is why "Zed" is expected below.
    EXPECT_TRUE(service->block_creator("zed", {{"creator", "  Zed  "}}));
    EXPECT_TRUE(service->block_creator("amy", {{"creator_name", "amy"}}));
    EXPECT_TRUE(service->block_creator("unknown"));
    EXPECT_FALSE(service->block_creator(""));
    ASSERT_TRUE(lists.block("named", {{"creator_name", "Named"}}));  // not the record's name
    // The rows are sorted by the shown name without regard to case: amy, named, Paula, unknown,
    // Zed. Sorting by id would put the creator of "Pi Path" elsewhere.
    const std::vector<std::pair<std::string, std::string>> blocked = {{"amy", "amy"},
                                                                      {"named", "named"},
                                                                      {creator_id, "Paula"},
                                                                      {"unknown", "unknown"},
                                                                      {"zed", "Zed"}};
    std::vector<engine::Json> creators = service->list_blocked_creators();
    ASSERT_EQ(creators.size(), blocked.size());
    for (std::size_t i = 0; i < blocked.size(); ++i) {
        EXPECT_EQ(creators[i]["id"], blocked[i].first) << i;
        EXPECT_EQ(creators[i]["creator"], blocked[i].second) << i;
    }
    EXPECT_TRUE(service->unblock_creator("zed"));
    EXPECT_FALSE(service->unblock_creator("zed"));
    // Four levels hidden through the service, one shown again, four creators blocked and one
    // unblocked make 10. The refused calls and the three direct edits of the lists add nothing.
    EXPECT_EQ(changes, 4 + 1 + 4 + 1);

    // The blocked creator's level leaves the search and the downloads.
    EXPECT_TRUE(run(service->browse_levels()).value("levels").empty());
    // The level itself was unhidden above, so it is missing here because of its blocked creator
    // alone.
    EXPECT_TRUE(service->list_downloaded().empty());
}

// Replaces the cover's bytes in the reply and checks that the texture and the stored file appear
// together or not at all.
TEST_F(CommunityOnlineTest, OnlyAJpegPngOrWebpCoverWithinTheBoundsIsKept) {
    struct Case {
        const char *name;
        std::string body;
        bool kept;
    };
    const std::string jpeg = engine::Image(16, 9, 0x3366ccff).encode_jpeg(0.9);
    // The last two cases break one bound each. 4097 pixels is one more than the width allowed, and
    // the JPEG with 4 MiB of zeros behind it still starts as a good picture but exceeds the limit
    // by its own length.
    const Case cases[] = {
        {"jpeg", jpeg, true},
        {"png", engine::Image(16, 9, 0x3366ccff).encode_png(), true},
        {"svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="9"><rect width="16" height="9"/></svg>)",
         false},
        {"wider than 4096", engine::Image(4097, 1, 0x3366ccff).encode_png(), false},
        {"longer than 4 MiB", jpeg + std::string(4 * 1024 * 1024, '\0'), false},
    };
    for (const Case &c : cases) {
        const std::string id = seed(std::string("Cover ") + c.name);
        FaultRule body;
        body.method = "GET";
        body.path = "/covers/" + id + ".jpg";
        body.raw_body = c.body;
        server->control().add_fault(body);
        // Searching for the case's own title keeps the levels of earlier rounds away from the
        // first place in the list.
        engine::Json item =
            run(service->browse_levels(std::string("Cover ") + c.name)).value("levels")[0];
        std::shared_ptr<engine::Texture> texture = run(service->load_thumbnail(item));
        EXPECT_EQ(bool(texture), c.kept) << c.name;
        EXPECT_EQ(engine::file_exists(service->library().thumbnail_path(id)), c.kept) << c.name;
        if (c.kept) {  // stored as JPEG whatever arrived
            EXPECT_EQ(engine::Image::detect_format(
                          engine::read_file(service->library().thumbnail_path(id)).bytes),
                      engine::Image::Format::Jpeg)
                << c.name;
        }
    }
}

// ---- publication -------------------------------------------------------------------------------

class CommunityPublishTest : public CommunityOnlineTest {
protected:
    // A tested draft with a cover, saved in the library.
    engine::Json saved_draft(const std::string &title,
                             const std::string &id = "draft-1-" + std::string(20, 'a')) {
        // The id can be chosen because a pending draft is locked, and tests with several
        // publications need a separate draft for each.
        engine::Json level = complete_level(title, id);
        level["test_passed"] = true;
        // Ties the cover to the objects as they stand now. Publishing compares this hash with the
        // course, so objects changed after this line make the cover count as outdated.
        level["thumbnail_hash"] = VelmoraLevelDefinition::geometry_fingerprint(level);
        engine::Image cover(960, 540, 0x224488ff);
        CommunityResult saved = service->save_draft(level, &cover);
        // An EXPECT and not an ASSERT, since the ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(saved.ok) << saved.error;
        return saved.value("level");
    }
    std::string cover_of(const engine::Json &level) {
        return service->thumbnail_path_for_level(level["level_id"]);
    }
    // Builds ids with the same 20-character tail as the default one: 18 times "c" and two letters
    // that count in base 26. For n = 1 they are "ab", for n = 27 "bb". They stay letters from a to
    // z up to n = 675.
    static std::string draft_id(int n) {
        return "draft-1-" + std::string(18, 'c') + char('a' + n / 26) + char('a' + n % 26);
    }
    // Counts exact matches of method and path since the recording was last cleared, so callers
    // clear it before the step they want to measure.
    std::size_t requests_to(const std::string &method, const std::string &path) const {
        std::size_t count = 0;
        for (const auto &request : server->control().recorded())
            count += request.method == method && request.path == path;
        return count;
    }
    // Looks for a library entry that names this draft as its source. That finds a published copy
    // even when the test does not know the server's id for it.
    bool has_published_copy_of(const std::string &draft) const {
        for (const auto &[id, entry] : service->library().entries())
            if (entry.source_draft_id.value_or("") == draft) return true;
        return false;
    }
    // Prepares a rule that applies to one request. It has no effect until the caller sets what
    // should happen and adds it to the server.
    FaultRule once(const std::string &method, const std::string &path) {
        FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.times = 1;
        return rule;
    }
};

// Follows a publication without disturbance: the draft and the server's copy have different ids,
// and both must count as published afterwards.
TEST_F(CommunityPublishTest, APublicationGoesPendingAndIsConfirmed) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Sky Publication");
    const std::string draft_id = draft["level_id"];
    int changes = 0;
    // Connected after the draft is saved, so the save is not among the counted changes.
    service->library_changed.connect([&] { ++changes; });
    CommunityResult published = run(service->publish_level(draft, cover_of(draft), true));
    ASSERT_TRUE(published.ok) << published.error;
    const std::string server_id = published.value("level")["level_id"];
    EXPECT_TRUE(service->is_level_published(draft_id));
    EXPECT_FALSE(service->is_publication_pending(draft_id));
    EXPECT_TRUE(service->is_level_published(server_id));
    EXPECT_EQ(service->library_entry(server_id)->source_draft_id.value_or(""), draft_id);
    EXPECT_GE(changes, 2);  // pending, then published
    // Found by everyone else.
    CommunityResult page = run(service->browse_levels("Sky Publication"));
    ASSERT_EQ(page.value("levels").size(), 1u);
    EXPECT_EQ(page.value("levels")[0]["id"], server_id);
    // Published is final.
    EXPECT_FALSE(run(service->publish_level(draft, cover_of(draft), true)).ok);
}

// A lost reply leaves open whether the upload arrived, so the draft has to stay pending and be
// confirmed later without being published twice.
TEST_F(CommunityPublishTest, AReceiptLostInACrashIsConfirmedAfterTheRestart) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Lost Receipt");
    const std::string draft_id = draft["level_id"];
    // The server takes the upload, but the reply never arrives: as if the game died meanwhile.
    FaultRule cut;
    cut.method = "POST";
    cut.path = "/levels";
    cut.times = 1;
    cut.cut_after = 0;
    server->control().add_fault(cut);
    CommunityResult first = run(service->publish_level(draft, cover_of(draft), true));
    EXPECT_FALSE(first.ok);
    EXPECT_TRUE(service->is_publication_pending(draft_id));

    // Drops what the service held in memory; from here on it knows just what was written to disk.
    restart();
    step();
    EXPECT_TRUE(service->is_publication_pending(draft_id));
    EXPECT_FALSE(service->save_draft(draft).ok);  // locked meanwhile
    // The confirmation must lead to the publication the server already has, which the search below
    // proves by finding one level and not two.
    CommunityResult confirmed = run(service->retry_pending_publication(draft_id));
    ASSERT_TRUE(confirmed.ok) << confirmed.error;
    EXPECT_TRUE(service->is_level_published(draft_id));
    // One publication on the server, not two.
    EXPECT_EQ(run(service->browse_levels("Lost Receipt")).value("levels").size(), 1u);
}

// The pending record belongs to p1. Another account gets an explanation and the record stays as it
// was, so p1 can still finish it.
TEST_F(CommunityPublishTest, OnlyThePublishingAccountConfirms) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Owned Publication");
    const std::string draft_id = draft["level_id"];
    FaultRule down;
    down.method = "POST";
    down.path = "/levels";
    down.times = 1;
    // With a 503 the server holds no publication yet, so the last confirmation has to carry the
    // upload through and not just fetch a receipt.
    down.status = 503;
    server->control().add_fault(down);
    EXPECT_FALSE(run(service->publish_level(draft, cover_of(draft), true)).ok);
    sign_in("p2", "Bea");
    CommunityResult other = run(service->retry_pending_publication(draft_id));
    EXPECT_TRUE(other.pending);
    EXPECT_EQ(other.error,
              "Reconnect the Google Play Games account used for this publication. Your submitted "
              "course remains unchanged.");
    sign_in("p1", "Ann");
    EXPECT_TRUE(run(service->retry_pending_publication(draft_id)).ok);
}

// Nobody signs in during this test, so the order of the checks shows in the message: licence
// first, then the saved draft, then the player. A later reason must not hide an earlier one.
TEST_F(CommunityPublishTest, PublishingRefusesInOrder) {
    engine::Json draft = saved_draft("Checked Publication");
    EXPECT_EQ(run(service->publish_level(draft, cover_of(draft), false)).error,
              "Accept the publication license before publishing.");
    engine::Json unsaved = draft;
    // The course is the same and just its id is unknown to the library, so the refusal can come
    // from nothing else.
    unsaved["level_id"] = "draft-9-" + std::string(20, 'b');
    EXPECT_EQ(run(service->publish_level(unsaved, cover_of(draft), true)).error,
              "Save your draft before publishing.");
    // Signed out: the identity's own text.
    EXPECT_EQ(run(service->publish_level(draft, cover_of(draft), true)).error,
              "Google Play Games is not available in this build yet. Your draft stays saved on "
              "this device.");
    set_online(false);
    // With online play off the result is restricted although the player is still signed out:
    // privacy is checked before identity.
    EXPECT_TRUE(run(service->publish_level(draft, cover_of(draft), true)).restricted);
}

TEST_F(CommunityPublishTest, TheTitleCheckAsksTheServer) {
    sign_in("p1", "Ann");
    seed("Taken Title");
    CommunityResult taken = run(service->check_publication_title("Taken Title"));
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_FALSE(taken.value("available").get<bool>());
    CommunityResult free_title = run(service->check_publication_title("Free Title"));
    ASSERT_TRUE(free_title.ok) << free_title.error;
    EXPECT_TRUE(free_title.value("available").get<bool>());
    // The answer names the title it is about, so the caller can match it with the text that was
    // entered.
    EXPECT_EQ(free_title.value("title"), "Free Title");
}

// The stored copy must be what the server serves and not the local draft, since the server's
// version is what other players get.
TEST_F(CommunityPublishTest, ThePublishedCopyIsTheCourseAsTheServerPublishedIt) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Served Course");
    CommunityResult published = run(service->publish_level(draft, cover_of(draft), true));
    ASSERT_TRUE(published.ok) << published.error;
    const std::string server_id = published.value("level")["level_id"];
    // Fetches the course past the library, because a download through the service could be
    // answered with the very copy under test.
    CommunityResult served = run(service->web_client().request_json("GET", "/levels/" + server_id));
    ASSERT_TRUE(served.ok) << served.error;
    EXPECT_EQ(published.value("level"), served.data["level"]);
    const LibraryEntry entry = LibraryEntry::from_json(published.value("entry"));
    // The fingerprint is computed from the served course; taken from the draft, it would describe
    // a course with a different id.
    EXPECT_EQ(entry.course_fingerprint.value_or(""),
              VelmoraLevelPackage::content_id(served.data["level"]));
    EXPECT_EQ(entry.api_url.value_or(""), service->api_base_url());
    EXPECT_TRUE(entry.published.value_or(false));
    EXPECT_TRUE(entry.immutable.value_or(false));
    EXPECT_EQ(entry.origin.value_or(""), "server");
    EXPECT_EQ(entry.source, LibraryEntry::SOURCE_PUBLISHED);
    EXPECT_EQ(entry.thumbnail_path, service->thumbnail_path_for_level(server_id));
    // The draft's cover belongs to another id, so the published copy needs a picture under its
    // own.
    EXPECT_TRUE(engine::file_exists(entry.thumbnail_path));
}

// An answer counts when it repeats the title exactly, has the right types and arrives while the
// same account is signed in. In other cases the title is reported as not available.
TEST_F(CommunityPublishTest, TheTitleCheckTrustsOnlyAnExactAnswerForTheSameAccount) {
    const std::string changed = "Your account or privacy settings changed. Please try again.";
    const std::string invalid = "The community server returned invalid data.";
    struct Case {
        const char *name;
        std::string title;
        std::optional<engine::Json> patch;  // written over the server's answer
        bool switch_player;                 // another player signs in while the check runs
        std::string error;
        bool sent;
    };
    // The first two titles are refused on the device, so no request goes out. " Echo Title" is
    // sent with its leading space, so an answer for the trimmed title is about a different text
    // and is not accepted.
    const Case cases[] = {
        {"two letters", "Ab", std::nullopt, false,
         "Give your level a name with at least 3 characters before publishing.", false},
        {"default name", "Untitled Course", std::nullopt, false,
         "Replace the default name with your own level name before publishing.", false},
        {"title trimmed", " Echo Title", engine::Json{{"title", "Echo Title"}}, false, invalid,
         true},
        {"title in other case", "Echo Title", engine::Json{{"title", "echo title"}}, false, invalid,
         true},
        {"available as text", "Echo Title", engine::Json{{"available", "yes"}}, false, invalid,
         true},
        {"display title too short", "Echo Title", engine::Json{{"display_title", "E"}}, false,
         invalid, true},
        {"player changed", "Echo Title", std::nullopt, true, changed, true},
    };
    for (const Case &c : cases) {
        sign_in("p1", "Ann");
        // Faults and recordings are cleared in each round, so the count of requests below belongs
        // to this case alone.
        server->control().clear_faults();
        server->control().clear_recorded();
        FaultRule rule = once("POST", "/levels/title-availability");
        rule.patch = c.patch;
        rule.hang = c.switch_player;
        // The two local refusals get no rule, since no request would come to use it up.
        if (c.patch || c.switch_player) server->control().add_fault(rule);
        engine::Task<CommunityResult> task = service->check_publication_title(c.title);
        if (c.switch_player) {
            // The player must change after the question was sent and before the answer arrives.
            // The answer itself is then correct, and the change of account is the sole reason to
            // refuse it.
            ASSERT_TRUE(run_until([&] { return server->held_count() == 1; })) << c.name;
            sign_in("p2", "Bea");
            server->release_held();
        }
        CommunityResult checked = run(std::move(task));
        EXPECT_FALSE(checked.ok) << c.name;
        EXPECT_EQ(checked.error, c.error) << c.name;
        // The flag is false on failure too, so a caller that looks at it alone does not take an
        // unanswered title for a free one.
        EXPECT_EQ(checked.value("available"), false) << c.name;
        EXPECT_EQ(requests_to("POST", "/levels/title-availability") > 0, c.sent) << c.name;
    }
    sign_out();
    CommunityResult signed_out = run(service->check_publication_title("Echo Title"));
    EXPECT_EQ(signed_out.error,
              "Connect Google Play Games to publish with your player name, using the same account "
              "as world rankings. Your draft stays saved on this device.");
}

// These conditions are checked before anything is recorded, so a refused draft is not pending and
// can still be edited.
TEST_F(CommunityPublishTest, RefusalsBeforeAnyRecordLeaveAPlainDraftAndSendNothing) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Plain Draft");
    struct Case {
        const char *name;
        std::function<void(engine::Json &level, std::string &cover)> change;
        std::string error;
    };
    const Case cases[] = {
        {"not tested", [](engine::Json &level, std::string &) { level["test_passed"] = false; },
         "Complete a successful test run before publishing."},
        {"no cover captured",
         [](engine::Json &level, std::string &) { level["thumbnail_hash"] = ""; },
         "Capture a level cover before publishing."},
        {"cover file missing", [](engine::Json &, std::string &cover) { cover += ".gone"; },
         "Capture a level cover before publishing."},
        {"objects moved after the cover",
         [](engine::Json &level, std::string &) {
             // Moving one object changes the geometry fingerprint while "thumbnail_hash" keeps its
             // old value, and that difference is what the check finds.
             level["objects"][1]["position"] = engine::Json::array({0, 0, -20});
         },
         "The level changed after its cover was captured. Capture a new cover before publishing."},
    };
    server->control().clear_recorded();
    for (const Case &c : cases) {
        // The change is made on copies, so the saved draft stays publishable and a case fails for
        // its own reason alone.
        engine::Json level = draft;
        std::string cover = cover_of(draft);
        c.change(level, cover);
        CommunityResult refused = run(service->publish_level(level, cover, true));
        EXPECT_EQ(refused.error, c.error) << c.name;
        EXPECT_FALSE(refused.pending) << c.name;
        EXPECT_TRUE(service->publications().all().empty()) << c.name;
        // Looks for the file as well as the records in memory: a refusal must not even write an
        // empty list.
        EXPECT_FALSE(
            engine::file_exists(std::string(Service::ROOT_DIR) + "/" + Service::PUBLICATIONS_PATH))
            << c.name;
    }
    // Checked once after the loop, which covers the four cases together.
    EXPECT_TRUE(server->control().recorded().empty());
}

// The server accepts the upload here, but the reply is altered. Since the publication may exist,
// the draft must stay pending, and nothing from the doubtful reply may be stored.
TEST_F(CommunityPublishTest, ARepliedIdOrCourseThatCannotBeTrustedKeepsTheDraftPending) {
    const std::string unconfirmed =
        "The server response could not be confirmed. Check Publication to retry safely.";
    const std::string unverified =
        "The published course could not be verified. Check Publication to retry safely.";
    engine::Json untested = complete_level("Reply Course");
    untested["test_passed"] = false;
    engine::Json broken = complete_level("Reply Course");
    broken["objects"] = engine::Json::array();
    struct Case {
        const char *name;
        engine::Json patch;
        std::string error;
    };
    // The ids with a slash and a dot are both 32 characters long, so the one odd character
    // decides. The id of 121 letters has no odd character and fails by its length.
    const Case cases[] = {
        {"id with a slash", {{"id", "0123456789abcdef/123456789abcdef"}}, unconfirmed},
        {"id with a dot", {{"id", "0123456789abcdef.123456789abcdef"}}, unconfirmed},
        {"empty id", {{"id", ""}}, unconfirmed},
        {"id of 121 characters", {{"id", std::string(121, 'a')}}, unconfirmed},
        {"course not marked tested", {{"level", untested}}, unverified},
        {"course not valid", {{"level", broken}}, unverified},
        {"course not an object", {{"level", "course"}}, unverified},
    };
    // Each round needs its own player, draft and title because the earlier drafts stay pending.
    // Round 1 uses p1, a draft id ending in "ab" and the title "Reply Case B".
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        sign_in("p" + std::to_string(n), "Ann");
        const std::string id = draft_id(n);
        engine::Json draft = saved_draft("Reply Case " + std::string(1, char('A' + n)), id);
        FaultRule rule = once("POST", "/levels");
        rule.patch = c.patch;
        server->control().add_fault(rule);
        CommunityResult published = run(service->publish_level(draft, cover_of(draft), true));
        EXPECT_FALSE(published.ok) << c.name;
        EXPECT_TRUE(published.pending) << c.name;
        EXPECT_EQ(published.error, c.error) << c.name;
        EXPECT_TRUE(service->is_publication_pending(id)) << c.name;
        EXPECT_FALSE(has_published_copy_of(id)) << c.name;
        // Nothing about the reply was kept: the next confirmation asks the server again.
        EXPECT_FALSE(service->publications().record(id).contains("response")) << c.name;
    }
}

// A clear refusal by the server is different from a lost reply: nothing was published, so the
// record is removed and the player can rename the draft and try again.
TEST_F(CommunityPublishTest, ARejectedPublicationFreesTheDraftAgain) {
    sign_in("p1", "Ann");
    seed("Taken Name");
    engine::Json draft = saved_draft("Taken Name");
    const std::string id = draft["level_id"];
    int changes = 0;
    service->library_changed.connect([&] { ++changes; });
    CommunityResult refused = run(service->publish_level(draft, cover_of(draft), true));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "This level name is already taken. Choose another name.");
    EXPECT_EQ(refused.error_code, "title_unavailable");
    EXPECT_FALSE(refused.pending);
    EXPECT_FALSE(service->is_publication_pending(id));
    EXPECT_FALSE(service->publications().all().contains(id));
    EXPECT_EQ(changes, 2);  // pending, then refused
    // After a restart the state comes from disk, which shows that the record was removed there too
    // and that the draft can be saved again.
    restart();
    EXPECT_FALSE(service->is_publication_pending(id));
    EXPECT_TRUE(service->save_draft(draft).ok);
}

// Takes one real pending record, alters it in several ways and checks the reason given. The
// refusals come before any request.
TEST_F(CommunityPublishTest, AConfirmationThatCannotBeSentSaysWhyAndKeepsTheRecord) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Waiting Publication");
    const std::string id = draft["level_id"];
    FaultRule down = once("POST", "/levels");
    down.status = 503;
    server->control().add_fault(down);
    ASSERT_TRUE(run(service->publish_level(draft, cover_of(draft), true)).pending);
    // Kept as the pattern for the cases and put back afterwards, so the final confirmation works
    // with the unchanged record.
    const engine::Json record = service->publications().record(id);

    struct Case {
        const char *name;
        std::function<void(engine::Json &record)> change;
        std::string error;
        bool pending;
    };
    // The first two cases have nothing left to confirm and are not pending. The others still have
    // an open publication, so the result must say pending even though nothing can be sent now.
    const Case cases[] = {
        {"no record", [](engine::Json &record) { record = nullptr; },
         "There is no pending publication to check.", false},
        {"published record", [](engine::Json &record) { record["state"] = "published"; },
         "There is no pending publication to check.", false},
        {"another service",
         [](engine::Json &record) { record["api_url"] = "https://elsewhere.example"; },
         "Reconnect to the original community service to confirm publication.", true},
        {"no verified account",
         [](engine::Json &record) { record["creator_identity"]["provider"] = "local"; },
         "This older publication has no verified player account. It remains safely locked until "
         "its original server receipt can be recovered.",
         true},
        {"no player id", [](engine::Json &record) { record["creator_identity"]["player_id"] = ""; },
         "This older publication has no verified player account. It remains safely locked until "
         "its original server receipt can be recovered.",
         true},
    };
    for (const Case &c : cases) {
        engine::Json changed = record;
        c.change(changed);
        // The old record goes first, so the case that sets the record to null really runs without
        // one.
        service->publications().remove(id);
        if (!changed.is_null()) {
            ASSERT_TRUE(service->publications().store(id, changed)) << c.name;
        }
        server->control().clear_recorded();
        CommunityResult checked = run(service->retry_pending_publication(id));
        EXPECT_FALSE(checked.ok) << c.name;
        EXPECT_EQ(checked.error, c.error) << c.name;
        EXPECT_EQ(checked.pending, c.pending) << c.name;
        EXPECT_TRUE(server->control().recorded().empty()) << c.name;
    }

    // Restores the real record, because the last case left one without a player id behind.
    ASSERT_TRUE(service->publications().store(id, record));
    sign_out();
    CommunityResult signed_out = run(service->retry_pending_publication(id));
    EXPECT_TRUE(signed_out.pending);
    EXPECT_EQ(signed_out.error,
              "Connect Google Play Games to publish with your player name, using the same account "
              "as world rankings. Your draft stays saved on this device.");

    // A second confirmation while the first one waits for the server is turned away.
    sign_in("p1", "Ann");
    FaultRule hold = once("POST", "/levels");
    hold.hang = true;
    server->control().add_fault(hold);
    engine::Task<CommunityResult> first = service->retry_pending_publication(id);
    // The first confirmation must have reached the server before the second starts, or the second
    // would not find it at work.
    ASSERT_TRUE(run_until([&] { return server->held_count() == 1; }));
    // This call ends while the first is still held, so it is answered on the device and does not
    // wait for the server.
    CommunityResult second = run(service->retry_pending_publication(id));
    EXPECT_TRUE(second.pending);
    EXPECT_EQ(second.error, "Publication is already being checked.");
    server->release_held();
    CommunityResult confirmed = run(std::move(first));
    EXPECT_TRUE(confirmed.ok) << confirmed.error;
    EXPECT_TRUE(service->is_level_published(id));
}

TEST_F(CommunityPublishTest, AReceiptKeptOnlyInMemoryIsStoredBeforeThePublishedCopy) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Memory Receipt");
    const std::string id = draft["level_id"];
    const std::string receipt_failed =
        "The upload was accepted, but its receipt could not be saved. Check Publication to "
        "finish safely.";
    // The pending record is written, the upload is accepted, the receipt write fails.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 2);
    // Storing a file ends with a rename. The first rename writes the pending record and the second
    // the receipt, so failing the second leaves an accepted upload whose receipt exists in memory
    // alone.
    CommunityResult first = run(service->publish_level(draft, cover_of(draft), true));
    EXPECT_EQ(first.error, receipt_failed);
    EXPECT_TRUE(first.pending);

    // Still no room: the receipt is not on disk yet, so no copy may be committed either.
    server->control().clear_recorded();
    // Now the first rename fails, and the same message shows that storing the receipt comes first.
    // A published copy written before it could outlive a record that knows nothing of the server's
    // answer.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 1);
    CommunityResult second = run(service->retry_pending_publication(id));
    EXPECT_EQ(second.error, receipt_failed);
    EXPECT_TRUE(second.pending);
    EXPECT_FALSE(has_published_copy_of(id));

    engine::IoFaults::reset();
    CommunityResult third = run(service->retry_pending_publication(id));
    ASSERT_TRUE(third.ok) << third.error;
    // Counted since before the second attempt, so neither confirmation uploaded the course again.
    EXPECT_EQ(requests_to("POST", "/levels"), 0u);  // finished from the receipt in memory
    EXPECT_TRUE(has_published_copy_of(id));
    // The restart drops the receipt held in memory, so the published state must now rest on the
    // files.
    restart();
    EXPECT_TRUE(service->is_level_published(id));
}

// Stops the game at every write of a publication in turn: whatever stands on disk, the next
// confirmation after a restart finishes it, and the server holds one publication.
TEST_F(CommunityPublishTest, EveryStopOfAPublicationIsFinishedByTheNextConfirmation) {
    // The messages in the order in which later and later writes fail: the pending record, the
    // receipt, and then the steps that finish the local copy.
    const std::vector<std::string> expected = {
        "Publication could not be saved safely. Nothing was uploaded.",
        "The upload was accepted, but its receipt could not be saved. Check Publication to finish "
        "safely.",
        "Published online. Free some storage, then Check Publication to finish saving the receipt.",
        "Published online. Check Publication to finish saving the receipt.",
    };
    std::vector<std::string> seen;
    // Each round lets one more rename succeed than the round before. The loop ends when the
    // publication needs fewer than nth renames, and the bound of 40 keeps it from running on if
    // that does not happen.
    for (int nth = 1;; ++nth) {
        ASSERT_LT(nth, 40) << "the publication never got past its writes";
        const std::string player = "p" + std::to_string(nth);
        sign_in(player, "Ann");
        const std::string id = draft_id(nth);
        // Two letters count the rounds in the title, "AB" for round 1 and "BB" for round 27, so
        // the search at the end of a round finds its own level alone.
        const std::string title = "Stop Point " + std::string(1, char('A' + nth / 26)) +
                                  std::string(1, char('A' + nth % 26));
        engine::Json draft = saved_draft(title, id);
        // Set after the draft is saved, so the count starts with the first write of the
        // publication itself.
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, nth);
        CommunityResult published = run(service->publish_level(draft, cover_of(draft), true));
        // Lifted before the restart, since the confirmation has to write as well and would
        // otherwise meet a failure that belongs to this round's upload.
        engine::IoFaults::reset();
        if (published.ok) {
            EXPECT_TRUE(service->is_level_published(id));
            break;  // every write of the road has been stopped once
        }
        // Several stops in a row can give the same message. Keeping just the changes leaves the
        // sequence of stages, whatever the number of writes in each.
        if (seen.empty() || seen.back() != published.error) seen.push_back(published.error);

        restart();
        const engine::Json record = service->publications().all().value(id, engine::Json());
        // No record on disk means the very first write failed. The upload must then not have
        // started, so the draft is free and the server finds no such title.
        if (record.is_null()) {
            EXPECT_FALSE(published.pending) << nth;
            EXPECT_FALSE(service->is_publication_pending(id)) << nth;
            EXPECT_EQ(run(service->browse_levels(title)).value("levels").size(), 0u) << nth;
            continue;
        }
        EXPECT_TRUE(published.pending) << nth;
        EXPECT_TRUE(service->is_publication_pending(id)) << nth;
        // Tells the two kinds of unfinished publication apart: with a receipt the server's answer
        // is known, without one the server has to be asked again.
        const bool has_receipt = record.contains("response");
        server->control().clear_recorded();
        if (has_receipt) sign_out();  // a receipt finishes without any account and offline
        CommunityResult confirmed = run(service->retry_pending_publication(id));
        ASSERT_TRUE(confirmed.ok) << nth << ": " << confirmed.error;
        if (has_receipt) {
            // A confirmation from the receipt needs no request, so signing out above cannot get in
            // its way.
            EXPECT_TRUE(server->control().recorded().empty()) << nth;
        }
        EXPECT_TRUE(service->is_level_published(id)) << nth;
        EXPECT_FALSE(service->is_publication_pending(id)) << nth;
        EXPECT_TRUE(has_published_copy_of(id)) << nth;
        // Holds for both ways of finishing: a repeated upload must not have made a second level on
        // the server.
        EXPECT_EQ(run(service->browse_levels(title)).value("levels").size(), 1u) << nth;
    }
    // Compares the whole sequence, so a stage that was skipped, came in another order or reported
    // another text would show here.
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace velmora::test
