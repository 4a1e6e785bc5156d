/*
 * Connects the game to a native Android plugin for sign-in, leaderboards, adverts, the editor
 * banner, level files and the PC input map. Calls go out through _probe() and _call(), which do
 * nothing useful but no harm without a plugin; answers come back as plugin signals that are
 * matched by request id to the one request held for that purpose. Privacy gates are asked again at
 * the moment of use, since consent, sign-in and the player can change while a request waits.
 * Coroutines poll once a frame or wait for a signal, and leaving the tree ends what is still held.
 */
#include "game/services/android_services.h"

#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/scene_tree_timer.h"
#include "engine/core/service_registry.h"
#include "engine/io/unicode.h"
#include "engine/platform/platform.h"
#include "game/community/creator_identity.h"
#include "game/core/game_settings.h"
#include "game/services/interstitial_ads.h"
#include "game/services/pc_input_map.h"
#include "game/services/rewarded_ad_service.h"

namespace velmora {

namespace {

// These failure texts go out through signals, results and callbacks exactly as written; nothing
// here translates them.
constexpr const char *SIGN_IN_UNAVAILABLE =
    "World rankings are not available yet. Your best times are saved on this device.";
constexpr const char *CONNECT_TO_COMPARE =
    "Connect Google Play Games to compare your times with players worldwide.";
constexpr const char *ACCOUNT_SETTINGS_UNAVAILABLE =
    "Google Play Games account settings are unavailable on this device.";
constexpr const char *CONNECT_TO_PUBLISH = "Connect Google Play Games to publish your level.";
constexpr const char *AUTH_UNAVAILABLE = "Community authentication is unavailable in this version.";
constexpr const char *SESSION_CHANGED = "Your Google Play Games session changed. Try again.";
constexpr const char *AUTH_IN_PROGRESS = "Community authentication is already in progress.";
constexpr const char *AUTH_TOO_LONG = "Community authentication took too long. Try again.";
constexpr const char *SCORE_UNAVAILABLE = "World rankings are not available yet.";
constexpr const char *LEADERBOARD_UI_UNAVAILABLE =
    "World rankings are not available yet. Your times are saved on this device.";
constexpr const char *ADS_UNAVAILABLE = "Ads are unavailable on this device.";
constexpr const char *NO_INTERSTITIAL = "No interstitial ad is available.";
constexpr const char *ADS_TURNED_OFF = "Advertising was turned off.";
constexpr const char *REWARDED_NO_ANSWER = "The rewarded ad did not finish. Please try again.";
constexpr const char *INTERSTITIAL_NO_ANSWER = "The interstitial ad did not finish.";
constexpr const char *FILES_UNAVAILABLE = "File sharing is unavailable on this device.";
constexpr const char *FILE_BUSY = "Another file operation is already open.";
constexpr const char *FILE_INVALID = "Invalid file response.";
constexpr const char *FILE_NO_ANSWER = "The file could not be opened.";
constexpr std::size_t MAX_PLAYER_NAME = 200;
// Applied to each coordinate on its own: 0.5 and 0.50005 count as equal, 0.5 and 0.5002 do not.
constexpr float BANNER_AREA_TOLERANCE = 0.0001f;

ServerAuthResult auth_failure(const std::string &message) {
    return ServerAuthResult{.ok = false, .code = "", .player_id = "", .error = message};
}

TopTimesResult top_failure(const std::string &message) {
    return TopTimesResult{.ok = false, .rows = {}, .error = message};
}

LevelFileResult file_failure(const std::string &message) {
    return {{"ok", false}, {"cancelled", false}, {"error", message}};
}

// Only a real boolean true passes. A number, a text or the empty Variant that _call() returns
// without a plugin all read as false, so a missing answer never opens anything.
bool is_true(const engine::Variant &value) {
    const bool *b = value.get_if<bool>();
    return b && *b;
}

// Plugin arguments as sent: request ids may come as whole reals from some bridges.
std::int64_t arg_int(const engine::NativePlugin::Args &args, std::size_t i) {
    // A missing argument, a fraction or a non-finite real gives 0: 7.0 becomes 7, while 7.5
    // becomes 0.
    if (i >= args.size()) return 0;
    if (const auto *real = args[i].get_if<double>())
        return std::isfinite(*real) && std::floor(*real) == *real ? std::int64_t(*real) : 0;
    return args[i].as_int(0);
}
bool arg_bool(const engine::NativePlugin::Args &args, std::size_t i) {
    return i < args.size() && is_true(args[i]);
}
std::string arg_text(const engine::NativePlugin::Args &args, std::size_t i) {
    return i < args.size() ? args[i].as_string() : std::string();
}

// Gives a null Json for a Variant that is no string, for bad JSON and for JSON that is not an
// object. Callers therefore need only test is_object().
engine::Json parse_object(const engine::Variant &text) {
    const std::string *s = text.get_if<std::string>();
    if (!s) return engine::Json();
    engine::JsonParseResult parsed = engine::parse_json(*s);
    return parsed.ok && parsed.value.is_object() ? parsed.value : engine::Json();
}

bool nearly_equal(const engine::Rect2 &a, const engine::Rect2 &b) {
    return std::fabs(a.position.x - b.position.x) <= BANNER_AREA_TOLERANCE &&
           std::fabs(a.position.y - b.position.y) <= BANNER_AREA_TOLERANCE &&
           std::fabs(a.size.x - b.size.x) <= BANNER_AREA_TOLERANCE &&
           std::fabs(a.size.y - b.size.y) <= BANNER_AREA_TOLERANCE;
}

// A finite whole number in [low, 2^63), else nullopt.
std::optional<std::int64_t> whole_number(const engine::Json &value, double low) {
    // Unsigned values are handled first because those above the signed maximum would turn negative
    // when converted.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(INT64_MAX) || double(n) < low) return std::nullopt;
        return std::int64_t(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (double(n) < low) return std::nullopt;
        return n;
    }
    if (!value.is_number_float()) return std::nullopt;
    const double d = value.get<double>();
    // The upper bound is 2^63, which a double holds exactly but an int64 does not, so it is
    // excluded before the cast. With low = 1, a value of 12000.0 gives 12000, while 12.5 and 0.0
    // give nullopt.
    if (!std::isfinite(d) || std::floor(d) != d || d < low || d >= 9.223372036854776e18)
        return std::nullopt;
    return std::int64_t(d);
}

}  // namespace

AndroidServices::AndroidServices() {
    set_name(SERVICE_NAME);
}

AndroidServices::~AndroidServices() = default;

// ---- plugin plumbing ---------------------------------------------------------------------------

bool AndroidServices::_probe(const std::string &method) const {
    engine::NativePlugin *plugin = _native();
    return plugin && plugin->probe_method(method);
}

bool AndroidServices::_declares(const std::string &signal) const {
    engine::NativePlugin *plugin = _native();
    return plugin && plugin->has_signal(signal);
}

// Without a plugin the answer is an empty Variant, which is_true() reads as false. Callers that
// must tell "no" from "cannot ask" use _probe() first.
engine::Variant AndroidServices::_call(const std::string &method,
                                       const engine::NativePlugin::Args &args) const {
    engine::NativePlugin *plugin = _native();
    return plugin ? plugin->call(method, args) : engine::Variant();
}

// For yes/no questions: a plugin that lacks the method counts as answering no.
bool AndroidServices::_ask(const std::string &method) const {
    return _probe(method) && is_true(_call(method));
}

PrivacySettings *AndroidServices::_privacy() const {
    return services().find<PrivacySettings>();
}

bool AndroidServices::_online_gate_open() const {
    // Outside the tree the gate is closed whatever the settings say, so requests end once the node
    // leaves. Missing privacy settings close it too.
    if (!is_inside_tree()) return false;
    PrivacySettings *privacy = _privacy();
    return privacy && privacy->can_use_online_services() && !is_privacy_restart_required();
}

bool AndroidServices::_profile_gate_open() const {
    // The same rule as the online gate but with the advertising permission, so a profile may have
    // one open and the other closed.
    if (!is_inside_tree()) return false;
    PrivacySettings *privacy = _privacy();
    return privacy && privacy->can_use_ads() && !is_privacy_restart_required();
}

// Deadlines are compared with this clock. It falls back to the main tree so that it can still be
// read while this node is outside one.
std::int64_t AndroidServices::_now_msec() const {
    const engine::SceneTree *t = tree() ? tree() : engine::SceneTree::main();
    return t ? std::int64_t(t->clock().ticks_msec()) : 0;
}

// ---- set-up and leaving ------------------------------------------------------------------------

void AndroidServices::_enter_tree() {
    set_process_mode(ProcessMode::ALWAYS);
    // The plugin is looked up on the first entry only. Later entries just put back the providers
    // that _exit_tree() removed; the plugin and settings signals are not connected a second time.
    if (!_looked_up) {
        _looked_up = true;
        _set_up();
    } else if (has_plugin()) {
        _install_providers();
    }
}

void AndroidServices::_set_up() {
    engine::Platform &platform = engine::platform();
    if (!platform.has_feature(engine::FEATURE_ANDROID)) return;
    engine::NativePlugin *plugin = platform.singleton(PLUGIN_NAME);
    if (!plugin) return;
    // Held weakly, since the platform hands out the plugin and this class does not own it.
    // Everything here asks for it again through _native() and copes with null.
    _plugin = engine::WeakRef<engine::NativePlugin>(plugin);
    // Signals are connected before initialize_services so that whatever the plugin reports during
    // that call already has a handler.
    _connect_plugin();
    if (PrivacySettings *privacy = _privacy(); privacy && !_privacy_connected) {
        _privacy_connected = true;
        privacy->privacy_changed.connect(this, [this] { _apply_privacy_mode(); });
    }
    _call("initialize_services");
    _set_up_pc_input_map();
    _apply_privacy_mode();
    // Providers come last, so the services that use them are offered a bridge whose privacy mode
    // has already been sent.
    _install_providers();
}

void AndroidServices::_install_providers() {
    // The providers are stored outside this node and may be called after it is gone, hence the
    // weak reference. An advert request that arrives then still gets its failed callback, so the
    // asking service is not left waiting.
    engine::WeakRef<AndroidServices> self(this);
    CreatorIdentity::set_play_games_provider(
        [self] { return self ? self->player_identity_snapshot() : engine::Json::object(); });
    RewardedAdService::set_provider(
        [self] { return engine::Variant(self && self->_ad_available()); },
        [self](RewardedAdService::Earned earned, RewardedAdService::Closed closed,
               RewardedAdService::Failed failed) {
            if (self)
                self->_show_rewarded(std::move(earned), std::move(closed), std::move(failed));
            else if (failed)
                failed(ADS_UNAVAILABLE);
        });
    if (auto *interstitials = services().find<InterstitialAds>()) {
        interstitials->set_provider(
            [self] { return engine::Variant(self && self->_interstitial_available()); },
            [self](InterstitialAds::Shown shown, InterstitialAds::Closed closed,
                   InterstitialAds::Failed failed) {
                if (self)
                    self->_show_interstitial(std::move(shown), std::move(closed),
                                             std::move(failed));
                else if (failed)
                    failed(NO_INTERSTITIAL);
            });
    }
}

void AndroidServices::_connect_plugin() {
    // Arguments are positional, and the arg_ helpers turn missing ones into 0, false or an empty
    // text. Where a signal answers a numbered request, the id comes first and the handler compares
    // it with the request it holds.
    engine::NativePlugin *plugin = _native();
    using Args = engine::NativePlugin::Args;
    auto on = [&](const char *signal, std::function<void(const Args &)> handler) {
        plugin->connect(signal, std::move(handler), this);
    };
    // Required signals are connected without asking; the rest only when declared (connect
    // itself refuses a signal the plugin lacks).
    on("identity_changed", [this](const Args &) { _on_identity_changed(); });
    on("ads_availability_changed", [this](const Args &) { ads_availability_changed.emit(); });
    on("privacy_options_changed", [this](const Args &) { privacy_options_changed.emit(); });
    on("reward_earned", [this](const Args &a) { _on_reward_earned(arg_int(a, 0)); });
    on("reward_closed", [this](const Args &a) { _on_reward_closed(arg_int(a, 0)); });
    on("reward_failed",
       [this](const Args &a) { _on_reward_failed(arg_int(a, 0), arg_text(a, 1)); });
    if (_declares("ads_diagnostics_changed"))
        on("ads_diagnostics_changed",
           [this](const Args &a) { _on_ads_diagnostics_changed(arg_text(a, 0)); });
    if (_declares("reward_shown"))
        on("reward_shown", [this](const Args &a) { _on_reward_shown(arg_int(a, 0)); });
    // The shown signal stands for all three: the closed and failed handlers are connected only if
    // it is declared.
    if (_declares("interstitial_shown")) {
        on("interstitial_shown", [this](const Args &a) { _on_interstitial_shown(arg_int(a, 0)); });
        on("interstitial_closed",
           [this](const Args &a) { _on_interstitial_closed(arg_int(a, 0)); });
        on("interstitial_failed",
           [this](const Args &a) { _on_interstitial_failed(arg_int(a, 0), arg_text(a, 1)); });
    }
    if (_declares("editor_banner_visibility_changed")) {
        on("editor_banner_visibility_changed",
           [this](const Args &a) { editor_banner_visibility_changed.emit(arg_bool(a, 0)); });
        on("editor_banner_impression", [this](const Args &) {
            // An impression can arrive after the banner was withdrawn or adverts were refused; it
            // is then dropped rather than passed on.
            if (_banner_requested && are_ads_authorised()) editor_banner_impression.emit();
        });
    }
    if (_declares("level_file_result"))
        on("level_file_result",
           [this](const Args &a) { _on_level_file_result(arg_int(a, 0), arg_text(a, 1)); });
    if (_declares("leaderboard_score_result"))
        on("leaderboard_score_result", [this](const Args &a) {
            leaderboard_score_result.emit(arg_int(a, 0), arg_bool(a, 1), arg_text(a, 2));
        });
    if (_declares("leaderboard_ui_result"))
        on("leaderboard_ui_result",
           [this](const Args &a) { leaderboard_ui_result.emit(arg_bool(a, 0), arg_text(a, 1)); });
    if (_declares("leaderboard_top_result"))
        on("leaderboard_top_result", [this](const Args &a) {
            _on_leaderboard_top_result(arg_int(a, 0), arg_bool(a, 1), arg_text(a, 2),
                                       arg_text(a, 3));
        });
    if (_declares("sign_in_result"))
        on("sign_in_result", [this](const Args &a) {
            sign_in_result.emit(arg_bool(a, 0), arg_text(a, 1));
            // Advertising start-up waits while a sign-in runs, so each end of one, good or bad,
            // has to trigger another try.
            _retry_advertising_startup_later();
        });
    if (_declares("previous_sign_in_restored"))
        on("previous_sign_in_restored",
           [this](const Args &a) { _on_previous_sign_in_restored(arg_bool(a, 0)); });
    if (_declares("account_settings_result"))
        on("account_settings_result",
           [this](const Args &a) { account_settings_result.emit(arg_bool(a, 0), arg_text(a, 1)); });
    if (_declares("server_auth_code_result"))
        on("server_auth_code_result", [this](const Args &a) {
            _on_server_auth_code_result(arg_int(a, 0), arg_bool(a, 1), arg_text(a, 2),
                                        arg_text(a, 3), arg_text(a, 4));
        });
    if (_declares("privacy_restart_required"))
        on("privacy_restart_required", [this](const Args &) { _on_privacy_restart_required(); });
}

void AndroidServices::_exit_tree() {
    // Pending requests are cancelled while the plugin is still reachable. The waiting coroutines
    // notice the cleared state when they next run and return a failure.
    _cancel_server_auth();
    cancel_leaderboard_top();
    // Clearing the request first makes the sync below send "not visible", whatever the advertising
    // gate says.
    _banner_requested = false;
    _sync_editor_banner();
    // Must happen even if an advert is open, because its closing answer will find no held advert
    // afterwards and could not restore the sound.
    _set_advert_mute(false);
    // Nothing can answer a held advert once the bridge is gone; the advert services end their
    // requests when their provider is taken away below.
    _rewarded.reset();
    _interstitial.reset();
    // A transfer waits for a signal rather than a frame, so it needs an answer here to finish. If
    // a result is already stored, this does nothing and that result stands.
    if (_file_busy) _release_level_file(_file_id, FILE_NO_ANSWER);
    if (auto *interstitials = services().find<InterstitialAds>())
        interstitials->set_provider(nullptr, nullptr);
    if (has_plugin()) {
        CreatorIdentity::set_play_games_provider(nullptr);
        RewardedAdService::set_provider(nullptr, nullptr);
    }
}

void AndroidServices::_notification(int what) {
    if (what != engine::NOTIFICATION_APPLICATION_FOCUS_IN) return;
    // The player may have signed in or changed something while the game was in the background, so
    // both are tried again. Each is cheap when there is nothing to do.
    _queue_pc_input_map();
    _retry_advertising_startup_later();
}

// ---- sign-in and identity ----------------------------------------------------------------------

bool AndroidServices::is_play_games_configured() const {
    return _online_gate_open() && has_plugin() && is_true(_call("is_play_games_configured"));
}

bool AndroidServices::has_play_games_configuration() const {
    // Leaves the privacy gate out on purpose of the question: it tells whether this installation
    // has a configuration, while is_play_games_configured() tells whether it may be used now.
    return _probe("is_play_games_configured") && is_true(_call("is_play_games_configured")) &&
           _probe("submit_leaderboard_score");
}

bool AndroidServices::is_player_authenticated() const {
    return _online_gate_open() && has_plugin() && is_true(_call("is_player_authenticated"));
}

std::string AndroidServices::player_identifier() const {
    if (!_online_gate_open() || !_probe("get_player_id")) return "";
    return _call("get_player_id").as_string();
}

bool AndroidServices::is_sign_in_in_progress() const {
    // _silent_pending covers the time from our call to the plugin's signal, even if the plugin
    // itself does not report a sign-in as running.
    return _online_gate_open() && (_silent_pending || _ask("is_sign_in_in_progress"));
}

bool AndroidServices::is_identity_refresh_in_progress() const {
    return _online_gate_open() && (_silent_pending || _ask("is_identity_refresh_in_progress"));
}

// Runs once: _silent_requested stays set, so later calls return at once. It is not set when a gate
// or a missing method stops the call, so a later call can still succeed. The answering signal must
// be declared too, or _silent_pending would never be cleared.
void AndroidServices::attempt_silent_sign_in() {
    if (_silent_requested || !_online_gate_open() || !_probe("restore_previous_sign_in") ||
        !_declares("previous_sign_in_restored"))
        return;
    _silent_requested = true;
    // Set before the call, because an answer given during it would otherwise be ignored as
    // unexpected.
    _silent_pending = true;
    _call("restore_previous_sign_in");
}

void AndroidServices::_on_previous_sign_in_restored(bool ok) {
    // Only the first answer to our own call counts. The flag is cleared before the signal goes
    // out, so listeners already see the sign-in as finished.
    if (!_silent_pending) return;
    _silent_pending = false;
    sign_in_result.emit(ok, ok ? "" : CONNECT_TO_COMPARE);
    _retry_advertising_startup_later();
}

void AndroidServices::_on_identity_changed() {
    identity_changed.emit();
    _retry_advertising_startup_later();
}

// Checks once a frame and returns whether a player is signed in at the end. A negative or
// non-finite timeout counts as 0: a running refresh then gives false at once, while with none
// running the result is simply the present sign-in state. A timeout of 2.5 sets the deadline 2500
// ms ahead.
engine::Task<bool> AndroidServices::wait_for_identity_refresh(double timeout) {
    if (!is_inside_tree()) co_return false;
    engine::SceneTree *t = tree();
    const std::int64_t deadline =
        _now_msec() + std::llround(std::max(0.0, std::isfinite(timeout) ? timeout : 0.0) * 1000.0);
    while (is_identity_refresh_in_progress()) {
        if (!is_inside_tree() || _now_msec() >= deadline) co_return false;
        co_await t->next_frame();
    }
    co_return is_inside_tree() && is_player_authenticated();
}

void AndroidServices::request_sign_in() {
    // The refusal goes through the same signal as a real answer, so a caller only has to listen in
    // one place.
    if (!has_plugin() || !_online_gate_open()) {
        sign_in_result.emit(false, SIGN_IN_UNAVAILABLE);
        return;
    }
    _call("request_sign_in");
}

bool AndroidServices::can_open_play_games_account_settings() const {
    return _online_gate_open() && _probe("open_play_games_account_settings") &&
           has_play_games_configuration();
}

void AndroidServices::open_play_games_account_settings() {
    if (!can_open_play_games_account_settings()) {
        account_settings_result.emit(false, ACCOUNT_SETTINGS_UNAVAILABLE);
        return;
    }
    _call("open_play_games_account_settings");
}

// Always an object, empty when the gate is closed or the answer cannot be decoded, so the creator
// identity code needs no special case for failure.
engine::Json AndroidServices::player_identity_snapshot() const {
    if (!_online_gate_open() || !_probe("get_player_identity_snapshot"))
        return engine::Json::object();
    engine::Json snapshot = parse_object(_call("get_player_identity_snapshot"));
    return snapshot.is_object() ? snapshot : engine::Json::object();
}

// ---- server authorisation codes ----------------------------------------------------------------

bool AndroidServices::has_server_auth_code_request() const {
    return _probe("request_server_auth_code") && _declares("server_auth_code_result");
}

// Asks the plugin for a code tied to one player and waits for it. The player is compared before
// the call, during the wait and after the answer, because a code fetched for one account must not
// be returned once another is signed in.
engine::Task<ServerAuthResult> AndroidServices::request_server_auth_code(
    std::string web_client_id, std::string expected_player_id) {
    // The outcome of the wait is not used; the checks that follow judge the state it leaves
    // behind.
    if (is_identity_refresh_in_progress())
        co_await wait_for_identity_refresh(IDENTITY_REFRESH_TIMEOUT_SECONDS);
    if (!_online_gate_open() || !is_player_authenticated())
        co_return auth_failure(CONNECT_TO_PUBLISH);
    if (!has_server_auth_code_request()) co_return auth_failure(AUTH_UNAVAILABLE);
    if (expected_player_id.empty() || expected_player_id != player_identifier())
        co_return auth_failure(SESSION_CHANGED);
    // Tested after the wait above, since another request may have started during it. From here to
    // _auth_busy = true nothing suspends, so two callers cannot both pass.
    if (_auth_busy) co_return auth_failure(AUTH_IN_PROGRESS);

    engine::SceneTree *t = tree();
    // A fresh id makes late answers to earlier requests recognisable, and
    // _on_server_auth_code_result() drops them.
    const std::int64_t id = ++_auth_request_id;
    _auth_busy = true;
    // The slot is emptied before the call, not after, so that an answer delivered during the call
    // is kept.
    _auth_slot.reset();
    _call("request_server_auth_code", {engine::Variant(web_client_id),
                                       engine::Variant(expected_player_id), engine::Variant(id)});
    const std::int64_t deadline = _now_msec() + std::int64_t(SERVER_AUTH_TIMEOUT_SECONDS * 1000.0);
    while (!_auth_slot) {
        // Cancelled from elsewhere (the bridge left the tree).
        if (!_auth_busy || _auth_request_id != id) co_return auth_failure(SESSION_CHANGED);
        if (_now_msec() >= deadline) {
            _cancel_server_auth();
            co_return auth_failure(AUTH_TOO_LONG);
        }
        // The player is not compared while a refresh is running, as the identity may be in
        // transition; the deadline above still applies. A closed online gate makes the refresh
        // read as not running, so that case ends the request at once.
        if (!is_identity_refresh_in_progress() &&
            (!_online_gate_open() || player_identifier() != expected_player_id)) {
            _cancel_server_auth();
            co_return auth_failure(SESSION_CHANGED);
        }
        co_await t->next_frame();
    }
    if (is_identity_refresh_in_progress())
        co_await wait_for_identity_refresh(IDENTITY_REFRESH_TIMEOUT_SECONDS);
    // The wait above suspends, so the request may have been cancelled or replaced meanwhile. The
    // slot is taken only if it still belongs to this id.
    if (!_auth_busy || _auth_request_id != id || !_auth_slot)
        co_return auth_failure(SESSION_CHANGED);
    ServerAuthResult result = std::move(*_auth_slot);
    _auth_slot.reset();
    _auth_busy = false;
    // The player may have changed since the answer arrived. A failed answer carries no player id,
    // so only a successful one is compared, and the plugin's own error text reaches the caller if
    // the session is unchanged.
    if (!_online_gate_open() || player_identifier() != expected_player_id ||
        (result.ok && result.player_id != expected_player_id))
        co_return auth_failure(SESSION_CHANGED);
    co_return result;
}

// Harmless when nothing is running. Clearing _auth_busy is what the waiting coroutine sees on its
// next frame, and it then reports a changed session.
void AndroidServices::_cancel_server_auth() {
    if (_auth_busy && _probe("cancel_server_auth_code"))
        _call("cancel_server_auth_code", {engine::Variant(_auth_request_id)});
    _auth_busy = false;
    _auth_slot.reset();
}

void AndroidServices::_on_server_auth_code_result(std::int64_t id, bool ok, const std::string &code,
                                                  const std::string &player,
                                                  const std::string &message) {
    // Accepts one answer for the current request; repeated, late or foreign ones are dropped. On
    // failure the code and player are emptied so that neither can be used by mistake.
    if (!_auth_busy || id != _auth_request_id || _auth_slot) return;
    _auth_slot = ServerAuthResult{
        .ok = ok, .code = ok ? code : "", .player_id = ok ? player : "", .error = message};
}

// ---- leaderboards ------------------------------------------------------------------------------

bool AndroidServices::supports_leaderboards() const {
    return is_play_games_configured() && _probe("submit_leaderboard_score");
}

bool AndroidServices::is_privacy_restart_required() const {
    // Once the plugin has signalled a restart the flag stays set and the plugin is not asked
    // again. Both gates depend on this, so it must not call either of them.
    return _restart_required || _ask("is_privacy_restart_required");
}

// Fetches one board for the current player. Only one request may run; a second one fails straight
// away instead of replacing the first.
engine::Task<TopTimesResult> AndroidServices::request_leaderboard_top(std::string board_id) {
    if (!supports_leaderboards() || !is_player_authenticated())
        co_return top_failure(CONNECT_TO_COMPARE);
    if (board_id.empty() || !_probe("request_leaderboard_top") ||
        !_declares("leaderboard_top_result"))
        co_return top_failure(TOP_SCORES_ERROR);
    if (_top_pending) co_return top_failure(TOP_SCORES_ERROR);

    engine::SceneTree *t = tree();
    const std::int64_t id = ++_top_request_id;
    const std::string expected = player_identifier();
    // Stored before the call so that an immediate answer finds its request.
    _top_pending = TopPending{id, std::nullopt};
    _call("request_leaderboard_top",
          {engine::Variant(board_id), engine::Variant(id), engine::Variant(expected)});
    const std::int64_t deadline = _now_msec() + std::int64_t(TOP_TIMES_TIMEOUT_SECONDS * 1000.0);
    while (_top_pending && _top_pending->request == id) {
        // Checked before the result is taken, so rows that arrive after the player changed or the
        // gate closed are thrown away.
        if (!is_inside_tree() || !_online_gate_open() || player_identifier() != expected) {
            cancel_leaderboard_top();
            co_return top_failure(CONNECT_TO_COMPARE);
        }
        if (_top_pending->result) {
            TopTimesResult result = std::move(*_top_pending->result);
            _top_pending.reset();
            co_return result;
        }
        if (_now_msec() >= deadline) {
            cancel_leaderboard_top();
            break;
        }
        co_await t->next_frame();
    }
    // Reached after the deadline, and also when cancel_leaderboard_top() was called from elsewhere
    // and the loop found its request gone.
    co_return top_failure(TOP_SCORES_ERROR);
}

void AndroidServices::cancel_leaderboard_top() {
    if (!_top_pending) return;
    const std::int64_t id = _top_pending->request;
    // Cleared before the plugin is told, so an answer raised during the cancel call finds no
    // request to fill.
    _top_pending.reset();
    if (_probe("cancel_leaderboard_top")) _call("cancel_leaderboard_top", {engine::Variant(id)});
}

void AndroidServices::_on_leaderboard_top_result(std::int64_t id, bool ok, const std::string &rows,
                                                 const std::string &error) {
    // Rows are checked as they arrive, and the waiting coroutine collects the finished result on a
    // later frame. A second answer does not overwrite the first.
    if (!_top_pending || _top_pending->request != id || _top_pending->result) return;
    _top_pending->result = validate_top_times(ok, rows, error);
}

// Accepts the list as a whole or not at all: one bad row fails everything, so a ranking with gaps
// is never shown. An empty array is valid and gives a success with no rows.
TopTimesResult AndroidServices::validate_top_times(bool ok, const std::string &rows_json,
                                                   const std::string &error) {
    const std::string plugin_error = error.empty() ? TOP_SCORES_ERROR : error;
    if (!ok) return top_failure(plugin_error);
    engine::JsonParseResult parsed = engine::parse_json(rows_json);
    // Up to 10 rows are accepted; a longer list is refused, not shortened.
    if (!parsed.ok || !parsed.value.is_array() || parsed.value.size() > 10)
        return top_failure(plugin_error);
    TopTimesResult out{.ok = true, .rows = {}, .error = ""};
    std::int64_t previous = 0;
    for (const engine::Json &entry : parsed.value) {
        if (!entry.is_object()) return top_failure(TOP_SCORES_ERROR);
        // A missing time reads as 0, which falls below the minimum of 1 and fails the list.
        const engine::Json milliseconds =
            entry.contains("milliseconds") ? entry["milliseconds"] : engine::Json(0);
        const std::optional<std::int64_t> ms = whole_number(milliseconds, 1.0);
        // Times must not decrease from row to row, but ties are fine: 61000, 61000, 62500 passes,
        // while 62500, 61000 is refused.
        if (!ms || *ms < previous) return top_failure(TOP_SCORES_ERROR);
        previous = *ms;
        TopTimesRow row;
        row.milliseconds = *ms;
        // Any whole rank is kept as it came, 0 and below too (the overlays show those as no
        // rank); only a rank that is missing or no whole number reads as -1.
        if (entry.contains("rank"))
            row.rank = whole_number(entry["rank"], -9.223372036854776e18).value_or(-1);
        std::string name = entry.contains("player_name") && entry["player_name"].is_string()
                               ? entry["player_name"].get<std::string>()
                               : "";
        // Line breaks become spaces so that a name stays on one line.
        for (char &c : name)
            if (c == '\n' || c == '\r') c = ' ';
        // Repaired before it is cut, so the cut works on valid UTF-8.
        row.player_name = engine::utf8_cut(engine::sanitize_utf8(name), MAX_PLAYER_NAME);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// Returns at once; the outcome comes through leaderboard_score_result with the same request_id,
// including the refusal below. The time is sent as decimal text, so 61234 goes out as "61234".
void AndroidServices::submit_leaderboard_score(const std::string &board_id,
                                               std::int64_t milliseconds, std::int64_t request_id,
                                               const std::string &expected_player_id) {
    if (!supports_leaderboards()) {
        leaderboard_score_result.emit(request_id, false, SCORE_UNAVAILABLE);
        return;
    }
    _call("submit_leaderboard_score",
          {engine::Variant(board_id), engine::Variant(std::to_string(milliseconds)),
           engine::Variant(request_id), engine::Variant(expected_player_id)});
}

void AndroidServices::show_leaderboard(const std::string &board_id) {
    if (!supports_leaderboards()) {
        leaderboard_ui_result.emit(false, LEADERBOARD_UI_UNAVAILABLE);
        return;
    }
    _call("show_leaderboard", {engine::Variant(board_id)});
}

// ---- advertising -------------------------------------------------------------------------------

bool AndroidServices::are_ads_authorised() const {
    // Needs both the finished start-up and the current permission, so adverts stay off during the
    // first sign-in even if the profile allows them.
    return _startup_ready && _profile_gate_open();
}

// Records the wish and tries at once. If a sign-in is running, the try does nothing and is
// repeated from the sign-in, identity and focus handlers.
void AndroidServices::prepare_advertising_after_startup() {
    _startup_requested = true;
    _try_advertising_startup();
}

void AndroidServices::_try_advertising_startup() {
    if (!_startup_requested || _startup_ready || is_sign_in_in_progress()) return;
    // Set before the privacy mode is applied, because are_ads_authorised() reads it there; the
    // other way round adverts would not be enabled by this call. It stays set, so the start-up
    // happens once.
    _startup_ready = true;
    _apply_privacy_mode();
}

// Deferred so that the try runs after the current signal has reached its other listeners. Several
// may be queued at once, which does no harm, as the first success makes the rest return early.
void AndroidServices::_retry_advertising_startup_later() {
    engine::WeakRef<AndroidServices> self(this);
    if (engine::SceneTree *t = tree() ? tree() : engine::SceneTree::main())
        t->call_deferred([self] {
            if (self) self->_try_advertising_startup();
        });
}

// Brings the plugin into line with the settings, after set-up, after a privacy change and at
// advertising start-up. The mode is sent first so that the plugin knows it before it is told to
// enable or disable adverts.
void AndroidServices::_apply_privacy_mode() {
    if (!_probe("set_privacy_mode")) return;
    std::string mode = "unknown";
    if (PrivacySettings *privacy = _privacy()) {
        mode = privacy->get_privacy_mode();
        // These two modes are sent only while online services are allowed; otherwise the plugin is
        // told "unknown". Any other mode is passed on as it is.
        if ((mode == "standard" || mode == "adult") && !privacy->can_use_online_services())
            mode = "unknown";
    }
    _call("set_privacy_mode", {engine::Variant(mode)});
    if (!are_ads_authorised()) {
        // disable_ads goes out only if enabling was asked for earlier and the mode is known.
        if (_ads_enable_requested && mode != "unknown" && _probe("disable_ads"))
            _call("disable_ads");
        _ads_enable_requested = false;
        // An open advert is ended from this side, so its service gets an answer even if the plugin
        // sends none. A later signal with that id is ignored because the slot is empty.
        if (_interstitial) _on_interstitial_failed(_interstitial_id, ADS_TURNED_OFF);
        if (_rewarded) _on_reward_failed(_rewarded_id, ADS_TURNED_OFF);
    } else if (!_ads_enable_requested) {
        enable_ads();
    }
    // The banner's visibility depends on the permission that may just have changed. The signals
    // come last, when the listeners can read the new state.
    _sync_editor_banner();
    identity_changed.emit();
    ads_availability_changed.emit();
    privacy_options_changed.emit();
}

void AndroidServices::enable_ads() {
    if (!are_ads_authorised() || !_probe("enable_ads")) return;
    _ads_enable_requested = true;
    _call("enable_ads");
}

bool AndroidServices::is_rewarded_ads_configured() const {
    return _profile_gate_open() && _ask("is_rewarded_ads_configured");
}

bool AndroidServices::is_ads_configured() const {
    return _profile_gate_open() && _ask("is_ads_configured");
}

bool AndroidServices::is_ad_showing() const {
    // A held advert counts from the moment it is requested, before the plugin has put anything on
    // screen.
    return _rewarded || _interstitial || _ask("is_ad_showing");
}

bool AndroidServices::is_privacy_options_required() const {
    return _profile_gate_open() && has_plugin() && is_true(_call("is_privacy_options_required"));
}

void AndroidServices::show_privacy_options() {
    if (_profile_gate_open() && has_plugin()) _call("show_privacy_options");
}

// True means only that the plugin was asked to close, not that it has done so.
bool AndroidServices::close_for_privacy_change() {
    if (!_probe("close_for_privacy_change")) return false;
    _call("close_for_privacy_change");
    return true;
}

void AndroidServices::_on_privacy_restart_required() {
    // Set first, since it closes both gates: listeners that ask for the identity or for adverts
    // during these signals already get the refusing answer.
    _restart_required = true;
    identity_changed.emit();
    ads_availability_changed.emit();
    privacy_restart_required.emit();
}

void AndroidServices::_set_advert_mute(bool muted) {
    // A repeated call returns here, which protects _master_was_muted: muting twice would otherwise
    // save our own mute as the player's choice and leave the sound off.
    if (muted == _sound_muted || !_audio) return;
    const int bus = _audio->get_bus_index("Master");
    if (bus < 0) return;
    if (muted) {
        _master_was_muted = _audio->is_bus_mute(bus);
        _audio->set_bus_mute(bus, true);
    } else {
        // Restores the earlier state instead of simply unmuting, so a game that was muted before
        // the advert stays muted after it.
        _audio->set_bus_mute(bus, _master_was_muted);
    }
    _sound_muted = muted;
}

// Rewarded adverts.

bool AndroidServices::_ad_available() const {
    // Only one advert of either kind is held at a time, which is also why a single mute flag is
    // enough for both.
    return are_ads_authorised() && !_rewarded && !_interstitial && _ask("is_rewarded_ad_loaded");
}

void AndroidServices::_show_rewarded(Callback earned, Callback closed, FailedCallback failed) {
    if (!_ad_available() || !_probe("show_rewarded_ad")) {
        if (failed) failed(ADS_UNAVAILABLE);
        return;
    }
    const std::int64_t id = ++_rewarded_id;
    // The slot is filled before the plugin is called, as it may answer during the call.
    _rewarded = HeldAdvert{std::move(earned), std::move(closed), std::move(failed)};
    auto timer = tree()->create_timer(AD_ANSWER_TIMEOUT_SECONDS, true, false, true);
    timer->timeout.connect(this, [this, id] {
        // The timer is not stopped when the advert ends. Comparing the id keeps the timer of
        // advert 3 from ending advert 4.
        if (_rewarded && _rewarded_id == id) _on_reward_failed(id, REWARDED_NO_ANSWER);
    });
    _call("show_rewarded_ad", {engine::Variant(id)});
}

void AndroidServices::_on_reward_shown(std::int64_t id) {
    // Sound is muted when the advert is really shown, not when it is requested, so a failed
    // request causes no silence.
    if (_rewarded && id == _rewarded_id && are_ads_authorised()) _set_advert_mute(true);
}

void AndroidServices::_on_reward_earned(std::int64_t id) {
    if (!_rewarded || id != _rewarded_id || !are_ads_authorised()) return;
    // Copied out of the slot because the callback may lead to the advert being ended, which would
    // destroy the function while it runs. The slot itself stays until the closed or failed signal.
    Callback earned = _rewarded->first;
    if (earned) earned();
}

void AndroidServices::_on_reward_closed(std::int64_t id) {
    if (_rewarded && id == _rewarded_id) _end_advert(_rewarded, nullptr);
}

void AndroidServices::_on_reward_failed(std::int64_t id, const std::string &message) {
    if (_rewarded && id == _rewarded_id) _end_advert(_rewarded, &message);
}

// Ends either kind of advert; a null failure means it was closed normally. Exactly one path is
// taken, so closed and failed are never both called for one advert.
void AndroidServices::_end_advert(std::optional<HeldAdvert> &slot, const std::string *failure) {
    // Moved out and cleared before the callback runs, so a callback that asks for the next advert
    // finds the slot free and its new entry is not wiped. The sound is restored first for the same
    // reason.
    HeldAdvert held = std::move(*slot);
    slot.reset();
    _set_advert_mute(false);
    if (failure && held.failed)
        held.failed(*failure);
    else if (!failure && held.closed)
        held.closed();
}

// Full-screen adverts.

bool AndroidServices::_interstitial_available() const {
    return are_ads_authorised() && !_rewarded && !_interstitial &&
           _ask("is_interstitial_ad_loaded");
}

void AndroidServices::_show_interstitial(Callback shown, Callback closed, FailedCallback failed) {
    if (!_interstitial_available() || !_probe("show_interstitial_ad")) {
        if (failed) failed(NO_INTERSTITIAL);
        return;
    }
    const std::int64_t id = ++_interstitial_id;
    // The first callback means "shown" here, whereas for rewarded adverts the same member means
    // "earned".
    _interstitial = HeldAdvert{std::move(shown), std::move(closed), std::move(failed)};
    auto timer = tree()->create_timer(AD_ANSWER_TIMEOUT_SECONDS, true, false, true);
    timer->timeout.connect(this, [this, id] {
        if (_interstitial && _interstitial_id == id)
            _on_interstitial_failed(id, INTERSTITIAL_NO_ANSWER);
    });
    _call("show_interstitial_ad", {engine::Variant(id)});
}

void AndroidServices::_on_interstitial_shown(std::int64_t id) {
    if (!_interstitial || id != _interstitial_id || !are_ads_authorised()) return;
    _set_advert_mute(true);
    // Copied for the same reason as the earned callback: the slot may be emptied while it runs.
    Callback shown = _interstitial->first;
    if (shown) shown();
}

void AndroidServices::_on_interstitial_closed(std::int64_t id) {
    if (_interstitial && id == _interstitial_id) _end_advert(_interstitial, nullptr);
}

void AndroidServices::_on_interstitial_failed(std::int64_t id, const std::string &message) {
    if (_interstitial && id == _interstitial_id) _end_advert(_interstitial, &message);
}

// ---- editor banner -----------------------------------------------------------------------------

void AndroidServices::_sync_editor_banner() {
    // The area goes before the visibility, so a banner that is about to appear already has its
    // place. Both are sent in full each time, which makes repeated calls harmless.
    if (_probe("set_editor_banner_area"))
        _call("set_editor_banner_area", {engine::Variant(double(_banner_area.position.x)),
                                         engine::Variant(double(_banner_area.position.y)),
                                         engine::Variant(double(_banner_area.size.x)),
                                         engine::Variant(double(_banner_area.size.y))});
    if (_probe("set_editor_banner_visible"))
        _call("set_editor_banner_visible",
              {engine::Variant(_banner_requested && are_ads_authorised())});
}

void AndroidServices::set_editor_banner_visible(bool requested) {
    _banner_requested = requested;
    _sync_editor_banner();
}

void AndroidServices::set_editor_banner_area(const engine::Rect2 &area) {
    // Compared with the last area that was accepted, not the last one offered, so slow drift still
    // gets through: from x = 0.5, a move to 0.50006 is skipped, but a further move to 0.50012 is
    // sent.
    if (nearly_equal(area, _banner_area)) return;
    _banner_area = area;
    _sync_editor_banner();
}

engine::Vector2 AndroidServices::get_editor_banner_size() const {
    // Both lengths must be available; otherwise the size is zero in both directions.
    if (!_probe("get_editor_banner_width_px") || !_probe("get_editor_banner_height_px"))
        return engine::Vector2();
    return engine::Vector2(float(_call("get_editor_banner_width_px").as_real(0.0)),
                           float(_call("get_editor_banner_height_px").as_real(0.0)));
}

// Two kinds of failure differ here: a plugin without the method gives the whole unit square, while
// an answer that cannot be used gives an empty rectangle.
engine::Rect2 AndroidServices::get_editor_banner_safe_area() const {
    if (!_probe("get_editor_banner_safe_area")) return engine::Rect2(0, 0, 1, 1);
    const engine::Variant answer = _call("get_editor_banner_safe_area");
    const std::string *text = answer.get_if<std::string>();
    if (!text) return engine::Rect2();
    engine::JsonParseResult parsed = engine::parse_json(*text);
    if (!parsed.ok || !parsed.value.is_array() || parsed.value.size() != 4) return engine::Rect2();
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!parsed.value[i].is_number()) return engine::Rect2();
        v[i] = parsed.value[i].get<double>();
        if (!std::isfinite(v[i])) return engine::Rect2();
    }
    // Leaves room for rounding in the sums: 0.3 + 0.7000005 is accepted, 0.25 + 0.8 is not.
    constexpr double LIMIT = 1.000001;
    if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 || v[0] + v[2] > LIMIT ||
        v[1] + v[3] > LIMIT)
        return engine::Rect2();
    return engine::Rect2(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

bool AndroidServices::is_editor_banner_visible() const {
    return are_ads_authorised() && _ask("is_editor_banner_visible");
}

// ---- level files -------------------------------------------------------------------------------

bool AndroidServices::is_level_file_transfer_available() const {
    return _probe("import_level_file");
}

engine::Task<LevelFileResult> AndroidServices::import_level_file() {
    return _transfer_level_file("import_level_file", "", "");
}

engine::Task<LevelFileResult> AndroidServices::save_level_file(std::string file_name,
                                                               std::string file_text) {
    return _transfer_level_file("save_level_file", std::move(file_name), std::move(file_text));
}

engine::Task<LevelFileResult> AndroidServices::share_level_file(std::string file_name,
                                                                std::string file_text) {
    return _transfer_level_file("share_level_file", std::move(file_name), std::move(file_text));
}

// The common path for import, save and share. One transfer runs at a time; its answer, whether
// from the plugin, the timer or _exit_tree(), is stored under its id, and level_file_result then
// wakes this coroutine to collect it.
engine::Task<LevelFileResult> AndroidServices::_transfer_level_file(std::string method,
                                                                    std::string file_name,
                                                                    std::string file_text) {
    if (!is_level_file_transfer_available()) co_return file_failure(FILES_UNAVAILABLE);
    if (_file_busy) co_return file_failure(FILE_BUSY);
    // Set before anything can suspend, so a second caller is refused rather than started
    // alongside.
    _file_busy = true;
    const std::int64_t id = ++_file_id;
    if (engine::SceneTree *t = tree()) {
        auto timer = t->create_timer(LEVEL_FILE_TIMEOUT_SECONDS, true, false, true);
        timer->timeout.connect(this, [this, id] { _release_level_file(id, FILE_NO_ANSWER); });
    }
    if (method == "import_level_file")
        _call(method, {engine::Variant(id)});
    else
        _call(method,
              {engine::Variant(id), engine::Variant(file_name), engine::Variant(file_text)});
    // The map is checked before waiting, because an answer given during the call has already sent
    // its signal and would otherwise be missed. If the signal can deliver nothing more, the loop
    // ends and the fallback below is returned.
    while (_file_results.find(id) == _file_results.end()) {
        if (!co_await level_file_result.next()) break;
    }
    auto it = _file_results.find(id);
    LevelFileResult result =
        it != _file_results.end() ? std::move(it->second) : file_failure(FILE_NO_ANSWER);
    if (it != _file_results.end()) _file_results.erase(it);
    // Released only once the result has been collected, so no new transfer can start between the
    // answer and its pick-up.
    if (_file_id == id) _file_busy = false;
    co_return result;
}

void AndroidServices::_release_level_file(std::int64_t id, const std::string &error) {
    // The first answer wins: after a plugin result is stored the timer changes nothing, and after
    // a timeout a late plugin result is dropped in the same way.
    if (!_file_busy || id != _file_id || _file_results.count(id)) return;
    // Stored before the signal, since the woken coroutine looks in the map straight away.
    _file_results[id] = file_failure(error);
    level_file_result.emit(id);
}

void AndroidServices::_on_level_file_result(std::int64_t id, const std::string &json) {
    if (!_file_busy || id != _file_id || _file_results.count(id)) return;
    engine::Json decoded = parse_object(engine::Variant(json));
    // An answer that is no JSON object still finishes the transfer, as a failure, so the caller
    // does not have to wait for the timeout.
    _file_results[id] =
        decoded.is_object() ? decoded : LevelFileResult{{"ok", false}, {"error", FILE_INVALID}};
    level_file_result.emit(id);
}

// ---- PC input map ------------------------------------------------------------------------------

void AndroidServices::_set_up_pc_input_map() {
    if (!_probe("is_play_games_pc_device") || !_probe("update_pc_input_map")) return;
    // On other devices _pc_map_enabled is left as it is, and the queue function does nothing until
    // it is set.
    if (!is_true(_call("is_play_games_pc_device"))) return;
    auto *settings = services().find<GameSettings>();
    if (!settings) return;
    _pc_map_enabled = true;
    if (!_pc_map_connected) {
        _pc_map_connected = true;
        settings->input_settings_changed.connect(this, [this] { _queue_pc_input_map(); });
        settings->language_changed.connect(this, [this] { _queue_pc_input_map(); });
    }
    _queue_pc_input_map();
}

void AndroidServices::_queue_pc_input_map() {
    // Several changes before the deferred call are merged into one: the map is built when it is
    // sent, so it holds the latest settings.
    if (!_pc_map_enabled || _pc_map_queued) return;
    engine::SceneTree *t = tree() ? tree() : engine::SceneTree::main();
    if (!t) return;
    _pc_map_queued = true;
    engine::WeakRef<AndroidServices> self(this);
    t->call_deferred([self] {
        if (self) self->_send_pc_input_map();
    });
}

void AndroidServices::_send_pc_input_map() {
    // Cleared before any return, or one skipped send would block all later ones.
    _pc_map_queued = false;
    if (!_pc_map_enabled || !is_inside_tree() || !_probe("update_pc_input_map")) return;
    auto *settings = services().find<GameSettings>();
    if (!settings) return;
    _call("update_pc_input_map",
          {engine::Variant(engine::canonical_json(pc_input_map::build(*settings)))});
}

// ---- diagnostics -------------------------------------------------------------------------------

bool AndroidServices::has_ad_diagnostics() const {
    return _probe("get_ad_diagnostics");
}

engine::Json AndroidServices::get_ad_diagnostics() {
    if (has_ad_diagnostics()) {
        // An answer that cannot be decoded leaves the last good record in place, so the report
        // shows older details rather than none.
        engine::Json decoded = parse_object(_call("get_ad_diagnostics"));
        if (decoded.is_object()) _diagnostics = std::move(decoded);
    }
    return _diagnostics_record();
}

void AndroidServices::_on_ads_diagnostics_changed(const std::string &json) {
    engine::Json decoded = parse_object(engine::Variant(json));
    // A broken update is ignored completely: the stored record stays and listeners are not told.
    if (!decoded.is_object()) return;
    _diagnostics = std::move(decoded);
    ads_diagnostics_changed.emit(_diagnostics_record());
}

engine::Json AndroidServices::_diagnostics_record() const {
    // Works on a copy, so the stored plugin record does not gain the game's members. Without a
    // usable record the result still holds the "game" section.
    engine::Json record = _diagnostics.is_object() ? _diagnostics : engine::Json::object();
    const engine::SceneTree *t = tree();
    PrivacySettings *privacy = _privacy();
    // Replaces any "game" member sent by the plugin. These values are read fresh on each call, and
    // the report uses them to explain that advertising is waiting for the sign-in check.
    record["game"] = {
        {"version", t ? t->settings().get_string(engine::ProjectSettings::VERSION) : ""},
        {"advertising_startup_requested", _startup_requested},
        {"advertising_startup_ready", _startup_ready},
        {"advertising_enable_requested", _ads_enable_requested},
        {"sign_in_pending", is_sign_in_in_progress()},
        {"ads_allowed_by_settings", privacy != nullptr && privacy->can_use_ads()},
    };
    return record;
}

}  // namespace velmora
