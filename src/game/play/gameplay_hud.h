// The interface layer over every course run, a direct child of the ball "Ball" in the player
// scene: the running and best time, the pause button, the touch controls (whose reports it hands
// to `InputManager`), the lives row, and the pause panel, which turns into the failure panel when
// the last life is spent. From the failure panel a rewarded advert brings every life back at the
// last checkpoint; both panels restart the course or leave it through `LevelManager`.
//
// It owns the tree pause of a run: from the moment the panel starts to open until resuming (or
// leaving) lifts it, the tree and the run clock are paused together, and the HUD, its panel
// animations and the pause key keep running meanwhile. A HUD that leaves the tree with its panel
// open lifts the pause itself.
//
// What it decides lives in `GameplayHudModel`; the nodes are `GameplayHudView`. Services are
// looked up when it enters the tree and may be missing (the touch controls then keep their
// defaults, the course counts as practice, restart and return go ahead without an advert).
//
// When restart or return does not replace the page after all (a reload that failed, a leave the
// community service refused), the HUD does not stay locked with its panel faded out: once no page
// change is under way it opens its panel again as it was, with gameplay as before.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/render/canvas_layer.h"
#include "game/play/hud/gameplay_hud_model.h"
#include "game/play/hud/gameplay_hud_view.h"

namespace engine {
class Button;
class Tween;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class GameSettings;
class InputManager;
class LevelManager;
class LivesDisplay;
class MapRankingsOverlay;

class GameplayHud : public engine::CanvasLayer {
public:
    static constexpr int DRAW_ORDER = 20;
    static constexpr const char *RANKINGS_OVERLAY_SCENE = "Menu/map_rankings_overlay";

    // True as the pause layer starts to open; false once it has closed and the tree runs again.
    engine::Signal<bool> pause_state_changed;

    GameplayHud();
    ~GameplayHud() override;

    // Spends one life: true while the run goes on, false once it has failed (the failure panel
    // then opens at the end of the frame).
    virtual bool consume_life();
    int remaining_lives() const { return _model.remaining_lives(); }
    int starting_lives() const { return _model.starting_lives(); }
    bool has_unlimited_lives() const { return _model.unlimited_lives(); }
    // The pause key, the pause button and the touch controls act only while it is on.
    virtual void set_gameplay_enabled(bool enabled);
    bool gameplay_enabled() const { return _model.gameplay_enabled(); }
    // Every finger off the touch controls and the touch state of the input model cleared.
    void reset_touch_input();
    // Opens the pause panel, or resumes when it is open.
    virtual void toggle_pause();
    bool touch_controls_active() const;

    // ---- what tools and tests look at ----
    const GameplayHudModel &model() const { return _model; }
    const GameplayHudView &view() const { return _view; }
    bool pause_open() const { return _model.pause_open(); }
    int level() const { return _level; }
    LivesDisplay *lives_display() const { return _lives_display; }
    engine::Button *world_times_button() const { return _world_times_button; }
    engine::VBoxContainer *reward_offer() const { return _reward_offer; }
    MapRankingsOverlay *world_times_overlay() const { return _world_times_overlay.get(); }

    const char *class_name() const override { return "GameplayHud"; }

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _unhandled_input(const engine::InputEvent &event) override;
    void _notification(int what) override;

private:
    engine::Node *_course_scene() const;
    HudRunKind _run_kind() const;
    void _configure_lives();
    void _show_best_time();
    void _fill_panel_texts();
    void _apply_accent(const engine::Color &accent);
    void _rebuild_focus_ring();
    void _focus_main_action();
    void _apply_touch_visibility();
    void _refresh_after_language();

    void _open_pause();
    engine::Task<> _opening();
    engine::Task<> _resume();
    engine::Task<> _leave(bool restarting);
    engine::Task<> _recover_after_leave(bool gameplay_before);
    engine::Task<> _rewarded_continue();
    void _open_world_times();
    void _set_reward_buttons_enabled(bool enabled);
    std::shared_ptr<engine::Tween> _animate(bool opening);

    GameplayHudModel _model;
    GameplayHudView _view;
    int _level = 0;
    bool _setup_done = false;
    bool _language_queued = false;
    bool _open_queued = false;
    // The hint the reward answer put up, kept until the texts are filled again.
    std::string _reward_error;
    LivesDisplay *_lives_display = nullptr;
    engine::Button *_world_times_button = nullptr;
    engine::VBoxContainer *_reward_offer = nullptr;
    engine::WeakRef<MapRankingsOverlay> _world_times_overlay;
    std::shared_ptr<engine::Tween> _panel_tween;
    GameSettings *_settings = nullptr;
    LevelManager *_levels = nullptr;
    InputManager *_input = nullptr;
};

}  // namespace velmora
