// Votes (one per installation, limited per installation and address) and reports of levels and
// creators, with their repeat and refusal answers.
#include "server_fixture.h"

namespace community_server_test {
namespace {

// Installation ids are 64 characters here; RefusedVotes shows that a shorter one and an upper-case
// one are turned down.
const std::string INSTALL_A(64, 'a');
const std::string INSTALL_B(64, 'b');

class VoteTest : public ServerTest {
protected:
    // The base set-up comes first because seeding needs a running server. The level starts with 7
    // votes, so the first accepted vote gives 8.
    void SetUp() override {
        ServerTest::SetUp();
        id = seed("Vote Hill", 7);
    }
    Reply vote(const std::string &installation, const std::string &token = {}) {
        return post("/levels/" + id + "/vote", {{"installation_id", installation}}, token);
    }
    std::string id;
};

// The count goes 7, 8 for A, still 8 for A's repeat, then 9 for B. A repeat is answered with 200
// and told apart by already_voted alone.
TEST_F(VoteTest, OneVotePerInstallation) {
    Reply first = vote(INSTALL_A);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.json(), Json({{"votes", 8}, {"already_voted", false}}));
    Reply repeat = vote(INSTALL_A);
    ASSERT_EQ(repeat.status, 200);
    EXPECT_EQ(repeat.json(), Json({{"votes", 8}, {"already_voted", true}}));
    EXPECT_EQ(vote(INSTALL_B).json()["votes"], 9);
    EXPECT_EQ(get("/levels/" + id).json()["votes"], 9);
}

TEST_F(VoteTest, RefusedVotes) {
    struct Case {
        const char *name;
        Json body;
        std::string level;
        int status;
    };
    for (const auto &c : std::initializer_list<Case>{
             {"short token", {{"installation_id", "abc"}}, id, 400},
             {"upper-case token", {{"installation_id", std::string(64, 'A')}}, id, 400},
             {"no token", Json::object(), id, 400},
             {"unknown level", {{"installation_id", INSTALL_A}}, std::string(32, 'f'), 404},
         })
        EXPECT_EQ(post("/levels/" + c.level + "/vote", c.body).status, c.status) << c.name;
    // Removal comes after the table, whose first three rows need the level to exist. A removed
    // level answers 410, while an id that was not seeded answers 404.
    server().remove_level(id);
    EXPECT_EQ(vote(INSTALL_A).status, 410);
}

// No sign-in issued this token. The vote is taken as if none had been sent, since voting needs no
// session by default.
TEST_F(VoteTest, AnUnusableTokenIsNoRefusal) {
    EXPECT_EQ(vote(INSTALL_A, std::string(43, 'z')).status, 200);
}

TEST_F(VoteTest, Switches) {
    community_server::ControlSwitches switches;
    switches.vote_needs_sign_in = true;
    server().control().set_switches(switches);
    Reply refused = vote(INSTALL_A);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.json()["error"], "Connect Google Play Games to vote for this level.");

    // Resetting the whole struct lifts the sign-in demand before the next switch is set. The
    // refused vote left no trace: the same installation votes again below and gets 200, and the
    // 409 comes only after that.
    switches = {};
    switches.vote_conflict_reply = true;
    server().control().set_switches(switches);
    EXPECT_EQ(vote(INSTALL_A).status, 200);
    Reply conflict = vote(INSTALL_A);
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.json()["already_voted"], true);
    EXPECT_FALSE(conflict.json().contains("votes"));
}

// Limits are part of the configuration, so the server is replaced before any level is seeded;
// levels from the earlier one would be lost.
TEST_F(ServerTest, VotesAreLimitedPerInstallationAndAddress) {
    community_server::ServerConfig config = test_config();
    config.limits.votes_per_installation_hour = 3;
    config.limits.votes_per_address_hour = 5;
    start(config);
    std::vector<std::string> levels;
    // Six levels, so that no installation has to vote twice on one level and repeats stay out of
    // the counting.
    for (int i = 0; i < 6; ++i) levels.push_back(seed("Limit " + std::to_string(100 + i)));
    auto vote = [&](int level, char installation) {
        return post("/levels/" + levels[level] + "/vote",
                    {{"installation_id", std::string(64, installation)}})
            .status;
    };
    EXPECT_EQ(vote(0, 'a'), 200);
    EXPECT_EQ(vote(1, 'a'), 200);
    EXPECT_EQ(vote(2, 'a'), 200);
    // Three votes are the installation's limit. This refusal does not use up the address's
    // allowance: a's three, b's and c's make five accepted votes, and only d's is one too many.
    // Had it counted, c would have been refused.
    EXPECT_EQ(vote(3, 'a'), 429) << "fourth vote of one installation";
    EXPECT_EQ(vote(3, 'b'), 200);
    EXPECT_EQ(vote(4, 'c'), 200);
    EXPECT_EQ(vote(5, 'd'), 429) << "sixth vote from one address";
    // One second more than an hour, moved on the server's clock so that the test does not wait.
    server().control().advance_clock(3601);
    EXPECT_EQ(vote(3, 'a'), 200) << "the hour has passed";
}

class ReportTest : public ServerTest {
protected:
    // Starts a verified server directly instead of calling the base set-up, which would start one
    // in another mode only to replace it. Signing in comes after that, since the token belongs to
    // this server.
    void SetUp() override {
        start(test_config(community_server::SignInMode::Verified));
        token = sign_in("g-reporter", "Reporter");
        ASSERT_FALSE(token.empty());
        id = seed("Report Ridge", 0, "Creator Carl");
        creator_id = get("/levels/" + id).json()["creator_id"];
    }
    std::string token, id, creator_id;
};

TEST_F(ReportTest, ALevelIsReportedOncePerPlayer) {
    Json body = {{"installation_id", INSTALL_A}, {"reason", "broken"}};
    Reply first = post("/levels/" + id + "/report", body, token);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.json(), Json({{"reported", true}}));
    // Installation and reason both differ from the first report, yet it counts as a repeat: with
    // verified sessions the player is what identifies the reporter.
    Reply repeat = post("/levels/" + id + "/report",
                        {{"installation_id", INSTALL_B}, {"reason", "spam"}}, token);
    EXPECT_EQ(repeat.status, 409);
    EXPECT_EQ(repeat.json()["error_code"], "already_reported");
    EXPECT_EQ(repeat.json()["error"], "This level was already reported.");
    EXPECT_EQ(post("/levels/" + id + "/report", body, sign_in("g-other")).status, 200);
    EXPECT_EQ(post("/levels/" + id + "/report", body).status, 401) << "protected";
}

TEST_F(ReportTest, RefusedLevelReports) {
    // An empty reason, a known one in the wrong case and an unknown one: reasons are matched
    // exactly.
    for (const char *reason : {"", "BROKEN", "boring"})
        EXPECT_EQ(post("/levels/" + id + "/report",
                       {{"installation_id", INSTALL_A}, {"reason", reason}}, token)
                      .status,
                  400)
            << reason;
    EXPECT_EQ(post("/levels/" + std::string(32, 'e') + "/report",
                   {{"installation_id", INSTALL_A}, {"reason", "spam"}}, token)
                  .status,
              404);
}

// Restarting in the default mode leaves the token and ids from SetUp behind, so the level is
// seeded again and the reports go out without a token. With no session to go by, the same
// installation gets 409 and another gets 200.
TEST_F(ReportTest, FixtureReportsAreToldApartByInstallation) {
    start(test_config());
    id = seed("Fixture Field");
    EXPECT_EQ(
        post("/levels/" + id + "/report", {{"installation_id", INSTALL_A}, {"reason", "other"}})
            .status,
        200);
    EXPECT_EQ(
        post("/levels/" + id + "/report", {{"installation_id", INSTALL_A}, {"reason", "other"}})
            .status,
        409);
    EXPECT_EQ(
        post("/levels/" + id + "/report", {{"installation_id", INSTALL_B}, {"reason", "other"}})
            .status,
        200);
}

TEST_F(ReportTest, CreatorReports) {
    std::string other = seed("Other Orbit", 0, "Someone Else");
    struct Case {
        const char *name;
        std::string creator;
        Json body;
        int status;
        const char *error;
    };
    const char *invalid = "Choose a valid creator report and level.";
    const char *missing = "Creator or level not found.";
    // The rows run in order against one server, and "repeat" depends on "valid" before it. Unlike
    // a level report, a repeated creator report is answered with 200. "broken" is a reason for
    // levels but not for creators, and a malformed creator id gets the same 404 as an unknown one.
    for (const auto &c : std::initializer_list<Case>{
             {"valid", creator_id, {{"level_id", id}, {"reason", "spam"}}, 200, ""},
             {"repeat", creator_id, {{"level_id", id}, {"reason", "spam"}}, 200, ""},
             {"level of another creator",
              creator_id,
              {{"level_id", other}, {"reason", "spam"}},
              400,
              invalid},
             {"level reason only",
              creator_id,
              {{"level_id", id}, {"reason", "broken"}},
              400,
              invalid},
             {"no level", creator_id, {{"reason", "spam"}}, 400, invalid},
             {"unknown creator",
              std::string(32, 'c'),
              {{"level_id", id}, {"reason", "spam"}},
              404,
              missing},
             {"unknown level",
              creator_id,
              {{"level_id", std::string(32, 'd')}, {"reason", "other"}},
              404,
              missing},
             {"malformed creator",
              "player-1",
              {{"level_id", id}, {"reason", "other"}},
              404,
              missing},
         }) {
        Reply reply = post("/creators/" + c.creator + "/report", c.body, token);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // Accepted rows carry an empty error text that is not compared.
        if (c.status != 200) {
            EXPECT_EQ(reply.json()["error"], c.error) << c.name;
        }
    }
}

TEST_F(ReportTest, CreatorIdsRevealNoPlayerId) {
    Json level = publishable_level("Secret Source");
    Reply published =
        post("/levels", publication_request(level, "draft-secret"), sign_in("g-12345", "Eve"));
    ASSERT_EQ(published.status, 201) << published.body;
    // Searches the raw body, so the id would be found in whichever field it turned up. The creator
    // shown is the session's name "Eve", not the "Maker" written in the level.
    EXPECT_EQ(published.body.find("g-12345"), std::string::npos);
    EXPECT_EQ(published.json()["creator"], "Eve");
    EXPECT_EQ(published.json()["creator_id"].get<std::string>().size(), 32u);
}

}  // namespace
}  // namespace community_server_test
