// Knows the 37 fixed courses and the player's progress through them: the course table, unlocking
// and completion, best times in level_progress.cfg, the run clock of a solo run and the record a
// completed run returns. While a community level is active every run call goes to the community
// service instead.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/core/run_result.h"

namespace velmora {

class CommunityRunService;
class LoadingPanel;
class PlayerIdentitySource;

class LevelManager final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "LevelManager";
    static constexpr int MAIN_LEVEL_COUNT = 36;
    static constexpr int BONUS_LEVEL_START = 37;
    static constexpr int BONUS_LEVEL_END = 37;
    static constexpr int TOTAL_LEVELS = 37;
    static constexpr int EASY_STARTING_LIVES = 5;
    static constexpr int STANDARD_STARTING_LIVES = 10;
    static constexpr std::string_view SAVE_PATH = "userdata://level_progress.cfg";
    // Course scenes by number as the engine names a loaded scene; entry 0 is empty.
    static const std::array<std::string_view, TOTAL_LEVELS + 1> LEVEL_SCENE_PATHS;
    static const std::map<int, bool> BONUS_LEVEL_READY;
    static constexpr std::string_view SKY_PICTURE = "assets://Menu/Assets/menu_oak_sky.jpg";
    static constexpr const char *MENU_SCENE = "Menu/menu";
    static constexpr const char *LOADING_OVERLAY_SCENE = "Menu/loading_overlay";

    engine::Signal<> progress_changed;
    engine::Signal<int, double> best_time_changed;
    // `player_id` is the Play Games player who both started and finished the run, else empty.
    engine::Signal<int, double, std::string> solo_run_completed;
    // After every failed course load: the course and the message the panel shows.
    engine::Signal<int, std::string> level_load_failed;

    LevelManager();

    // ---- course table (pure functions of the number) ----
    static std::string scene_path(int level);
    static std::string level_title(int level);
    static std::string difficulty_folder(int level);
    static std::string difficulty_label(int level);
    static int starting_lives(int level);  // 0 means unlimited
    static std::string screenshot_path(int level);
    static std::string fallback_thumbnail_path(int level);
    static bool is_bonus_level(int level);
    static bool is_level_available(int level);
    static int level_from_path(std::string_view path);
    static std::string format_time(double seconds);

    // ---- progress ----
    int max_unlocked_level() const { return _max_unlocked_level; }
    int max_completed_level() const { return _max_completed_level; }
    const std::map<int, double> &best_times() const { return _best_times; }
    const std::set<int> &completed_bonus_levels() const { return _completed_bonus_levels; }
    bool bonus_levels_visible() const;
    bool is_level_unlocked(int level) const;
    bool is_level_completed(int level) const;
    double best_time_seconds(int level) const;
    int next_playable_level(int completed_level) const;

    void load_progress();
    // False when the write failed (logged); the progress in memory stays.
    bool save_progress();
    // Records a completion; true when the time improved the best time.
    bool complete_level(int level, double elapsed_seconds = -1.0);

    // ---- moving into and out of courses ----
    // Loads an unlocked course behind the loading panel and switches to it; ignored for a
    // locked course or while another load runs.
    void start_level(int level);
    // The course after `completed_level`, or the course menu when there is none.
    void start_next_level(int completed_level);
    // Reloads the current page with a fresh clock (the community service's restart while a
    // community level is active).
    void restart_current_level();
    // Ends the run and opens the course menu at once (the community service's leave while a
    // community level is active).
    void return_to_menu();
    // The course being loaded: above 0 for exactly the whole of a load, 0 otherwise. Background
    // work that would slow a load (the community preparation) holds back while it is above 0.
    int loading_level() const { return _loading_level; }
    const std::string &loading_path() const { return _loading_path; }
    LoadingPanel *loading_panel() const { return _loading_panel; }

    // ---- run calls (forwarded while a community level is active) ----
    void begin_current_level_run(bool force_restart = false);
    void pause_current_run();
    void resume_current_run();
    double current_elapsed_seconds() const;
    RunResult complete_current_level();

    // The course of the current run or of the last finished load.
    int active_level() const { return _active_level; }
    bool is_run_running() const { return _run_running; }

    void _invalidate_run_identity();

    const char *class_name() const override { return "LevelManager"; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    CommunityRunService *_active_community() const;
    PlayerIdentitySource *_identity() const;
    std::string _authenticated_run_player() const;
    void _watch_run_identity();
    // The course of the current page, 0 when it is no fixed course, -1 without a page.
    int _current_page_level() const;
    std::int64_t _now_msec() const;
    double _finish_run_time(int level);
    void _clear_run_clock();
    void _finish_load();
    void _fail_load(const std::string &message);

    int _max_unlocked_level = 1;
    int _max_completed_level = 0;
    std::map<int, double> _best_times;
    std::set<int> _completed_bonus_levels;

    int _active_level = 0;
    bool _run_running = false;
    // Tick counts of the monotonic clock. A tick of 0 is a real moment (the clock starts at 0),
    // so whether the clock started and whether a pause is open are kept apart from the counts.
    bool _run_started = false;
    std::int64_t _run_started_msec = 0;
    bool _run_pause_open = false;
    std::int64_t _run_pause_started_msec = 0;
    std::int64_t _run_paused_total_msec = 0;
    std::string _run_player_id;
    bool _identity_watched = false;
    bool _loaded = false;

    int _loading_level = 0;
    std::string _loading_path;
    std::vector<double> _threaded_progress;
    engine::Node *_loading_overlay = nullptr;
    LoadingPanel *_loading_panel = nullptr;
};

}  // namespace velmora
