#include "game/services/android_services.h"

#include "game/community/creator_identity.h"

namespace velmora {

bool AndroidServices::is_player_authenticated() const {
    return CreatorIdentity::verified_account_identity().ok;
}

std::string AndroidServices::player_identifier() const {
    const PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    return identity.ok ? identity.player_id : "";
}

engine::Task<ServerAuthResult> AndroidServices::request_server_auth_code(std::string,
                                                                         std::string) {
    co_return ServerAuthResult{.ok = false,
                               .code = "",
                               .player_id = "",
                               .error = "Community authentication is unavailable in this version."};
}

}  // namespace velmora
