// The active community run or editor test: starting, the run clock, completion with best time,
// vote eligibility, world-time hand-off and test mark, and leaving or restarting.
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/io/translation_server.h"
#include "engine/io/hex.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/core/scene_transition.h"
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
    return std::isfinite(spawn->x) && std::isfinite(spawn->y) && std::isfinite(spawn->z);
}

}  // namespace

// ---- scene changes -----------------------------------------------------------------------------

engine::Error CommunityLevelService::_change_creative_scene(const std::string &path,
                                                            const std::string &title,
                                                            const std::string &subtitle) {
    if (auto *transition = services().find<SceneTransition>())
        return transition->change_scene(path, title, subtitle);
    return tree() ? tree()->change_scene_to_file(path) : engine::ERR_UNCONFIGURED;
}

bool CommunityLevelService::_creative_transition_busy() const {
    auto *transition = services().find<SceneTransition>();
    return transition && transition->is_busy();
}

void CommunityLevelService::_on_transition_failed(const std::string &path, const std::string &) {
    // A test whose runtime page never arrived must not stay active: the next fixed course would
    // be timed as this test. The editor still on screen keeps its document.
    if (_active_source == "editor_test" && path == RUNTIME_SCENE) _clear_active_state();
}

void CommunityLevelService::_clear_active_state() {
    _active_level = engine::Json::object();
    _active_entry = engine::Json::object();
    _active_source.clear();
    _active_prepared_scene.reset();
    _reset_run_clock();
    active_level_changed.emit(false);
}

// ---- starting and opening ----------------------------------------------------------------------

engine::Error CommunityLevelService::start_community_level(const engine::Json &level_data,
                                                           const engine::Json &entry_data) {
    if (!Level::validate(level_data, false).valid) return engine::ERR_INVALID_DATA;
    PreparedScene prepared = _hooks.get_cached_scene(level_data);
    if (!prepared.ok) return engine::ERR_FILE_CORRUPT;

    _active_prepared_scene = prepared.scene;
    _active_level = Level::sanitize_for_storage(level_data);
    _active_entry = entry_data.is_object() ? entry_data : engine::Json::object();
    _active_entry["return_library_tab"] =
        _library_tab(_active_entry.value("return_library_tab", engine::Json("community")));
    _active_source = "community";
    _editor_restore_level = engine::Json::object();
    editor_view_state = engine::Json::object();
    _reset_run_clock();
    active_level_changed.emit(true);

    const engine::Error error =
        tree() ? tree()->change_scene_to_file(RUNTIME_SCENE) : engine::ERR_UNCONFIGURED;
    // A switch that failed leaves no community level behind to capture the next solo run.
    if (error != engine::OK) _clear_active_state();
    return error;
}

std::shared_ptr<engine::PackedScene> CommunityLevelService::take_active_prepared_scene() {
    return std::exchange(_active_prepared_scene, nullptr);
}

engine::Error CommunityLevelService::test_editor_level(const engine::Json &level_data,
                                                       const engine::Json &test_options) {
    const engine::Json options = test_options.is_object() ? test_options : engine::Json::object();
    if (_creative_transition_busy()) return engine::ERR_BUSY;
    const engine::Json return_to = options.value("return_to", engine::Json("editor"));
    if (!return_to.is_string() ||
        (return_to.get<std::string>() != "editor" && return_to.get<std::string>() != "library"))
        return engine::ERR_INVALID_PARAMETER;
    const std::string id = engine::json_text(level_data, "level_id");
    if (is_level_published(id) || is_publication_pending(id)) return engine::ERR_UNAUTHORIZED;
    if (!Level::validate_for_test(level_data).valid) return engine::ERR_INVALID_DATA;
    std::optional<engine::Vector3> spawn;
    if (!read_spawn(options, spawn)) return engine::ERR_INVALID_DATA;

    const engine::Error error = _change_creative_scene(RUNTIME_SCENE, engine::tr("EDITOR TEST"),
                                                       engine::tr("Getting your level ready to play."));
    if (error != engine::OK) return error;

    _active_level = Level::sanitize_for_storage(level_data);
    _editor_restore_level =
        return_to.get<std::string>() == "editor" ? _active_level : engine::Json::object();
    _active_entry = engine::Json::object();
    if (spawn) _active_entry["test_spawn_position"] = engine::Json::array({spawn->x, spawn->y, spawn->z});
    _active_entry["return_to"] = return_to;
    _active_entry["return_library_tab"] =
        _library_tab(options.value("library_tab", engine::Json("drafts")));
    _active_source = "editor_test";
    _active_prepared_scene.reset();
    _reset_run_clock();
    active_level_changed.emit(true);
    return engine::OK;
}

engine::Error CommunityLevelService::open_new_editor(const std::string &template_id) {
    if (_creative_transition_busy()) return engine::ERR_BUSY;
    const engine::Error error = _change_creative_scene(EDITOR_SCENE, engine::tr("WORKSHOP"),
                                                       engine::tr("Create your next course."));
    if (error != engine::OK) return error;
    engine::Json level = _hooks.create_starter(template_id);
    level["level_id"] = CommunityStorage::new_identifier("draft");
    level["creator"] = CreatorIdentity::display_name();
    _editor_restore_level = std::move(level);
    editor_view_state = engine::Json::object();
    return engine::OK;
}

engine::Error CommunityLevelService::open_draft_in_editor(const std::string &level_id) {
    if (_creative_transition_busy()) return engine::ERR_BUSY;
    if (is_level_published(level_id) || is_publication_pending(level_id))
        return engine::ERR_UNAUTHORIZED;
    engine::Json draft = load_draft(level_id);
    if (draft.empty()) return engine::ERR_FILE_NOT_FOUND;
    const engine::Error error = _change_creative_scene(EDITOR_SCENE, engine::tr("WORKSHOP"),
                                                       engine::tr("Opening your saved creation."));
    if (error != engine::OK) return error;
    _editor_restore_level = std::move(draft);
    editor_view_state = engine::Json::object();
    return engine::OK;
}

engine::Json CommunityLevelService::editor_restore_level() {
    return std::exchange(_editor_restore_level, engine::Json::object());
}

// ---- queries -----------------------------------------------------------------------------------

std::string CommunityLevelService::active_level_id() const {
    return engine::json_text(_active_level, "level_id");
}

bool CommunityLevelService::active_returns_to_editor() const {
    return _active_source == "editor_test" &&
           _active_entry.value("return_to", engine::Json("editor")) == "editor";
}

std::optional<engine::Vector3> CommunityLevelService::active_test_spawn_position() const {
    if (_active_source != "editor_test") return std::nullopt;
    std::optional<engine::Vector3> spawn;
    engine::Json options = {{"spawn_position", _active_entry.value("test_spawn_position",
                                                                   engine::Json())}};
    if (!read_spawn(options, spawn)) return std::nullopt;
    return spawn;
}

// ---- run clock ---------------------------------------------------------------------------------

void CommunityLevelService::_reset_run_clock() {
    _completed_vote_level_id.clear();
    _completed_vote_api_url.clear();
    _run_started_msec = 0;
    _run_pause_started_msec = 0;
    _run_paused_total_msec = 0;
    _run_running = false;
    _run_player_id.clear();
    _run_identity_invalidated = false;
}

std::string CommunityLevelService::_current_verified_player() const {
    PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    return identity.ok ? identity.player_id : std::string();
}

void CommunityLevelService::_observe_active_run_identity() {
    if (!_run_running || _run_identity_invalidated) return;
    const std::string current = _online_access_allowed() ? _current_verified_player() : "";
    if (_run_player_id.empty()) {
        _run_player_id = current;
    } else if (current != _run_player_id) {
        _run_identity_invalidated = true;
        _run_player_id.clear();
    }
}

void CommunityLevelService::begin_active_run(bool force_restart) {
    if (!has_active_level() || (_run_running && !force_restart)) return;
    _run_started_msec = _now_msec();
    // A zero start reads as "never started"; the monotonic clock only gives 0 in the very first
    // millisecond of the process.
    if (_run_started_msec <= 0) _run_started_msec = 1;
    _run_pause_started_msec = 0;
    _run_paused_total_msec = 0;
    _run_running = true;
    _run_player_id.clear();
    _run_identity_invalidated = false;
    _observe_active_run_identity();
    _completed_vote_level_id.clear();
    _completed_vote_api_url.clear();
}

void CommunityLevelService::pause_active_run() {
    if (_run_running && _run_pause_started_msec == 0) {
        _run_pause_started_msec = _now_msec();
        if (_run_pause_started_msec <= 0) _run_pause_started_msec = 1;
    }
}

void CommunityLevelService::resume_active_run() {
    if (_run_pause_started_msec == 0) return;
    _run_paused_total_msec += std::max<std::int64_t>(0, _now_msec() - _run_pause_started_msec);
    _run_pause_started_msec = 0;
}

double CommunityLevelService::active_elapsed_seconds() const {
    if (!_run_running || _run_started_msec <= 0) return 0.0;
    const std::int64_t end = _run_pause_started_msec > 0 ? _run_pause_started_msec : _now_msec();
    return std::max(0.0, double(end - _run_started_msec - _run_paused_total_msec) / 1000.0);
}

RunResult CommunityLevelService::complete_active_run() {
    const bool was_running = _run_running;
    const double elapsed = std::max(0.001, active_elapsed_seconds());
    _observe_active_run_identity();
    _run_running = false;

    const std::string level_id = active_level_id();
    std::optional<LibraryEntry> entry = library_entry(level_id);
    _completed_vote_level_id.clear();
    _completed_vote_api_url.clear();
    if (was_running && _active_source == "community" && entry &&
        entry->id == level_id && entry->is_server_copy()) {
        _completed_vote_level_id = level_id;
        _completed_vote_api_url = api_base_url();
    }

    const bool editor_test = _active_source == "editor_test";
    double best = -1.0;
    bool improved = false;
    if (was_running && !editor_test) {
        const double previous = entry ? entry->best_time : -1.0;
        improved = previous <= 0.0 || elapsed < previous;
        best = improved ? elapsed : previous;
        if (improved && entry) {
            if (LibraryEntry *stored = _library.edit(level_id)) stored->best_time = elapsed;
            _library.save_index();  // a failed save is not reported; the result still says improved
        }
    }

    if (was_running && _active_source == "community") {
        const std::string finish_player = _current_verified_player();
        if (!_run_identity_invalidated && !_run_player_id.empty() &&
            _run_player_id == finish_player) {
            _world_times->queue_completed(_active_level, elapsed);
        } else {
            const bool invalidated = _run_identity_invalidated;
            engine::Json state = {
                {"state", "local_only"},
                {"stage", invalidated ? "run_identity_changed" : "run_identity"},
                {"needs_connection", finish_player.empty()},
                {"message",
                 invalidated ? "Local time saved. Your Google Play Games account changed during "
                               "this run. Start a new run to publish a world time."
                             : "Local time saved. Connect Google Play Games and play again to "
                               "publish a world time."}};
            _world_times->set_sync_state(
                level_id, std::max<std::int64_t>(1, std::llround(elapsed * 1000.0)),
                std::move(state));
        }
    }
    _run_player_id.clear();
    _run_identity_invalidated = false;

    const bool section_test = editor_test && active_test_spawn_position().has_value();
    bool test_passed = false;
    if (editor_test) {
        engine::Json restore = _active_level;
        const bool own_mark = _active_level.value("test_passed", engine::Json(false)) == true;
        const bool full_course = !section_test && Level::validate(_active_level, false).valid;
        test_passed = own_mark || full_course;
        restore["test_passed"] = test_passed;
        if (!active_returns_to_editor() && full_course) {
            if (!save_draft(restore).ok) {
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
    result.community_level_id = level_id;
    result.editor_test = editor_test;
    result.return_to_editor = active_returns_to_editor();
    result.section_test = section_test;
    result.test_passed = editor_test && test_passed;
    const std::string title = engine::json_text(_active_level, "title");
    result.title = title.empty() ? "Community Course" : title;
    return result;
}

void CommunityLevelService::leave_active_level() {
    if (_creative_transition_busy()) return;
    const bool to_editor = active_returns_to_editor();
    const engine::Error error =
        to_editor ? _change_creative_scene(EDITOR_SCENE, engine::tr("BACK TO WORKSHOP"),
                                           engine::tr("Restoring your creation and camera view."))
                  : _change_creative_scene(BROWSER_SCENE, engine::tr("COMMUNITY"),
                                           engine::tr("Returning to your level library."));
    if (error != engine::OK) return;
    if (to_editor)
        _clear_active_state();
    else
        abandon_active_level();
}

void CommunityLevelService::abandon_active_level() {
    const std::string tab =
        _library_tab(_active_entry.value("return_library_tab", engine::Json("community")));
    set_meta("community_browser_tab", engine::Variant(tab));
    _editor_restore_level = engine::Json::object();
    editor_view_state = engine::Json::object();
    _clear_active_state();
}

engine::Error CommunityLevelService::restart_active_level() {
    _reset_run_clock();
    return tree() ? tree()->reload_current_scene() : engine::ERR_UNCONFIGURED;
}

}  // namespace velmora
