// The active community run or editor test as the service serves it: the calls handed to the
// active run, and what the run reaches of the library, the world times and the scene changes.
#include "engine/core/scene_tree.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/core/scene_transition.h"

namespace velmora {

// ---- scene changes -----------------------------------------------------------------------------

engine::Error CommunityLevelService::_change_creative_scene(const std::string &path,
                                                            const std::string &title,
                                                            const std::string &subtitle) {
    // Prefers the covered change, and only that path uses the title and subtitle. Without a
    // SceneTransition the tree switches straight to the path and both texts are dropped. With no
    // tree either, the caller gets ERR_UNCONFIGURED.
    if (auto *transition = services().find<SceneTransition>())
        return transition->change_scene(path, title, subtitle);
    return tree() ? tree()->change_scene_to_file(path) : engine::ERR_UNCONFIGURED;
}

// Without a SceneTransition this answers false, so a missing service counts as idle and never as
// busy.
bool CommunityLevelService::_creative_transition_busy() const {
    auto *transition = services().find<SceneTransition>();
    return transition && transition->is_busy();
}

// Only the path is passed on. The second text is ignored, and the run itself decides what a failed
// change means for its state.
void CommunityLevelService::_on_transition_failed(const std::string &path, const std::string &) {
    _run.scene_change_failed(path);
}

// An unverified account becomes an empty string, so callers must read empty as "no confirmed
// player" and not as an id.
std::string CommunityLevelService::_current_verified_player() const {
    PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    return identity.ok ? identity.player_id : std::string();
}

// ---- the run's reach ---------------------------------------------------------------------------

ActiveCommunityRun::Host CommunityLevelService::_run_host() {
    // The run reaches the service only through these callbacks. Nearly all of them capture this,
    // so the service must outlive whatever holds the returned Host. They read the service when
    // called, not when the Host is built, so a changed server address or account is seen at the
    // next call.
    return {
        .now_msec = [this] { return _now_msec(); },
        .verified_player = [this] { return _current_verified_player(); },
        .online_access_allowed = [this] { return _web.online_access_allowed(); },
        .api_base_url = [this] { return api_base_url(); },
        .change_scene =
            [this](const std::string &path) {
                // Goes to the tree directly even when a SceneTransition exists. The callback below
                // is the one that takes the covered route.
                return tree() ? tree()->change_scene_to_file(path) : engine::ERR_UNCONFIGURED;
            },
        .change_covered_scene =
            [this](const std::string &path, const std::string &title, const std::string &subtitle) {
                return _change_creative_scene(path, title, subtitle);
            },
        .transition_busy = [this] { return _creative_transition_busy(); },
        .reload_scene =
            [this] { return tree() ? tree()->reload_current_scene() : engine::ERR_UNCONFIGURED; },
        .prepared_scene =
            [this](const engine::Json &level) { return _hooks.get_cached_scene(level); },
        .create_starter =
            [this](const std::string &template_id) { return _hooks.create_starter(template_id); },
        .new_draft_id = [] { return CommunityStorage::new_identifier("draft"); },
        .library_entry = [this](const std::string &level_id) { return library_entry(level_id); },
        .is_locked =
            [this](const std::string &level_id) {
                // A draft awaiting confirmation is locked just like a published one. The first
                // check covers both the library entry's source and the publication records, the
                // second only the pending records.
                return is_level_published(level_id) || is_publication_pending(level_id);
            },
        .load_draft = [this](const std::string &level_id) { return load_draft(level_id); },
        .save_draft = [this](const engine::Json &level) { return save_draft(level).ok; },
        .record_best_time =
            [this](const std::string &level_id, double seconds) {
                // The time is stored without comparing it to the old one, so the caller must
                // already know that it is the best. A level missing from the library is skipped,
                // though the index is saved all the same.
                if (LibraryEntry *stored = _library.edit(level_id)) stored->best_time = seconds;
                _library.save_index();
            },
        .queue_world_time = [this](
                                const engine::Json &level,
                                double seconds) { _world_times->queue_completed(level, seconds); },
        .keep_local_world_time =
            [this](const std::string &level_id, std::int64_t milliseconds, engine::Json state) {
                // Writes the given state for a level and time into the world times without
                // queueing an upload, unlike the callback above.
                _world_times->set_sync_state(level_id, milliseconds, std::move(state));
            },
        .active_level_changed = [this](bool active) { active_level_changed.emit(active); },
        .remember_browser_tab =
            [this](const std::string &tab) {
                // Kept as metadata on the service itself, so it lasts beyond the browser scene
                // that set it.
                set_meta("community_browser_tab", engine::Variant(tab));
            },
        .clear_editor_view = [this] { editor_view_state = engine::Json::object(); },
    };
}

// ---- starting and opening ----------------------------------------------------------------------

engine::Error CommunityLevelService::start_community_level(const engine::Json &level_data,
                                                           const engine::Json &entry_data) {
    // The service adds no checks of its own here or in the calls below. Validation, scene changes
    // and errors come from the run, which works back through the Host callbacks.
    return _run.start_community_level(level_data, entry_data);
}

std::shared_ptr<engine::PackedScene> CommunityLevelService::take_active_prepared_scene() {
    return _run.take_prepared_scene();
}

engine::Error CommunityLevelService::test_editor_level(const engine::Json &level_data,
                                                       const engine::Json &test_options) {
    return _run.test_editor_level(level_data, test_options);
}

engine::Error CommunityLevelService::open_new_editor(const std::string &template_id) {
    return _run.open_new_editor(template_id);
}

engine::Error CommunityLevelService::open_draft_in_editor(const std::string &level_id) {
    return _run.open_draft_in_editor(level_id);
}

engine::Json CommunityLevelService::editor_restore_level() {
    return _run.take_editor_restore_level();
}

}  // namespace velmora
