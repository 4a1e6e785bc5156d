// What every endpoint of one running server shares: its configuration, database, test control,
// rate limits, randomness and the few derived values (creator ids, dates, player keys).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/community_store.h"
#include "core/http_message.h"
#include "core/rate_limiter.h"
#include "core/server_config.h"
#include "core/test_control.h"
#include "engine/io/json.h"

namespace community_server {

// JSON bodies are refused beyond this nesting, before any deeper parse can use the stack.
inline constexpr int MAX_BODY_DEPTH = 64;
inline constexpr std::size_t MAX_JSON_BODY = 16 * 1024;
inline constexpr std::size_t MAX_PUBLICATION_BODY = 24 * 1024 * 1024;

inline constexpr const char *AUTH_FAILED = "Community authentication failed. Try again.";
inline constexpr const char *LEVEL_UNAVAILABLE = "This Community level is no longer available.";
inline constexpr const char *SERVER_FAILURE =
    "The community server could not complete the request.";

// The player a protected request acts for.
struct Caller {
    std::string player_key;
    std::string display_name;
    bool verified = false;
    bool fixture = false;
    std::string creator_id;
};

struct ServerContext {
    ServerConfig config;
    CommunityStore store;
    TestControl control;
    RateLimiter limits;
    std::function<std::string(std::size_t)> random_bytes;
    // Keys the opaque creator ids; made once per database and kept in it.
    std::string creator_secret;
    // "http://127.0.0.1:<port>" (https in strict) once listening.
    std::string base_url;

    SignInMode sign_in() const;
    std::int64_t now() const { return control.now(); }
    std::string now_text() const;
    std::string random_hex(std::size_t bytes) const;
    std::string random_token() const;
};

std::string player_key_for(const std::string &player_id);
std::string creator_id_for(const ServerContext &context, const std::string &player_id);

// The parsed JSON object of a request body, or the 400 reply for one that is not an object.
struct BodyResult {
    engine::Json value;
    std::optional<HttpResponse> error;
};
BodyResult read_json_object(const HttpRequest &request);

// Runs `work` in one transaction and gives the reply it chose; the server-failure reply when the
// transaction failed or chose none. `work` returns false to roll back.
HttpResponse answer_in_transaction(
    CommunityStore &store,
    const std::function<bool(Database &, std::optional<HttpResponse> &)> &work);

// A whole number held in JSON (an integer, or a real with no fraction), or nullopt.
std::optional<std::int64_t> whole_number(const engine::Json &value);

}  // namespace community_server
