// The panel that closes every run reaching the Finish Portal: which run it was, its time, the
// best time and a new record, the next course (fixed courses only), the way back (course menu,
// community browser or editor) and, right after a community level from the web service, one
// vote for it. Registered as "Menu/level_complete_overlay"; the Finish Portal adds it to the
// course page and calls `setup` once, and it lives until that page is replaced.
//
// NEXT, MENU or the cancel action make it leave: it fades out and hands over to the course
// table, refusing every further action meanwhile. A next course that fails to load brings it
// back. What it shows follows from RunResultsModel; the course table and the vote service are
// looked up when needed and may be missing.
#pragma once

#include <memory>
#include <string>

#include "engine/core/task.h"
#include "engine/render/canvas_layer.h"
#include "game/core/run_result.h"
#include "game/play/map_start_stop.h"

namespace engine {
class Button;
class Control;
class GridContainer;
class Label;
class PanelContainer;
class Tween;
}  // namespace engine

namespace velmora {

class CommunityVotes;
class LevelManager;

class LevelCompleteOverlay final : public engine::CanvasLayer, public RunResultsPanel {
public:
    static constexpr const char *PATH = "Menu/level_complete_overlay";
    // Above the HUD, below the loading panel that covers the page when the next course loads.
    static constexpr int DRAW_ORDER = 300;
    static constexpr double FADE_IN_SECONDS = 0.28;
    static constexpr double SCALE_IN_SECONDS = 0.36;
    static constexpr float START_SCALE = 0.94f;
    static constexpr double FADE_OUT_SECONDS = 0.22;
    static constexpr const char *RECORD_TEXT = "NEW RECORD";

    LevelCompleteOverlay();
    const char *class_name() const override { return "LevelCompleteOverlay"; }

    void setup(const RunResult &result) override;

    // Read-only views for tests and tools.
    bool is_leaving() const { return _leaving; }
    bool is_vote_pending() const { return _vote_pending; }
    int completed_level() const { return _completed_level; }
    const std::string &vote_level_id() const { return _vote_level_id; }
    float root_opacity() const;
    engine::Control *root() const { return _root; }
    engine::PanelContainer *panel() const { return _panel; }
    engine::Label *label(const char *name) const;
    engine::Button *next_button() const { return _next; }
    engine::Button *menu_button() const { return _menu; }
    engine::Button *vote_button() const { return _vote; }

    void _on_next_pressed();
    void _on_menu_pressed();
    engine::Task<> _on_vote_pressed();

protected:
    void _enter_tree() override;
    void _input(const engine::InputEvent &event) override;
    void _notification(int what) override;

private:
    void _build();
    void _layout();
    void _fade_in();
    void _leave(bool for_next);
    void _on_level_load_failed(int level, const std::string &message);
    void _apply_heading_line(engine::Label *label, const std::string &text, bool by_label);
    void _refresh_vote();
    void _set_neighbours();
    void _set_opacity(float opacity);
    LevelManager *_levels() const;
    CommunityVotes *_votes() const;

    int _completed_level = 0;
    bool _community_run = false;
    bool _editor_test = false;
    RunResult _localized_result;
    std::string _vote_level_id;
    bool _vote_pending = false;
    bool _leaving = false;

    bool _entered = false;
    bool _set_up = false;
    bool _bonus_run = false;
    bool _vote_offered = false;
    bool _leaving_for_next = false;
    float _opacity = 1.0f;
    std::shared_ptr<engine::Tween> _fade;

    engine::Control *_root = nullptr;
    engine::PanelContainer *_panel = nullptr;
    engine::Label *_eyebrow = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_time_value = nullptr;
    engine::Label *_best_value = nullptr;
    engine::Label *_best_label = nullptr;
    engine::GridContainer *_times = nullptr;
    engine::Label *_record = nullptr;
    engine::Label *_vote_count = nullptr;
    engine::Label *_vote_status = nullptr;
    engine::Button *_next = nullptr;
    engine::Button *_menu = nullptr;
    engine::Button *_vote = nullptr;
};

}  // namespace velmora
