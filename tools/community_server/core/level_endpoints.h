// The endpoints around published levels: search, the level download with strong ETags and
// resumable ranges, covers, votes, reports of levels and creators, and world times.
#pragma once

#include "core/auth_endpoints.h"
#include "core/level_catalog.h"
#include "core/server_context.h"

namespace community_server {

class LevelEndpoints final {
public:
    LevelEndpoints(ServerContext &context, AuthEndpoints &auth, LevelCatalog &catalog)
        : _context(context), _auth(auth), _catalog(catalog) {}

    HttpResponse search(const HttpRequest &request);
    // `fault` alters ETags and range answers for the download tests.
    HttpResponse download(const HttpRequest &request, const std::string &id,
                          const FaultRule *fault);
    HttpResponse cover(const std::string &id);
    HttpResponse vote(const HttpRequest &request, const std::string &id);
    HttpResponse report(const HttpRequest &request, const std::string &id);
    HttpResponse report_creator(const HttpRequest &request, const std::string &creator_id);
    HttpResponse top_times(const std::string &id);
    HttpResponse post_time(const HttpRequest &request, const std::string &id);

private:
    ServerContext &_context;
    AuthEndpoints &_auth;
    LevelCatalog &_catalog;
};

// The reply for a level that is unknown (404) or removed (410).
HttpResponse level_gone(bool removed);

}  // namespace community_server
