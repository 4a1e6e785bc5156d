/*
 * Plays the native plugin for tests: calls are recorded and answered from a table of handlers, and
 * signals go out directly, from another thread or on a schedule. The constructor fills the method
 * and signal sets and the plain answers, then hooks into the tree's process step. Scheduled
 * emissions wait in one list until _tick, run by that hook, finds their frame or clock time
 * reached. The tree is held by reference and has to outlive the object.
 */
#include "fake_native_services.h"

#include <thread>

namespace velmora::test {

using engine::Variant;

namespace {

// The constructor walks this list to give each method the answer false, so a new method with a
// boolean result belongs here.
const std::vector<std::string> BOOL_METHODS = {
    "is_play_games_configured",   "is_player_authenticated",  "is_sign_in_in_progress",
    "is_identity_refresh_in_progress", "is_privacy_restart_required", "is_rewarded_ads_configured",
    "is_ads_configured",          "is_rewarded_ad_loaded",    "is_interstitial_ad_loaded",
    "is_ad_showing",              "is_editor_banner_visible", "is_privacy_options_required",
    "is_play_games_pc_device",
};

const std::vector<std::string> OTHER_METHODS = {
    "initialize_services",
    "get_player_id",
    "restore_previous_sign_in",
    "request_sign_in",
    "open_play_games_account_settings",
    "get_player_identity_snapshot",
    "request_server_auth_code",
    "cancel_server_auth_code",
    "submit_leaderboard_score",
    "request_leaderboard_top",
    "cancel_leaderboard_top",
    "show_leaderboard",
    "set_privacy_mode",
    "enable_ads",
    "disable_ads",
    "close_for_privacy_change",
    "show_rewarded_ad",
    "show_interstitial_ad",
    "show_privacy_options",
    "set_editor_banner_area",
    "set_editor_banner_visible",
    "get_editor_banner_width_px",
    "get_editor_banner_height_px",
    "get_editor_banner_safe_area",
    "import_level_file",
    "save_level_file",
    "share_level_file",
    "update_pc_input_map",
    "get_ad_diagnostics",
};

const std::vector<std::string> SIGNALS = {
    "identity_changed",
    "ads_availability_changed",
    "privacy_options_changed",
    "reward_earned",
    "reward_closed",
    "reward_failed",
    "sign_in_result",
    "account_settings_result",
    "leaderboard_score_result",
    "leaderboard_ui_result",
    "reward_shown",
    "level_file_result",
    "ads_diagnostics_changed",
    "privacy_restart_required",
    "previous_sign_in_restored",
    "server_auth_code_result",
    "leaderboard_top_result",
    "interstitial_shown",
    "interstitial_closed",
    "interstitial_failed",
    "editor_banner_visibility_changed",
    "editor_banner_impression",
};

}  // namespace

// Joined once, on first use, and then shared; lack_method edits only the object's own set, not
// this list.
const std::vector<std::string> &FakeNativeServices::all_methods() {
    static const std::vector<std::string> all = [] {
        auto v = BOOL_METHODS;
        v.insert(v.end(), OTHER_METHODS.begin(), OTHER_METHODS.end());
        return v;
    }();
    return all;
}

const std::vector<std::string> &FakeNativeServices::all_signals() {
    return SIGNALS;
}

FakeNativeServices::FakeNativeServices(engine::SceneTree &tree) : _tree(tree) {
    for (const auto &m : all_methods()) _methods.insert(m);
    for (const auto &s : all_signals()) _signals.insert(s);
    for (const auto &m : BOOL_METHODS) set_answer(m, false);
    set_answer("get_player_id", "");
    set_answer("get_player_identity_snapshot",
               R"({"authenticated":false,"configured":false,"display_name":"","player_id":""})");
    set_answer("get_editor_banner_width_px", 0);
    set_answer("get_editor_banner_height_px", 0);
    set_answer("get_editor_banner_safe_area", "[0,0,1,1]");
    set_answer("get_ad_diagnostics", "{}");
    _hook = _tree.add_process_hook([this](double) { _tick(); });
}

FakeNativeServices::~FakeNativeServices() {
    // The hook captured this, so a process step after destruction would run _tick on a dead
    // object.
    _tree.remove_hook(_hook);
}

bool FakeNativeServices::has_method(const std::string &name) const {
    return _methods.count(name) > 0;
}

bool FakeNativeServices::has_signal(const std::string &name) const {
    return _signals.count(name) > 0;
}

Variant FakeNativeServices::call(const std::string &name, const Args &args) {
    // Recorded before the method check, so a call to a method taken away shows up in calls() too.
    _calls.push_back({name, args});
    if (!has_method(name)) return {};
    auto it = _answers.find(name);
    // A method with no answer set, such as initialize_services at the start, gives an empty
    // Variant.
    if (it == _answers.end()) return {};
    // A copy: the handler may replace its own answer.
    Answer answer = it->second;
    return answer(args);
}

void FakeNativeServices::set_answer(const std::string &method, Variant value) {
    _answers[method] = [value](const Args &) { return value; };
}

void FakeNativeServices::on_call(const std::string &method, Answer answer) {
    _answers[method] = std::move(answer);
}

void FakeNativeServices::emit_after_frames(const std::string &signal, Args args, int frames) {
    Scheduled s;
    s.signal = signal;
    s.args = std::move(args);
    // A negative count is taken as 0. Scheduled at frame 100 with 3, the emission is due from
    // frame 103 on; with 0 it still waits for the next _tick.
    s.frame = _tree.process_frames() + std::uint64_t(frames < 0 ? 0 : frames);
    _scheduled.push_back(std::move(s));
}

void FakeNativeServices::emit_after_ms(const std::string &signal, Args args, std::int64_t ms) {
    Scheduled s;
    s.signal = signal;
    s.args = std::move(args);
    s.by_frame = false;
    // The clock counts microseconds, so 250 ms adds 250000. Real time passing does not matter,
    // only the tree's clock.
    s.usec = _tree.clock().ticks_usec() + std::uint64_t(ms < 0 ? 0 : ms) * 1000;
    _scheduled.push_back(std::move(s));
}

void FakeNativeServices::emit_from_thread(const std::string &signal, Args args) {
    // The lambda borrows the parameters by reference; the join keeps them alive until the thread
    // is done with them.
    std::thread worker([&] { emit_signal(signal, std::move(args)); });
    worker.join();
}

std::vector<FakeNativeServices::Call> FakeNativeServices::calls_of(const std::string &method) const {
    std::vector<Call> out;
    for (const auto &c : _calls)
        if (c.method == method) out.push_back(c);
    return out;
}

void FakeNativeServices::_tick() {
    std::uint64_t frame = _tree.process_frames();
    std::uint64_t now = _tree.clock().ticks_usec();
    // Due emissions go out in the order they were scheduled; ones scheduled meanwhile wait.
    std::vector<Scheduled> due, later;
    // An entry is judged by its frame or by its clock time, not both, and moving keeps the old
    // order within each list.
    for (auto &s : _scheduled)
        ((s.by_frame ? frame >= s.frame : now >= s.usec) ? due : later).push_back(std::move(s));
    // Put back before emitting, so that anything scheduled during an emission joins the live list
    // and is neither lost nor sent by the loop below.
    _scheduled = std::move(later);
    for (auto &s : due) emit_signal(s.signal, std::move(s.args));
}

}  // namespace velmora::test
