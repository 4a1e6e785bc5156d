// Requests to delete a player's community data, and carrying them out (test and local control).
#pragma once

#include "core/auth_endpoints.h"
#include "core/server_context.h"

namespace community_server {

class AccountEndpoints final {
public:
    AccountEndpoints(ServerContext &context, AuthEndpoints &auth)
        : _context(context), _auth(auth) {}

    HttpResponse deletion_request(const HttpRequest &request);
    // Removes the player's profile, sessions, levels with their covers, reports, world times and
    // the votes given with the player's session. False when the reference is unknown.
    bool carry_out(const std::string &reference);

private:
    ServerContext &_context;
    AuthEndpoints &_auth;
};

}  // namespace community_server
