// Title checks and publication: the checks in their order, the refusals that unlock a draft,
// a repeated publication that stays one level, and uniqueness under concurrent requests.
#include "server_fixture.h"

#include <set>
#include <thread>

#include "core/level_rules.h"
#include "engine/io/base64.h"
#include "engine/io/sha256.h"

namespace community_server_test {
namespace {

// Shared state of these tests: SetUp starts a server in Verified mode and leaves a session of
// "Author Ann" in token. A test that calls start again with another configuration has to sign in
// again before it posts as a player.
class PublicationTest : public ServerTest {
protected:
    void SetUp() override {
        start(test_config(community_server::SignInMode::Verified));
        token = sign_in("g-author", "Author Ann");
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on with an
        // empty token.
        ASSERT_FALSE(token.empty());
    }
    std::string token;
};

TEST_F(PublicationTest, TitleAvailability) {
    // The two spaces matter: the stored title has to clash with spellings that have one space,
    // other letter case or invisible characters.
    seed("Sky  Road", 0);
    struct Case {
        std::string title;
        bool available;
        std::string display;
    };
    // The first title loses its outer spaces and the zero-width space, giving "SKY road". Its
    // letter case stays in the display title but is ignored in the comparison, so it clashes with
    // the seeded level. In the second, the no-break space counts as an ordinary space.
    for (const auto &c : std::initializer_list<Case>{{" SKY\u200B road ", false, "SKY road"},
                                                     {"Sky\u00A0Road", false, "Sky Road"},
                                                     {"Sea Road", true, "Sea Road"}}) {
        Reply reply = post("/levels/title-availability", {{"title", c.title}}, token);
        ASSERT_EQ(reply.status, 200) << c.title;
        EXPECT_EQ(reply.json()["title"], c.title) << "echoed exactly";
        EXPECT_EQ(reply.json()["available"], c.available) << c.title;
        EXPECT_EQ(reply.json()["display_title"], c.display) << c.title;
    }
    struct Refusal {
        Json title;
        const char *error;
    };
    for (const auto &r : std::initializer_list<Refusal>{
             {Json(), "Give your level a name before publishing."},
             {" ab\u200B ", "Give your level a name with at least 3 characters before publishing."},
             {"Untitled  LEVEL",
              "Replace the default name with your own level name before publishing."},
             {std::string(49, 'x'), "The level name must contain no more than 48 characters."},
         }) {
        Reply reply = post("/levels/title-availability", {{"title", r.title}}, token);
        EXPECT_EQ(reply.status, 422) << r.title;
        EXPECT_EQ(reply.json()["error"], r.error) << r.title;
    }
}

TEST_F(PublicationTest, APublicationIsStoredAsTheVerifiedCreators) {
    // The level claims another creator than the signed-in player, so the checks below can tell
    // which of the two names the server stored.
    Json level = publishable_level("Glass Bridge", "Claimed Name");
    Reply reply = post("/levels", publication_request(level, "draft-glass"), token);
    ASSERT_EQ(reply.status, 201) << reply.body;
    Json receipt = reply.json();
    const std::string id = receipt["id"];
    EXPECT_TRUE(community_server::is_lower_hex(id, 32));
    EXPECT_EQ(receipt["creator"], "Author Ann");
    EXPECT_EQ(receipt["level"]["creator"], "Author Ann");
    EXPECT_EQ(receipt["level"]["level_id"], id);
    EXPECT_EQ(receipt["level"]["test_passed"], true);
    // The revision covers the level as the server returns it, after the creator was replaced. A
    // hash of the submitted level, which still says "Claimed Name", would not match.
    EXPECT_EQ(receipt["course_revision"],
              engine::sha256_hex(engine::canonical_json(receipt["level"])));
    EXPECT_EQ(receipt["votes"], 0);
    Reply download = get("/levels/" + id);
    // The download has to return the very level of the receipt, otherwise the revision checked
    // above would not describe what players get.
    EXPECT_EQ(download.json()["level"], receipt["level"]);
    EXPECT_EQ(get("/covers/" + id + ".jpg").body, jpeg_cover());
}

TEST_F(PublicationTest, ARepeatedPublicationIsTheSamePublication) {
    // One request object serves all three posts, so publication id, level and cover are identical
    // and only the session differs.
    Json request = publication_request(publishable_level("Twice Told"), "draft-twice");
    Reply first = post("/levels", request, token);
    ASSERT_EQ(first.status, 201);
    // The confirmation after a crash resends the very same request, also with a new session.
    Reply again = post("/levels", request, sign_in("g-author", "Author Ann"));
    // 201 means created and 200 means already there. The body is the same to the byte, so a client
    // that lost the first reply gets the full receipt from the second.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, first.body);
    Json page = post("/levels/search",
                     {{"search", "twice"}, {"page", 1}, {"page_size", 60}, {"sort", "votes"}})
                    .json();
    // The equal replies alone would not rule out a second stored row, so the search counts the
    // levels too.
    EXPECT_EQ(page["levels"].size(), 1u);
    // Another player cannot take over the publication id.
    Reply foreign = post("/levels", request, sign_in("g-thief", "Thief"));
    EXPECT_EQ(foreign.status, 409);
    EXPECT_EQ(foreign.json()["error_code"], "publication_conflict");
    // The flag marks the refusal as final: sending this request again under this id cannot succeed
    // for this player.
    EXPECT_EQ(foreign.json()["publication_rejected"], true);
}

TEST_F(PublicationTest, ChecksInOrder) {
    seed("Taken Title");
    // Builds a valid request and applies one change to it, so a refusal can be put down to that
    // change. All cases share the id "draft-check" and, unless changed, the title "Fresh Title".
    auto request = [](auto change) {
        Json body = publication_request(publishable_level("Fresh Title"), "draft-check");
        change(body);
        return body;
    };
    struct Case {
        const char *name;
        Json body;
        int status;
        const char *error_code;
        bool rejected;
    };
    // Twelve bytes: the eight-byte PNG signature and four bytes of filler. The case that uses it
    // expects 201, so a cover needs no decodable picture behind its signature.
    std::string png("\x89PNG\r\n\x1A\nrest", 12);
    // The accepted case has to stay last. It publishes under the shared id and title, so a case
    // after it would no longer start from an unused publication. Its 201 also shows that the
    // refusals before it claimed neither of the two.
    std::vector<Case> cases = {
        {"bad publication id", request([](Json &b) { b["publication_id"] = "a/b"; }), 400,
         "invalid_request", true},
        {"terms", request([](Json &b) { b["terms_version"] = "2025-01-01-v0"; }), 422,
         "terms_outdated", true},
        {"provider", request([](Json &b) { b["creator_provider"] = "other"; }), 422,
         "invalid_request", true},
        {"installation", request([](Json &b) { b["installation_id"] = "x"; }), 422,
         "invalid_request", true},
        {"schema", request([](Json &b) { b["level"]["schema"] = "other"; }), 422, "invalid_level",
         true},
        {"version", request([](Json &b) { b["level"]["schema_version"] = 2; }), 422,
         "invalid_level", true},
        {"untested", request([](Json &b) { b["level"]["test_passed"] = "true"; }), 422,
         "invalid_level", true},
        {"default title", request([](Json &b) { b["level"]["title"] = "Blank Canvas"; }), 422,
         "invalid_level", true},
        {"long creator", request([](Json &b) { b["level"]["creator"] = std::string(33, 'c'); }),
         422, "invalid_level", true},
        {"object without asset", request([](Json &b) {
             // One object that has its object_id but lacks an asset_id.
             b["level"]["objects"] = Json::array({{{"object_id", "o"}}});
         }),
         422, "invalid_level", true},
        {"too many objects", request([](Json &b) {
             b["level"]["objects"] = Json::array();
             // Every object carries both ids, unlike in the case before, so their number is what
             // gets the level refused.
             for (int i = 0; i < 10001; ++i)
                 b["level"]["objects"].push_back({{"object_id", "o"}, {"asset_id", "a"}});
         }),
         422, "invalid_level", true},
        {"cover not Base64", request([](Json &b) { b["thumbnail_base64"] = "@@@@"; }), 422,
         "invalid_cover", true},
        {"cover not an image",
         request([](Json &b) { b["thumbnail_base64"] = engine::base64_encode("GIF89a....."); }),
         422, "invalid_cover", true},
        {"cover too large", request([](Json &b) {
             b["thumbnail_base64"] = engine::base64_encode(jpeg_cover(2500001));
         }),
         422, "invalid_cover", true},
        {"title taken", request([](Json &b) { b["level"]["title"] = " taken  TITLE"; }), 409,
         "title_unavailable", true},
        // A download reply over 16 MiB fails the level itself, whatever the cover or the name.
        {"reply too large", request([](Json &b) {
             // The note alone is 16 * 1024 * 1024 = 16777216 bytes, so whatever else the reply
             // holds puts it over 16 MiB.
             b["level"]["objects"][0]["note"] = std::string(16 * 1024 * 1024, 'n');
             // The taken title and the broken cover are there to show the order: if either were
             // checked first, the reply would be title_unavailable or invalid_cover instead of
             // invalid_level.
             b["level"]["title"] = "Taken Title";
             b["thumbnail_base64"] = "@@@@";
         }),
         422, "invalid_level", true},
        {"png cover", request([&](Json &b) { b["thumbnail_base64"] = engine::base64_encode(png); }),
         201, "", false},
    };
    for (const auto &c : cases) {
        Reply reply = post("/levels", c.body, token);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // A success carries no error fields, so they are compared for refusals only. Reading them
        // with value() and a default turns a missing field into a failed expectation instead of an
        // exception.
        if (c.status >= 400) {
            EXPECT_EQ(reply.json().value("error_code", ""), c.error_code) << c.name;
            EXPECT_EQ(reply.json().value("publication_rejected", false), c.rejected) << c.name;
            EXPECT_FALSE(reply.json().value("error", "").empty()) << c.name;
        }
    }
    // The table compares error codes; this checks the wording shown to the player. It needs an id
    // of its own because the png case has already published "draft-check".
    Reply taken = post("/levels", request([](Json &b) {
                           b["publication_id"] = "draft-other";
                           b["level"]["title"] = "Taken Title";
                       }),
                       token);
    EXPECT_EQ(taken.json()["error"], "This level name is already taken. Choose another name.");
}

TEST_F(PublicationTest, RefusalsOfSessionAndLimitLeaveThePublicationPending) {
    Json request = publication_request(publishable_level("Pending Peak"), "draft-pending");
    Reply no_session = post("/levels", request);
    EXPECT_EQ(no_session.status, 401);
    // The field has to be absent, not merely false. The refusal concerns the session and says
    // nothing final about the level, so the draft stays pending.
    EXPECT_FALSE(no_session.json().contains("publication_rejected"));

    community_server::ServerConfig config = test_config(community_server::SignInMode::Verified);
    // With a limit of one, "draft-1" below uses up the hour's whole allowance.
    config.limits.publications_per_player_hour = 1;
    start(config);
    // The server was started anew, so the token from SetUp is replaced by one from the running
    // server.
    token = sign_in("g-author");
    ASSERT_EQ(
        post("/levels", publication_request(publishable_level("First Flight"), "draft-1"), token)
            .status,
        201);
    // The request that got 401 above, now with a session. It meets the limit and is again left
    // pending.
    Reply limited = post("/levels", request, token);
    EXPECT_EQ(limited.status, 429);
    EXPECT_FALSE(limited.json().contains("publication_rejected"));
    // A level that can never be served is refused for good, not left waiting for the limit.
    Json oversized = publication_request(publishable_level("Heavy Hill"), "draft-heavy");
    // The allowance is already spent when this is sent, so a 422 instead of a 429 shows that the
    // size check comes before the limit.
    oversized["level"]["objects"][0]["note"] = std::string(16 * 1024 * 1024, 'n');
    Reply refused = post("/levels", oversized, token);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.json().value("publication_rejected", false), true);
    // The repeat of an accepted publication is never limited.
    EXPECT_EQ(
        post("/levels", publication_request(publishable_level("First Flight"), "draft-1"), token)
            .status,
        200);
}

TEST_F(PublicationTest, ConcurrentRequestsMakeOneLevelPerPublicationAndTitle) {
    Json same = publication_request(publishable_level("Race Course"), "draft-race");
    std::vector<std::string> tokens;
    // Even numbers all sign in as "g-racer-0" and odd ones as themselves: eight sessions of five
    // players. The rivals for one title therefore include several sessions of the same player as
    // well as different players.
    for (int i = 0; i < 8; ++i)
        tokens.push_back(sign_in("g-racer-" + std::to_string(i % 2 == 0 ? 0 : i)));
    // Sized before the threads start: 0 to 7 are for the repeated publication, 8 to 15 for the
    // rivals. Each thread writes only its own element, so no lock is needed and nothing is
    // reallocated under a running thread.
    std::vector<Reply> replies(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Half resend one publication with one player, half race for one title with others.
        threads.emplace_back([&, i] { replies[i] = post("/levels", same, tokens[0]); });
        // Lives for one pass of the loop only, so the thread below takes a copy. The request and
        // tokens captured by reference outlive the threads and are not changed while they run.
        Json rival = publication_request(publishable_level("Rival Course"),
                                         "draft-rival-" + std::to_string(i));
        threads.emplace_back([&, i, rival] { replies[8 + i] = post("/levels", rival, tokens[i]); });
    }
    // All threads have to be joined before the replies are read, as reading them earlier would be
    // a data race.
    for (auto &thread : threads) thread.join();
    std::set<std::string> same_ids;
    int created = 0, rival_created = 0, rival_taken = 0;
    for (int i = 0; i < 8; ++i) {
        // Which thread comes first is open, so both statuses are allowed here and the counts below
        // decide: one 201 leaves seven 200s.
        ASSERT_TRUE(replies[i].status == 200 || replies[i].status == 201) << replies[i].body;
        created += replies[i].status == 201;
        same_ids.insert(replies[i].json()["id"]);
        // A comparison adds 0 or 1. One created and seven taken make eight, so every rival is
        // accounted for and none got another status.
        rival_created += replies[8 + i].status == 201;
        rival_taken += replies[8 + i].status == 409;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(same_ids.size(), 1u);
    EXPECT_EQ(rival_created, 1);
    EXPECT_EQ(rival_taken, 7);
    EXPECT_TRUE(server().database_intact());
}

TEST_F(PublicationTest, FixturePublicationKeepsTheLevelsOwnCreator) {
    // Replaces the Verified server of SetUp with one in the fixture's default configuration. The
    // post carries no token, so there is no verified name and the level's own creator stays, the
    // opposite of the Verified case above.
    start(test_config());
    Reply reply = post("/levels", publication_request(publishable_level("Local Lane", "Desk Maker"),
                                                      "draft-local"));
    ASSERT_EQ(reply.status, 201) << reply.body;
    EXPECT_EQ(reply.json()["creator"], "Desk Maker");
}

}  // namespace
}  // namespace community_server_test
