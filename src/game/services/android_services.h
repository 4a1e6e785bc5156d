// The platform bridge to the native services plugin (sign-in, leaderboards, adverts). This is the
// part the community side relies on: identity change notices, the running-refresh question and
// one-time server codes. Without the native plugin, as on desktop, Play Games is not configured
// and no code can be had; a build with the plugin, or a test, overrides the native calls.
// Registered as "AndroidServices".
#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "game/core/player_identity_source.h"

namespace velmora {

struct ServerAuthResult {
    bool ok = false;
    std::string code;
    std::string player_id;
    std::string error;
};

// `identity_changed` (from PlayerIdentitySource): the Play Games identity or sign-in changed, or
// the privacy mode reached the native side.
class AndroidServices : public engine::Node, public PlayerIdentitySource {
public:
    static constexpr const char *SERVICE_NAME = "AndroidServices";
    static constexpr double SERVER_AUTH_TIMEOUT_SECONDS = 130.0;

    const char *class_name() const override { return "AndroidServices"; }

    // The player the creator identity reports (the native snapshot, when a provider is installed).
    bool is_player_authenticated() const override;
    std::string player_identifier() const override;

    virtual bool is_identity_refresh_in_progress() const { return false; }
    virtual bool is_play_games_configured() const { return false; }
    // Whether the native side offers the server code request at all.
    virtual bool has_server_auth_code_request() const { return false; }
    // A one-time server authorisation code for `web_client_id`, for the signed-in player, who
    // must be `expected_player_id`.
    virtual engine::Task<ServerAuthResult> request_server_auth_code(std::string web_client_id,
                                                                    std::string expected_player_id);
};

}  // namespace velmora
