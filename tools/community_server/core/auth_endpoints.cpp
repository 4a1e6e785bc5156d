/*
 * Signs players in and tells later requests who is calling. Both ways in, naming a player in tests
 * or presenting a code, end in _issue_session, which stores a session under the hash of a new
 * token. optional_session turns the token from a request's header back into a Caller, and
 * authenticate builds on it to decide who is refused. What is accepted depends on the server's
 * mode and its sign-in setting.
 */
#include "core/auth_endpoints.h"

#include "core/level_rules.h"
#include "core/sign_in_code.h"
#include "engine/io/sha256.h"

namespace community_server {

namespace {

// The one player that all requests without an authorization header share under fixture sign-in.
constexpr const char *FIXTURE_PLAYER_ID = "local-fixture";
constexpr const char *FIXTURE_PLAYER_NAME = "Local Player";

HttpResponse auth_error(int status, const char *code) {
    return error_response(status, AUTH_FAILED, code);
}

// Null both for a missing key and for a value that is not a string. The pointer leads into
// `object`, so it may be used only while the parsed body lives.
const std::string *text_member(const engine::Json &object, const char *key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string *>() : nullptr;
}

}  // namespace

HttpResponse AuthEndpoints::config() const {
    SignInMode mode = _context.sign_in();
    engine::Json reply = {{"provider", "play_games"},
                          {"web_client_id", _context.config.web_client_id}};
    reply["required"] = mode != SignInMode::Fixture;
    reply["auth_mode"] = mode == SignInMode::DeviceProfile ? "device_profile" : "google_verified";
    return json_response(200, reply);
}

HttpResponse AuthEndpoints::device_profile(const HttpRequest &request) {
    // Naming a player proves nothing, so this way exists only for tests that ask for it.
    if (_context.config.mode != ServerMode::Test || _context.sign_in() != SignInMode::DeviceProfile)
        return auth_error(403, "device_profile_disabled");
    // Counted before the body is read, so malformed attempts use up the allowance too. verified()
    // counts under the same key, so both ways in share one hourly limit per address.
    if (!_context.limits.allow("sign-in:" + request.client_address,
                               _context.config.limits.sign_ins_per_address_hour, _context.now()))
        return error_response(429, AUTH_FAILED, "rate_limited");
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    const std::string *player_id = text_member(body.value, "player_id");
    const std::string *name = text_member(body.value, "display_name");
    if (!player_id || player_id->empty() || player_id->size() > 256 || !name ||
        clean_display_name(*name).empty())
        return auth_error(400, "invalid_request");
    return _issue_session(*player_id, clean_display_name(*name), false);
}

HttpResponse AuthEndpoints::verified(const HttpRequest &request) {
    if (!_context.limits.allow("sign-in:" + request.client_address,
                               _context.config.limits.sign_ins_per_address_hour, _context.now()))
        return error_response(429, AUTH_FAILED, "rate_limited");
    ControlSwitches switches = _context.control.switches();
    // These switches make the endpoint answer as if the exchange had failed, before the code is
    // read or used up.
    if (switches.sign_in_upstream_down)
        return auth_error(503, "google_token_exchange_503_upstream_unavailable");
    if (switches.sign_in_misconfigured)
        return auth_error(503, "google_token_exchange_401_invalid_client");
    BodyResult body = read_json_object(request);
    if (body.error) return *body.error;
    const std::string *code = text_member(body.value, "code");
    constexpr const char *rejected = "google_token_exchange_400_invalid_grant";
    if (!code || _context.config.code_secret.empty()) return auth_error(401, rejected);
    auto claims = read_sign_in_code(_context.config.code_secret, *code);
    if (!claims) return auth_error(401, rejected);
    if (claims->client_id != _context.config.web_client_id)
        return auth_error(503, "google_token_exchange_401_invalid_client");
    const std::int64_t now = _context.now();
    // A code lives at most ten minutes: one that claims a longer life was not issued for us.
    if (claims->expires < now || claims->expires > now + 600) return auth_error(401, rejected);
    if (claims->nonce.empty() || claims->nonce.size() > 256) return auth_error(401, rejected);
    bool fresh = false;
    bool stored = _context.store.transaction([&](Database &db) {
        // Nonces are kept for an hour, while a code can pass for at most 600 s after its first
        // use, so no nonce is purged while its code would still be accepted.
        db.exec("DELETE FROM used_codes WHERE used_at < ?", now - 3600);
        // A nonce already in the table adds no row, so the count is not 1 and `fresh` stays false.
        // The callback still returns true, which makes a second use a 401 and not a 500.
        fresh = db.exec("INSERT OR IGNORE INTO used_codes (nonce, used_at) VALUES (?, ?)",
                        claims->nonce, now) == 1;
        return true;
    });
    if (!stored) return error_response(500, SERVER_FAILURE, "server_error");
    if (!fresh) return auth_error(401, rejected);
    std::string name = clean_display_name(claims->name);
    // The nonce is stored by now, so a code refused here is used up all the same.
    if (claims->player_id.empty() || claims->player_id.size() > 256 || name.empty())
        return auth_error(401, rejected);
    return _issue_session(claims->player_id, name, true);
}

HttpResponse AuthEndpoints::_issue_session(const std::string &player_id,
                                           const std::string &display_name, bool verified) {
    const std::string token = _context.random_token();
    const std::string player_key = player_key_for(player_id);
    const std::string creator_id = creator_id_for(_context, player_id);
    const std::int64_t expires_at = _context.now() + _context.config.session_seconds;
    bool stored = _context.store.transaction([&](Database &db) {
        // A repeat sign-in changes only the display name; the creator_id stored the first time
        // stays.
        db.exec(
            "INSERT INTO players (player_key, display_name, creator_id) VALUES (?, ?, ?) "
            "ON CONFLICT (player_key) DO UPDATE SET display_name = excluded.display_name",
            player_key, display_name, creator_id);
        db.exec("DELETE FROM sessions WHERE expires_at <= ?", _context.now());
        // Only the token's hash is stored: the plain token leaves in the reply and cannot be read
        // back later. The mode text written here is what optional_session compares, so the two
        // must agree.
        db.exec(
            "INSERT INTO sessions (token_hash, player_key, display_name, mode, verified, "
            "expires_at) VALUES (?, ?, ?, ?, ?, ?)",
            engine::sha256_hex(token), player_key, display_name,
            verified ? "google_verified" : "device_profile", verified, expires_at);
        return true;
    });
    if (!stored) return error_response(500, SERVER_FAILURE, "server_error");
    return json_response(200, {{"token", token},
                               {"expires_in", _context.config.session_seconds},
                               {"player_id", player_id},
                               {"display_name", display_name},
                               {"identity_verified", verified}});
}

std::optional<Caller> AuthEndpoints::optional_session(const HttpRequest &request) {
    const std::string authorization = request.header("authorization");
    static constexpr std::string_view bearer = "Bearer ";
    if (!authorization.starts_with(bearer)) return std::nullopt;
    const std::string token_hash =
        engine::sha256_hex(std::string_view(authorization).substr(bearer.size()));
    // A database can outlive the configuration that filled it: a session that merely named its
    // player counts only while the server runs as the test configuration.
    const bool named_sessions_allowed = _context.config.mode == ServerMode::Test;
    std::optional<Caller> caller;
    _context.store.transaction([&](Database &db) {
        // The join drops a session whose player row is gone. The expiry test mirrors the clean-up
        // in _issue_session: a session has ended at the very second expires_at names.
        Statement row = db.query(
            "SELECT s.player_key, s.display_name, s.verified, p.creator_id, s.mode FROM sessions "
            "s JOIN players p ON p.player_key = s.player_key WHERE s.token_hash = ? AND "
            "s.expires_at > ?",
            token_hash, _context.now());
        if (row.step() && (named_sessions_allowed || row.text(4) != "device_profile"))
            caller = Caller{row.text(0), row.text(1), row.integer(2) != 0, false, row.text(3)};
        return true;
    });
    return caller;
}

std::variant<Caller, HttpResponse> AuthEndpoints::authenticate(const HttpRequest &request,
                                                               bool require_verified) {
    const bool strict = _context.config.mode == ServerMode::Strict;
    if (request.headers.find("authorization") == request.headers.end()) {
        // The fixture player applies only when the header is absent; a malformed or expired token
        // gets a 401 instead of falling back to it. It returns before the verified check below, so
        // require_verified does not stop it.
        if (!strict && _context.sign_in() == SignInMode::Fixture)
            return Caller{player_key_for(FIXTURE_PLAYER_ID), FIXTURE_PLAYER_NAME, true, true,
                          creator_id_for(_context, FIXTURE_PLAYER_ID)};
        return auth_error(401, "session_required");
    }
    std::optional<Caller> caller = optional_session(request);
    if (!caller) return auth_error(401, "session_invalid");
    // Strict mode demands a verified session even where the endpoint did not ask for one.
    if ((require_verified || strict) && !caller->verified)
        return auth_error(403, "verified_session_required");
    return *caller;
}

}  // namespace community_server
