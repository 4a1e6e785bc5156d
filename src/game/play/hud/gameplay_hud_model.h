// What the in-course HUD knows and decides, without a single node: the lives of the run, the
// state of its pause layer (pause panel, failure panel, the awaited steps between), the guards
// that refuse a second action while one is under way, the panel's texts for each kind of run,
// the order of the panel's focus ring and whether the touch controls show.
//
// The HUD node (`GameplayHud`) keeps one model, asks it before every action and tells it what
// happened; the view only mirrors the answers. So every rule here is tested without a tree:
//
//   GameplayHudModel model;
//   model.configure_lives(5);
//   for (int i = 0; i < 5; ++i) model.consume_life();   // the fifth answers false
//   model.state();                                       // State::Playing until the panel opens
//
// Texts come out translated, numbers filled in after translation.
#pragma once

#include <string>
#include <vector>

#include "engine/math/color.h"

namespace velmora {

// What kind of run the HUD is over; it picks the panel's lines and buttons.
enum class HudRunKind {
    FixedCourse,
    BonusCourse,
    Practice,
    CommunityCourse,
    EditorTestToEditor,   // an editor test that returns to the editor
    EditorTestToLibrary,  // an editor test started from the player's creations
};

// The panel's buttons, in the order of the focus ring.
enum class HudButton { Continue, Restart, Resume, Return, WorldTimes };

struct HudPanelInput {
    HudRunKind kind = HudRunKind::Practice;
    int level = 0;
    std::string title;  // finished: translated where it must be, in upper case
    int starting_lives = 0;
    bool run_failed = false;
    bool reward_available = false;
};

struct HudPanelTexts {
    std::string level_line;
    std::string title;
    std::string subtitle;
    std::string hint;
    std::string resume;
    std::string restart;
    std::string leave;
    std::string continue_offer;  // two lines
    engine::Color accent;
    bool resume_shown = true;
    bool continue_shown = false;
    bool world_times_shown = true;
    bool icon_shown = true;
    bool best_block_shown = true;
    bool hint_shown = false;
};

// What the touch-control rule looks at.
struct HudTouchInput {
    bool settings_present = true;
    bool touch_hidden = false;
    bool touch_always_visible = false;
    bool touch_platform = false;  // "android", "mobile" or "web_android"
    bool external_input = false;  // a controller or a hardware keyboard is there
    bool pause_open = false;
    bool gameplay_enabled = true;
};

class GameplayHudModel {
public:
    static constexpr engine::Color NORMAL_ACCENT = engine::Color::from_rgb24(0x41e9ff);
    static constexpr engine::Color BONUS_ACCENT = engine::Color::from_rgb24(0xffd166);
    static constexpr engine::Color FAILURE_ACCENT = engine::Color::from_rgb24(0xff6478);
    static constexpr int COMMUNITY_DEFAULT_LIVES = 5;
    static constexpr double OPEN_SECONDS = 0.24;
    static constexpr double CLOSE_SECONDS = 0.14;

    enum class State {
        Playing,
        GameplayOff,
        Opening,
        Paused,
        Failed,
        RewardPending,
        Overlay,
        Closing,
        Leaving,
    };

    // ---- lives ----
    // Starting lives (0 or less: unlimited); the run begins anew with them.
    void configure_lives(int starting);
    // Spends a life. True while the run goes on; false once it has failed (the HUD then opens
    // the failure panel). After a failure nothing changes and the answer stays false.
    bool consume_life();
    // A rewarded continue: the run goes on with every starting life.
    void restore_lives();
    int remaining_lives() const { return _remaining_lives; }
    int starting_lives() const { return _starting_lives; }
    bool unlimited_lives() const { return _unlimited_lives; }
    bool run_failed() const { return _run_failed; }

    // ---- flags ----
    void set_gameplay_enabled(bool enabled) { _gameplay_enabled = enabled; }
    bool gameplay_enabled() const { return _gameplay_enabled; }
    bool pause_open() const { return _pause_open; }
    bool transitioning() const { return _pause_transitioning; }
    bool ad_pending() const { return _ad_pending; }
    bool overlay_open() const { return _overlay_open; }
    State state() const;

    // ---- guards: whether an action may start now ----
    bool may_toggle_pause() const;
    bool may_open() const;
    bool may_resume() const;
    bool may_leave() const;
    bool may_continue() const;
    bool may_open_overlay() const;

    // ---- what happened ----
    void opening();       // the layer starts to open
    void opened();        // its animation ended
    void closing();       // resume starts its animation
    void closed();        // the layer is hidden again
    void leaving();       // restart or return: transitioning for good
    void leave_lifted();  // the pause is lifted before the course table replaces the page
    // The page was not replaced after all: the layer is taken as closed again, transitions end
    // and gameplay gets back what it had before leaving.
    void leave_failed(bool gameplay_before);
    void reward_requested();
    void reward_answered(bool rewarded);
    void overlay_opened() { _overlay_open = true; }
    void overlay_closed() { _overlay_open = false; }

    // ---- pure rules ----
    static HudPanelTexts panel_texts(const HudPanelInput &input);
    // The shown buttons in ring order; `shown` is indexed by `HudButton`.
    static std::vector<HudButton> focus_ring(const std::vector<bool> &shown);
    static bool touch_controls_shown(const HudTouchInput &input);
    static bool pause_button_shown(const HudTouchInput &input);
    // "00:00.000" for zero or less, else the course table's format.
    static std::string running_time(double seconds);
    static std::string best_time(double seconds);  // "--:--.---" when there is none

private:
    int _remaining_lives = 0;
    int _starting_lives = 0;
    bool _unlimited_lives = true;
    bool _run_failed = false;
    bool _gameplay_enabled = true;
    bool _pause_open = false;
    bool _pause_transitioning = false;
    bool _ad_pending = false;
    bool _overlay_open = false;
    bool _closing = false;
    bool _leaving = false;
};

}  // namespace velmora
