/*
 * Keeps each signed-in player's best solo times on disk and offers them to the game service
 * through AndroidServices, with one submission in flight at a time. A finished run arrives by
 * signal, is stored by _record_run and then goes to _submission_step, which picks the next board
 * that still needs a score. That step also runs after an identity change, after each matched
 * result and on a timer; calling it too often is harmless because it returns while a submission is
 * pending. What was accepted (_synced) and what must wait (_retry_gates) lives in memory only, so
 * stored times are offered again after a restart. The figures for display come from LevelManager,
 * not from the per-player records.
 */
#include "game/services/leaderboard_service.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "game/core/level_manager.h"
#include "game/core/privacy_settings.h"

namespace velmora {

namespace {

constexpr const char *NOT_AVAILABLE_YET =
    "This leaderboard is not available yet. Your personal best is saved on this device.";

std::string level_key(int level) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "level_%02d", level);
    return buffer;
}

// A section counts as an owner only if it looks like the output of owner_of: 64 hex digits, the
// length of a SHA-256 in hex. The cast matters because isxdigit is undefined for negative char
// values.
bool is_owner_name(const std::string &name) {
    if (name.size() != 64) return false;
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string lower(std::string text) {
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// board_id returns a reference, so its out-of-range answer needs an object that outlives the call.
const std::string EMPTY;

}  // namespace

LeaderboardService::LeaderboardService() {
    set_name(SERVICE_NAME);
}

// Call this before the node first enters the tree: the paths are read once, in _load_board_table,
// and a later change has no effect.
void LeaderboardService::set_board_files(std::string services_cfg, std::string leaderboards_json) {
    _services_cfg_path = std::move(services_cfg);
    _leaderboards_json_path = std::move(leaderboards_json);
}

std::string LeaderboardService::owner_of(const std::string &player_id) {
    return engine::sha256_hex(player_id);
}

// The upper limit keeps the rounding in to_milliseconds within 64 bits, and a sum of 37 such times
// stays at or below 3.7e13 ms.
bool LeaderboardService::is_valid_time(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 && seconds < 1000000000.0;
}

// 12.3456 s becomes 12346. A valid 0.0002 s would round to 0, which _load_records discards, so it
// is raised to 1.
std::int64_t LeaderboardService::to_milliseconds(double seconds) {
    return std::max<std::int64_t>(1, std::llround(seconds * 1000.0));
}

AndroidServices *LeaderboardService::_bridge() const {
    return services().find<AndroidServices>();
}

// Deadlines, retry gates and the timer are all compared on this clock. Outside a tree it falls
// back to the main tree, and with neither it returns 0.
std::int64_t LeaderboardService::_now_msec() const {
    const engine::SceneTree *t = tree() ? tree() : engine::SceneTree::main();
    return t ? std::int64_t(t->clock().ticks_msec()) : 0;
}

// ---- set-up ------------------------------------------------------------------------------------

void LeaderboardService::_enter_tree() {
    set_process_mode(ProcessMode::ALWAYS);
    // Entering the tree again must not connect the listeners a second time or read the file over
    // records already in memory.
    if (_set_up) return;
    _set_up = true;
    _load_records();
    _load_board_table();
    _connect_listeners();
    _next_timer_msec = _now_msec() + SUBMIT_INTERVAL_MSEC;
    set_process(true);
    _schedule_step();
}

void LeaderboardService::_load_records() {
    engine::ConfigFile file;
    const engine::Error error = file.load(RECORDS_PATH);
    // No file simply means that no record has been saved yet.
    if (error == engine::ERR_FILE_NOT_FOUND) return;
    if (error != engine::OK) {
        // The next improvement rewrites the whole file from memory; move the damaged one aside
        // first so that other players' waiting records are not lost with it.
        engine::quarantine_file(RECORDS_PATH);
        return;
    }
    for (const std::string &section : file.get_sections()) {
        if (!is_owner_name(section)) continue;
        std::map<int, std::int64_t> owned;
        for (int level = 1; level <= TOTAL_LEVELS; ++level) {
            const engine::Variant *value = file.find_value(section, std::to_string(level));
            const std::int64_t *ms = value ? value->get_if<std::int64_t>() : nullptr;
            // A bad value drops only its own level; the other levels of the section are still
            // loaded.
            if (ms && *ms > 0 && *ms < MAX_RECORD_MSEC) owned[level] = *ms;
        }
        if (owned.empty()) continue;
        // Sections that differ only in letter case merge into one owner, and the lower time wins:
        // 61000 and 60500 leave 60500.
        auto &target = _records[lower(section)];
        for (const auto &[level, ms] : owned) {
            auto it = target.find(level);
            if (it == target.end() || ms < it->second) target[level] = ms;
        }
    }
}

// Writes the file from _records alone, so a section that was not loaded, such as one with no
// usable time, is gone after the next save.
bool LeaderboardService::_save_records() {
    engine::ConfigFile file;
    for (const auto &[owner, owned] : _records)
        for (const auto &[level, ms] : owned) file.set_value(owner, std::to_string(level), ms);
    const std::string path(RECORDS_PATH);
    return file.save(path, path + ".tmp") == engine::OK;
}

// Index 0 is the full game, 1 to 37 the courses. Once the JSON file parses to an object it
// replaces the whole table, and a key it lacks clears the id read from the cfg file. The cfg ids
// stay only when the JSON is unreadable or not an object.
void LeaderboardService::_load_board_table() {
    engine::ConfigFile file;
    if (file.load(_services_cfg_path) == engine::OK) {
        _board_ids[0] = engine::trim_text(file.get_value("leaderboards", "full_game").as_string());
        for (int level = 1; level <= TOTAL_LEVELS; ++level)
            _board_ids[level] =
                engine::trim_text(file.get_value("leaderboards", level_key(level)).as_string());
    }
    const engine::FileReadResult read = engine::read_file(_leaderboards_json_path);
    if (read.error != engine::OK) return;
    const engine::JsonParseResult parsed = engine::parse_json(read.bytes);
    if (!parsed.ok || !parsed.value.is_object()) return;
    auto id_of = [&](const std::string &key) -> std::string {
        auto it = parsed.value.find(key);
        return it != parsed.value.end() && it->is_string()
                   ? engine::trim_text(it->get<std::string>())
                   : "";
    };
    _board_ids[0] = id_of("full_game");
    for (int level = 1; level <= TOTAL_LEVELS; ++level) _board_ids[level] = id_of(level_key(level));
}

// Both services are looked up once, here, so they must be registered before this node enters the
// tree or their signals are never heard.
void LeaderboardService::_connect_listeners() {
    if (auto *levels = services().find<LevelManager>()) {
        levels->best_time_changed.connect(this, [this](int, double) { changed.emit(); });
        levels->progress_changed.connect(this, [this] { changed.emit(); });
        // Only this signal leads to a stored record, because it carries the player who made the
        // run; the two above just refresh the displays.
        levels->solo_run_completed.connect(this,
                                           [this](int level, double seconds, std::string player) {
                                               _record_run(level, seconds, player);
                                           });
    }
    if (AndroidServices *bridge = _bridge()) {
        bridge->identity_changed.connect(this, [this] {
            changed.emit();
            sync_pending_times();
        });
        bridge->sign_in_result.connect(this, [this](bool ok, std::string message) {
            changed.emit();
            if (!ok) notice.emit(message);
        });
        bridge->leaderboard_ui_result.connect(this, [this](bool ok, std::string message) {
            if (!ok) notice.emit(message);
        });
        bridge->leaderboard_score_result.connect(
            this, [this](std::int64_t id, bool ok, std::string message) {
                _on_score_result(id, ok, message);
            });
    }
}

void LeaderboardService::_process(double) {
    const std::int64_t now = _now_msec();
    if (now < _next_timer_msec) return;
    // Counted from now rather than from the missed due time, so a long stall is followed by one
    // step and not a burst. The timer is what notices passed deadlines and expired retry gates
    // when nothing else happens.
    _next_timer_msec = now + SUBMIT_INTERVAL_MSEC;
    _submission_step();
}

// ---- device bests ------------------------------------------------------------------------------

const std::string &LeaderboardService::board_id(int level) const {
    return level >= 0 && level <= TOTAL_LEVELS ? _board_ids[level] : EMPTY;
}

std::int64_t LeaderboardService::milliseconds_for(int level) const {
    if (level < 0 || level > TOTAL_LEVELS) return -1;
    auto *levels = services().find<LevelManager>();
    if (!levels) return -1;
    if (level > 0) {
        const double best = levels->best_time_seconds(level);
        return is_valid_time(best) ? to_milliseconds(best) : -1;
    }
    // Level 0 adds the rounded course times, so the total matches the rows shown: two courses of
    // 1.0004 s count as 2000 ms, not 2001. One missing course makes the whole total -1.
    std::int64_t sum = 0;
    for (int course = 1; course <= TOTAL_LEVELS; ++course) {
        const std::int64_t ms = milliseconds_for(course);
        if (ms < 0) return -1;
        sum += ms;
    }
    return sum;
}

int LeaderboardService::completed_count() const {
    auto *levels = services().find<LevelManager>();
    if (!levels) return 0;
    int count = 0;
    for (int level = 1; level <= TOTAL_LEVELS; ++level)
        if (is_valid_time(levels->best_time_seconds(level))) ++count;
    return count;
}

double LeaderboardService::full_game_seconds() const {
    const std::int64_t ms = milliseconds_for(0);
    return ms > 0 ? double(ms) / 1000.0 : -1.0;
}

// ---- state -------------------------------------------------------------------------------------

bool LeaderboardService::available(int level) const {
    AndroidServices *bridge = _bridge();
    if (!bridge || !bridge->supports_leaderboards()) return false;
    // A level from 0 up asks about that one board; a negative level asks whether at least one
    // board has an id.
    if (level >= 0) return level <= TOTAL_LEVELS && !_board_ids[level].empty();
    for (const auto &id : _board_ids)
        if (!id.empty()) return true;
    return false;
}

// A true result also proves that _bridge() is not null and that at least one board has an id;
// _submission_step and sync_pending_times use the bridge unchecked on that ground.
bool LeaderboardService::connected() const {
    AndroidServices *bridge = _bridge();
    return available() && bridge && bridge->is_player_authenticated();
}

bool LeaderboardService::can_open_rankings() const {
    AndroidServices *bridge = _bridge();
    return bridge && bridge->has_play_games_configuration();
}

bool LeaderboardService::connecting() const {
    AndroidServices *bridge = _bridge();
    return bridge && bridge->is_sign_in_in_progress();
}

// The first match wins. Privacy is tested before available(), so a configured build with online
// services off gives the privacy reason instead of "not available yet".
std::string LeaderboardService::status_text() const {
    if (connecting())
        return "Connecting to Google Play Games… Your best times are saved on this device.";
    auto *privacy = services().find<PrivacySettings>();
    if (can_open_rankings() && privacy && !privacy->can_use_online_services()) {
        return privacy->is_restricted()
                   ? "This profile uses offline play. Online services and advertising are disabled."
                   : "Solo, level creation and your personal best times work offline.";
    }
    if (!available())
        return "World rankings are not available yet. Your best times are saved on this device.";
    if (!connected())
        return "Connect Google Play Games to compare your times with players worldwide.";
    return "Google Play Games connected. Lower times rank higher.";
}

// ---- top ten and the platform screen -----------------------------------------------------------

engine::Task<TopTimesResult> LeaderboardService::get_top_times(int level) {
    // The range test has to come first: available(-1) means any board, and -1 would then index
    // _board_ids out of bounds.
    if (level < 0 || level > TOTAL_LEVELS || !available(level))
        co_return TopTimesResult{.ok = false, .rows = {}, .error = NOT_AVAILABLE_YET};
    AndroidServices *bridge = _bridge();
    if (!bridge) co_return TopTimesResult{.ok = false, .rows = {}, .error = TOP_SCORES_ERROR};
    co_return co_await bridge->request_leaderboard_top(_board_ids[level]);
}

void LeaderboardService::cancel_top_times() {
    if (AndroidServices *bridge = _bridge()) bridge->cancel_leaderboard_top();
}

void LeaderboardService::show_world_rankings(int level) {
    AndroidServices *bridge = _bridge();
    // Configured but not supported is taken as held back by privacy, so the listener is asked to
    // open the way there instead of showing a notice.
    if (can_open_rankings() && !(bridge && bridge->supports_leaderboards())) {
        privacy_access_requested.emit(level);
        return;
    }
    if (!available(level)) {
        // The single-board message fits only when other boards work and a specific level was asked
        // for; otherwise the general status explains more.
        notice.emit(available() && level >= 0 ? NOT_AVAILABLE_YET : status_text());
        return;
    }
    if (!connected()) {
        privacy_access_requested.emit(level);
        return;
    }
    bridge->show_leaderboard(level >= 0 ? _board_ids[level] : "");
}

// ---- owned records and submissions -------------------------------------------------------------

void LeaderboardService::_record_run(int level, double seconds, const std::string &player_id) {
    if (level < 1 || level > TOTAL_LEVELS || !is_valid_time(seconds) || player_id.empty() ||
        !connected())
        return;
    AndroidServices *bridge = _bridge();
    // The account may have changed since the run began; a time is stored only for the player who
    // is signed in now.
    if (!bridge || bridge->player_identifier() != player_id) return;
    const std::int64_t ms = to_milliseconds(seconds);
    auto &owned = _records[owner_of(player_id)];
    auto it = owned.find(level);
    // An equal time is no improvement: with 50000 stored, 50000 writes nothing and 49990 replaces
    // it.
    if (it != owned.end() && it->second <= ms) return;
    owned[level] = ms;
    _save_records();
    _submission_step();
}

// Lifts the retry gates of the current player, so boards that failed recently are tried at once.
// Gates of other players stay.
void LeaderboardService::sync_pending_times() {
    if (!connected()) return;
    AndroidServices *bridge = _bridge();
    // The slash keeps player "12" from matching the keys of player "123".
    const std::string prefix = bridge->player_identifier() + "/";
    for (auto it = _retry_gates.begin(); it != _retry_gates.end();)
        it = it->first.rfind(prefix, 0) == 0 ? _retry_gates.erase(it) : std::next(it);
    _submission_step();
}

void LeaderboardService::_schedule_step() {
    // Several requests before the deferred call runs collapse into one step.
    if (_step_scheduled) return;
    engine::SceneTree *t = tree() ? tree() : engine::SceneTree::main();
    if (!t) return;
    _step_scheduled = true;
    // The deferred call may run after this node is destroyed, so it must not hold a plain pointer.
    engine::WeakRef<LeaderboardService> self(this);
    t->call_deferred([self] {
        if (!self) return;
        // Cleared before the step, so that a result arriving during the step can schedule the next
        // one.
        self->_step_scheduled = false;
        self->_submission_step();
    });
}

void LeaderboardService::_submission_step() {
    const std::int64_t now = _now_msec();
    // A submission made at 1000 has its deadline at 31000. The first step after that gates its
    // board for 30 seconds and frees the slot for another.
    if (_pending && now > _pending->deadline) {
        _retry_gates[_pending->key] = now + RETRY_GATE_MSEC;
        _pending.reset();
    }
    if (_pending || !connected()) return;
    AndroidServices *bridge = _bridge();
    const std::string player = bridge->player_identifier();
    if (player.empty()) return;
    auto records = _records.find(owner_of(player));
    if (records == _records.end()) return;
    const auto &owned = records->second;
    for (int board = 0; board <= TOTAL_LEVELS; ++board) {
        const std::string &id = _board_ids[board];
        if (id.empty()) continue;
        std::optional<std::int64_t> value;
        if (board == 0) {
            // The size alone proves that all courses are there, since both loading and recording
            // admit only levels 1 to 37.
            if (int(owned.size()) == TOTAL_LEVELS) {
                std::int64_t sum = 0;
                for (const auto &[level, ms] : owned) sum += ms;
                value = sum;
            }
        } else if (auto it = owned.find(board); it != owned.end()) {
            value = it->second;
        }
        if (!value) continue;
        const std::string key = player + "/" + id;
        // A gated board is passed over, so one that keeps failing does not hold up those after it.
        if (auto gate = _retry_gates.find(key); gate != _retry_gates.end() && gate->second > now)
            continue;
        // With 60500 accepted, a value of 60500 is skipped and 60000 is sent.
        if (auto synced = _synced.find(key); synced != _synced.end() && synced->second <= *value)
            continue;
        const std::int64_t request_id = ++_request_counter;
        // Set before the call, so that a result delivered from inside it still finds its request.
        _pending = Pending{request_id, key, board, *value, now + SUBMIT_TIMEOUT_MSEC};
        bridge->submit_leaderboard_score(id, *value, request_id, player);
        return;
    }
}

void LeaderboardService::_on_score_result(std::int64_t request_id, bool ok, const std::string &) {
    // An answer that comes after its deadline was handled no longer matches and is ignored.
    if (!_pending || _pending->request_id != request_id) return;
    const Pending done = *_pending;
    _pending.reset();
    if (ok) {
        _synced[done.key] = done.milliseconds;
        world_time_submission_finished.emit(
            done.board, engine::Json{{"ok", true}, {"milliseconds", done.milliseconds}});
    } else {
        _retry_gates[done.key] = _now_msec() + RETRY_GATE_MSEC;
    }
    // Deferred rather than called directly, so quick answers do not nest one submission inside
    // another while the boards are worked through.
    _schedule_step();
}

}  // namespace velmora
