/*
 * Runs the community service against a real server on loopback, with the platform's sign-in
 * replaced by a fake that issues codes made with the test secret. The service finds the server
 * through the base address in the project settings, which is written each time a server starts.
 * Signing in or out changes two things together: the snapshot the identity provider returns and
 * the player held by the fake bridge. The remaining helpers seed levels on the server and play a
 * downloaded one to its end.
 */
#include "community_online_fixture.h"

#include "core/sign_in_code.h"
#include "engine/io/secure_random.h"
#include "game/core/project_keys.h"

namespace velmora::test {

// A scripted error wins over everything else, then comes the check of the player, and only then is
// a code made. The strings are taken by value, so the coroutine frame owns them.
engine::Task<ServerAuthResult> FakeAndroidServices::request_server_auth_code(
    std::string web_client_id, std::string expected) {
    // Counted before any refusal, so failed attempts are included.
    ++code_requests;
    if (!code_error.empty())
        co_return ServerAuthResult{.ok = false, .code = "", .player_id = "", .error = code_error};
    // An empty id means signed out and is refused even when the caller expects an empty one.
    if (player_id.empty() || expected != player_id)
        co_return ServerAuthResult{.ok = false,
                                   .code = "",
                                   .player_id = "",
                                   .error = "Your Google Play Games session changed. Try again."};
    community_server::SignInClaims claims;
    claims.player_id = player_id;
    claims.name = display_name;
    claims.client_id = web_client_id;
    claims.nonce = engine::secure_random_hex(12);
    // Expiry follows the server's clock, not the machine's: at server time 1000 the code is good
    // until 1300. Without a clock function the base is 0.
    claims.expires = (server_now ? server_now() : 0) + 300;
    co_return ServerAuthResult{.ok = true,
                               .code = community_server::make_sign_in_code(CODE_SECRET, claims),
                               .player_id = player_id,
                               .error = ""};
}

// The order matters: the bridge must exist before start_server(), which sets its clock function,
// and the server address must be in the settings before the service starts.
void CommunityOnlineTest::SetUp() {
    CommunityTest::SetUp();
    // Captures the fixture and reads `snapshot` at each call, so a later sign-in takes effect
    // without registering again.
    CreatorIdentity::set_play_games_provider([this] { return snapshot; });
    privacy = new PrivacySettings();
    privacy->set_name("PrivacySettings");
    root()->add_child(privacy);
    tree().services().add(privacy);
    bridge = new FakeAndroidServices();
    bridge->set_name(AndroidServices::SERVICE_NAME);
    root()->add_child(bridge);
    tree().services().add(bridge);
    start_server(community_server::SignInMode::Verified);
    start();
    step();  // the end-of-frame connections of the start-up
}

void CommunityOnlineTest::TearDown() {
    if (server) server->stop();
    // The provider outlives a single test and would otherwise keep a pointer to a destroyed
    // fixture.
    CreatorIdentity::set_play_games_provider(nullptr);
    CommunityTest::TearDown();
}

// May be called again within a test to change the sign-in mode. The old server is stopped first,
// and the new address replaces the old one in the settings.
void CommunityOnlineTest::start_server(community_server::SignInMode sign_in) {
    if (server) server->stop();
    server = std::make_unique<community_server::CommunityServer>(
        test_community_server::test_config(sign_in));
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
    // Goes through the member, so the bridge reads the clock of whichever server is current.
    bridge->server_now = [this] { return server->control().now(); };
    tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                  engine::Variant(server->base_url()));
}

// Both sides must name the same player, or the bridge refuses the code as belonging to a changed
// session.
void CommunityOnlineTest::sign_in(const std::string &player, const std::string &name) {
    snapshot = {{"configured", true},
                {"authenticated", true},
                {"display_name", name},
                {"player_id", player}};
    bridge->player_id = player;
    bridge->display_name = name;
}

void CommunityOnlineTest::sign_out() {
    snapshot = {{"configured", true}, {"authenticated", false}};
    bridge->player_id.clear();
}

// Returns an empty id when the server refuses the level, so callers that need one should check it.
// The cover is 4 leading bytes plus 60 filler bytes, 64 in all.
std::string CommunityOnlineTest::seed(const std::string &title, std::int64_t votes,
                                      const std::string &creator) {
    community_server::SeedLevel level;
    level.level = complete_level(title);
    level.level["creator"] = creator;
    level.level["test_passed"] = true;
    level.cover = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, 'x');
    level.votes = votes;
    return server->seed_level(level).value_or("");
}

std::string CommunityOnlineTest::download_and_finish(const std::string &title, std::int64_t votes,
                                                    double seconds) {
    const std::string id = seed(title, votes);
    CommunityResult downloaded = run(service->download_level({{"id", id}}));
    EXPECT_TRUE(downloaded.ok) << downloaded.error;
    // Any scene path loads as an empty node that carries the path, so a course can start without
    // its real scene.
    tree().set_scene_loader([](const std::string &path, std::unique_ptr<engine::Node> &scene) {
        scene = std::make_unique<engine::Node>();
        scene->set_scene_file_path(path);
        return engine::OK;
    });
    // Reports every course as prepared, with no scene attached; the hooks left null are not
    // supplied.
    service->set_course_hooks(
        {.get_cached_scene =
             [](const engine::Json &) {
                 return CommunityLevelService::PreparedScene{.ok = true, .scene = nullptr, .error = ""};
             },
         .remove_prepared_scenes = nullptr,
         .create_starter = nullptr,
         .forget_downloads = nullptr});
    finish_again(id, seconds);
    return id;
}

// The level must already be in the local library, since it is loaded from there. Time is advanced
// only between the begin and the completion of the run, and the call can be repeated for further
// runs of the same level.
void CommunityOnlineTest::finish_again(const std::string &id, double seconds) {
    EXPECT_EQ(service->start_community_level(service->library().load_cached_level(id)), engine::OK);
    step();
    service->begin_active_run();
    advance(seconds);
    service->complete_active_run();
}

}  // namespace velmora::test
