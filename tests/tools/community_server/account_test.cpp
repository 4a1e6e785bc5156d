// Data deletion: the request with its reference, and carrying it out.
#include "server_fixture.h"

#include <regex>

namespace community_server_test {
namespace {

TEST_F(ServerTest, DeletionRequestNeedsExactConfirmation) {
    // Only the JSON boolean true confirms. The string "true", the number 1 and null are refused
    // just like false, so a value that merely looks true is not enough.
    for (const Json &confirm : {Json(false), Json("true"), Json(1), Json()}) {
        Reply reply = post("/account/deletion-request", {{"confirm", confirm}});
        EXPECT_EQ(reply.status, 400) << confirm;
        EXPECT_EQ(reply.json()["error"], "Confirm that you want to request deletion.");
    }
    Reply reply = post("/account/deletion-request", {{"confirm", true}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(
        std::regex_match(reply.json()["reference"].get<std::string>(), std::regex("[0-9a-f]{32}")));
}

TEST_F(ServerTest, CarryingOutADeletionRemovesThePlayersData) {
    start(test_config(community_server::SignInMode::Verified));
    const std::string token = sign_in("g-leaver", "Leaver");
    const std::string other = sign_in("g-stayer", "Stayer");
    Reply published = post(
        "/levels", publication_request(publishable_level("Leaving Soon"), "draft-leave"), token);
    ASSERT_EQ(published.status, 201);
    const std::string own = published.json()["id"];
    // The leaving player's own level must disappear, while this one must survive and lose only
    // that player's vote and time.
    const std::string foreign = seed("Staying Here");
    // A reported time names the course revision it was driven on, so the current one is read from
    // the level first.
    const std::string revision = get("/levels/" + foreign).json()["course_revision"];
    ASSERT_EQ(
        post("/levels/" + foreign + "/vote", {{"installation_id", std::string(64, '1')}}, token)
            .status,
        200);
    ASSERT_EQ(post("/levels/" + foreign + "/times",
                   {{"milliseconds", 1000}, {"course_revision", revision}}, token)
                  .status,
              200);
    // A second player's time shows that the deletion is selective: the board must go from two rows
    // to one, not to none.
    ASSERT_EQ(post("/levels/" + foreign + "/times",
                   {{"milliseconds", 2000}, {"course_revision", revision}}, other)
                  .status,
              200);
    Reply request = post("/account/deletion-request", {{"confirm", true}}, token);
    ASSERT_EQ(request.status, 200);
    ASSERT_TRUE(server().carry_out_deletion(request.json()["reference"]));
    // A reference of the right length that belongs to no request gives false.
    EXPECT_FALSE(server().carry_out_deletion(std::string(32, '0')));

    EXPECT_EQ(get("/levels/" + own).status, 404);
    EXPECT_EQ(get("/covers/" + own + ".jpg").status, 404);
    // The leaving player cast the only vote in this test, so the count returns to 0.
    EXPECT_EQ(get("/levels/" + foreign).json()["votes"], 0);
    Json board = get("/levels/" + foreign + "/times").json();
    ASSERT_EQ(board["rows"].size(), 1u);
    EXPECT_EQ(board["rows"][0]["player_name"], "Stayer");
    // The token worked for publishing above, so the 401 comes from the deletion.
    EXPECT_EQ(post("/levels/title-availability", {{"title", "Any Title"}}, token).status, 401)
        << "the player's sessions are gone";
    EXPECT_TRUE(server().database_intact());
}

}  // namespace
}  // namespace community_server_test
