// World times: the top ten in rank order, best time per player, the revision check, and the
// answers for levels that are gone.
#include "server_fixture.h"

namespace community_server_test {
namespace {

class WorldTimesTest : public ServerTest {
protected:
    void SetUp() override {
        start(test_config(community_server::SignInMode::Verified));
        id = seed("Time Trial");
        // Submissions must quote the course revision, so it is read once from the level as
        // published. It is not refreshed when a test bumps the revision.
        revision = get("/levels/" + id).json()["course_revision"];
    }
    // The time is passed as Json so that tests can send fractions and text too. An empty rev
    // stands for the revision read in SetUp.
    Reply submit(const std::string &token, Json milliseconds, const std::string &rev = {}) {
        return post(
            "/levels/" + id + "/times",
            {{"milliseconds", milliseconds}, {"course_revision", rev.empty() ? revision : rev}},
            token);
    }
    Json top() { return get("/levels/" + id + "/times").json(); }
    std::string id, revision;
};

TEST_F(WorldTimesTest, TopTenInRankOrderWithTiesByEarlierSubmission) {
    // Eleven runs for ten places. Jo's 9900 still finds the tenth place free; Kim's 9999, sent
    // last, is slower than all ten and does not qualify. Sent earlier, Kim would have qualified
    // for a while.
    std::vector<std::pair<std::string, int>> runs = {
        {"Ann", 5000}, {"Ben", 4000}, {"Cid", 4000}, {"Dot", 9000}, {"Eve", 3000}, {"Fay", 7000},
        {"Gus", 6000}, {"Hal", 8000}, {"Ivy", 9500}, {"Jo", 9900},  {"Kim", 9999}};
    for (const auto &[name, ms] : runs) {
        Reply reply = submit(sign_in("g-" + name, name), ms);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json()["qualified"], name != "Kim") << name;
        // Gives each run its own second, so that Ben's 4000 is earlier than Cid's and the tie has
        // a definite order.
        server().control().advance_clock(1);
    }
    Json board = top();
    EXPECT_EQ(board["level_id"], id);
    EXPECT_EQ(board["course_revision"], revision);
    ASSERT_EQ(board["rows"].size(), 10u);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < board["rows"].size(); ++i) {
        // Ranks run on without sharing: the tied Ben and Cid hold 2 and 3.
        EXPECT_EQ(board["rows"][i]["rank"], i + 1);
        order.push_back(board["rows"][i]["player_name"]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Eve", "Ben", "Cid", "Ann", "Gus", "Fay", "Hal",
                                               "Dot", "Ivy", "Jo"}));
}

TEST_F(WorldTimesTest, OnlyAPlayersBestTimeCounts) {
    const std::string token = sign_in("g-runner", "Runner");
    EXPECT_EQ(submit(token, 5000).json()["qualified"], true);
    EXPECT_EQ(submit(token, 6000).json()["qualified"], false) << "slower than the held best";
    // A real without a fraction is accepted and comes back as an integer, which the type check at
    // the end confirms.
    EXPECT_EQ(submit(token, 4500.0).json()["qualified"], true) << "a whole real counts";
    Json board = top();
    ASSERT_EQ(board["rows"].size(), 1u);
    EXPECT_EQ(board["rows"][0]["milliseconds"], 4500);
    EXPECT_TRUE(board["rows"][0]["milliseconds"].is_number_integer());
}

TEST_F(WorldTimesTest, RefusedSubmissions) {
    const std::string token = sign_in("g-runner", "Runner");
    struct Case {
        const char *name;
        Json milliseconds;
        int status;
    };
    // A day is 24 * 60 * 60 * 1000 = 86400000 ms: exactly that is accepted, one more is refused,
    // and so is zero.
    for (const auto &c : std::initializer_list<Case>{{"zero", 0, 400},
                                                     {"over a day", 86400001, 400},
                                                     {"fraction", 12.5, 400},
                                                     {"text", "100", 400},
                                                     {"a whole day", 86400000, 200}})
        EXPECT_EQ(submit(token, c.milliseconds).status, c.status) << c.name;
    // The time itself is valid here, so the refusal comes from the revision alone.
    Reply stale = submit(token, 100, std::string(64, '0'));
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json()["error_code"], "revision_mismatch");
    EXPECT_EQ(stale.json()["error"], "The published course revision has changed.");
    EXPECT_EQ(submit("", 100).status, 401);
}

TEST_F(WorldTimesTest, ANewRevisionStartsAnEmptyBoard) {
    submit(sign_in("g-a", "A"), 3000);
    auto bumped = server().bump_revision(id);
    ASSERT_TRUE(bumped);
    EXPECT_NE(*bumped, revision);
    // submit still quotes the revision from SetUp, which the bump has made stale, so even a fast
    // time is turned away.
    EXPECT_EQ(submit(sign_in("g-b", "B"), 100).status, 409);
    Json board = top();
    EXPECT_EQ(board["course_revision"], *bumped);
    // The 3000 ms run was made on the old revision and does not carry over.
    EXPECT_TRUE(board["rows"].empty());
    EXPECT_EQ(get("/levels/" + id).json()["course_revision"], *bumped);
}

// An unknown level answers 404 and a removed one 410, for reading the board as well as for a
// submission with a valid session.
TEST_F(WorldTimesTest, GoneLevels) {
    EXPECT_EQ(get("/levels/" + std::string(32, 'a') + "/times").status, 404);
    server().remove_level(id);
    Reply removed = get("/levels/" + id + "/times");
    EXPECT_EQ(removed.status, 410);
    EXPECT_EQ(removed.json()["error"], "This Community level is no longer available.");
    EXPECT_EQ(submit(sign_in("g-late", "Late"), 1000).status, 410);
}

}  // namespace
}  // namespace community_server_test
