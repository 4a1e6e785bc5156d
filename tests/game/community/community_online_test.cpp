#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/io/image.h"
#include "engine/io/paths.h"
#include "engine/render/texture.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;
using community_server::SignInMode;
using Service = CommunityLevelService;

TEST_F(CommunityOnlineTest, ReportsSignInOnceTheVerifiedWayAndKeepTheSession) {
    sign_in("p1");
    const std::string first = seed("Alpha Path");
    const std::string second = seed("Beta Path");
    CommunityResult report = run(service->report_level(first, "  SPAM "));
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    ASSERT_TRUE(service->held_session().has_value());
    EXPECT_TRUE(service->held_session()->identity_verified);
    EXPECT_EQ(service->held_session()->native_player_id, "p1");

    EXPECT_TRUE(run(service->report_level(second, "other")).value("reported").get<bool>());
    EXPECT_EQ(bridge->code_requests, 1);
    // The same level again is answered from the device and sends nothing.
    CommunityResult again = run(service->report_level(first, "spam"));
    EXPECT_TRUE(again.value("already_reported").get<bool>());
}

TEST_F(CommunityOnlineTest, TheDeviceProfileWayNeedsNoCode) {
    start_server(SignInMode::DeviceProfile);
    sign_in("p2", "Bea");
    const std::string level = seed("Gamma Path");
    CommunityResult report = run(service->report_level(level, "broken"));
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    EXPECT_EQ(bridge->code_requests, 0);
    ASSERT_TRUE(service->held_session().has_value());
    EXPECT_EQ(service->held_session()->auth_mode, "device_profile");
    EXPECT_FALSE(service->held_session()->identity_verified);
    // Account deletion insists on a verified session: it takes the code way even here.
    EXPECT_TRUE(run(service->request_data_deletion()).ok);
    EXPECT_EQ(bridge->code_requests, 1);
    EXPECT_TRUE(service->held_session()->identity_verified);
}

TEST_F(CommunityOnlineTest, ALoopbackFixtureServerNeedsNoAccount) {
    start_server(SignInMode::Fixture);
    const std::string level = seed("Delta Path");
    CommunityResult report = run(service->report_level(level, "spam"));
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    EXPECT_FALSE(service->held_session().has_value());  // a fixture session is never kept
    CommunityResult deletion = run(service->request_data_deletion());
    ASSERT_TRUE(deletion.ok) << deletion.error;
    EXPECT_EQ(deletion.data.value("reference", "").size(), 32u);
}

TEST_F(CommunityOnlineTest, WithoutAPlayerAReportIsStoredUnsent) {
    const std::string level = seed("Epsilon Path");
    CommunityResult report = run(service->report_level(level, "spam"));
    ASSERT_TRUE(report.ok);
    EXPECT_FALSE(report.value("reported").get<bool>());
    EXPECT_EQ(report.warning, "Connect Google Play Games before publishing or reporting online.");
    EXPECT_EQ(service->_reports[level]["submitted"], false);
    EXPECT_FALSE(run(service->report_level(level, "nonsense")).ok);
}

TEST_F(CommunityOnlineTest, ARepeatedReportTheServerAlreadyHasCountsAsSent) {
    sign_in("p1");
    const std::string level = seed("Zeta Path");
    ASSERT_TRUE(run(service->report_level(level, "spam")).value("reported").get<bool>());
    service->_reports = engine::Json::object();  // as on a second installation of the same player
    CommunityResult again = run(service->report_level(level, "spam"));
    EXPECT_TRUE(again.value("reported").get<bool>()) << again.warning;
}

TEST_F(CommunityOnlineTest, A401SignsInAgainExactlyOnce) {
    sign_in("p1");
    const std::string level = seed("Eta Path");
    const std::string other = seed("Theta Path");
    ASSERT_TRUE(run(service->report_level(level, "spam")).value("reported").get<bool>());
    ASSERT_EQ(bridge->code_requests, 1);

    FaultRule expired;
    expired.method = "POST";
    expired.path = "/levels/*";
    expired.times = 1;
    expired.status = 401;
    expired.error = "Community authentication failed. Try again.";
    expired.error_code = "session_invalid";
    server->control().add_fault(expired);
    CommunityResult report = run(service->report_level(other, "spam"));
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    EXPECT_EQ(bridge->code_requests, 2);

    // Two 401s in a row: the second is the answer.
    expired.times = 2;
    server->control().add_fault(expired);
    const std::string third = seed("Iota Path");
    CommunityResult refused = run(service->report_level(third, "spam"));
    EXPECT_FALSE(refused.value("reported").get<bool>());
    EXPECT_EQ(refused.warning, "Community authentication failed. Try again.");
    EXPECT_EQ(bridge->code_requests, 3);
}

TEST_F(CommunityOnlineTest, FailedSignInsBackOff) {
    sign_in("p1");
    bridge->code_error = "Google said no.";
    const std::string level = seed("Kappa Path");
    struct Step {
        double advance;
        bool asks;
        std::int64_t retry_after;
    };
    // A failure waits 30 s; asking inside the wait sends nothing; the next failure waits 60 s.
    const Step steps[] = {{0, true, 30}, {10, false, 20}, {21, true, 60}, {61, true, 120}};
    int expected_requests = 0;
    for (const Step &s : steps) {
        advance(s.advance);
        if (s.asks) ++expected_requests;
        CommunityResult report = run(service->report_level(level, "spam"));
        EXPECT_FALSE(report.value("reported").get<bool>());
        EXPECT_EQ(bridge->code_requests, expected_requests) << s.advance;
        EXPECT_EQ(service->authentication_retry_state().value("retry_after_seconds", 0), s.retry_after)
            << s.advance;
    }
    // An invalidation starts again at once.
    service->_invalidate_auth_session();
    EXPECT_TRUE(service->authentication_retry_state().empty());
}

TEST_F(CommunityOnlineTest, SearchPagesAndSorts) {
    server->control().set_clock(1'800'000'000);
    seed("Cherry", 5);
    server->control().advance_clock(60);
    seed("apple", 9);
    server->control().advance_clock(60);
    seed("Banana", 1);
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
    const Case cases[] = {
        {"title", {"apple", "Banana", "Cherry"}},
        {"newest", {"Banana", "apple", "Cherry"}},
        {"unknown", {"apple", "Cherry", "Banana"}},  // sent as "votes"
    };
    for (const Case &c : cases) {
        CommunityResult sorted = run(service->browse_levels("", 0, 100, c.sort));
        std::vector<std::string> titles;
        for (const auto &item : sorted.value("levels")) titles.push_back(item["title"]);
        EXPECT_EQ(titles, c.titles) << c.sort;
    }
    // The device's filters apply to every page.
    const std::string hidden = run(service->browse_levels()).value("levels")[0]["id"];
    ASSERT_TRUE(service->hide_level(hidden));
    EXPECT_EQ(run(service->browse_levels()).value("levels").size(), 2u);
}

TEST_F(CommunityOnlineTest, ARedirectIsRefused) {
    FaultRule redirect;
    redirect.path = "/levels/search";
    redirect.redirect_to = "http://127.0.0.1:1/elsewhere";
    server->control().add_fault(redirect);
    CommunityResult page = run(service->browse_levels());
    EXPECT_FALSE(page.ok);
    EXPECT_TRUE(page.offline);
    EXPECT_EQ(page.error,
              "Community redirects are disabled. The service must provide a direct HTTPS address.");
}

TEST_F(CommunityOnlineTest, PrivacyTurnedOffMidRequestDropsTheReply) {
    seed("Lambda Path");
    FaultRule hold;
    hold.path = "/levels/search";
    hold.hang = true;
    server->control().add_fault(hold);
    engine::Task<CommunityResult> task = service->browse_levels();
    for (int i = 0; i < 200 && server->held_count() == 0; ++i) {
        engine::HttpTransfer::wait_any_io(20);
        step();
    }
    ASSERT_EQ(server->held_count(), 1u);
    set_online(false);
    server->release_held();
    CommunityResult page = run(std::move(task));
    EXPECT_FALSE(page.ok);
    EXPECT_TRUE(page.restricted);
    EXPECT_TRUE(page.value("levels").empty());
}

TEST_F(CommunityOnlineTest, ServerErrorsAndBadRepliesHaveTheirTexts) {
    struct Case {
        const char *name;
        FaultRule rule;
        std::string error;
    };
    FaultRule with_message;
    with_message.status = 500;
    with_message.error = "Database is resting.";
    FaultRule bare;
    bare.status = 500;
    bare.raw_body = "oops";
    FaultRule list;
    list.raw_body = "[1, 2]";
    const Case cases[] = {
        {"message", with_message, "Database is resting."},
        {"bare", bare, "The community server returned an error (500)."},
        {"list", list, "The community server returned invalid data."},
    };
    for (Case c : cases) {
        server->control().clear_faults();
        c.rule.path = "/levels/search";
        server->control().add_fault(c.rule);
        EXPECT_EQ(run(service->browse_levels()).error, c.error) << c.name;
    }
}

class CommunityVoteTest : public CommunityOnlineTest {
protected:
    std::string play_and_finish(const std::string &title, std::int64_t votes) {
        return download_and_finish(title, votes);
    }
};

TEST_F(CommunityVoteTest, AVoteCountsOnceAndARepeatSendsNothing) {
    const std::string id = play_and_finish("Mu Path", 4);
    EXPECT_TRUE(service->completed_level_vote_state(id)["eligible"].get<bool>());
    CommunityResult vote = run(service->vote_for_level(id));
    ASSERT_TRUE(vote.ok) << vote.error;
    EXPECT_FALSE(vote.value("already_voted").get<bool>());
    EXPECT_EQ(vote.value("votes"), 5);
    EXPECT_TRUE(service->library_entry(id)->voted);

    server->control().set_recording(true);
    server->control().clear_recorded();
    CommunityResult again = run(service->vote_for_level(id));
    EXPECT_TRUE(again.value("already_voted").get<bool>());
    EXPECT_EQ(again.value("votes"), 5);
    EXPECT_TRUE(server->control().recorded().empty());
    // Stored and offline afterwards.
    EXPECT_TRUE(run(service->download_level({{"id", id}})).value("cached").get<bool>());
}

TEST_F(CommunityVoteTest, AVoteTheServerAlreadyHasReadsTheCountBack) {
    const std::string id = play_and_finish("Nu Path", 2);
    FaultRule counted;
    counted.method = "POST";
    counted.path = "/levels/*";
    counted.times = 1;
    counted.status = 409;
    counted.patch = engine::Json{{"already_voted", true}, {"votes", nullptr}};
    counted.error = "Already voted.";
    server->control().add_fault(counted);
    CommunityResult vote = run(service->vote_for_level(id));
    ASSERT_TRUE(vote.ok) << vote.error;
    EXPECT_TRUE(vote.value("already_voted").get<bool>());
    EXPECT_EQ(vote.value("votes"), 2);
}

TEST_F(CommunityVoteTest, OnlyAFinishedRunOffersAVote) {
    const std::string id = seed("Xi Path");
    EXPECT_EQ(run(service->vote_for_level(id)).error, "This level cannot be voted on.");
}

TEST_F(CommunityOnlineTest, CoversAreFetchedOnceAndKept) {
    community_server::SeedLevel level;
    level.level = complete_level("Cover Path");
    level.level["test_passed"] = true;
    level.cover = engine::Image(16, 9, 0x3366ccff).encode_jpeg(0.9);
    const std::string id = server->seed_level(level).value_or("");
    ASSERT_FALSE(id.empty());
    const engine::Json item = run(service->browse_levels()).value("levels")[0];
    ASSERT_FALSE(item.value("thumbnail_url", "").empty());

    server->control().set_recording(true);
    server->control().clear_recorded();
    engine::Task<std::shared_ptr<engine::Texture>> first = service->load_thumbnail(item);
    engine::Task<std::shared_ptr<engine::Texture>> second = service->load_thumbnail(item);
    std::shared_ptr<engine::Texture> a = run(std::move(first));
    std::shared_ptr<engine::Texture> b = run(std::move(second));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(server->control().recorded().size(), 1u);
    EXPECT_TRUE(engine::file_exists(service->_thumbnail_path(id)));
}

TEST_F(CommunityOnlineTest, AnUndecodableCoverGivesNoneToEveryWaiter) {
    const std::string id = seed("Omicron Path");  // its cover bytes are no picture
    const engine::Json item = run(service->browse_levels()).value("levels")[0];
    engine::Task<std::shared_ptr<engine::Texture>> first = service->load_thumbnail(item);
    engine::Task<std::shared_ptr<engine::Texture>> second = service->load_thumbnail(item);
    EXPECT_FALSE(run(std::move(first)));
    EXPECT_FALSE(run(std::move(second)));
    EXPECT_FALSE(engine::file_exists(service->_thumbnail_path(id)));
}

// ---- publication -------------------------------------------------------------------------------

class CommunityPublishTest : public CommunityOnlineTest {
protected:
    // A tested draft with a cover, saved in the library.
    engine::Json saved_draft(const std::string &title) {
        engine::Json level = complete_level(title, "draft-1-" + std::string(20, 'a'));
        level["test_passed"] = true;
        level["thumbnail_hash"] = VelmoraLevelDefinition::geometry_fingerprint(level);
        engine::Image cover(960, 540, 0x224488ff);
        CommunityResult saved = service->save_draft(level, &cover);
        EXPECT_TRUE(saved.ok) << saved.error;
        return saved.value("level");
    }
    std::string cover_of(const engine::Json &level) {
        return service->thumbnail_path_for_level(level["level_id"]);
    }
};

TEST_F(CommunityPublishTest, APublicationGoesPendingAndIsConfirmed) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Sky Publication");
    const std::string draft_id = draft["level_id"];
    int changes = 0;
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

    restart();
    step();
    EXPECT_TRUE(service->is_publication_pending(draft_id));
    EXPECT_FALSE(service->save_draft(draft).ok);  // locked meanwhile
    CommunityResult confirmed = run(service->retry_pending_publication(draft_id));
    ASSERT_TRUE(confirmed.ok) << confirmed.error;
    EXPECT_TRUE(service->is_level_published(draft_id));
    // One publication on the server, not two.
    EXPECT_EQ(run(service->browse_levels("Lost Receipt")).value("levels").size(), 1u);
}

TEST_F(CommunityPublishTest, OnlyThePublishingAccountConfirms) {
    sign_in("p1", "Ann");
    engine::Json draft = saved_draft("Owned Publication");
    const std::string draft_id = draft["level_id"];
    FaultRule down;
    down.method = "POST";
    down.path = "/levels";
    down.times = 1;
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

TEST_F(CommunityPublishTest, PublishingRefusesInOrder) {
    engine::Json draft = saved_draft("Checked Publication");
    EXPECT_EQ(run(service->publish_level(draft, cover_of(draft), false)).error,
              "Accept the publication license before publishing.");
    engine::Json unsaved = draft;
    unsaved["level_id"] = "draft-9-" + std::string(20, 'b');
    EXPECT_EQ(run(service->publish_level(unsaved, cover_of(draft), true)).error,
              "Save your draft before publishing.");
    // Signed out: the identity's own text.
    EXPECT_EQ(run(service->publish_level(draft, cover_of(draft), true)).error,
              "Google Play Games is not available in this build yet. Your draft stays saved on "
              "this device.");
    set_online(false);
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
    EXPECT_EQ(free_title.value("title"), "Free Title");
}

}  // namespace
}  // namespace velmora::test
