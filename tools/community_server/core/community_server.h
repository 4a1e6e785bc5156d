// The local community server: routes each request to its endpoint, applies the test faults, logs
// one line per request (never a header or a token) and offers the control operations that tests
// use in-process and that the local configuration offers under /_control/ with its token.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/account_endpoints.h"
#include "core/auth_endpoints.h"
#include "core/http_server.h"
#include "core/level_catalog.h"
#include "core/level_endpoints.h"
#include "core/publication_endpoints.h"
#include "core/server_context.h"

namespace community_server {

struct SeedLevel {
    engine::Json level;  // a level record; stored as published with a new id
    std::string cover;   // image bytes, may be empty
    std::int64_t votes = 0;
};

class CommunityServer final {
public:
    explicit CommunityServer(ServerConfig config);
    ~CommunityServer();
    CommunityServer(const CommunityServer &) = delete;
    CommunityServer &operator=(const CommunityServer &) = delete;

    // Opens the database, checks the configuration and starts listening; false with `error`.
    bool start(std::string &error);
    void stop();
    std::uint16_t port() const { return _http.port(); }
    // "http://127.0.0.1:<port>", or https in the strict configuration.
    std::string base_url() const { return _context.base_url; }
    const ServerConfig &config() const { return _context.config; }

    // The routing entry point, also usable without a socket.
    HttpResponse handle(const HttpRequest &request);

    // --- control (tests in-process; local runs through /_control/) ---
    TestControl &control() { return _context.control; }
    // Replaces the source of random bytes (ids, tokens, references).
    void set_random_source(std::function<std::string(std::size_t)> source);
    // The new level's id, or nullopt when its title is taken or it is not an object with a title.
    std::optional<std::string> seed_level(const SeedLevel &seed);
    bool remove_level(const std::string &id);
    std::optional<std::string> bump_revision(const std::string &id);
    bool set_votes(const std::string &id, std::int64_t votes);
    bool carry_out_deletion(const std::string &reference);
    // Lets every request held by a hang fault be answered.
    void release_held() { _http.release_held(); }
    std::size_t held_count() const { return _http.held_count(); }
    bool database_intact() { return _context.store.integrity_ok(); }
    // Publishes every .velmora record of a folder whose title is not yet taken; the count added.
    int seed_folder(const std::string &folder);

private:
    HttpResponse _route(const HttpRequest &request, const std::vector<std::string> &segments,
                        const FaultRule *fault);
    HttpResponse _control_request(const HttpRequest &request,
                                  const std::vector<std::string> &segments);
    bool _load_creator_secret(std::string &error);

    ServerContext _context;
    AuthEndpoints _auth;
    LevelCatalog _catalog;
    LevelEndpoints _levels;
    PublicationEndpoints _publications;
    AccountEndpoints _account;
    HttpServer _http;
};

}  // namespace community_server
