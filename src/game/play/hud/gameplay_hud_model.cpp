/*
 * Keeps the HUD's rules as plain flags and derives answers from them. The `may_*` guards and
 * state() only read the flags; the event methods only write them and check nothing, so a caller
 * has to ask the matching guard first and report events in the order they happen. Lives and the
 * pause layer meet in `_run_failed` and `_gameplay_enabled`. The static functions depend on their
 * arguments alone, not on a model's flags.
 */
#include "game/play/hud/gameplay_hud_model.h"

#include <algorithm>

#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "game/core/level_manager.h"

namespace velmora {

namespace {

bool is_editor_test(HudRunKind kind) {
    return kind == HudRunKind::EditorTestToEditor || kind == HudRunKind::EditorTestToLibrary;
}

}  // namespace

// Zero is the mark for unlimited, and a negative count is raised to it: -3 gives unlimited lives.
// The pause flags and `_gameplay_enabled` are left as they were.
void GameplayHudModel::configure_lives(int starting) {
    starting = std::max(0, starting);
    _starting_lives = starting;
    _remaining_lives = starting;
    _unlimited_lives = starting == 0;
    _run_failed = false;
}

// With 5 lives, four calls answer true and leave 1; the fifth reaches 0, marks the failure and
// answers false. Unlimited runs return before the count is touched.
bool GameplayHudModel::consume_life() {
    if (_run_failed) return false;
    if (_unlimited_lives) return true;
    _remaining_lives = std::max(0, _remaining_lives - 1);
    if (_remaining_lives > 0) return true;
    _run_failed = true;
    // Until opening() is called, state() therefore answers GameplayOff, and may_toggle_pause()
    // refuses.
    _gameplay_enabled = false;
    return false;
}

// The pause layer is not touched: with the panel still open, state() goes from Failed to Paused
// and may_resume() starts to agree.
void GameplayHudModel::restore_lives() {
    _run_failed = false;
    _remaining_lives = _starting_lives;
    _gameplay_enabled = true;
}

// The order of the tests is the priority. Leaving comes first because leaving() also sets the
// transition flags and leave_lifted() clears `_pause_open`, so a later test would report Closing,
// Playing or GameplayOff.
GameplayHudModel::State GameplayHudModel::state() const {
    if (_leaving) return State::Leaving;
    if (!_pause_open) return _gameplay_enabled ? State::Playing : State::GameplayOff;
    if (_pause_transitioning) return _closing ? State::Closing : State::Opening;
    if (_overlay_open) return State::Overlay;
    if (_ad_pending) return State::RewardPending;
    return _run_failed ? State::Failed : State::Paused;
}

bool GameplayHudModel::may_toggle_pause() const {
    return _gameplay_enabled && !_pause_transitioning && !_overlay_open;
}

// Does not ask for enabled gameplay, since the failure panel has to open after consume_life() has
// switched gameplay off.
bool GameplayHudModel::may_open() const {
    return !_pause_open && !_pause_transitioning;
}

// A failed run can't be resumed, only continued, restarted or left. This also covers a reward
// requested through may_continue(), which requires a failed run.
bool GameplayHudModel::may_resume() const {
    return _pause_open && !_pause_transitioning && !_run_failed && !_overlay_open;
}

bool GameplayHudModel::may_leave() const {
    return _pause_open && !_pause_transitioning && !_ad_pending && !_overlay_open;
}

bool GameplayHudModel::may_continue() const {
    return _run_failed && _pause_open && !_pause_transitioning && !_ad_pending && !_overlay_open;
}

bool GameplayHudModel::may_open_overlay() const {
    return _pause_open && !_pause_transitioning && !_ad_pending && !_overlay_open;
}

// The layer counts as open from the first moment of its animation, so a second may_open() is
// refused at once. Clearing `_closing` makes state() say Opening.
void GameplayHudModel::opening() {
    _pause_transitioning = true;
    _pause_open = true;
    _closing = false;
}

void GameplayHudModel::opened() {
    _pause_transitioning = false;
}

void GameplayHudModel::closing() {
    _pause_transitioning = true;
    _closing = true;
}

void GameplayHudModel::closed() {
    _pause_open = false;
    _pause_transitioning = false;
    _closing = false;
}

// Every guard refuses while `_pause_transitioning` is set. Only leave_failed() takes `_leaving`
// back.
void GameplayHudModel::leaving() {
    _pause_transitioning = true;
    _closing = true;
    _leaving = true;
}

void GameplayHudModel::leave_lifted() {
    _pause_open = false;
}

// `_run_failed` is kept, so a failed run stays failed. The caller must have noted the gameplay
// flag before leaving and passes it back here.
void GameplayHudModel::leave_failed(bool gameplay_before) {
    _leaving = false;
    _closing = false;
    _pause_open = false;
    _pause_transitioning = false;
    _gameplay_enabled = gameplay_before;
}

void GameplayHudModel::reward_requested() {
    _ad_pending = true;
}

// The pending flag falls on either answer; otherwise a declined reward would keep may_leave() and
// may_continue() refusing.
void GameplayHudModel::reward_answered(bool rewarded) {
    _ad_pending = false;
    if (rewarded) restore_lives();
}

HudPanelTexts GameplayHudModel::panel_texts(const HudPanelInput &in) {
    using engine::tr;
    HudPanelTexts out;
    const bool test = is_editor_test(in.kind);
    switch (in.kind) {
        case HudRunKind::FixedCourse:
            out.level_line = engine::safe_format(tr("LEVEL %02d"), {in.level});
            break;
        case HudRunKind::BonusCourse:
            // Bonus courses are numbered on from the main ones, so the level right after the last
            // main course reads B1.
            out.level_line =
                engine::safe_format(tr("BONUS B%d"), {in.level - LevelManager::MAIN_LEVEL_COUNT});
            break;
        case HudRunKind::Practice:
            out.level_line = tr("PRACTICE");
            break;
        case HudRunKind::CommunityCourse:
            out.level_line = tr("COMMUNITY LEVEL");
            break;
        case HudRunKind::EditorTestToEditor:
            out.level_line = tr("EDITOR TEST");
            break;
        case HudRunKind::EditorTestToLibrary:
            out.level_line = tr("LEVEL TEST");
            break;
    }
    out.title = in.title;
    out.resume = tr(test ? "RESUME TEST" : "RESUME");
    out.restart = tr(test ? "RESTART TEST" : "RESTART LEVEL");
    switch (in.kind) {
        case HudRunKind::CommunityCourse:
        case HudRunKind::EditorTestToLibrary:
            out.leave = tr("BACK TO COMMUNITY");
            break;
        case HudRunKind::EditorTestToEditor:
            out.leave = tr("BACK TO EDITOR");
            break;
        default:
            out.leave = tr("MAIN MENU");
            break;
    }
    out.world_times_shown = in.kind != HudRunKind::Practice && !test;
    out.accent = in.kind == HudRunKind::BonusCourse ? BONUS_ACCENT : NORMAL_ACCENT;

    out.resume_shown = !in.run_failed;
    out.continue_shown = in.run_failed && !test && in.reward_available;
    // Filled in even when the offer is hidden; `continue_shown` decides whether it is used.
    out.continue_offer = engine::safe_format(tr("RECOVER %d LIVES"), {in.starting_lives}) + "\n" +
                         tr("WATCH A VIDEO");
    out.icon_shown = !in.run_failed;
    out.best_block_shown = !test && !in.run_failed;

    if (!in.run_failed) {
        out.subtitle = tr(test ? "TEST PAUSED" : "RUN PAUSED  /  TIMER STOPPED");
        if (in.kind == HudRunKind::EditorTestToEditor)
            out.hint = tr("Your draft is kept. Return to the editor to keep building.");
        else if (in.kind == HudRunKind::EditorTestToLibrary)
            out.hint = tr("Your creation is saved. Return to My Creations to manage it.");
    } else {
        // Must come after the accent chosen by kind, as failure overrides the bonus colour too.
        out.accent = FAILURE_ACCENT;
        out.subtitle = tr("NO LIVES REMAINING");
        // `continue_shown` is false for editor tests, so testing it first takes nothing from their
        // branches.
        if (out.continue_shown)
            out.hint = engine::safe_format(
                tr("Complete the video to return to your last checkpoint with %d lives."),
                {in.starting_lives});
        else if (in.kind == HudRunKind::EditorTestToEditor)
            out.hint = tr("Restart the test or return to the editor. Your draft is kept.");
        else if (in.kind == HudRunKind::EditorTestToLibrary)
            out.hint = tr("Restart the test or return to My Creations. Your draft is kept.");
        else
            out.hint = tr("Restart the level to try again with all your lives.");
    }
    // Derived last from the text: a paused run outside the editor tests sets no hint, so the line
    // is hidden.
    out.hint_shown = !out.hint.empty();
    return out;
}

// The list in the loop sets the order. A vector that is too short counts as hidden for the rest:
// {false, true, true, true} gives Restart, Resume, Return.
std::vector<HudButton> GameplayHudModel::focus_ring(const std::vector<bool> &shown) {
    std::vector<HudButton> ring;
    for (HudButton button : {HudButton::Continue, HudButton::Restart, HudButton::Resume,
                             HudButton::Return, HudButton::WorldTimes}) {
        const auto index = static_cast<std::size_t>(button);
        if (index < shown.size() && shown[index]) ring.push_back(button);
    }
    return ring;
}

bool GameplayHudModel::touch_controls_shown(const HudTouchInput &in) {
    if (in.pause_open || !in.touch_platform) return false;
    // Hiding beats "always visible", and both count only when settings are present. "Always
    // visible" in turn overrides an external input device, but not an open pause or a platform
    // without touch.
    if (in.settings_present && in.touch_hidden) return false;
    const bool always = in.settings_present && in.touch_always_visible;
    return always || !in.external_input;
}

// Unlike the touch controls, this button does not depend on the platform or on external input.
bool GameplayHudModel::pause_button_shown(const HudTouchInput &in) {
    return !in.pause_open && in.gameplay_enabled && !(in.settings_present && in.touch_hidden);
}

std::string GameplayHudModel::running_time(double seconds) {
    return seconds <= 0.0 ? "00:00.000" : LevelManager::format_time(seconds);
}

// Zero means no record here, whereas running_time() shows it as a clock at its start.
std::string GameplayHudModel::best_time(double seconds) {
    return seconds > 0.0 ? LevelManager::format_time(seconds) : "--:--.---";
}

}  // namespace velmora
