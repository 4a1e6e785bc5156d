// The web client: the privacy gate, the JSON and byte requests, open and protected endpoints,
// and the short-lived Play Games sign-in session with its single flight, back-off and
// invalidation. Every wait is followed by a check that the base address, the sign-in epoch and
// the player are still the ones captured before it.
#include "game/community/community_web_client.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/build_info.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "game/community/creator_identity.h"
#include "game/core/privacy_settings.h"
#include "game/core/project_keys.h"
#include "game/services/android_services.h"

namespace velmora {
namespace {

using engine::HttpTransfer;

constexpr const char *PRIVACY_ERROR =
    "Online Community is unavailable with your privacy settings. You can still create and play "
    "saved levels offline.";
constexpr const char *SECURE_CONNECTION_ERROR =
    "The community server requires a secure HTTPS connection.";
constexpr const char *CONTEXT_CHANGED_ERROR =
    "Your account or privacy settings changed. Please try again.";
// Used once a request has gone out: the server may have carried it out already, so the player is
// asked to confirm rather than simply to try again.
constexpr const char *CONTEXT_CHANGED_AFTER_SEND_ERROR =
    "Your account or privacy settings changed. Confirm this action with the original account.";
constexpr const char *OTHER_PLAYER_ERROR =
    "Reconnect the Google Play Games account used for this publication.";
constexpr const char *NOT_CONFIGURED_ERROR =
    "The community server has not configured secure Google Play Games authentication.";
constexpr const char *CONNECT_ERROR = "Connect Google Play Games before publishing or reporting online.";
constexpr const char *NOT_CONFIRMED_ERROR = "Google Play Games authentication could not be confirmed.";
constexpr const char *OAUTH_CLIENT_SUFFIX = ".apps.googleusercontent.com";
// Taken off each session's lifetime, so that a token stops being used here before the server lets
// it expire.
constexpr std::int64_t SESSION_MARGIN_SECONDS = 30;
constexpr std::int64_t SESSION_LONGEST_SECONDS = 3600;

bool starts_with(const std::string &text, const std::string &head) {
    return text.rfind(head, 0) == 0;
}
bool ends_with(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An accepted token is later placed unchanged in an Authorization header; this alphabet has no
// space or line break that could split that header.
bool valid_token(const std::string &token) {
    if (token.size() < 32 || token.size() > 512) return false;
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Matches a prefix and a tail, so both "google_invalid_client" and "google_token_invalid_client"
// count. A match selects the longest back-off at the first failure, because repeating the sign-in
// soon does not repair a configuration.
bool is_configuration_failure(const std::string &code) {
    if (!starts_with(code, "google_")) return false;
    for (const char *tail :
         {"invalid_client", "deleted_client", "unauthorized_client", "redirect_uri_mismatch",
          "service_disabled", "access_not_configured", "insufficient_scope", "invalid_request",
          "invalid_scope", "org_internal"})
        if (ends_with(code, tail)) return true;
    return false;
}

CommunityResult failure_with(const std::string &message) { return CommunityResult::failure(message); }

std::string lower_ascii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

template <class T>
T *find_service(const engine::SceneTree *tree) {
    return tree ? tree->services().find<T>() : nullptr;
}

}  // namespace

CommunityWebClient::CommunityWebClient(Host host) : _host(std::move(host)) {}

// Session expiry and back-off deadlines are both kept in milliseconds of this clock, so durations
// in seconds are multiplied by 1000 before they are added. Without a scene tree the time is 0.
std::int64_t CommunityWebClient::_now_msec() const {
    const engine::SceneTree *tree = _tree();
    return tree ? static_cast<std::int64_t>(tree->clock().ticks_usec() / 1000) : 0;
}

// ---- gate and addresses ------------------------------------------------------------------------

std::string CommunityWebClient::api_base_url() const {
    const engine::SceneTree *tree = _tree();
    if (!tree) return "";
    std::string url =
        engine::trim_text(tree->settings().get_string(velmora::project_keys::API_BASE_URL));
    // The trim above covers codes up to 32; the address rule rejects anything else.
    if (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

bool CommunityWebClient::api_configured() const { return transport_url_allowed(api_base_url()); }

// Closed by default: without a scene tree or a privacy service there is no online access.
bool CommunityWebClient::online_access_allowed() const {
    auto *privacy = find_service<PrivacySettings>(_tree());
    return privacy && privacy->can_use_online_services();
}

// Accepts https to any host, and http only in a debug build and only to this machine. The base
// address, each joined endpoint and each download address pass through here before a transfer
// starts.
bool CommunityWebClient::transport_url_allowed(const std::string &url) {
    if (url.empty() || engine::trim_text(url) != url) return false;
    if (url.find_first_of("\\\r\n\t") != std::string::npos) return false;
    // Trimming covers only codes up to 32; other white space at the ends is refused too.
    if (std::isspace(static_cast<unsigned char>(url.front())) ||
        std::isspace(static_cast<unsigned char>(url.back())))
        return false;
    const std::size_t marker = url.find("://");
    if (marker == std::string::npos) return false;
    const std::string scheme = lower_ascii(url.substr(0, marker));
    if (scheme != "https" && scheme != "http") return false;
    std::string authority = url.substr(marker + 3);
    // Cuts at the first of the three characters; one that is absent gives npos, which makes substr
    // keep the whole text. "host:80/a?b#c" becomes "host:80".
    for (char stop : {'/', '?', '#'}) authority = authority.substr(0, authority.find(stop));
    authority = lower_ascii(authority);
    if (authority.empty() || authority.find_first_of("@ ") != std::string::npos) return false;
    if (scheme == "https") return true;
    if (!engine::ProjectSettings::is_debug_build()) return false;
    // Cutting at the first colon suits "localhost:8080" but would leave just "[" of "[::1]:8080",
    // so the IPv6 form is compared on the whole authority. The names must match entirely;
    // "localhost.example" is not loopback.
    const std::string host = authority.substr(0, authority.find(':'));
    return host == "localhost" || host == "127.0.0.1" || authority == "[::1]" ||
           authority.rfind("[::1]:", 0) == 0;
}

CommunityResult CommunityWebClient::online_access_error() const {
    CommunityResult result = CommunityResult::failure(engine::tr(PRIVACY_ERROR));
    result.restricted = true;
    result.offline = true;
    return result;
}

// Turns a cover or file address from the service into one that may be requested, with "" as the
// refusal. "covers/a.png" and "/covers/a.png" both become the base address plus "/covers/a.png",
// while an address with its own scheme is kept and may name another host.
std::string CommunityWebClient::asset_request_url(const std::string &url) const {
    const std::string trimmed = engine::trim_text(url);
    // A leading "//" names a host without a scheme, so it must not be taken for a path under the
    // base address.
    if (trimmed.empty() || starts_with(trimmed, "//") ||
        trimmed.find('\\') != std::string::npos)
        return "";
    std::string address = trimmed;
    if (trimmed.find("://") == std::string::npos) {
        // Only a relative path's own first segment could read as a scheme ("data:x"); after a
        // leading "/" a colon is an ordinary path character on the service.
        if (trimmed.substr(0, trimmed.find('/')).find(':') != std::string::npos) return "";
        address = api_base_url() + "/" + (trimmed.front() == '/' ? trimmed.substr(1) : trimmed);
    }
    return transport_url_allowed(address) ? address : "";
}

// Decides whether request_json signs in first. Under "/account/" every method is protected;
// elsewhere only the listed POST requests are, so a GET of "/levels" stays open and a POST to
// "/levels/abc/times" does not. The method is compared as written, in capitals.
bool CommunityWebClient::is_protected_endpoint(const std::string &method,
                                                   const std::string &endpoint) {
    if (starts_with(endpoint, "/account/")) return true;
    if (method != "POST") return false;
    if (endpoint == "/levels" || endpoint == "/levels/title-availability") return true;
    if (starts_with(endpoint, "/creators/") && ends_with(endpoint, "/report")) return true;
    return starts_with(endpoint, "/levels/") &&
           (ends_with(endpoint, "/report") || ends_with(endpoint, "/times"));
}

// ---- requests ----------------------------------------------------------------------------------

engine::Task<HttpTransfer::Result> CommunityWebClient::_http(HttpTransfer::Request request,
                                                              bool pauses_with_game) {
    request.ca_file = _extra_trust_anchor;
    HttpTransfer transfer;
    if (!transfer.start(request)) co_return transfer.result();
    // The first poll reports no elapsed time, later ones the time of the frame just waited for. A
    // download passes zero while the tree is paused, so the pause is not counted, though polling
    // goes on each frame.
    double elapsed = 0.0;
    while (!transfer.poll(elapsed)) {
        co_await _tree()->next_frame();
        elapsed = pauses_with_game && _tree()->is_paused() ? 0.0 : _tree()->process_delta();
    }
    co_return transfer.result();
}

// The parameters are values rather than references because the coroutine is suspended during the
// transfer, when a caller's temporaries may be gone. An empty bearer sends no Authorization
// header, which is how open endpoints and the sign-in requests themselves go out.
engine::Task<CommunityResult> CommunityWebClient::send_json(std::string method,
                                                                std::string endpoint,
                                                                engine::Json payload,
                                                                std::string bearer) {
    if (!online_access_allowed()) co_return online_access_error();
    const std::string url = api_base_url() + endpoint;
    if (!api_configured() || !starts_with(endpoint, "/") || starts_with(endpoint, "//") ||
        !transport_url_allowed(url))
        co_return failure_with(SECURE_CONNECTION_ERROR);

    HttpTransfer::Request request;
    request.method = method;
    request.url = url;
    request.timeout_seconds = REQUEST_TIMEOUT_SECONDS;
    request.max_body_bytes = MAX_JSON_REPLY_BYTES;
    request.allow_http = true;  // the address rule above already decided
    request.headers.push_back("Accept: application/json");
    if (!bearer.empty()) request.headers.push_back("Authorization: Bearer " + bearer);
    // A GET ignores the payload. Other methods send a JSON object in any case, with "{}" standing
    // in for a payload that is not one.
    if (method != "GET") {
        request.headers.push_back("Content-Type: application/json");
        request.body = engine::canonical_json(payload.is_object() ? payload : engine::Json::object(),
                                              engine::JsonForm::Compact);
    }
    const HttpTransfer::Result reply = co_await _http(std::move(request), false);
    if (reply.outcome == HttpTransfer::Outcome::CantStart)
        co_return failure_with("Unable to contact the community server.");
    // A reply that arrives after the player closed the gate is dropped unread.
    if (!online_access_allowed()) co_return online_access_error();
    // Must precede the general failure test below, which would otherwise report a redirect outcome
    // as an unreachable server.
    if (reply.outcome == HttpTransfer::Outcome::Redirect ||
        (reply.status >= 300 && reply.status < 400))
        co_return failure_with(
            "Community redirects are disabled. The service must provide a direct HTTPS address.");
    // An endless or oversized body is the server's fault, not a connection problem.
    if (reply.outcome == HttpTransfer::Outcome::BodyTooLarge)
        co_return failure_with("The community server returned invalid data.");
    if (reply.outcome != HttpTransfer::Outcome::Success)
        co_return failure_with("The community server could not be reached.");

    // A body that does not parse becomes null here instead of failing at once, because an error
    // reply may carry plain text or HTML and its status must still reach the caller.
    const engine::JsonParseResult parsed = engine::parse_json(engine::sanitize_utf8(reply.body));
    const engine::Json body = parsed.ok ? parsed.value : engine::Json();
    CommunityResult result;
    result.status = reply.status;
    if (reply.status < 200 || reply.status > 299) {
        const std::string server_error = engine::json_text(body, "error");
        // The server's own message wins. A 503 without a JSON "error" gives the general text with
        // 503 in it.
        result.error = !server_error.empty()
                           ? server_error
                           : engine::safe_format(
                                 engine::tr("The community server returned an error (%d)."),
                                 {std::int64_t(reply.status)});
        result.error_code = engine::utf8_cut(engine::json_text(body, "error_code"), 64);
        // Says that the server turned down the level itself, so it needs the explicit flag on a
        // POST to "/levels". 401 and 403 are excluded because they concern the session, not the
        // level.
        result.rejected = method == "POST" && endpoint == "/levels" && reply.status != 401 &&
                          reply.status != 403 && body.is_object() &&
                          body.value("publication_rejected", engine::Json(false)) == true;
        result.data = body.is_object() ? body : engine::Json::object();
        result.already_voted =
            body.is_object() && body.value("already_voted", engine::Json(false)) == true;
        co_return result;
    }
    // A success status with a body that is no object counts as a failure, and that failure carries
    // no status.
    if (!body.is_object()) co_return failure_with("The community server returned invalid data.");
    result.ok = true;
    result.data = body;
    co_return result;
}

// Sends no Authorization header, which matters because an absolute address may lead to a host
// other than the community server. The transfer is of the kind whose time stands still while the
// game is paused.
engine::Task<CommunityResult> CommunityWebClient::request_bytes(std::string url) {
    if (!online_access_allowed()) co_return online_access_error();
    const std::string address = api_configured() ? asset_request_url(url) : "";
    if (address.empty()) co_return failure_with("Community downloads require a secure HTTPS connection.");
    HttpTransfer::Request request;
    request.url = address;
    request.timeout_seconds = REQUEST_TIMEOUT_SECONDS;
    request.max_body_bytes = MAX_COVER_BYTES;
    request.allow_http = true;
    const HttpTransfer::Result reply = co_await _http(std::move(request), true);
    // A transfer that fails here or ends without a 2xx status comes back with ok false and an
    // empty error. Refusals by the gate, the address rule or the redirect rule do carry a message,
    // so callers can tell the two apart.
    if (reply.outcome == HttpTransfer::Outcome::CantStart) co_return CommunityResult();
    if (!online_access_allowed()) co_return online_access_error();
    if (reply.outcome == HttpTransfer::Outcome::Redirect ||
        (reply.status >= 300 && reply.status < 400))
        co_return failure_with("Community downloads must use a direct HTTPS address.");
    if (reply.outcome != HttpTransfer::Outcome::Success || reply.status < 200 ||
        reply.status > 299)
        co_return CommunityResult();
    CommunityResult result = CommunityResult::success();
    result.status = reply.status;
    result.body = reply.body;
    co_return result;
}

// Open endpoints go straight to send_json. Protected ones wait for a running identity refresh,
// obtain a session, send with its token and check the context both before and after sending. An
// empty expected_player_id means that the caller names no particular player.
engine::Task<CommunityResult> CommunityWebClient::request_json(std::string method,
                                                                   std::string endpoint,
                                                                   engine::Json payload,
                                                                   std::string expected_player_id) {
    if (!online_access_allowed()) {
        // Raising the epoch along with the refusal makes requests still waiting under the old one
        // fail their next context check.
        invalidate_auth_session();
        co_return online_access_error();
    }
    if (!is_protected_endpoint(method, endpoint))
        co_return co_await send_json(method, endpoint, payload);

    std::string expected = expected_player_id;
    // If the caller named nobody and a refresh is running, the last observed player is expected. A
    // refresh that ends with another account then stops the request instead of sending it in that
    // account's name.
    if (expected.empty() && _native_identity_refresh_in_progress()) expected = _observed_player_id;
    if (!co_await _wait_for_native_identity(api_base_url(), _auth_epoch, expected))
        co_return failure_with(CONTEXT_CHANGED_ERROR);

    // For a publication the host's answer for this publication_id replaces the expected player,
    // even one passed by the caller, so a stored publication goes out under the account it belongs
    // to.
    if (method == "POST" && endpoint == "/levels") {
        const PublicationSender sender =
            _host.publication_sender
                ? _host.publication_sender(engine::json_text(payload, "publication_id"))
                : PublicationSender{};
        if (!sender.error.empty()) co_return failure_with(sender.error);
        expected = sender.player_id;
    }

    // Account endpoints do not accept a device-profile session; they need one obtained through the
    // server auth code.
    const bool require_verified = starts_with(endpoint, "/account/");
    CommunityResult reply;
    // Allows one renewal: a 401 on the first attempt drops the session, signs in again and
    // resends, and a second 401 goes to the caller. A 403 is returned at once, since a new token
    // for the same player would not change a refusal of permission.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SessionAnswer answer = co_await ensure_mutation_session(expected, require_verified);
        if (!answer.ok()) {
            CommunityResult failure = answer.failure;
            // The request itself was not sent on this attempt, so the failure is marked as one of
            // signing in and must not read as a verdict on the level.
            failure.ok = false;
            failure.stage = "authentication";
            failure.rejected = false;
            co_return failure;
        }
        const MutationSession session = answer.session;
        if (!co_await await_auth_context_matches(session.api_url, session.epoch,
                                                  session.native_player_id,
                                                  session.local_fixture))
            co_return failure_with(CONTEXT_CHANGED_ERROR);
        reply = co_await send_json(method, endpoint, payload, session.token);
        // A reply is given up when the context changed during the transfer, even a successful one,
        // because it belongs to an account or address that is no longer current.
        if (!co_await await_auth_context_matches(session.api_url, session.epoch,
                                                  session.native_player_id,
                                                  session.local_fixture))
            co_return failure_with(CONTEXT_CHANGED_AFTER_SEND_ERROR);
        const std::int64_t status = reply.status.value_or(0);
        if (status == 401 || status == 403) {
            // The token comparison protects a newer session: another request may have signed in
            // again while this one was waiting.
            if (_session && _session->token == session.token) _session.reset();
            reply.rejected = false;
            if (attempt == 0 && status == 401 && !session.local_fixture) {
                // Pins the second attempt to the player of the first, so an account switch in
                // between ends in an error rather than in a resend as someone else.
                expected = session.native_player_id;
                continue;
            }
        }
        co_return reply;
    }
    co_return reply;
}

// ---- Play Games identity -----------------------------------------------------------------------

PlayGamesIdentity CommunityWebClient::_native_account_identity() const {
    return CreatorIdentity::verified_account_identity();
}

// Without the Android service there is nothing to wait for, so the answer is false.
bool CommunityWebClient::_native_identity_refresh_in_progress() const {
    auto *bridge = find_service<AndroidServices>(_tree());
    return bridge && bridge->is_identity_refresh_in_progress();
}

// Waits frame by frame until no identity refresh is running, then tells whether the captured
// address and epoch still hold and the expected player is signed in. Gives false as soon as the
// context changes or the wait exceeds IDENTITY_WAIT_SECONDS.
engine::Task<bool> CommunityWebClient::_wait_for_native_identity(std::string base,
                                                                    std::uint64_t epoch,
                                                                    std::string expected_player_id) {
    const std::int64_t started = _now_msec();
    while (_native_identity_refresh_in_progress()) {
        if (!online_access_allowed() || api_base_url() != base || _auth_epoch != epoch ||
            _now_msec() - started > std::int64_t(IDENTITY_WAIT_SECONDS * 1000))
            co_return false;
        co_await _tree()->next_frame();
    }
    // Repeats the loop's context test because the loop is not entered when no refresh is running,
    // and because the context can change in the very frame in which the refresh ends.
    if (!online_access_allowed() || api_base_url() != base || _auth_epoch != epoch)
        co_return false;
    // With nobody expected, being signed out also passes; callers that need a player test for one
    // themselves.
    if (expected_player_id.empty()) co_return true;
    const PlayGamesIdentity identity = _native_account_identity();
    co_return identity.ok && identity.player_id == expected_player_id;
}

// Allows the local test session, which has no token, only in a debug build whose base address is
// this machine. The scheme plays no part here, as the address rule has its own test for it.
bool CommunityWebClient::_loopback_auth_fixture() const {
    if (!engine::IS_DEBUG_BUILD) return false;
    const std::string base = api_base_url();
    const std::size_t marker = base.find("://");
    if (marker == std::string::npos) return false;
    std::string authority = base.substr(marker + 3);
    for (char stop : {'/', '?', '#'}) authority = authority.substr(0, authority.find(stop));
    const std::string host = authority.substr(0, authority.find(':'));
    return host == "127.0.0.1" || host == "localhost" || authority == "[::1]" ||
           starts_with(authority, "[::1]:");
}

// Judges the present moment without waiting, so a refresh in progress counts as a mismatch.
// Outside the local fixture an empty player id does not match either, which keeps a signed-out
// player from using a session.
bool CommunityWebClient::auth_context_matches(const std::string &base, std::uint64_t epoch,
                                                  const std::string &native_id,
                                                  bool local_fixture) const {
    if (!online_access_allowed() || api_base_url() != base || _auth_epoch != epoch) return false;
    if (local_fixture) return _loopback_auth_fixture();
    if (_native_identity_refresh_in_progress()) return false;
    const PlayGamesIdentity identity = _native_account_identity();
    return identity.ok && !native_id.empty() && identity.player_id == native_id;
}

// Waiting first keeps a refresh that is merely in progress from being taken for a changed account.
// The fixture has no player to wait for, and the full check follows in both cases.
engine::Task<bool> CommunityWebClient::await_auth_context_matches(std::string base,
                                                                      std::uint64_t epoch,
                                                                      std::string native_id,
                                                                      bool local_fixture) {
    if (!local_fixture && !co_await _wait_for_native_identity(base, epoch, native_id))
        co_return false;
    co_return auth_context_matches(base, epoch, native_id, local_fixture);
}

engine::Task<ServerAuthResult> CommunityWebClient::_request_play_games_code(
    std::string client_id, std::string expected_player_id) {
    auto *bridge = find_service<AndroidServices>(_tree());
    // The error text set here reaches the player, as the sign-in passes the bridge's message on
    // when there is one.
    if (!bridge || !bridge->has_server_auth_code_request())
        co_return ServerAuthResult{.ok = false,
                                   .code = "",
                                   .player_id = "",
                                   .error = "Google Play Games authentication is unavailable in this build."};
    co_return co_await bridge->request_server_auth_code(client_id, expected_player_id);
}

// ---- sessions ----------------------------------------------------------------------------------

std::optional<CommunityWebClient::MutationSession> CommunityWebClient::_cached_mutation_session(
    const std::string &base, std::uint64_t epoch, const std::string &native_id,
    bool require_verified) const {
    // A session serves just the address, epoch and player it was made for, and only before its
    // expiry. Nothing is removed here; a session that does not fit is merely not returned.
    if (!_session || _session->api_url != base || _session->epoch != epoch ||
        _session->native_player_id != native_id || _session->expires_at <= _now_msec())
        return std::nullopt;
    if (!auth_context_matches(base, epoch, native_id)) return std::nullopt;
    if (require_verified && !_session->identity_verified) return std::nullopt;
    // A device-profile session was opened with the display name of that moment. After a rename it
    // no longer fits, and the next sign-in sends the new name.
    if (_session->auth_mode == "device_profile" &&
        _native_account_identity().display_name != _session->native_display_name)
        return std::nullopt;
    return _session;
}

// Lends the token of a session that is valid right now and neither waits nor signs in. While an
// identity refresh is running the answer is "", just as when there is no session.
std::string CommunityWebClient::lendable_token() const {
    if (_session && !_session->local_fixture && _session->expires_at > _now_msec() &&
        auth_context_matches(_session->api_url, _session->epoch, _session->native_player_id))
        return _session->token;
    return "";
}

// Takes the cheapest way to a session: the cached one, then the result of a sign-in already under
// way, and only then a new sign-in. Address and epoch are captured at the start, and each wait is
// checked against them.
engine::Task<CommunityWebClient::SessionAnswer> CommunityWebClient::ensure_mutation_session(
    std::string expected_player_id, bool require_verified) {
    const std::string base = api_base_url();
    const std::uint64_t epoch = _auth_epoch;
    std::string wait_for = expected_player_id;
    if (wait_for.empty() && _native_identity_refresh_in_progress()) wait_for = _observed_player_id;
    if (!co_await _wait_for_native_identity(base, epoch, wait_for))
        co_return SessionAnswer{.session = {}, .failure = failure_with(CONTEXT_CHANGED_ERROR)};

    const PlayGamesIdentity identity = _native_account_identity();
    const std::string player = identity.ok ? identity.player_id : "";
    _observed_player_id = player;
    if (!expected_player_id.empty() && player != expected_player_id)
        co_return SessionAnswer{.session = {}, .failure = failure_with(OTHER_PLAYER_ERROR)};
    if (auto held = _cached_mutation_session(base, epoch, player, require_verified))
        co_return SessionAnswer{.session = *held, .failure = {}};
    // A running back-off answers without contacting the server. Requests that need a verified
    // identity skip this: their failures are not recorded, and they may try while ordinary
    // requests are held back.
    if (!require_verified) {
        engine::Json waiting = authentication_retry_result(base, epoch, player);
        if (!waiting.empty()) {
            CommunityResult failure = _auth_backoff->result;
            // The stored failure has no waiting time of its own, so the seconds left at this
            // moment are filled in.
            failure.retry_after_seconds = waiting["retry_after_seconds"].get<std::int64_t>();
            co_return SessionAnswer{.session = {}, .failure = failure};
        }
    }

    // Another waiter of the same flight may have started the next one meanwhile: wait for that
    // too, so that only one sign-in is ever under way.
    while (std::shared_ptr<SignInFlight> flight = _sign_in_flight) {
        while (!flight->done) co_await _tree()->next_frame();
        if (!co_await _wait_for_native_identity(base, epoch, player))
            co_return SessionAnswer{.session = {}, .failure = failure_with(CONTEXT_CHANGED_ERROR)};
        if (flight->api_url == base && flight->epoch == epoch && flight->player_id == player) {
            // A verified session also satisfies a waiter that does not need one, but not the
            // reverse. A failure is shared only between equal demands, since a failed code
            // exchange does not mean that a device profile would fail as well.
            if (flight->result.ok() &&
                (!require_verified || flight->result.session.identity_verified))
                co_return flight->result;
            if (!flight->result.ok() && flight->require_verified == require_verified)
                co_return flight->result;
        }
    }

    // No co_await may come between the end of the loop above and the assignment of
    // _sign_in_flight. A suspension there would let a second coroutine find no flight and start
    // its own.
    auto flight = std::make_shared<SignInFlight>();
    flight->api_url = base;
    flight->epoch = epoch;
    flight->player_id = player;
    flight->require_verified = require_verified;
    _sign_in_flight = flight;
    SessionAnswer answer = co_await _acquire_mutation_session(expected_player_id, require_verified);

    const PlayGamesIdentity now = _native_account_identity();
    // The outcome touches the back-off only if address, epoch and player are unchanged; otherwise
    // one account's failure would delay the next account's sign-in.
    if (api_base_url() == base && _auth_epoch == epoch && (now.ok ? now.player_id : "") == player) {
        if (answer.ok()) {
            _auth_backoff.reset();
        } else if (!require_verified && !player.empty()) {
            answer.failure = _remember_authentication_failure(base, epoch, player, answer.failure);
        }
    }
    // Waiters loop on `done` without a time limit, so every path from publishing the flight to
    // this point has to arrive here. An early return in between would leave them waiting.
    flight->result = answer;
    flight->done = true;
    // Clears the slot only while it still holds this flight, so that a later one is not removed.
    if (_sign_in_flight == flight) _sign_in_flight.reset();
    co_return answer;
}

// Performs one sign-in: asks the server for its configuration, proves the player by device profile
// or auth code, then checks and stores the session it gets. ensure_mutation_session calls it under
// the single flight; a direct call would bypass both that and the back-off.
engine::Task<CommunityWebClient::SessionAnswer> CommunityWebClient::_acquire_mutation_session(
    std::string expected_player_id, bool require_verified) {
    auto fail = [](const CommunityResult &failure) {
        return SessionAnswer{.session = {}, .failure = failure};
    };
    if (!online_access_allowed()) {
        invalidate_auth_session();
        co_return fail(online_access_error());
    }
    const std::string base = api_base_url();
    const std::uint64_t epoch = _auth_epoch;
    const PlayGamesIdentity identity = _native_account_identity();
    const std::string player = identity.ok ? identity.player_id : "";
    if (!expected_player_id.empty() && player != expected_player_id)
        co_return fail(failure_with(OTHER_PLAYER_ERROR));
    if (auto held = _cached_mutation_session(base, epoch, player, require_verified))
        co_return SessionAnswer{.session = *held, .failure = {}};
    // When a verified session is wanted, a still valid device-profile session is kept until the
    // new one replaces it. If the exchange fails, ordinary requests can go on using the old one;
    // any other leftover session is dropped.
    const bool keep_unverified = require_verified && _session && !_session->identity_verified &&
                                 _cached_mutation_session(base, epoch, player, false);
    if (!keep_unverified) _session.reset();

    const CommunityResult config = co_await send_json("GET", "/auth/config");
    if (!online_access_allowed() || api_base_url() != base || _auth_epoch != epoch)
        co_return fail(failure_with(CONTEXT_CHANGED_ERROR));
    if (!config.ok) co_return fail(config);

    const engine::Json &reply = config.data;
    // A missing "required" counts as true. The value false helps only a loopback debug server;
    // from any other server it fails the next test as not configured.
    const engine::Json required = reply.value("required", engine::Json(true));
    if (required == false && _loopback_auth_fixture()) {
        // The fixture session is returned but not stored in _session, so each protected request to
        // such a server asks for the configuration again and goes out without a token.
        MutationSession fixture;
        fixture.ok = true;
        fixture.local_fixture = true;
        fixture.api_url = base;
        fixture.epoch = epoch;
        co_return SessionAnswer{.session = fixture, .failure = {}};
    }
    if (required != true || engine::json_text(reply, "provider") != "play_games")
        co_return fail(failure_with(NOT_CONFIGURED_ERROR));
    // A signed-out player ends here, because the context check refuses an empty player id; hence
    // the message asks to connect Play Games.
    if (!co_await await_auth_context_matches(base, epoch, player))
        co_return fail(failure_with(CONNECT_ERROR));

    // A reply without "auth_mode" means the verified way, whereas a mode that is present but
    // unknown is refused rather than guessed.
    const std::string mode =
        reply.contains("auth_mode") ? engine::json_text(reply, "auth_mode") : "google_verified";
    if (mode != "google_verified" && mode != "device_profile")
        co_return fail(failure_with(NOT_CONFIGURED_ERROR));
    // A request that needs a verified identity takes the auth code way even when the server offers
    // device profiles.
    const bool device_profile = mode == "device_profile" && !require_verified;

    CommunityResult exchange;
    std::string display_name_sent;
    if (device_profile) {
        // Read again because the earlier copy dates from before the configuration request. The
        // name taken here is the one sent and also the one later compared with the cached session.
        const PlayGamesIdentity again = _native_account_identity();
        if (!again.ok || again.player_id != player) co_return fail(failure_with(CONTEXT_CHANGED_ERROR));
        if (again.display_name.empty()) co_return fail(failure_with(CONNECT_ERROR));
        display_name_sent = again.display_name;
        engine::Json profile = engine::Json::object();
        profile["player_id"] = player;
        profile["display_name"] = display_name_sent;
        exchange = co_await send_json("POST", "/auth/play-games-profile", profile);
    } else {
        const std::string client_id = engine::json_text(reply, "web_client_id");
        if (!ends_with(client_id, OAUTH_CLIENT_SUFFIX))
            co_return fail(failure_with("The community server has not configured its Google Play Games client."));
        ServerAuthResult code = co_await _request_play_games_code(client_id, player);
        // Checked at once, without waiting for a refresh, before the code is used: a code obtained
        // for an earlier account must not be exchanged.
        if (!auth_context_matches(base, epoch, player))
            co_return fail(failure_with(CONTEXT_CHANGED_ERROR));
        if (!code.ok || code.player_id != player || code.code.empty())
            co_return fail(failure_with(code.error.empty() ? NOT_CONFIRMED_ERROR : code.error));
        engine::Json exchange_body = engine::Json::object();
        exchange_body["code"] = code.code;
        exchange = co_await send_json("POST", "/auth/play-games", exchange_body);
        // The code is single-use; nothing keeps it beyond the exchange.
        std::fill(code.code.begin(), code.code.end(), '\0');
    }
    // A token that arrives after a change of account, address or privacy settings is discarded
    // before anything is stored.
    if (!auth_context_matches(base, epoch, player))
        co_return fail(failure_with(CONTEXT_CHANGED_ERROR));
    if (!exchange.ok) co_return fail(exchange);

    const engine::Json &data = exchange.data;
    const std::string token = engine::json_text(data, "token");
    const engine::Json expires = data.value("expires_in", engine::Json());
    // The lifetime must exceed the margin: with 31 seconds one usable second remains, with 30
    // none, so 30 is refused.
    const bool expires_ok = expires.is_number_integer() && expires.get<std::int64_t>() > SESSION_MARGIN_SECONDS;
    const std::string reply_player = engine::json_text(data, "player_id");
    // A missing "identity_verified" counts as true. Only the code exchange insists on that value,
    // while a device-profile reply must instead name the same player that was sent.
    const engine::Json verified = data.value("identity_verified", engine::Json(true));
    if (!valid_token(token) || !expires_ok || reply_player.empty() ||
        engine::json_text(data, "display_name").empty() || (device_profile && reply_player != player) ||
        (!device_profile && verified != true))
        co_return fail(failure_with("The community server returned an invalid authentication session."));

    MutationSession session;
    session.ok = true;
    session.api_url = base;
    session.epoch = epoch;
    session.native_player_id = player;
    session.native_display_name = display_name_sent;
    session.auth_mode = device_profile ? "device_profile" : "google_verified";
    session.identity_verified = !device_profile;
    session.token = token;
    // The cap applies first, then the margin: 7200 seconds give 3600 - 30 = 3570, and 600 give
    // 570. Capping also keeps the multiplication by 1000 far from overflow, however large the
    // server's number is.
    const std::int64_t lifetime =
        std::min(expires.get<std::int64_t>(), SESSION_LONGEST_SECONDS) - SESSION_MARGIN_SECONDS;
    session.expires_at = _now_msec() + lifetime * 1000;
    // The caller gets its own copy, so a request in progress keeps its token and captured context
    // when _session is reset.
    _session = session;
    co_return SessionAnswer{.session = session, .failure = {}};
}

// ---- back-off ----------------------------------------------------------------------------------

CommunityResult CommunityWebClient::_remember_authentication_failure(
    const std::string &base, std::uint64_t epoch, const std::string &native_id,
    const CommunityResult &failure) {
    // Failures add up only for the same address, epoch and player; any difference starts again at
    // one.
    const bool same = _auth_backoff && _auth_backoff->api_url == base &&
                      _auth_backoff->epoch == epoch && _auth_backoff->player_id == native_id;
    const int count = same ? std::min(4, _auth_backoff->count + 1) : 1;
    const std::string code = engine::utf8_cut(engine::strip_controls(failure.error_code), 96);
    static constexpr std::int64_t WAITS[] = {30, 60, 120, 300};
    // Repeated failures wait 30, 60, 120 and then 300 seconds, where the count stops at 4 to stay
    // inside the table. A configuration failure waits 300 at once but raises the count by one like
    // the others, so an ordinary second failure after it waits 60.
    const std::int64_t wait = is_configuration_failure(code) ? 300 : WAITS[count - 1];

    CommunityResult result;
    result.stage = "authentication";
    result.retryable = true;
    // Control characters go before the cut, so they do not use up the space left for readable
    // text.
    result.error = engine::utf8_cut(
        engine::strip_controls(failure.error.empty() ? NOT_CONFIRMED_ERROR : failure.error), 280);
    // Always set, so the object form contains "status" with 0 when the failure came without a
    // server reply.
    result.status = failure.status.value_or(0);
    result.error_code = code;
    _auth_backoff = AuthBackoff{.api_url = base,
                                .epoch = epoch,
                                .player_id = native_id,
                                .count = count,
                                .next_attempt_msec = _now_msec() + wait * 1000,
                                .result = result};
    // Set after the copy was stored, as the remaining time shrinks and is worked out anew for each
    // later request.
    result.retry_after_seconds = wait;
    return result;
}

// An empty object means that no wait applies: no failure is recorded, it belongs to another
// context, or its time is up. The record itself stays, so the next failure in the same context
// still counts onward from it.
engine::Json CommunityWebClient::authentication_retry_result(const std::string &base,
                                                                 std::uint64_t epoch,
                                                                 const std::string &native_id) const {
    if (!_auth_backoff || _auth_backoff->api_url != base || _auth_backoff->epoch != epoch ||
        _auth_backoff->player_id != native_id)
        return engine::Json::object();
    const std::int64_t remaining = _auth_backoff->next_attempt_msec - _now_msec();
    if (remaining <= 0) return engine::Json::object();
    engine::Json result = _auth_backoff->result.to_json();
    // Rounds up, so that a caller who waits the given seconds does not come back too early: 1500
    // ms left give 2 and 1 ms gives 1.
    result["retry_after_seconds"] = std::max<std::int64_t>(1, (remaining + 999) / 1000);
    return result;
}

// Tells the waiting state of the player signed in now, without starting a sign-in. A signed-out
// player has none, matching the rule that failures without a player are not recorded.
engine::Json CommunityWebClient::authentication_retry_state() const {
    const PlayGamesIdentity identity = _native_account_identity();
    if (!identity.ok || identity.player_id.empty()) return engine::Json::object();
    return authentication_retry_result(api_base_url(), _auth_epoch, identity.player_id);
}

// ---- invalidation ------------------------------------------------------------------------------

void CommunityWebClient::connect_invalidation() {
    // Later calls return here, so the services must be registered before the first one; a service
    // missing then is not connected afterwards.
    if (_invalidation_connected) return;
    _invalidation_connected = true;
    const PlayGamesIdentity identity = _native_account_identity();
    // Set before the signals are connected, so that a first signal naming the same player is not
    // taken for a change of account.
    _observed_player_id = identity.ok ? identity.player_id : "";
    if (auto *privacy = find_service<PrivacySettings>(_tree()))
        privacy->privacy_changed.connect(this, [this] { _on_auth_context_changed(true); });
    if (auto *bridge = find_service<AndroidServices>(_tree()))
        bridge->identity_changed.connect(this, [this] { _on_auth_context_changed(false); });
}

void CommunityWebClient::_on_auth_context_changed(bool privacy_changed) {
    // An identity signal during a refresh is passed over, and the identity is judged by a signal
    // that comes once the refresh is done. A privacy change is handled at once.
    if (!privacy_changed && _native_identity_refresh_in_progress()) return;
    if (_host.identity_observed) _host.identity_observed();
    const PlayGamesIdentity identity = _native_account_identity();
    const std::string player = identity.ok ? identity.player_id : "";
    // The same player again leaves the session and back-off alone, while a privacy change goes on
    // to invalidate them even though the player is the same.
    if (!privacy_changed && player == _observed_player_id) return;
    _observed_player_id = player;
    // Comes before the host is told, so that its context_changed handler already finds the new
    // epoch and no old session.
    invalidate_auth_session();
    if (_host.context_changed) _host.context_changed();
}

// The epoch only goes up, so a captured value does not become valid again. A sign-in under way is
// not cancelled; it fails its next context check, and waiters from the new epoch do not accept its
// result.
void CommunityWebClient::invalidate_auth_session() {
    ++_auth_epoch;
    _session.reset();
    _auth_backoff.reset();
    // On a change of account this hook has already run once in _on_auth_context_changed, so the
    // host must tolerate being called twice in a row.
    if (_host.identity_observed) _host.identity_observed();
}

}  // namespace velmora
