// The community course or editor test being played: which level is active, where it came from
// and where leaving it returns to, the prepared scene waiting for the runtime page, the level the
// editor restores, and the run's clock and the player it counts for. It reaches the library, the
// world times and the scene changes through the functions its owner hands it.
//
//   ActiveCommunityRun run(host);
//   run.start_community_level(level, entry);   // the runtime page takes the prepared scene
//   run.begin();  ...  RunResult result = run.complete();
//   run.leave();                               // back to the browser or the editor
//
// A run counts for the verified player seen when it began (or first seen during it); a change of
// player during the run keeps its time on this device only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/error.h"
#include "engine/io/json.h"
#include "engine/math/vector3.h"
#include "game/community/library_entry.h"
#include "game/core/run_result.h"

namespace engine {
class PackedScene;
}

namespace velmora {

class ActiveCommunityRun {
public:
    // The pages a run moves between. Whole resource paths, scheme and extension included: the
    // form in which the engine reports the path of a loaded scene, which is what pages and the
    // music choice compare them with.
    static constexpr const char *BROWSER_SCENE = "assets://Community/community_level_browser.scn";
    static constexpr const char *EDITOR_SCENE = "assets://Community/level_editor.scn";
    static constexpr const char *RUNTIME_SCENE = "assets://Community/community_level_runtime.scn";

    // What the prepared-scene cache answers for a level; `ok` false when it holds none.
    struct PreparedScene {
        bool ok = false;
        std::shared_ptr<engine::PackedScene> scene;
        std::string error;
    };
    struct Host {
        // Milliseconds of the monotonic clock.
        std::function<std::int64_t()> now_msec;
        // The verified Play Games player, "" when there is none.
        std::function<std::string()> verified_player;
        // The player allows the online services.
        std::function<bool()> online_access_allowed;
        // The configured service address.
        std::function<std::string()> api_base_url;

        // A direct scene change, and a covered one with its title card.
        std::function<engine::Error(const std::string &path)> change_scene;
        std::function<engine::Error(const std::string &path, const std::string &title,
                                    const std::string &subtitle)>
            change_covered_scene;
        // A covered scene change is under way.
        std::function<bool()> transition_busy;
        std::function<engine::Error()> reload_scene;

        std::function<PreparedScene(const engine::Json &level)> prepared_scene;
        std::function<engine::Json(const std::string &template_id)> create_starter;
        // A new draft's level id.
        std::function<std::string()> new_draft_id;

        // The library's record of the level, if it holds one.
        std::function<std::optional<LibraryEntry>(const std::string &level_id)> library_entry;
        // Published or on its way: no longer an editable draft.
        std::function<bool(const std::string &level_id)> is_locked;
        // {} when there is no such draft.
        std::function<engine::Json(const std::string &level_id)> load_draft;
        std::function<bool(const engine::Json &level)> save_draft;
        // Stores a new best time of a library level; a failed write is not reported.
        std::function<void(const std::string &level_id, double seconds)> record_best_time;

        // The finished time goes into the upload journal of the player who played it.
        std::function<void(const engine::Json &level, double seconds)> queue_world_time;
        // The finished time stays on this device; `state` says why.
        std::function<void(const std::string &level_id, std::int64_t milliseconds,
                           engine::Json state)>
            keep_local_world_time;

        // Whether a level is active now changed.
        std::function<void(bool active)> active_level_changed;
        // The browser opens on this library tab next.
        std::function<void(const std::string &tab)> remember_browser_tab;
        // The editor's carried view (camera and the like) no longer applies.
        std::function<void()> clear_editor_view;
    };

    explicit ActiveCommunityRun(Host host) : _host(std::move(host)) {}

    // ---- starting and opening ----
    // Refuses an incomplete level (ERR_INVALID_DATA) or one without a prepared scene
    // (ERR_FILE_CORRUPT); a failed switch to the runtime page leaves nothing active.
    engine::Error start_community_level(const engine::Json &level,
                                        const engine::Json &entry = engine::Json::object());
    // The prepared scene, once: the runtime page instances it.
    std::shared_ptr<engine::PackedScene> take_prepared_scene();
    // Options: "return_to" ("editor" or "library"), "library_tab", "spawn_position" ([x, y, z]).
    engine::Error test_editor_level(const engine::Json &level,
                                    const engine::Json &options = engine::Json::object());
    engine::Error open_new_editor(const std::string &template_id);
    engine::Error open_draft_in_editor(const std::string &level_id);
    // The level the editor opens with, once.
    engine::Json take_editor_restore_level();

    // ---- the active level ----
    bool has_active_level() const { return !_level.empty(); }
    const engine::Json &level() const { return _level; }
    std::string level_id() const;
    const engine::Json &entry() const { return _entry; }
    // "community", "editor_test" or "" when none.
    const std::string &source() const { return _source; }
    bool returns_to_editor() const;
    // Where a section test starts; none for a whole-course test or a community run.
    std::optional<engine::Vector3> test_spawn_position() const;

    // ---- the run ----
    // No-op without an active level, or while running unless `force_restart`.
    void begin(bool force_restart = false);
    void pause();
    void resume();
    // Played time: pauses do not count, and a paused run stands still.
    double elapsed_seconds() const;
    bool running() const { return _running; }
    // Ends the run: best time, world time hand-off, test mark. A second call counts nothing.
    RunResult complete();
    // The level just completed may take the player's vote: a community run of a server copy,
    // completed and not begun again, on the same service address.
    bool offers_vote(const std::string &level_id, const std::string &api_url) const;
    // Who is signed in may have changed: a run that saw one player and now sees another (or
    // none) no longer counts for anyone online.
    void observe_identity();

    // ---- leaving ----
    // To the editor or the browser, by a covered scene change; no-op while one is under way.
    void leave();
    // Drops the level without a scene change, as leaving it for the browser does.
    void abandon();
    engine::Error restart();
    // A covered scene change to `path` failed.
    void scene_change_failed(const std::string &path);

    // The tab a stored value names; "community" for anything else.
    static std::string library_tab(const engine::Json &value);

private:
    void _clear();
    void _reset_clock();

    Host _host;

    engine::Json _level = engine::Json::object();
    std::string _source;
    engine::Json _entry = engine::Json::object();
    std::shared_ptr<engine::PackedScene> _prepared_scene;
    engine::Json _editor_restore_level = engine::Json::object();

    std::int64_t _started_msec = 0;
    std::int64_t _pause_started_msec = 0;
    std::int64_t _paused_total_msec = 0;
    bool _running = false;
    std::string _player_id;
    bool _identity_invalidated = false;
    std::string _vote_level_id;
    std::string _vote_api_url;
};

}  // namespace velmora
