/*
 * Runs the solo side of the game's courses: which are open, what the player has achieved, how long
 * the current run has lasted, and how pages are loaded and left. Stored progress is read once when
 * the node enters the tree and written back after each recorded completion. start_level() begins a
 * threaded load that _process() polls, ending in _finish_load() or _fail_load(). The run clock
 * goes from begin through pause and resume to completion, which records the time and reports it by
 * signal. While a community course is active, the run, restart and menu methods hand over to
 * CommunityRunService.
 */
#include "game/core/level_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/resources.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/audio_manager.h"
#include "game/core/community_run_service.h"
#include "game/core/config_values.h"
#include "game/core/loading_panel.h"
#include "game/core/player_identity_source.h"
#include "game/core/privacy_settings.h"

namespace velmora {

namespace {

constexpr std::string_view SCENE_PREFIX = "assets://";
constexpr std::string_view SCENE_EXTENSION = ".scn";

// Changes the letters A to Z and leaves other bytes alone, so the result does not depend on the
// system locale and multi-byte UTF-8 text stays intact.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Key used in the progress file, with at least two digits: 7 gives "level_07". Loading and saving
// both go through it, so changing the format would orphan the times already stored.
std::string level_key(int level) {
    char key[16];
    std::snprintf(key, sizeof key, "level_%02d", level);
    return key;
}

// Guards indexing into LEVEL_SCENE_PATHS. It rejects 0 even though that slot exists, because slot
// 0 holds an empty path.
bool in_table(int level) {
    return level >= 1 && level <= LevelManager::TOTAL_LEVELS;
}

// The scene's file name without folder and extension ("Scene 01 - First Turns").
std::string_view scene_file_stem(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

// Indexed by course number, which is why slot 0 is an empty filler. The order is also relied on by
// difficulty_folder(), which derives 1 to 12, 13 to 24 and 25 to 36 from the number alone, and the
// file names supply the titles. Moving or renaming an entry therefore changes more than the page
// that is loaded.
const std::array<std::string_view, LevelManager::TOTAL_LEVELS + 1> LevelManager::LEVEL_SCENE_PATHS =
    {
        "",
        "assets://Scene/Facile/Scene 01 - First Turns.scn",
        "assets://Scene/Facile/Scene 02 - Skywire.scn",
        "assets://Scene/Facile/Scene 03 - Shattered Trail.scn",
        "assets://Scene/Facile/Scene 04 - The Long Way Around.scn",
        "assets://Scene/Facile/Scene 05 - Heart in the Sky.scn",
        "assets://Scene/Facile/Scene 06 - Serpentine Run.scn",
        "assets://Scene/Facile/Scene 07 - Wind Ramps.scn",
        "assets://Scene/Facile/Scene 08 - Ring Dance.scn",
        "assets://Scene/Facile/Scene 09 - Sky Fork.scn",
        "assets://Scene/Facile/Scene 10 - Hammer Circuit.scn",
        "assets://Scene/Facile/Scene 11 - Hanging Towers.scn",
        "assets://Scene/Facile/Scene 12 - Ring Islands.scn",
        "assets://Scene/Moyen/Scene 13 - Fangs of the Wind.scn",
        "assets://Scene/Moyen/Scene 14 - Fractured Path.scn",
        "assets://Scene/Moyen/Scene 15 - Bridge Duel.scn",
        "assets://Scene/Moyen/Scene 16 - Vertigo Corridor.scn",
        "assets://Scene/Moyen/Scene 17 - First Switchbacks.scn",
        "assets://Scene/Moyen/Scene 18 - Twin Ridges.scn",
        "assets://Scene/Moyen/Scene 19 - Suspended Crossroads.scn",
        "assets://Scene/Moyen/Scene 20 - Arch Circuit.scn",
        "assets://Scene/Moyen/Scene 21 - Switchyard Valley.scn",
        "assets://Scene/Moyen/Scene 22 - Cloud Stairway.scn",
        "assets://Scene/Moyen/Scene 23 - S-Curve Rails.scn",
        "assets://Scene/Moyen/Scene 24 - Crescent Descent.scn",
        "assets://Scene/Difficile/Scene 25 - Celestial Slide.scn",
        "assets://Scene/Difficile/Scene 26 - Switchbacks and Pistons.scn",
        "assets://Scene/Difficile/Scene 27 - Precision Bridges.scn",
        "assets://Scene/Difficile/Scene 28 - The False Spiral.scn",
        "assets://Scene/Difficile/Scene 29 - Switchback Slide.scn",
        "assets://Scene/Difficile/Scene 30 - Twin Levels.scn",
        "assets://Scene/Difficile/Scene 31 - The Grand Switchback.scn",
        "assets://Scene/Difficile/Scene 32 - Helix Valley.scn",
        "assets://Scene/Difficile/Scene 33 - Rail Gauntlet.scn",
        "assets://Scene/Difficile/Scene 34 - Timber Tempest.scn",
        "assets://Scene/Difficile/Scene 35 - Titan Slide.scn",
        "assets://Scene/Difficile/Scene 36 - The Great Shortcut.scn",
        "assets://Scene/Bonus/ZodIraVud.scn",
};

// Bonus courses that may be played. One that is absent here, or mapped to false, stays unavailable
// even after the main courses are finished.
const std::map<int, bool> LevelManager::BONUS_LEVEL_READY = {{37, true}};

LevelManager::LevelManager() {
    set_name("LevelManager");
}

void LevelManager::_enter_tree() {
    // Made once, as the service's own child, so the panel lives through every page change.
    if (!_loading_overlay) {
        auto scene = engine::ResourceLoader::instance().load_scene(LOADING_OVERLAY_SCENE);
        // A scene that is missing or cannot be instantiated leaves both members null. Loading then
        // works without a panel, which is why each use of _loading_panel checks it first.
        if (engine::Node *overlay = scene ? scene->instantiate() : nullptr) {
            _loading_overlay = overlay;
            _loading_panel = dynamic_cast<LoadingPanel *>(overlay);
            add_child(overlay);
        }
    }
    // No load is running yet; start_level() turns processing on when there is something to poll.
    set_process(false);
    // Entering the tree again must not reread the file over progress held in memory.
    if (!_loaded) load_progress();
    // Every service has started by the next idle moment; only then can the identity watch find
    // the platform bridge and the privacy switches.
    call_deferred([this] { _watch_run_identity(); });
}

// ---- course table ----

std::string LevelManager::scene_path(int level) {
    return in_table(level) ? std::string(LEVEL_SCENE_PATHS[level]) : std::string();
}

// Takes the title from the scene's file name: "Scene 04 - The Long Way Around" is cut after the
// first " - " and gives "The Long Way Around". The hyphen in "S-Curve Rails" has no spaces around
// it, so it does not split the name. A number outside the table gives a translated "Level 40"
// style text instead.
std::string LevelManager::level_title(int level) {
    if (level == 37) return "ZodIraVud";
    if (!in_table(level)) return engine::safe_format(engine::tr("Level %02d"), {level});
    const std::string_view stem = scene_file_stem(LEVEL_SCENE_PATHS[level]);
    const std::size_t separator = stem.find(" - ");
    return std::string(separator == std::string_view::npos ? stem : stem.substr(separator + 3));
}

// The bonus test has to come first, since 37 would also pass the test for 25 and above. Numbers
// below 13, including 0 and negative ones, end up as "Facile".
std::string LevelManager::difficulty_folder(int level) {
    if (is_bonus_level(level)) return "Bonus";
    if (level >= 25) return "Difficile";
    if (level >= 13) return "Moyen";
    return "Facile";
}

// Uses the same limits as difficulty_folder(); change both together or a course will show a label
// that disagrees with its folder. The text is returned in English, without translation.
std::string LevelManager::difficulty_label(int level) {
    if (is_bonus_level(level)) return "BONUS LEVEL";
    if (level >= 25) return "HARD";
    if (level >= 13) return "MEDIUM";
    return "EASY";
}

int LevelManager::starting_lives(int level) {
    if (level <= 0) return 0;
    // in_table() is checked before the array is indexed. The course is recognized by its file
    // name, ignoring case, so it keeps its 0 lives even if it moves to another number.
    if (in_table(level) && ascii_lower(scene_file_stem(LEVEL_SCENE_PATHS[level])) == "zodiravud")
        return 0;
    // Compares with the folder name, so renaming "Facile" in difficulty_folder() would silently
    // give the easy courses the standard count.
    return difficulty_folder(level) == "Facile" ? EASY_STARTING_LIVES : STANDARD_STARTING_LIVES;
}

// Bonus pictures are numbered from the end of the main courses, so the first course after them is
// 01. The path is built without checking that the file exists; fallback_thumbnail_path() is the
// method that checks.
std::string LevelManager::screenshot_path(int level) {
    if (is_bonus_level(level))
        return engine::safe_format("assets://Menu/Assets/LevelPreviews/bonus_%02d.jpg",
                                   {level - MAIN_LEVEL_COUNT});
    return engine::safe_format("assets://Menu/Assets/LevelPreviews/level_%02d.jpg", {level});
}

std::string LevelManager::fallback_thumbnail_path(int level) {
    if (is_bonus_level(level)) return std::string(SKY_PICTURE);
    // Tried in this order, PNG before JPG, and the first file that exists wins. The number is not
    // padded here: course 7 looks for "Scene 7_0.png", unlike the "level_07.jpg" of
    // screenshot_path().
    for (const char *pattern : {"assets://Material/LevelPreviews/Scene %d_0.png",
                                "assets://Material/LevelPreviews/Scene %d_1.png",
                                "assets://Material/LevelPreviews/Scene %d_0.jpg",
                                "assets://Material/LevelPreviews/Scene %d_1.jpg"}) {
        std::string path = engine::safe_format(pattern, {level});
        if (engine::resource_exists(path)) return path;
    }
    return std::string(SKY_PICTURE);
}

bool LevelManager::is_bonus_level(int level) {
    return level >= BONUS_LEVEL_START && level <= BONUS_LEVEL_END;
}

// Tells whether a course can be played at all, regardless of the player's progress;
// is_level_unlocked() adds the progress part.
bool LevelManager::is_level_available(int level) {
    if (level >= 1 && level <= MAIN_LEVEL_COUNT) return true;
    if (!is_bonus_level(level)) return false;
    auto it = BONUS_LEVEL_READY.find(level);
    return it != BONUS_LEVEL_READY.end() && it->second;
}

// Finds a course by its full scene path, ignoring ASCII case and accepting backslashes. A path
// that matches nothing gives 0, which callers treat as "not a course". The search starts at 1, so
// the empty slot 0 is never compared.
int LevelManager::level_from_path(std::string_view path) {
    std::string wanted(path);
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    wanted = ascii_lower(wanted);
    for (int level = 1; level <= TOTAL_LEVELS; ++level) {
        if (ascii_lower(LEVEL_SCENE_PATHS[level]) == wanted) return level;
    }
    return 0;
}

std::string LevelManager::format_time(double seconds) {
    // Not-a-number and times beyond any run (centuries) read as "no time" rather than overflowing
    // the millisecond count.
    if (!(seconds > 0.0) || seconds > 1.0e12) return "--:--.---";
    // Rounding to whole milliseconds before splitting carries over correctly: 59.9996 seconds
    // becomes 60000 ms and reads "01:00.000", not "00:60.000". Likewise 83.4567 becomes 83457 ms,
    // split into 1 minute, 23 seconds and 457 ms, giving "01:23.457".
    const long long total = std::llround(seconds * 1000.0);
    const long long ms = total % 1000;
    const long long s = (total / 1000) % 60;
    const long long m = total / 60000;
    char text[64];
    // From an hour on, the minutes are split again: 3723.5 seconds is 62 minutes and 3.5 seconds,
    // shown as "01:02:03.500".
    if (m >= 60)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", m / 60, m % 60, s, ms);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", m, s, ms);
    return text;
}

// ---- progress ----

bool LevelManager::bonus_levels_visible() const {
    return _max_completed_level >= MAIN_LEVEL_COUNT;
}

bool LevelManager::is_level_unlocked(int level) const {
    if (is_bonus_level(level)) return bonus_levels_visible() && is_level_available(level);
    return level >= 1 && level <= MAIN_LEVEL_COUNT && level <= _max_unlocked_level;
}

// Main courses are tracked by the highest one completed, so with 5 stored, courses 1 to 5 all
// count as completed. Bonus courses are tracked one by one in a set.
bool LevelManager::is_level_completed(int level) const {
    if (is_bonus_level(level)) return _completed_bonus_levels.contains(level);
    return level >= 1 && level <= MAIN_LEVEL_COUNT && level <= _max_completed_level;
}

// Returns -1.0 when no time is stored, which cannot be mistaken for a real one because stored
// times are above zero.
double LevelManager::best_time_seconds(int level) const {
    auto it = _best_times.find(level);
    return it == _best_times.end() ? -1.0 : it->second;
}

// The last main course leads to the first bonus course if that is ready. A bonus course, or a
// number outside the main range, gives 0, meaning there is nothing to go on to. Whether the next
// course is unlocked is left to start_level().
int LevelManager::next_playable_level(int completed_level) const {
    if (completed_level >= 1 && completed_level < MAIN_LEVEL_COUNT) return completed_level + 1;
    if (completed_level == MAIN_LEVEL_COUNT && is_level_available(BONUS_LEVEL_START))
        return BONUS_LEVEL_START;
    return 0;
}

void LevelManager::load_progress() {
    _loaded = true;
    _best_times.clear();
    _completed_bonus_levels.clear();
    engine::ConfigFile file;
    const engine::Error error = file.load(SAVE_PATH);
    if (error == engine::OK) {
        using config_values::read_bool;
        using config_values::read_int;
        using config_values::read_real;
        // Clamped as 64-bit values first, so a huge stored number cannot wrap into the range.
        _max_unlocked_level = static_cast<int>(
            std::clamp<std::int64_t>(read_int(file, "progress", "max_unlocked_level", 1), -1, 99));
        _max_completed_level = static_cast<int>(
            std::clamp<std::int64_t>(read_int(file, "progress", "max_completed_level", 0), -1, 99));
        for (int level = 1; level <= TOTAL_LEVELS; ++level) {
            const double seconds = read_real(file, "best_times", level_key(level), -1.0);
            // Zero, negative, infinite and not-a-number values are dropped here, so a damaged
            // entry leaves the course without a best time. An absent key reads as -1.0 and is
            // dropped the same way.
            if (seconds > 0.0 && std::isfinite(seconds)) _best_times[level] = seconds;
        }
        for (int level = BONUS_LEVEL_START; level <= BONUS_LEVEL_END; ++level) {
            if (read_bool(file, "bonus_completed", level_key(level), false))
                _completed_bonus_levels.insert(level);
        }
    } else if (error != engine::ERR_FILE_NOT_FOUND) {
        // The bytes are kept aside: the next completion would otherwise write a file holding
        // only that course and every stored best time would be gone.
        engine::quarantine_file(SAVE_PATH);
    }
    // Runs after failed loads too, so both counters end up in the valid range whatever happened
    // above.
    _max_unlocked_level = std::clamp(_max_unlocked_level, 1, MAIN_LEVEL_COUNT);
    _max_completed_level = std::clamp(_max_completed_level, 0, MAIN_LEVEL_COUNT);
    // Repairs a file whose two counters disagree: unlocked 3 with completed 5 becomes unlocked 6.
    // The upper bound keeps the last main course from unlocking a number beyond the main list.
    if (_max_completed_level >= _max_unlocked_level && _max_unlocked_level < MAIN_LEVEL_COUNT)
        _max_unlocked_level = std::min(_max_completed_level + 1, MAIN_LEVEL_COUNT);
}

// Writes a fresh file from memory rather than editing the stored one, so a new kind of progress
// must be both read in load_progress() and set here, or the next save drops it. Returns false,
// after logging, when the file cannot be written.
bool LevelManager::save_progress() {
    engine::ConfigFile file;
    file.set_value("progress", "max_unlocked_level", _max_unlocked_level);
    file.set_value("progress", "max_completed_level", _max_completed_level);
    for (const auto &[level, seconds] : _best_times) {
        if (seconds > 0.0) file.set_value("best_times", level_key(level), seconds);
    }
    for (int level = BONUS_LEVEL_START; level <= BONUS_LEVEL_END; ++level)
        file.set_value("bonus_completed", level_key(level),
                       _completed_bonus_levels.contains(level));
    const engine::Error error = file.save(SAVE_PATH);
    if (error != engine::OK) {
        engine::log_error("Impossible d'enregistrer la progression: %s", engine::error_text(error));
        return false;
    }
    return true;
}

// Records a finished course and returns true when the time is a new best. A time that is not
// positive and finite still counts the course as completed but leaves the best time alone;
// complete_current_level() relies on this when no matching clock was running.
bool LevelManager::complete_level(int level, double elapsed_seconds) {
    if (!in_table(level)) return false;
    if (is_bonus_level(level)) {
        _completed_bonus_levels.insert(level);
    } else {
        // Taking the maximum means that replaying an earlier course never lowers progress.
        // Finishing 5 for the first time gives completed 5 and unlocked 6; finishing 2 afterwards
        // changes neither.
        _max_completed_level = std::max(_max_completed_level, level);
        _max_unlocked_level = std::max(_max_unlocked_level, std::min(level + 1, MAIN_LEVEL_COUNT));
    }
    bool improved = false;
    if (elapsed_seconds > 0.0 && std::isfinite(elapsed_seconds)) {
        const double best = best_time_seconds(level);
        // best is -1.0 when nothing is stored, so the first valid time is accepted. Equalling the
        // old best is not an improvement.
        if (best <= 0.0 || elapsed_seconds < best) {
            _best_times[level] = elapsed_seconds;
            improved = true;
        }
    }
    // Memory is updated and the save attempted before the signals go out, so listeners that query
    // this object already see the new state.
    save_progress();
    progress_changed.emit();
    if (improved) best_time_changed.emit(level, elapsed_seconds);
    return improved;
}

// ---- services ----

CommunityRunService *LevelManager::_active_community() const {
    auto *community = services().find<CommunityRunService>();
    return community && community->has_active_level() ? community : nullptr;
}

PlayerIdentitySource *LevelManager::_identity() const {
    return services().find<PlayerIdentitySource>();
}

// An empty string stands for "no player": the identity service is absent or nobody is
// authenticated. The run code compares these strings directly, so two anonymous states count as
// equal.
std::string LevelManager::_authenticated_run_player() const {
    PlayerIdentitySource *identity = _identity();
    if (!identity || !identity->is_player_authenticated()) return {};
    return identity->player_identifier();
}

void LevelManager::_watch_run_identity() {
    // _enter_tree() schedules this on each entry, and without the flag a second entry would
    // connect the same signals twice.
    if (_identity_watched) return;
    _identity_watched = true;
    if (PlayerIdentitySource *identity = _identity())
        identity->identity_changed.connect(this, &LevelManager::_invalidate_run_identity);
    if (auto *privacy = services().find<PrivacySettings>())
        privacy->privacy_changed.connect(this, &LevelManager::_invalidate_run_identity);
}

void LevelManager::_invalidate_run_identity() {
    // If the player changes during a run, the run loses its name but the clock goes on. The name
    // is not restored when the same player signs back in: it is already empty, and
    // complete_current_level() then finds no match and reports an empty player.
    if (_run_running && _run_player_id != _authenticated_run_player()) _run_player_id.clear();
}

// ---- run clock ----

std::int64_t LevelManager::_now_msec() const {
    return is_inside_tree() ? static_cast<std::int64_t>(tree()->clock().ticks_msec()) : 0;
}

// Three kinds of answer: -1 when there is no page, 0 when the page is not a course of the table,
// otherwise the course number. It reads the page actually shown, not _active_level.
int LevelManager::_current_page_level() const {
    engine::Node *page = is_inside_tree() ? tree()->current_scene() : nullptr;
    if (!page) return -1;
    return level_from_path(page->scene_file_path());
}

// Also forgets the run's player but leaves _active_level alone; callers set that themselves when
// the course changes.
void LevelManager::_clear_run_clock() {
    _run_running = false;
    _run_started = false;
    _run_started_msec = 0;
    _run_pause_open = false;
    _run_pause_started_msec = 0;
    _run_paused_total_msec = 0;
    _run_player_id.clear();
}

void LevelManager::begin_current_level_run(bool force_restart) {
    if (CommunityRunService *community = _active_community()) {
        community->begin_active_run(force_restart);
        return;
    }
    const int level = _current_page_level();
    if (!in_table(level)) return;
    // A repeated call on the same course keeps the clock running, so it cannot reset a run by
    // accident; force_restart overrides this.
    if (_run_running && _active_level == level && !force_restart) return;
    _clear_run_clock();
    _active_level = level;
    _run_started_msec = _now_msec();
    _run_started = true;
    _run_running = true;
    // Read when the run starts, so completion can tell whether the same player is still there.
    _run_player_id = _authenticated_run_player();
}

void LevelManager::pause_current_run() {
    if (CommunityRunService *community = _active_community()) {
        community->pause_active_run();
        return;
    }
    // A second pause while one is open is ignored; accepting it would move the start of the pause
    // forward and count the time before it as played.
    if (!_run_running || !_run_started || _run_pause_open) return;
    _run_pause_open = true;
    _run_pause_started_msec = _now_msec();
}

void LevelManager::resume_current_run() {
    if (CommunityRunService *community = _active_community()) {
        community->resume_active_run();
        return;
    }
    if (!_run_pause_open) return;
    // The pause length is added up here, so several pauses in one run accumulate. A negative
    // difference counts as 0 and cannot lengthen the run.
    _run_paused_total_msec += std::max<std::int64_t>(0, _now_msec() - _run_pause_started_msec);
    _run_pause_open = false;
    _run_pause_started_msec = 0;
}

double LevelManager::current_elapsed_seconds() const {
    if (CommunityRunService *community = _active_community())
        return community->active_elapsed_seconds();
    if (!_run_running || !_run_started) return 0.0;
    // During an open pause, time stops at the moment the pause began. Started at 1000 ms with 500
    // ms of earlier pauses and paused at 5000 ms, the run reads (5000 - 1000 - 500) / 1000 = 3.5
    // seconds however long the pause lasts.
    const std::int64_t end = _run_pause_open ? _run_pause_started_msec : _now_msec();
    return std::max<double>(0.0, (end - _run_started_msec - _run_paused_total_msec) / 1000.0);
}

// Ends the run and returns its time, or -1.0 when no clock is running for this course. In that
// case the clock is left as it was, since it may belong to another course.
double LevelManager::_finish_run_time(int level) {
    if (!_run_running || _active_level != level || !_run_started) return -1.0;
    const std::int64_t end = _run_pause_open ? _run_pause_started_msec : _now_msec();
    // The floor of one millisecond keeps a real finish above zero; complete_level() would
    // otherwise treat it as having no time.
    const double seconds =
        std::max(0.001, (end - _run_started_msec - _run_paused_total_msec) / 1000.0);
    _clear_run_clock();
    return seconds;
}

RunResult LevelManager::complete_current_level() {
    if (CommunityRunService *community = _active_community())
        return community->complete_active_run();
    const int level = _current_page_level();
    if (level < 0) return {};
    RunResult result;
    if (!in_table(level))
        return result;  // course 0: nothing recorded, another course's clock keeps running
    // Copied first, because _finish_run_time() clears the clock and with it _run_player_id.
    const std::string started_by = _run_player_id;
    const double elapsed = _finish_run_time(level);
    result.level = level;
    result.elapsed = elapsed;
    result.improved = complete_level(level, elapsed);
    if (elapsed > 0.0 && std::isfinite(elapsed)) {
        // The run is credited to a player only if the one who started it is still authenticated
        // now; otherwise listeners get the course and time with an empty name.
        const std::string player = started_by == _authenticated_run_player() ? started_by : "";
        solo_run_completed.emit(level, elapsed, player);
    }
    // Read after complete_level(), so it already includes this run when it set a new best.
    result.best = best_time_seconds(level);
    result.has_next = next_playable_level(level) > 0;
    return result;
}

}  // namespace velmora

namespace velmora {

// ---- moving into and out of courses ----

void LevelManager::start_level(int level) {
    // Ignored for a locked course and while another load is pending, so two quick requests cannot
    // start two loads.
    if (!is_level_unlocked(level) || _loading_level > 0 || !_loading_path.empty()) return;
    const std::string path = scene_path(level);
    auto &loader = engine::ResourceLoader::instance();
    _loading_level = level;  // the failure below reports this course
    if (path.empty() || !loader.exists(path)) {
        _fail_load(engine::tr("Level file not found."));
        return;
    }
    if (loader.load_threaded_request(path) != engine::OK) {
        _fail_load(engine::tr("The level loader could not be started."));
        return;
    }
    // Set only once the loader has accepted the request. _fail_load() releases the request
    // whenever this path is set, so the two early failures above have nothing to release.
    _loading_path = path;
    _threaded_progress.clear();
    if (_loading_panel)
        _loading_panel->show_loading(level, level_title(level), is_bonus_level(level));
    set_process(true);
}

void LevelManager::start_next_level(int completed_level) {
    const int next = next_playable_level(completed_level);
    if (next == 0)
        return_to_menu();
    else
        start_level(next);
}

void LevelManager::_process(double) {
    // An empty path means no load is pending, so polling switches itself off.
    if (_loading_path.empty()) {
        set_process(false);
        return;
    }
    float progress = 0.0f;
    const engine::ThreadLoadStatus status =
        engine::ResourceLoader::instance().load_threaded_get_status(_loading_path, &progress);
    _threaded_progress = {static_cast<double>(progress)};
    if (_loading_panel) _loading_panel->set_progress(std::clamp(_threaded_progress[0], 0.0, 1.0));
    // One outcome per frame: a finished or failed load leaves through a method that stops
    // processing, and a load in progress is simply asked again next frame.
    switch (status) {
        case engine::ThreadLoadStatus::LOADED:
            _finish_load();
            break;
        case engine::ThreadLoadStatus::FAILED:
        case engine::ThreadLoadStatus::INVALID_RESOURCE:
            _fail_load(engine::tr("Unable to load this level on the device."));
            break;
        case engine::ThreadLoadStatus::IN_PROGRESS:
            break;
    }
}

void LevelManager::_finish_load() {
    set_process(false);
    const int level = _loading_level;
    const std::string path = _loading_path;
    engine::ResourceRef loaded = engine::ResourceLoader::instance().load_threaded_get(path);
    auto packed = loaded.get<engine::PackedScene>();
    if (!packed) {
        _fail_load(engine::tr("The level data is invalid."));
        return;
    }
    // The old run and the loading state are cleared before the page changes. Doing it afterwards
    // could wipe a clock that the new page had already started.
    _active_level = level;
    _clear_run_clock();
    _loading_level = 0;
    _loading_path.clear();
    _threaded_progress.clear();
    // The course music starts before the page changes; the Start Portal's own request then
    // finds it playing.
    if (auto *music = services().find<AudioManager>())
        music->start_for_scene(engine::ResourceLoader::canonical_path(path));
    engine::Node *page = packed->instantiate();
    // A page that could not be instantiated is caught by the first test, so change_scene_to_node()
    // is not called with null.
    if (!page || tree()->change_scene_to_node(page) != engine::OK) {
        // The course music has already started; the page that stays asks for its own again.
        if (auto *music = services().find<AudioManager>()) {
            const engine::Node *current = tree()->current_scene();
            if (current && !current->scene_file_path().empty())
                music->start_for_scene(current->scene_file_path());
        }
        // Reset to 0 above, so it is put back for _fail_load() to report the right course. The
        // path stays empty, and nothing is released a second time.
        _loading_level = level;
        _fail_load(engine::tr("The level could not be opened."));
        return;
    }
    if (_loading_panel) _loading_panel->finish_loading();
}

void LevelManager::_fail_load(const std::string &message) {
    // Kept in a local because the member is reset before the log line and the signal need it.
    const int level = _loading_level;
    set_process(false);
    if (!_loading_path.empty())
        engine::ResourceLoader::instance().load_threaded_release(_loading_path);
    _loading_level = 0;
    _loading_path.clear();
    _threaded_progress.clear();
    engine::log_error("Level %02d load failed: %s", level, message);
    if (_loading_panel) _loading_panel->show_error(message);
    // Emitted last, when the loading state is already empty, so a listener may call start_level()
    // again straight from its handler.
    level_load_failed.emit(level, message);
}

void LevelManager::restart_current_level() {
    if (CommunityRunService *community = _active_community()) {
        community->restart_active_level();
        return;
    }
    // The course and the recorded player stay; the new page's Start Portal starts the clock.
    _run_running = false;
    _run_started = false;
    _run_started_msec = 0;
    _run_pause_open = false;
    _run_pause_started_msec = 0;
    _run_paused_total_msec = 0;
    if (!is_inside_tree()) return;
    // The pause belongs to the tree, not to the page, so it has to be lifted or the reloaded
    // course would start paused.
    tree()->set_pause(false);
    const engine::Error error = tree()->reload_current_scene();
    if (error != engine::OK)
        engine::log_error("Unable to restart the current level: %s", engine::error_text(error));
}

void LevelManager::return_to_menu() {
    if (!is_inside_tree()) return;
    // Lifted before the community branch so that both ways out leave the tree running.
    tree()->set_pause(false);
    if (CommunityRunService *community = _active_community()) {
        community->leave_active_level();
        return;
    }
    // Leaving drops the run without recording a time or a completion.
    _clear_run_clock();
    _active_level = 0;
    if (auto *music = services().find<AudioManager>())
        music->enter_menu();
    const engine::Error error = tree()->change_scene_to_file(MENU_SCENE);
    if (error != engine::OK)
        engine::log_error("Unable to open the course menu: %s", engine::error_text(error));
}

}  // namespace velmora
