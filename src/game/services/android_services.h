// The game's only bridge to the native services plugin "VelmoraServices": Play Games sign-in,
// identity, server authorisation codes and leaderboards; adverts, the consent form, the level
// editor's banner, system dialogs for level files, the PC key map and advert diagnostics. The
// plugin is found only on the handheld platform; everywhere else (the desktop) every operation
// gives its defined "unavailable" answer at once and the game runs on. Plugin signals arrive
// queued on the main loop; native requests carry an id raised by one per request and answers
// with another id are dropped. Registered as "AndroidServices"; runs while the game is paused.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json.h"
#include "engine/math/rect2.h"
#include "engine/math/vector2.h"
#include "engine/platform/native_plugin.h"
#include "game/core/player_identity_source.h"
#include "game/core/privacy_settings.h"

namespace engine {
class AudioServer;
}

namespace velmora {

struct ServerAuthResult {
    bool ok = false;
    std::string code;
    std::string player_id;
    std::string error;
};

struct TopTimesRow {
    std::int64_t rank = -1;  // -1 when the plugin gave none
    std::string player_name;
    std::int64_t milliseconds = 0;
    bool operator==(const TopTimesRow &) const = default;
};

struct TopTimesResult {
    bool ok = false;
    std::vector<TopTimesRow> rows;  // at most 10, milliseconds never decreasing
    std::string error;
};

// The plugin's level-file answer passed on as it came: "ok", "cancelled", "error", and after an
// import "text" and "file_name".
using LevelFileResult = engine::Json;

inline constexpr const char *TOP_SCORES_ERROR =
    "World rankings could not be loaded. Check your connection and try again.";

// `identity_changed` (PlayerIdentitySource): the Play Games identity or sign-in changed, the
// privacy mode reached the native side, or a privacy restart became necessary.
// `privacy_restart_required` (PrivacySettings::RestartSource): a privacy choice needs a restart.
class AndroidServices : public engine::Node,
                        public PlayerIdentitySource,
                        public PrivacySettings::RestartSource {
public:
    static constexpr const char *SERVICE_NAME = "AndroidServices";
    static constexpr const char *PLUGIN_NAME = "VelmoraServices";
    static constexpr double SERVER_AUTH_TIMEOUT_SECONDS = 130.0;
    static constexpr double IDENTITY_REFRESH_TIMEOUT_SECONDS = 130.0;
    static constexpr double TOP_TIMES_TIMEOUT_SECONDS = 35.0;
    // A little longer than the advert services' own 180 s, so that their texts come first; then
    // the bridge lets go of an advert the plugin never finished.
    static constexpr double AD_ANSWER_TIMEOUT_SECONDS = 185.0;
    // A file dialog may rightly stay open a long time, but not for ever.
    static constexpr double LEVEL_FILE_TIMEOUT_SECONDS = 600.0;

    using Callback = std::function<void()>;
    using FailedCallback = std::function<void(const std::string &message)>;

    engine::Signal<bool, std::string> sign_in_result;
    engine::Signal<bool, std::string> account_settings_result;
    engine::Signal<std::int64_t, bool, std::string> leaderboard_score_result;
    engine::Signal<bool, std::string> leaderboard_ui_result;
    engine::Signal<> ads_availability_changed;
    engine::Signal<> privacy_options_changed;
    engine::Signal<bool> editor_banner_visibility_changed;
    engine::Signal<> editor_banner_impression;
    engine::Signal<engine::Json> ads_diagnostics_changed;
    engine::Signal<std::int64_t> level_file_result;

    AndroidServices();
    ~AndroidServices() override;

    const char *class_name() const override { return "AndroidServices"; }

    // Where the "Master" bus is muted while an advert shows; without one nothing is muted.
    void set_audio_server(engine::AudioServer *audio) { _audio = audio; }
    bool has_plugin() const { return _plugin.get() != nullptr; }

    // ---- sign-in and identity ----
    virtual bool is_play_games_configured() const;
    bool has_play_games_configuration() const;
    bool is_player_authenticated() const override;
    std::string player_identifier() const override;
    bool is_sign_in_in_progress() const;
    virtual bool is_identity_refresh_in_progress() const;
    void attempt_silent_sign_in();
    void restore_previous_sign_in() { attempt_silent_sign_in(); }
    engine::Task<bool> wait_for_identity_refresh(double timeout = IDENTITY_REFRESH_TIMEOUT_SECONDS);
    void request_sign_in();
    bool can_open_play_games_account_settings() const;
    void open_play_games_account_settings();
    // The identity record the creator identity reads: {configured, authenticated, display_name,
    // player_id} as the plugin gives it, or an empty object.
    engine::Json player_identity_snapshot() const;

    // ---- server authorisation codes ----
    // Whether the native side offers the server code request at all.
    virtual bool has_server_auth_code_request() const;
    // A one-time server authorisation code for `web_client_id`, for the signed-in player, who
    // must be `expected_player_id`. One at a time, at most 130 s.
    virtual engine::Task<ServerAuthResult> request_server_auth_code(std::string web_client_id,
                                                                    std::string expected_player_id);

    // ---- leaderboards ----
    bool supports_leaderboards() const;
    engine::Task<TopTimesResult> request_leaderboard_top(std::string board_id);
    void cancel_leaderboard_top();
    void submit_leaderboard_score(const std::string &board_id, std::int64_t milliseconds,
                                  std::int64_t request_id,
                                  const std::string &expected_player_id = "");
    void show_leaderboard(const std::string &board_id);
    bool is_privacy_restart_required() const;
    // The checks of a top-ten answer.
    static TopTimesResult validate_top_times(bool ok, const std::string &rows_json,
                                             const std::string &error);

    // ---- advertising ----
    void prepare_advertising_after_startup();
    bool is_advertising_startup_ready() const { return _startup_ready; }
    bool are_ads_authorised() const;
    void enable_ads();
    void enable_rewarded_ads() { enable_ads(); }
    bool is_rewarded_ads_configured() const;
    bool is_ads_configured() const;
    bool is_ad_showing() const;
    bool is_privacy_options_required() const;
    void show_privacy_options();
    // False when the plugin cannot close the game; the caller then quits through the platform.
    bool close_for_privacy_change();

    // The provider pairs handed to the advert services.
    bool _ad_available() const;
    void _show_rewarded(Callback earned, Callback closed, FailedCallback failed);
    bool _interstitial_available() const;
    void _show_interstitial(Callback shown, Callback closed, FailedCallback failed);

    // ---- editor banner ----
    void set_editor_banner_visible(bool requested);
    void set_editor_banner_area(const engine::Rect2 &area);
    engine::Vector2 get_editor_banner_size() const;
    engine::Rect2 get_editor_banner_safe_area() const;
    bool is_editor_banner_visible() const;

    // ---- level files ----
    bool is_level_file_transfer_available() const;
    engine::Task<LevelFileResult> import_level_file();
    engine::Task<LevelFileResult> save_level_file(std::string file_name, std::string file_text);
    engine::Task<LevelFileResult> share_level_file(std::string file_name, std::string file_text);

    // ---- diagnostics ----
    bool has_ad_diagnostics() const;
    engine::Json get_ad_diagnostics();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _notification(int what) override;

private:
    struct HeldAdvert {
        Callback first;  // rewarded: earned; interstitial: shown
        Callback closed;
        FailedCallback failed;
    };
    struct TopPending {
        std::int64_t request = 0;
        std::optional<TopTimesResult> result;
    };

    engine::NativePlugin *_native() const { return _plugin.get(); }
    bool _probe(const std::string &method) const;
    bool _declares(const std::string &signal) const;
    engine::Variant _call(const std::string &method,
                          const engine::NativePlugin::Args &args = {}) const;
    bool _ask(const std::string &method) const;  // probed bool query
    PrivacySettings *_privacy() const;
    bool _online_gate_open() const;
    bool _profile_gate_open() const;
    std::int64_t _now_msec() const;

    void _set_up();
    void _connect_plugin();
    void _install_providers();
    void _try_advertising_startup();
    void _retry_advertising_startup_later();
    void _apply_privacy_mode();
    void _sync_editor_banner();
    void _set_advert_mute(bool muted);
    // Lets go of a held advert, gives the sound back and calls closed, or failed with `failure`.
    void _end_advert(std::optional<HeldAdvert> &slot, const std::string *failure);
    void _cancel_server_auth();
    engine::Task<LevelFileResult> _transfer_level_file(std::string method, std::string file_name,
                                                       std::string file_text);
    void _release_level_file(std::int64_t id, const std::string &error);
    void _set_up_pc_input_map();
    void _queue_pc_input_map();
    void _send_pc_input_map();
    engine::Json _diagnostics_record() const;

    // Plugin signal handlers.
    void _on_identity_changed();
    void _on_previous_sign_in_restored(bool ok);
    void _on_server_auth_code_result(std::int64_t id, bool ok, const std::string &code,
                                     const std::string &player, const std::string &message);
    void _on_leaderboard_top_result(std::int64_t id, bool ok, const std::string &rows,
                                    const std::string &error);
    void _on_privacy_restart_required();
    void _on_reward_shown(std::int64_t id);
    void _on_reward_earned(std::int64_t id);
    void _on_reward_closed(std::int64_t id);
    void _on_reward_failed(std::int64_t id, const std::string &message);
    void _on_interstitial_shown(std::int64_t id);
    void _on_interstitial_closed(std::int64_t id);
    void _on_interstitial_failed(std::int64_t id, const std::string &message);
    void _on_level_file_result(std::int64_t id, const std::string &json);
    void _on_ads_diagnostics_changed(const std::string &json);

    engine::WeakRef<engine::NativePlugin> _plugin;
    bool _looked_up = false;
    engine::AudioServer *_audio = nullptr;
    bool _privacy_connected = false;
    bool _restart_required = false;

    bool _silent_requested = false;
    bool _silent_pending = false;
    std::int64_t _auth_request_id = 0;
    bool _auth_busy = false;
    std::optional<ServerAuthResult> _auth_slot;
    std::int64_t _top_request_id = 0;
    std::optional<TopPending> _top_pending;

    std::int64_t _rewarded_id = 0;
    std::optional<HeldAdvert> _rewarded;
    std::int64_t _interstitial_id = 0;
    std::optional<HeldAdvert> _interstitial;
    bool _ads_enable_requested = false;
    bool _startup_requested = false;
    bool _startup_ready = false;
    bool _sound_muted = false;
    bool _master_was_muted = false;
    bool _banner_requested = false;
    engine::Rect2 _banner_area;
    std::int64_t _file_id = 0;
    bool _file_busy = false;
    std::map<std::int64_t, LevelFileResult> _file_results;
    bool _pc_map_enabled = false;
    bool _pc_map_queued = false;
    bool _pc_map_connected = false;
    engine::Json _diagnostics = engine::Json::object();
};

// The interfaces it serves are looked up under its name.
static_assert(std::string_view(AndroidServices::SERVICE_NAME) ==
                  PlayerIdentitySource::SERVICE_NAME &&
              std::string_view(AndroidServices::SERVICE_NAME) ==
                  PrivacySettings::RestartSource::SERVICE_NAME);

}  // namespace velmora
