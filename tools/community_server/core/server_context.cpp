/*
 * Supplies the shared helpers that endpoints build on: derived identifiers, random tokens, request
 * body parsing and transactional replies. Time and the sign-in way pass through the test control,
 * so overrides made there reach every caller of these helpers.
 */
#include "core/server_context.h"

#include <cmath>

#include "core/sign_in_code.h"
#include "engine/io/hex.h"
#include "engine/io/sha256.h"
#include "engine/io/utc_date.h"

namespace community_server {

// The override counts only in test mode; in local and strict the configured way stands even if one
// is set.
SignInMode ServerContext::sign_in() const {
    if (config.mode == ServerMode::Test)
        if (auto mode = control.sign_in_override()) return *mode;
    return config.sign_in;
}

std::string ServerContext::now_text() const {
    return engine::utc_datetime_from_unix(now());
}

std::string ServerContext::random_hex(std::size_t bytes) const {
    return engine::hex_encode(random_bytes(bytes));
}

// 32 bytes become 43 characters once the base64 padding is dropped.
std::string ServerContext::random_token() const {
    return base64url_encode(random_bytes(32));
}

std::string player_key_for(const std::string &player_id) {
    return engine::sha256_hex("play_games:" + player_id);
}

// Keyed, unlike player_key_for, so the id cannot be recomputed from the player id alone. A changed
// creator_secret would change every id. The 32 hex digits keep 128 bits of the HMAC.
std::string creator_id_for(const ServerContext &context, const std::string &player_id) {
    return engine::hex_encode(hmac_sha256(context.creator_secret, "creator:" + player_id))
        .substr(0, 32);
}

BodyResult read_json_object(const HttpRequest &request) {
    BodyResult result;
    auto parsed = engine::parse_json(request.body, MAX_BODY_DEPTH);
    if (!parsed.ok || !parsed.value.is_object()) {
        result.error =
            error_response(400, "The request is not a valid JSON object.", "invalid_request");
        return result;
    }
    result.value = std::move(parsed.value);
    return result;
}

std::optional<std::int64_t> whole_number(const engine::Json &value) {
    if (value.is_number_integer()) {
        // Larger values would not fit the signed result: 9223372036854775808 gives nullopt.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double real = value.get<double>();
        // Below 9e15, under 2^53, a double holds every whole number exactly. 3.0 gives 3, while
        // 3.5, NaN and infinity give nullopt.
        if (std::isfinite(real) && std::floor(real) == real && std::fabs(real) < 9e15)
            return static_cast<std::int64_t>(real);
    }
    return std::nullopt;
}

HttpResponse answer_in_transaction(
    CommunityStore &store,
    const std::function<bool(Database &, std::optional<HttpResponse> &)> &work) {
    std::optional<HttpResponse> reply;
    const bool ok = store.transaction([&](Database &db) { return work(db, reply); });
    // A reply that work has already set is dropped when the transaction reports failure.
    if (!ok || !reply) return error_response(500, SERVER_FAILURE, "server_error");
    return *reply;
}

}  // namespace community_server
