// Sign-in: the configuration the client asks first, the two ways to get a session, and the
// check that every protected request passes.
#pragma once

#include <variant>

#include "core/server_context.h"

namespace community_server {

class AuthEndpoints final {
public:
    explicit AuthEndpoints(ServerContext &context) : _context(context) {}

    HttpResponse config() const;
    HttpResponse device_profile(const HttpRequest &request);
    HttpResponse verified(const HttpRequest &request);

    // The caller of a protected request, or the reply that refuses it. `require_verified` holds
    // for /account/; the strict configuration requires a verified session everywhere.
    std::variant<Caller, HttpResponse> authenticate(const HttpRequest &request,
                                                    bool require_verified);
    // The session's caller when the request carries a valid token; no fixture, no refusal.
    std::optional<Caller> optional_session(const HttpRequest &request);

private:
    HttpResponse _issue_session(const std::string &player_id, const std::string &display_name,
                                bool verified);
    ServerContext &_context;
};

}  // namespace community_server
