#include "game/services/android_services.h"

namespace velmora {

engine::Task<ServerAuthResult> AndroidServices::request_server_auth_code(std::string,
                                                                         std::string) {
    co_return ServerAuthResult{.ok = false,
                               .code = "",
                               .player_id = "",
                               .error = "Community authentication is unavailable in this version."};
}

}  // namespace velmora
