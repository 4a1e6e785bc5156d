/*
 * Decides when a full-screen advert may interrupt the game, asks a provider to show it and keeps
 * the pacing across sessions. _process, before_level_results, before_run_transition and
 * after_publication feed one Cadence record; its rules, with _may_show and is_available, decide
 * whether _show runs. _show holds the caller on a shared AdRequest until the provider, the
 * timeout, the loss of the owner's scene or a provider change finishes it. Only _impression resets
 * the counters, so a failed request leaves them full for the next occasion.
 */
#include "game/services/interstitial_ads.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/scene_tree_timer.h"
#include "engine/core/service_registry.h"
#include "engine/io/config_file.h"
#include "game/core/community_run_service.h"
#include "game/core/level_manager.h"

namespace velmora {

namespace {

constexpr const char *SECTION = "cadence";
constexpr const char *KEY = "state";

const engine::Variant *member(const engine::VariantDictionary &state, const char *key) {
    auto it = state.find(engine::Variant(key));
    return it == state.end() ? nullptr : &it->second;
}

// A finite, non-negative number, else 0.
double read_seconds(const engine::VariantDictionary &state, const char *key) {
    const engine::Variant *value = member(state, key);
    if (!value || !(value->is<double>() || value->is<std::int64_t>())) return 0.0;
    const double number = value->as_real();
    return std::isfinite(number) && number > 0.0 ? number : 0.0;
}

// Rounds down and limits before the cast, so a huge saved number cannot overflow the int. With a
// cap of 3, a saved 2.9 gives 2 and a saved 8 gives 3.
int read_counter(const engine::VariantDictionary &state, const char *key, int cap) {
    return int(std::min(std::floor(read_seconds(state, key)), double(cap)));
}

bool read_flag(const engine::VariantDictionary &state, const char *key) {
    const engine::Variant *value = member(state, key);
    return value && value->is_truthy();
}

}  // namespace

// ---- Cadence -----------------------------------------------------------------------------------

void InterstitialAds::Cadence::prune(double now) {
    // The stamps are in ascending order, so the first one younger than an hour ends the part to
    // drop. If none is younger, the whole list goes.
    auto keep = std::find_if(impressions.begin(), impressions.end(),
                             [now](double stamp) { return now - stamp < HOUR_SECONDS; });
    impressions.erase(impressions.begin(), keep);
}

// Common to level and publication adverts: the cap within the sliding hour, then the minimum gap
// since the last advert of either kind. The gap is skipped until one has been shown.
bool InterstitialAds::Cadence::shared_rule(double now) {
    prune(now);
    if (int(impressions.size()) >= HOURLY_CAP) return false;
    return !has_shown_automatic || now - last_automatic_time >= LATER_PLAY_SECONDS;
}

bool InterstitialAds::Cadence::level_ad_due(double now) {
    if (!shared_rule(now)) return false;
    // The playing-time threshold delays only the first level advert. A publication advert shown
    // earlier does not lift it, because that leaves has_shown_level_ad unset.
    if (!has_shown_level_ad && active_play_seconds < FIRST_PLAY_SECONDS) return false;
    // One full counter is enough. They are not added together, so three counters each one short
    // still give no advert.
    return completions_since_automatic >= COMPLETIONS_REQUIRED ||
           restarts_since_automatic >= RESTARTS_REQUIRED ||
           level_changes_since_automatic >= LEVEL_CHANGES_REQUIRED;
}

bool InterstitialAds::Cadence::publication_ad_due(double now) {
    if (!shared_rule(now)) return false;
    // Zero stands for no publication advert so far, in which case the interval does not apply.
    return last_publication_time <= 0.0 ||
           now - last_publication_time >= PUBLICATION_INTERVAL_SECONDS;
}

// The key names must match those read in from_dictionary, where a missing key silently becomes
// zero, false or an empty list.
engine::VariantDictionary InterstitialAds::Cadence::to_dictionary() const {
    engine::VariantArray stamps(impressions.begin(), impressions.end());
    engine::VariantArray keys;
    for (const auto &key : publication_keys) keys.emplace_back(key);
    return {
        {engine::Variant("active_play_seconds"), engine::Variant(active_play_seconds)},
        {engine::Variant("completions"), engine::Variant(completions_since_automatic)},
        {engine::Variant("restarts"), engine::Variant(restarts_since_automatic)},
        {engine::Variant("level_changes"), engine::Variant(level_changes_since_automatic)},
        {engine::Variant("has_shown"), engine::Variant(has_shown_automatic)},
        {engine::Variant("has_shown_level"), engine::Variant(has_shown_level_ad)},
        {engine::Variant("last_automatic"), engine::Variant(last_automatic_time)},
        {engine::Variant("last_publication"), engine::Variant(last_publication_time)},
        {engine::Variant("impressions"), engine::Variant(std::move(stamps))},
        {engine::Variant("publication_keys"), engine::Variant(std::move(keys))},
    };
}

InterstitialAds::Cadence InterstitialAds::Cadence::from_dictionary(
    const engine::VariantDictionary &state, double now) {
    Cadence out;
    out.active_play_seconds = read_seconds(state, "active_play_seconds");
    out.completions_since_automatic = read_counter(state, "completions", COMPLETIONS_REQUIRED);
    out.restarts_since_automatic = read_counter(state, "restarts", RESTARTS_REQUIRED);
    out.level_changes_since_automatic =
        read_counter(state, "level_changes", LEVEL_CHANGES_REQUIRED);
    out.has_shown_automatic = read_flag(state, "has_shown");
    out.has_shown_level_ad = read_flag(state, "has_shown_level");
    // A stamp from a clock that was set ahead would otherwise hold adverts back until the
    // clock caught up with it, possibly for years.
    out.last_automatic_time = std::min(read_seconds(state, "last_automatic"), now);
    out.last_publication_time = std::min(read_seconds(state, "last_publication"), now);
    if (const engine::Variant *list = member(state, "impressions")) {
        for (const engine::Variant &stamp : list->as_array()) {
            if (!(stamp.is<double>() || stamp.is<std::int64_t>())) continue;
            const double value = stamp.as_real();
            if (std::isfinite(value) && value > 0.0)
                out.impressions.push_back(std::min(value, now));
        }
        // prune stops at the first recent stamp, so in an unsorted list old impressions could stay
        // behind it and count against the hourly cap.
        std::sort(out.impressions.begin(), out.impressions.end());
    }
    if (const engine::Variant *list = member(state, "publication_keys")) {
        for (const engine::Variant &key : list->as_array()) {
            const std::string *text = key.get_if<std::string>();
            if (!text || text->empty()) continue;
            if (std::find(out.publication_keys.begin(), out.publication_keys.end(), *text) !=
                out.publication_keys.end())
                continue;
            out.publication_keys.push_back(*text);
        }
        // Keys are appended as they are used, so cutting from the front drops the oldest.
        if (out.publication_keys.size() > MAX_PUBLICATION_KEYS)
            out.publication_keys.erase(
                out.publication_keys.begin(),
                out.publication_keys.end() - std::ptrdiff_t(MAX_PUBLICATION_KEYS));
    }
    return out;
}

// ---- the service -------------------------------------------------------------------------------

void InterstitialAds::AdRequest::finish() {
    // The provider, the timer and the service can each end the same request; only the first emits.
    // The flag is set before the signal, so a listener that calls finish again changes nothing.
    if (finished) return;
    finished = true;
    completed.emit();
}

InterstitialAds::InterstitialAds() {
    set_name(SERVICE_NAME);
}

InterstitialAds::~InterstitialAds() {
    if (_request) _request->finish();
}

void InterstitialAds::_enter_tree() {
    // Frames must keep coming during a pause, because _process also ends requests whose scene has
    // gone and makes the periodic save.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    // Taken once, so re-entering the tree does not shift now(). It must come before _load_state,
    // which limits saved stamps to now(): with the clock not started that is 0, and the whole
    // history would collapse to 0.
    if (!_clock_started) {
        _clock_started = true;
        _start_unix = tree()->clock().unix_time();
        _start_usec = tree()->clock().ticks_usec();
    }
    if (!_loaded) _load_state();
}

// Wall time at the first entry plus the ticks since then, so changing the system clock during a
// session moves no stamp. A start at 1000 and 2,500,000 ticks later gives 1002.5.
double InterstitialAds::now() const {
    if (!_clock_started) return 0.0;
    const engine::SceneTree *t = tree() ? tree() : engine::SceneTree::main();
    if (!t) return _start_unix;
    return _start_unix + double(t->clock().ticks_usec() - _start_usec) / 1e6;
}

void InterstitialAds::_load_state() {
    // Set before reading, so a missing or unreadable file leaves the default cadence and is not
    // tried again on the next entry.
    _loaded = true;
    engine::ConfigFile file;
    if (file.load(SAVE_PATH) != engine::OK) return;
    const engine::Variant state = file.get_value(SECTION, KEY);
    const auto *dictionary = state.get_if<engine::VariantDictionary>();
    if (!dictionary) return;
    _cadence = Cadence::from_dictionary(*dictionary, now());
}

bool InterstitialAds::save_state() {
    // Reset even when the write fails, so _process retries after a full interval and not on the
    // very next frame.
    _since_save = 0.0;
    engine::ConfigFile file;
    file.set_value(SECTION, KEY, engine::Variant(_cadence.to_dictionary()));
    const engine::Error error = file.save(SAVE_PATH);
    if (error == engine::OK) return true;
    engine::log_warning("Could not save advertising cadence: %s", engine::error_name(error));
    return false;
}

void InterstitialAds::set_provider(Availability availability, ShowInterstitial show_interstitial) {
    // A caller still waiting on the old provider is released before that provider is replaced or
    // cleared.
    if (_request) _request->finish();
    if (!availability || !show_interstitial) {
        _availability = nullptr;
        _show_interstitial = nullptr;
        return;
    }
    _availability = std::move(availability);
    _show_interstitial = std::move(show_interstitial);
}

// An open request counts as unavailable, which keeps adverts to one at a time. An answer that is
// not a bool counts as no.
bool InterstitialAds::is_available() const {
    if (_request || !_availability || !_show_interstitial) return false;
    const engine::Variant answer = _availability();
    const bool *value = answer.get_if<bool>();
    return value && *value;
}

bool InterstitialAds::_owner_in_current_scene(const engine::Node *owner) const {
    return owner && tree() && owner->is_inside_tree() && tree()->is_in_current_scene(owner);
}

// Whether the current scene is a run that counts towards pacing. An active community level takes
// precedence over the scene path, and editor tests are excluded.
bool InterstitialAds::_valid_run() const {
    engine::Node *scene = tree() ? tree()->current_scene() : nullptr;
    if (!scene || !services().find<LevelManager>()) return false;
    auto *community = services().find<CommunityRunService>();
    if (community && community->has_active_level())
        return community->active_source() != "editor_test";
    return LevelManager::level_from_path(scene->scene_file_path()) > 0;
}

// The prefix keeps the two kinds of course apart: community id "7" gives "community:7" and solo
// level 7 gives "solo:7". Empty means there is no course to count.
std::string InterstitialAds::_course_key() const {
    auto *community = services().find<CommunityRunService>();
    if (community && community->has_active_level()) {
        if (community->active_source() == "editor_test") return "";
        const std::string id = community->active_level_id();
        return id.empty() ? "" : "community:" + id;
    }
    engine::Node *scene = tree() ? tree()->current_scene() : nullptr;
    if (!scene) return "";
    const int level = LevelManager::level_from_path(scene->scene_file_path());
    return level > 0 ? "solo:" + std::to_string(level) : "";
}

bool InterstitialAds::_may_show() const {
    return _foreground && tree() && !tree()->is_paused();
}

void InterstitialAds::_process(double delta) {
    // The owner is held weakly, so a freed scene fails this test just as one that is no longer
    // current does.
    if (_request && !_owner_in_current_scene(_request->owner_scene.get())) _request->finish();

    engine::Node *scene = tree()->current_scene();
    const bool valid = _valid_run();
    auto *levels = services().find<LevelManager>();
    const double run_time = valid && levels ? levels->current_elapsed_seconds() : 0.0;
    const bool allowed = valid && _foreground && !tree()->is_paused() && !_request;
    const engine::ObjectId scene_id = scene ? scene->id() : 0;
    // Adds the advance of the run clock, but no more than the frame took: from 12.0 to 12.5 in a
    // 0.016 s frame adds 0.016. A new scene or a clock that went back adds nothing on its first
    // frame.
    if (allowed && scene_id != 0 && scene_id == _sampled_scene && run_time >= _sampled_run_time)
        _cadence.active_play_seconds +=
            std::min(run_time - _sampled_run_time, std::max(delta, 0.0));
    // Sampled on frames that do not count as well, so a stretch spent paused or behind an advert
    // is not added in one step afterwards.
    _sampled_scene = scene_id;
    _sampled_run_time = run_time;

    // A course counts once its run has lasted a second, so briefly passing through one is ignored.
    // The first course only sets the key; solo:3 to solo:4 adds one, and replaying solo:4 adds
    // none, even after a scene without a course.
    if (allowed && run_time >= 1.0) {
        const std::string key = _course_key();
        if (!key.empty() && key != _last_course_key) {
            if (!_last_course_key.empty())
                _cadence.level_changes_since_automatic = std::min(
                    _cadence.level_changes_since_automatic + 1, Cadence::LEVEL_CHANGES_REQUIRED);
            _last_course_key = key;
        }
    }

    _since_save += std::max(delta, 0.0);
    if (_since_save >= SAVE_INTERVAL_SECONDS) save_state();
}

void InterstitialAds::_notification(int what) {
    switch (what) {
        case engine::NOTIFICATION_APPLICATION_FOCUS_OUT:
        case engine::NOTIFICATION_APPLICATION_PAUSED:
            _foreground = false;
            save_state();
            break;
        case engine::NOTIFICATION_APPLICATION_FOCUS_IN:
        case engine::NOTIFICATION_APPLICATION_RESUMED:
            // Forgetting the sample makes the first frame after the return count no playing time.
            _sampled_scene = 0;
            _sampled_run_time = 0.0;
            _foreground = true;
            break;
        case engine::NOTIFICATION_WM_CLOSE_REQUEST:
            save_state();
            break;
        default:
            break;
    }
}

// Counts a finished run once per scene instance, then shows an advert if one is due. The result is
// true only if an advert actually appeared.
engine::Task<bool> InterstitialAds::before_level_results(RunResult result,
                                                         engine::Node *owner_scene) {
    const bool valid = std::isfinite(result.elapsed) && result.elapsed > 0.0 &&
                       !result.editor_test && !result.section_test &&
                       (result.level > 0 || result.community);
    if (!valid || !_owner_in_current_scene(owner_scene)) co_return false;
    if (owner_scene->id() == _last_completion_scene) co_return false;
    _last_completion_scene = owner_scene->id();
    _cadence.completions_since_automatic =
        std::min(_cadence.completions_since_automatic + 1, Cadence::COMPLETIONS_REQUIRED);
    // Saved before any advert, so the completion is kept even if the process ends while one is
    // showing.
    save_state();
    if (!_may_show() || !_cadence.level_ad_due(now()) || !is_available()) co_return false;
    co_return co_await _show(engine::WeakRef<engine::Node>(owner_scene), false);
}

// Only records restarts and shows no advert, so the answer is false on every path. It acts only
// while the tree is paused, and the first accepted call for a scene uses up its turn, whether or
// not it was a restart.
engine::Task<bool> InterstitialAds::before_run_transition(engine::Node *owner_scene,
                                                          bool restarting) {
    if (!_owner_in_current_scene(owner_scene) || _course_key().empty() || !tree()->is_paused())
        co_return false;
    if (owner_scene->id() == _last_transition_scene) co_return false;
    _last_transition_scene = owner_scene->id();
    auto *levels = services().find<LevelManager>();
    // A restart within the first second of a run is not counted.
    if (restarting && levels && levels->current_elapsed_seconds() >= 1.0)
        _cadence.restarts_since_automatic =
            std::min(_cadence.restarts_since_automatic + 1, Cadence::RESTARTS_REQUIRED);
    save_state();
    co_return false;
}

engine::Task<bool> InterstitialAds::after_publication(std::string publication_key,
                                                      engine::Node *owner) {
    if (!_owner_in_current_scene(owner) || publication_key.empty()) co_return false;
    auto &keys = _cadence.publication_keys;
    if (std::find(keys.begin(), keys.end(), publication_key) != keys.end()) co_return false;
    // The key is spent before the advert checks, so a publication that finds no advert ready gets
    // no second chance under the same key.
    keys.push_back(publication_key);
    if (keys.size() > Cadence::MAX_PUBLICATION_KEYS)
        keys.erase(keys.begin(), keys.end() - std::ptrdiff_t(Cadence::MAX_PUBLICATION_KEYS));
    save_state();
    if (!_may_show() || !_cadence.publication_ad_due(now()) || !is_available()) co_return false;
    co_return co_await _show(engine::WeakRef<engine::Node>(owner), true);
}

engine::Task<bool> InterstitialAds::_show(engine::WeakRef<engine::Node> owner, bool publication) {
    auto request = std::make_shared<AdRequest>();
    request->owner_scene = owner;
    request->publication = publication;
    // Set before the provider is called, because its callbacks may run at once and _impression
    // accepts only the current request.
    _request = request;
    std::weak_ptr<AdRequest> weak = request;
    auto timer = tree()->create_timer(REQUEST_TIMEOUT_SECONDS, true, false, true);
    // Ends the wait if the provider never answers. The callbacks hold the request weakly, so one
    // that arrives after it is gone does nothing.
    engine::Connection timeout = timer->timeout.connect([weak] {
        if (auto r = weak.lock()) r->finish();
    });
    engine::WeakRef<InterstitialAds> self(this);
    // A copy, so that a set_provider call made from inside the provider cannot destroy the
    // function while it runs.
    ShowInterstitial show = _show_interstitial;
    show(
        [self, weak] {
            auto r = weak.lock();
            if (self && r) self->_impression(r);
        },
        [weak] {
            if (auto r = weak.lock()) r->finish();
        },
        [weak](const std::string &) {
            if (auto r = weak.lock()) r->finish();
        });
    // If the provider has already answered, completed was emitted before anyone listened, and
    // waiting for the next emission would never end.
    if (!request->finished) co_await request->completed.next();
    timeout.disconnect();
    if (_request == request) _request.reset();
    co_return request->shown;
}

void InterstitialAds::_impression(const std::shared_ptr<AdRequest> &request) {
    // Late and repeated reports are dropped, so one request adds at most one impression to the
    // hourly count.
    if (request != _request || request->finished || request->impression_counted) return;
    request->impression_counted = true;
    request->shown = true;
    const double stamp = now();
    _cadence.prune(stamp);
    _cadence.impressions.push_back(stamp);
    _cadence.has_shown_automatic = true;
    _cadence.last_automatic_time = stamp;
    if (request->publication)
        _cadence.last_publication_time = stamp;
    else
        _cadence.has_shown_level_ad = true;
    // Either kind of advert clears all three counters, so a publication advert also sets back the
    // next level advert.
    _cadence.completions_since_automatic = 0;
    _cadence.restarts_since_automatic = 0;
    _cadence.level_changes_since_automatic = 0;
    save_state();
}

}  // namespace velmora
