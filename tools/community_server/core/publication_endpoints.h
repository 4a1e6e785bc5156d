// Title checks and publication. A publication is idempotent: the client resends the very same
// request after a crash, and a repeat from the same player answers the first receipt instead of
// making a second level.
#pragma once

#include "core/auth_endpoints.h"
#include "core/level_catalog.h"
#include "core/server_context.h"

namespace community_server {

class PublicationEndpoints final {
public:
    PublicationEndpoints(ServerContext &context, AuthEndpoints &auth, LevelCatalog &catalog)
        : _context(context), _auth(auth), _catalog(catalog) {}

    HttpResponse title_availability(const HttpRequest &request);
    HttpResponse publish(const HttpRequest &request);

private:
    ServerContext &_context;
    AuthEndpoints &_auth;
    LevelCatalog &_catalog;
};

}  // namespace community_server
