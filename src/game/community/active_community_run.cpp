/*
 * Carries a community course or an editor test from the request that starts it to the page it
 * returns to. `_level`, `_entry` and `_source` together say what is active. begin(), pause() and
 * resume() move a clock made of millisecond marks; complete() turns it into a RunResult and hands
 * times to the host. leave() and abandon() belong after complete(), since they empty the state it
 * reads. The level meant for the editor travels apart in `_editor_restore_level`, so it survives
 * _clear().
 */
#include "game/community/active_community_run.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/io/translation_server.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {
namespace {

using Level = VelmoraLevelDefinition;

// The spawn of an editor test: absent or null for none; a vector or a list of three finite
// numbers; anything else is refused.
bool read_spawn(const engine::Json &options, std::optional<engine::Vector3> &spawn) {
    auto it = options.find("spawn_position");
    if (it == options.end() || it->is_null()) return true;
    if (!it->is_array() || it->size() != 3) return false;
    double values[3];
    for (int i = 0; i < 3; ++i) {
        const engine::Json &element = (*it)[i];
        if (!element.is_number()) return false;
        values[i] = element.get<double>();
        if (!std::isfinite(values[i])) return false;
    }
    spawn = engine::Vector3(float(values[0]), float(values[1]), float(values[2]));
    // A finite double can still be too large for a float: 1e300 passes the check in the loop but
    // not this one. `spawn` is already set by then, so callers must ignore it when the answer is
    // false.
    return std::isfinite(spawn->x) && std::isfinite(spawn->y) && std::isfinite(spawn->z);
}

}  // namespace

std::string ActiveCommunityRun::library_tab(const engine::Json &value) {
    if (value.is_string()) {
        const std::string tab = value.get<std::string>();
        if (tab == "community" || tab == "downloaded" || tab == "drafts") return tab;
    }
    return "community";
}

void ActiveCommunityRun::scene_change_failed(const std::string &path) {
    // A test whose runtime page never arrived must not stay active: the next fixed course would
    // be timed as this test. The editor still on screen keeps its document.
    if (_source == "editor_test" && path == RUNTIME_SCENE) _clear();
}

// Returns to "no active level". `_editor_restore_level` is left alone: leave() relies on that to
// hand the tested level to the editor, and abandon() empties it separately. The host is told last,
// when has_active_level() already answers false.
void ActiveCommunityRun::_clear() {
    _level = engine::Json::object();
    _entry = engine::Json::object();
    _source.clear();
    _prepared_scene.reset();
    _reset_clock();
    _host.active_level_changed(false);
}

// ---- starting and opening ----------------------------------------------------------------------

engine::Error ActiveCommunityRun::start_community_level(const engine::Json &level,
                                                        const engine::Json &entry) {
    // Both refusals come before any member changes, so a level that fails them leaves the earlier
    // run and the editor's waiting level as they were.
    if (!Level::validate(level, false).valid) return engine::ERR_INVALID_DATA;
    PreparedScene prepared = _host.prepared_scene(level);
    if (!prepared.ok) return engine::ERR_FILE_CORRUPT;

    _prepared_scene = prepared.scene;
    _level = Level::sanitize_for_storage(level);
    _entry = entry.is_object() ? entry : engine::Json::object();
    _entry["return_library_tab"] =
        library_tab(_entry.value("return_library_tab", engine::Json("community")));
    _source = "community";
    _editor_restore_level = engine::Json::object();
    _host.clear_editor_view();
    _reset_clock();
    _host.active_level_changed(true);

    const engine::Error error = _host.change_scene(RUNTIME_SCENE);
    // A switch that failed leaves no community level behind to capture the next solo run.
    if (error != engine::OK) _clear();
    return error;
}

std::shared_ptr<engine::PackedScene> ActiveCommunityRun::take_prepared_scene() {
    return std::exchange(_prepared_scene, nullptr);
}

engine::Error ActiveCommunityRun::test_editor_level(const engine::Json &level,
                                                    const engine::Json &test_options) {
    const engine::Json options = test_options.is_object() ? test_options : engine::Json::object();
    if (_host.transition_busy()) return engine::ERR_BUSY;
    const engine::Json return_to = options.value("return_to", engine::Json("editor"));
    if (!return_to.is_string() ||
        (return_to.get<std::string>() != "editor" && return_to.get<std::string>() != "library"))
        return engine::ERR_INVALID_PARAMETER;
    if (_host.is_locked(engine::json_text(level, "level_id"))) return engine::ERR_UNAUTHORIZED;
    if (!Level::validate_for_test(level).valid) return engine::ERR_INVALID_DATA;
    std::optional<engine::Vector3> spawn;
    if (!read_spawn(options, spawn)) return engine::ERR_INVALID_DATA;

    // The state is replaced only once the covered change is accepted, so every refusal up to here
    // keeps the current run. A page that fails to arrive later is reported through
    // scene_change_failed().
    const engine::Error error = _host.change_covered_scene(
        RUNTIME_SCENE, engine::tr("EDITOR TEST"), engine::tr("Getting your level ready to play."));
    if (error != engine::OK) return error;

    _level = Level::sanitize_for_storage(level);
    _editor_restore_level =
        return_to.get<std::string>() == "editor" ? _level : engine::Json::object();
    _entry = engine::Json::object();
    // Stored as a list of three numbers, the form read_spawn() accepts, so test_spawn_position()
    // can read it back through the same check. Without this key the run counts as a whole-course
    // test.
    if (spawn) _entry["test_spawn_position"] = engine::Json::array({spawn->x, spawn->y, spawn->z});
    _entry["return_to"] = return_to;
    _entry["return_library_tab"] =
        library_tab(options.value("library_tab", engine::Json("drafts")));
    _source = "editor_test";
    // A scene still waiting from a community start belongs to another level and would otherwise be
    // handed out for this test.
    _prepared_scene.reset();
    _reset_clock();
    _host.active_level_changed(true);
    return engine::OK;
}

engine::Error ActiveCommunityRun::open_new_editor(const std::string &template_id) {
    if (_host.transition_busy()) return engine::ERR_BUSY;
    const engine::Error error = _host.change_covered_scene(EDITOR_SCENE, engine::tr("WORKSHOP"),
                                                           engine::tr("Create your next course."));
    if (error != engine::OK) return error;
    engine::Json level = _host.create_starter(template_id);
    level["level_id"] = _host.new_draft_id();
    level["creator"] = CreatorIdentity::display_name();
    _editor_restore_level = std::move(level);
    _host.clear_editor_view();
    return engine::OK;
}

engine::Error ActiveCommunityRun::open_draft_in_editor(const std::string &level_id) {
    if (_host.transition_busy()) return engine::ERR_BUSY;
    if (_host.is_locked(level_id)) return engine::ERR_UNAUTHORIZED;
    engine::Json draft = _host.load_draft(level_id);
    if (draft.empty()) return engine::ERR_FILE_NOT_FOUND;
    const engine::Error error = _host.change_covered_scene(
        EDITOR_SCENE, engine::tr("WORKSHOP"), engine::tr("Opening your saved creation."));
    if (error != engine::OK) return error;
    _editor_restore_level = std::move(draft);
    _host.clear_editor_view();
    return engine::OK;
}

engine::Json ActiveCommunityRun::take_editor_restore_level() {
    return std::exchange(_editor_restore_level, engine::Json::object());
}

// ---- the active level --------------------------------------------------------------------------

std::string ActiveCommunityRun::level_id() const {
    return engine::json_text(_level, "level_id");
}

// After _clear() the source is empty and the answer is false, so leave() has to ask before it
// clears.
bool ActiveCommunityRun::returns_to_editor() const {
    return _source == "editor_test" &&
           _entry.value("return_to", engine::Json("editor")) == "editor";
}

std::optional<engine::Vector3> ActiveCommunityRun::test_spawn_position() const {
    if (_source != "editor_test") return std::nullopt;
    std::optional<engine::Vector3> spawn;
    // Rebuilds the options shape that read_spawn() expects. A missing position becomes null, which
    // is accepted without setting `spawn`, so the result is none.
    engine::Json options = {
        {"spawn_position", _entry.value("test_spawn_position", engine::Json())}};
    if (!read_spawn(options, spawn)) return std::nullopt;
    return spawn;
}

// ---- the run -----------------------------------------------------------------------------------

void ActiveCommunityRun::_reset_clock() {
    _vote_level_id.clear();
    _vote_api_url.clear();
    _started_msec = 0;
    _pause_started_msec = 0;
    _paused_total_msec = 0;
    _running = false;
    _player_id.clear();
    _identity_invalidated = false;
}

// An empty `_player_id` adopts whoever is seen: "" then "A" makes the run A's. Once a player is
// held, "A" then "B" or "" invalidates the run until begin() or a reset. Switching online access
// off counts as having no player.
void ActiveCommunityRun::observe_identity() {
    if (!_running || _identity_invalidated) return;
    const std::string current = _host.online_access_allowed() ? _host.verified_player() : "";
    if (_player_id.empty()) {
        _player_id = current;
    } else if (current != _player_id) {
        _identity_invalidated = true;
        _player_id.clear();
    }
}

void ActiveCommunityRun::begin(bool force_restart) {
    if (!has_active_level() || (_running && !force_restart)) return;
    _started_msec = _host.now_msec();
    // A zero start reads as "never started"; the monotonic clock only gives 0 in the very first
    // millisecond of the process.
    if (_started_msec <= 0) _started_msec = 1;
    _pause_started_msec = 0;
    _paused_total_msec = 0;
    _running = true;
    _player_id.clear();
    _identity_invalidated = false;
    observe_identity();
    _vote_level_id.clear();
    _vote_api_url.clear();
}

void ActiveCommunityRun::pause() {
    // A second pause keeps the first mark; overwriting it would count the time between the two as
    // played.
    if (_running && _pause_started_msec == 0) {
        _pause_started_msec = _host.now_msec();
        if (_pause_started_msec <= 0) _pause_started_msec = 1;
    }
}

void ActiveCommunityRun::resume() {
    if (_pause_started_msec == 0) return;
    // Paused at 5000 and resumed at 8000 adds 3000. The floor of 0 matters when pause() raised its
    // mark from 0 to 1 and the clock still reads 0.
    _paused_total_msec += std::max<std::int64_t>(0, _host.now_msec() - _pause_started_msec);
    _pause_started_msec = 0;
}

// Started at 1000, 3000 paused so far, now 10000: (10000 - 1000 - 3000) / 1000 = 6.0 seconds.
// During a pause the end is the pause mark, so the open pause needs no subtraction of its own.
double ActiveCommunityRun::elapsed_seconds() const {
    if (!_running || _started_msec <= 0) return 0.0;
    const std::int64_t end = _pause_started_msec > 0 ? _pause_started_msec : _host.now_msec();
    return std::max(0.0, double(end - _started_msec - _paused_total_msec) / 1000.0);
}

bool ActiveCommunityRun::offers_vote(const std::string &level_id,
                                     const std::string &api_url) const {
    return !level_id.empty() && level_id == _vote_level_id && _vote_api_url == api_url &&
           !_running && _source == "community" && this->level_id() == level_id;
}

// The time and the last look at the player are taken before `_running` turns false, because
// elapsed_seconds() would then answer 0 and observe_identity() would return at once. A second call
// finds `was_running` false and skips the vote, the best time and the world time.
RunResult ActiveCommunityRun::complete() {
    const bool was_running = _running;
    // The floor keeps a finished time above zero, since a stored best time of zero or less is read
    // below as no time at all.
    const double elapsed = std::max(0.001, elapsed_seconds());
    observe_identity();
    _running = false;

    const std::string id = level_id();
    std::optional<LibraryEntry> entry = _host.library_entry(id);
    _vote_level_id.clear();
    _vote_api_url.clear();
    if (was_running && _source == "community" && entry && entry->id == id &&
        entry->is_server_copy()) {
        _vote_level_id = id;
        _vote_api_url = _host.api_base_url();
    }

    const bool editor_test = _source == "editor_test";
    double best = -1.0;
    bool improved = false;
    if (was_running && !editor_test) {
        const double previous = entry ? entry->best_time : -1.0;
        // With a previous 42.5, a run of 40.0 improves and becomes the best, while 45.0 leaves it
        // at 42.5. A level without a library record always improves, but nothing is saved for it.
        improved = previous <= 0.0 || elapsed < previous;
        best = improved ? elapsed : previous;
        // A failed save is not reported; the result still says improved.
        if (improved && entry) _host.record_best_time(id, elapsed);
    }

    if (was_running && _source == "community") {
        const std::string finish_player = _host.verified_player();
        // The player at the finish must be the one the run holds. Two empty names do not count as
        // a match, so a run nobody was verified for takes the local branch.
        if (!_identity_invalidated && !_player_id.empty() && _player_id == finish_player) {
            _host.queue_world_time(_level, elapsed);
        } else {
            const bool invalidated = _identity_invalidated;
            engine::Json state = {
                {"state", "local_only"},
                {"stage", invalidated ? "run_identity_changed" : "run_identity"},
                {"needs_connection", finish_player.empty()},
                {"message", invalidated
                                ? "Local time saved. Your Google Play Games account changed during "
                                  "this run. Start a new run to publish a world time."
                                : "Local time saved. Connect Google Play Games and play again to "
                                  "publish a world time."}};
            // Rounded to whole milliseconds, at least 1: 12.3456 seconds is kept as 12346.
            _host.keep_local_world_time(
                id, std::max<std::int64_t>(1, std::llround(elapsed * 1000.0)), std::move(state));
        }
    }
    _player_id.clear();
    _identity_invalidated = false;

    const bool section_test = editor_test && test_spawn_position().has_value();
    bool test_passed = false;
    if (editor_test) {
        engine::Json restore = _level;
        const bool own_mark = _level.value("test_passed", engine::Json(false)) == true;
        // A section test covers just part of the course, so it cannot earn the mark; a mark the
        // level already had still stands.
        const bool full_course = !section_test && Level::validate(_level, false).valid;
        test_passed = own_mark || full_course;
        restore["test_passed"] = test_passed;
        // A test that returns to the library loses its restore level in abandon(), so the mark is
        // saved in the draft here. If that save fails, the result falls back to the mark the level
        // had before.
        if (!returns_to_editor() && full_course) {
            if (!_host.save_draft(restore)) {
                test_passed = own_mark;
                restore["test_passed"] = own_mark;
            }
        }
        _editor_restore_level = std::move(restore);
    }

    RunResult result;
    result.level = 0;
    result.elapsed = elapsed;
    result.best = best;
    result.improved = improved;
    result.has_next = false;
    result.community = true;
    result.community_level_id = id;
    result.editor_test = editor_test;
    result.return_to_editor = returns_to_editor();
    result.section_test = section_test;
    result.test_passed = editor_test && test_passed;
    const std::string title = engine::json_text(_level, "title");
    result.title = title.empty() ? "Community Course" : title;
    return result;
}

// ---- leaving -----------------------------------------------------------------------------------

void ActiveCommunityRun::leave() {
    if (_host.transition_busy()) return;
    const bool to_editor = returns_to_editor();
    const engine::Error error =
        to_editor
            ? _host.change_covered_scene(EDITOR_SCENE, engine::tr("BACK TO WORKSHOP"),
                                         engine::tr("Restoring your creation and camera view."))
            : _host.change_covered_scene(BROWSER_SCENE, engine::tr("COMMUNITY"),
                                         engine::tr("Returning to your level library."));
    if (error != engine::OK) return;
    // The editor path keeps the restore level and the carried view for the editor; the browser
    // path drops both and remembers the tab. A refused change has returned earlier with the run
    // still active, so leaving can be tried again.
    if (to_editor)
        _clear();
    else
        abandon();
}

void ActiveCommunityRun::abandon() {
    // The tab is read first because _clear() empties `_entry`.
    _host.remember_browser_tab(
        library_tab(_entry.value("return_library_tab", engine::Json("community"))));
    _editor_restore_level = engine::Json::object();
    _host.clear_editor_view();
    _clear();
}

engine::Error ActiveCommunityRun::restart() {
    // Level, entry and source stay, so the reloaded page can begin the same course again. The
    // reset also withdraws a vote on offer, and it stands even if the reload fails.
    _reset_clock();
    return _host.reload_scene();
}

}  // namespace velmora
