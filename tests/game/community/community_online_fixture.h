// The community service against the local community server on loopback: the server runs
// in-process with its data in memory, the game's privacy service and a platform bridge whose
// native side is scripted (sign-in state, identity refreshes, server codes the server accepts).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "community_fixture.h"
#include "core/community_server.h"
#include "engine/core/task.h"
#include "engine/net/http_transfer.h"
#include "game/community/creator_identity.h"
#include "game/core/privacy_settings.h"
#include "game/services/android_services.h"
#include "support/test_community_server.h"

namespace velmora::test {

using test_community_server::CODE_SECRET;
using test_community_server::WEB_CLIENT;

// The native side as the platform bridge sees it.
class FakeAndroidServices final : public AndroidServices {
public:
    bool refreshing = false;
    bool offers_codes = true;
    std::string code_error;  // when set, code requests fail with it
    int code_requests = 0;
    std::function<std::int64_t()> server_now;  // the server's clock, for code expiry
    std::string player_id, display_name;

    bool is_identity_refresh_in_progress() const override { return refreshing; }
    bool is_play_games_configured() const override { return true; }
    bool has_server_auth_code_request() const override { return offers_codes; }
    engine::Task<ServerAuthResult> request_server_auth_code(std::string web_client_id,
                                                            std::string expected) override;
};

class CommunityOnlineTest : public CommunityTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (or restarts) the server with this sign-in way and points the game at it.
    void start_server(community_server::SignInMode sign_in);
    void sign_in(const std::string &player, const std::string &name = "Ann");
    void sign_out();
    void set_online(bool enabled) { privacy->set_online_enabled(enabled); }

    // Steps frames, letting loopback replies arrive between them, until the task is done.
    template <class T>
    T run(engine::Task<T> task, int max_frames = 4000) {
        for (int frame = 0; frame < max_frames && !task.done(); ++frame) {
            engine::HttpTransfer::wait_any_io(20);
            step();
        }
        EXPECT_TRUE(task.done()) << "the request did not finish";
        return task.done() ? task.result() : T();
    }

    // Steps frames, letting loopback replies arrive between them, until `done` holds.
    bool run_until(const std::function<bool()> &done, int max_frames = 4000) {
        for (int frame = 0; frame < max_frames; ++frame) {
            if (done()) return true;
            engine::HttpTransfer::wait_any_io(20);
            step();
        }
        return done();
    }

    std::string seed(const std::string &title, std::int64_t votes = 0,
                     const std::string &creator = "Seeder");
    // Seeds a level, downloads it, plays it for `seconds` and finishes the run; its id.
    std::string download_and_finish(const std::string &title, std::int64_t votes = 0,
                                    double seconds = 1.0);
    // Plays the downloaded level again for `seconds`.
    void finish_again(const std::string &id, double seconds);

    std::unique_ptr<community_server::CommunityServer> server;
    PrivacySettings *privacy = nullptr;
    FakeAndroidServices *bridge = nullptr;
    engine::Json snapshot = engine::Json::object();
};

}  // namespace velmora::test
