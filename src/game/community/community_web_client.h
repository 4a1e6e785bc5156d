// The community side's web client: the privacy gate, the address rule, the JSON and byte
// exchanges with the service, and the short-lived Play Games sign-in session that protected
// endpoints need, with its single flight, back-off and invalidation. The session is held in
// memory only, never stored or logged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/io/json.h"
#include "engine/net/http_transfer.h"
#include "game/community/community_result.h"

namespace engine {
class SceneTree;
}

namespace velmora {

struct PlayGamesIdentity;
struct ServerAuthResult;

class CommunityWebClient final : public engine::Object {
public:
    static constexpr double REQUEST_TIMEOUT_SECONDS = 20.0;
    static constexpr double IDENTITY_WAIT_SECONDS = 125.0;
    static constexpr std::int64_t MAX_JSON_REPLY_BYTES = 16 * 1024 * 1024;
    static constexpr std::int64_t MAX_COVER_BYTES = 4 * 1024 * 1024;

    // The sign-in session for protected endpoints.
    struct MutationSession {
        bool ok = false;
        bool local_fixture = false;
        std::string api_url;
        std::uint64_t epoch = 0;
        std::string native_player_id;
        std::string native_display_name;
        std::string auth_mode;
        bool identity_verified = false;
        std::string token;
        std::int64_t expires_at = 0;
    };
    // A session, or why there is none.
    struct SessionAnswer {
        MutationSession session;
        CommunityResult failure;
        bool ok() const { return session.ok; }
    };
    // Who may send a stored publication: why it cannot be sent now, or the player who made it.
    struct PublicationSender {
        std::string error;
        std::string player_id;
    };

    // The PEM file of authorities the client's https requests trust in place of the system's,
    // for a loopback server whose certificate a test or bench made; "" keeps the system's. Only
    // code sets it: no setting or file reaches it, so a player cannot weaken the peer checks.
    void set_extra_trust_anchor(std::string pem_path) { _extra_trust_anchor = std::move(pem_path); }

    // What the client asks of its owner.
    struct Host {
        // The loop the exchanges are polled on, whose settings, clock and services (privacy,
        // platform bridge) the client reads; null while the owner is outside it.
        std::function<engine::SceneTree *()> tree;
        // Asked before a publication is sent, by the id its request carries.
        std::function<PublicationSender(const std::string &publication_id)> publication_sender;
        // The player may have changed: on every change of the sign-in context, and after every
        // invalidation of the session.
        std::function<void()> identity_observed;
        // A new player or a privacy choice invalidated the session.
        std::function<void()> context_changed;
    };

    explicit CommunityWebClient(Host host);

    // ---- gate and addresses ----
    // The configured service address, trimmed, without one trailing "/".
    std::string api_base_url() const;
    bool api_configured() const;
    bool online_access_allowed() const;
    CommunityResult online_access_error() const;
    // https anywhere; plain http only in a debug build and only to the loopback host.
    static bool transport_url_allowed(const std::string &url);
    // A cover's address, absolute or below the service; "" for one the rule refuses.
    std::string asset_request_url(const std::string &url) const;
    static bool is_protected_endpoint(const std::string &method, const std::string &endpoint);

    // ---- requests ----
    // One JSON exchange, open or carrying `bearer`; never signs in.
    engine::Task<CommunityResult> send_json(std::string method, std::string endpoint,
                                            engine::Json payload = engine::Json::object(),
                                            std::string bearer = "");
    // The bytes of a cover; an empty failure for anything but a direct 2xx reply.
    engine::Task<CommunityResult> request_bytes(std::string url);
    // One JSON exchange; a protected endpoint signs in first (as `expected_player_id` when
    // given) and once more after a 401.
    engine::Task<CommunityResult> request_json(std::string method, std::string endpoint,
                                               engine::Json payload = engine::Json::object(),
                                               std::string expected_player_id = "");

    // ---- session ----
    engine::Task<SessionAnswer> ensure_mutation_session(std::string expected_player_id = "",
                                                        bool require_verified = false);
    const std::optional<MutationSession> &held_session() const { return _session; }
    // The held session's token while it still fits the context, for a request that may carry
    // one but never signs in for it; "" otherwise.
    std::string lendable_token() const;
    std::uint64_t auth_epoch() const { return _auth_epoch; }
    bool auth_context_matches(const std::string &base, std::uint64_t epoch,
                              const std::string &native_id, bool local_fixture = false) const;
    engine::Task<bool> await_auth_context_matches(std::string base, std::uint64_t epoch,
                                                  std::string native_id,
                                                  bool local_fixture = false);
    // The back-off of the current player: {} when a sign-in may be tried now.
    engine::Json authentication_retry_state() const;
    engine::Json authentication_retry_result(const std::string &base, std::uint64_t epoch,
                                             const std::string &native_id) const;
    // Listens, once, to the privacy choice and the platform's identity.
    void connect_invalidation();
    // Drops the session and its back-off and starts a new epoch.
    void invalidate_auth_session();

private:
    struct SignInFlight {
        std::string api_url;
        std::uint64_t epoch = 0;
        std::string player_id;
        bool require_verified = false;
        bool done = false;
        SessionAnswer result;
    };
    struct AuthBackoff {
        std::string api_url;
        std::uint64_t epoch = 0;
        std::string player_id;
        int count = 0;
        std::int64_t next_attempt_msec = 0;
        CommunityResult result;
    };

    engine::SceneTree *_tree() const { return _host.tree ? _host.tree() : nullptr; }
    std::int64_t _now_msec() const;
    // One HTTP exchange on the main loop, polled once a frame. `pauses_with_game` stops its
    // deadline while the tree is paused.
    engine::Task<engine::HttpTransfer::Result> _http(engine::HttpTransfer::Request request,
                                                     bool pauses_with_game);
    PlayGamesIdentity _native_account_identity() const;
    bool _native_identity_refresh_in_progress() const;
    engine::Task<bool> _wait_for_native_identity(std::string base, std::uint64_t epoch,
                                                 std::string expected_player_id = "");
    bool _loopback_auth_fixture() const;
    engine::Task<ServerAuthResult> _request_play_games_code(std::string client_id,
                                                            std::string expected_player_id);
    std::optional<MutationSession> _cached_mutation_session(const std::string &base,
                                                            std::uint64_t epoch,
                                                            const std::string &native_id,
                                                            bool require_verified) const;
    engine::Task<SessionAnswer> _acquire_mutation_session(std::string expected_player_id,
                                                          bool require_verified);
    CommunityResult _remember_authentication_failure(const std::string &base,
                                                     std::uint64_t epoch,
                                                     const std::string &native_id,
                                                     const CommunityResult &failure);
    void _on_auth_context_changed(bool privacy_changed);

    Host _host;
    std::string _extra_trust_anchor;
    std::uint64_t _auth_epoch = 0;
    std::optional<MutationSession> _session;
    std::shared_ptr<SignInFlight> _sign_in_flight;
    std::optional<AuthBackoff> _auth_backoff;
    std::string _observed_player_id;
    bool _invalidation_connected = false;
};

}  // namespace velmora
