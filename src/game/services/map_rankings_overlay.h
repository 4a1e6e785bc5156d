// The world top ten of one course, all time: in solo mode a fixed course's (or the full game's)
// Play Games board through LeaderboardService, in community mode a published level's world
// times from the community service, with the player's own upload status, retry, connection and
// copyable details. Created by its caller, opened with `open_solo` or `open_community`, frees
// itself when closed. Pauses the game unless it already is, and restores only its own pause.
// Registered as "Menu/map_rankings_overlay".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json.h"
#include "engine/ui/control.h"
#include "game/services/map_rankings_model.h"

namespace engine {
class Button;
class Label;
class MarginContainer;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;
class HBoxContainer;
class FlowContainer;
}  // namespace engine

namespace velmora {

struct CommunityResult;

class MapRankingsOverlay final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/map_rankings_overlay";
    // Counted from the end of a load and not from its start, so a slow answer can't make refreshes
    // overlap.
    static constexpr double COMMUNITY_REFRESH_SECONDS = 15.0;
    static constexpr int DRAW_ORDER = 400;

    // Emitted after the pause is released and the overlay hidden, but before its deletion is
    // queued, so listeners can still read it.
    engine::Signal<> closed;

    MapRankingsOverlay();
    ~MapRankingsOverlay() override;
    const char *class_name() const override { return "MapRankingsOverlay"; }

    // An instance shows one board in its lifetime: after the first open, further calls to either
    // open method do nothing.
    void open_solo(int level, const std::string &title = "");
    void open_community(const std::string &level_id, const std::string &title = "");
    // Does nothing while `is_prompt_active` is true, so a caller can't count on `closed` following
    // each call.
    void close();
    static std::string format_milliseconds(std::int64_t value) {
        return map_rankings::format_milliseconds(value);
    }

    // Read-only views for the screens that hold it and for tests.
    bool is_loading() const { return _loading; }
    bool is_closing() const { return _closing; }
    bool owns_pause() const { return _owns_pause; }
    bool is_prompt_active() const { return _prompt_active; }
    bool is_refresh_timer_running() const { return _refresh_left >= 0; }
    const std::string &status_text() const;
    std::vector<map_rankings::Row> shown_rows() const { return _shown_rows; }
    std::vector<engine::Control *> focus_ring() const { return _ring; }
    engine::Button *close_button() const { return _close; }
    engine::Button *bottom_button() const { return _bottom; }
    engine::Button *retry_button() const { return _retry; }
    engine::Button *connect_button() const { return _connect; }
    engine::Button *details_button() const { return _details; }
    engine::Button *copy_button() const { return _copy; }
    engine::Button *dialog_close_button() const { return _dialog_close; }
    std::vector<engine::Button *> row_buttons() const { return _row_buttons; }
    bool is_status_box_shown() const;
    bool is_details_open() const;
    const std::string &status_box_text() const;
    const std::string &details_text() const;

    // Button handlers, public so that they can be called without a real press. Each checks the
    // state it depends on, since calls may come when its button is hidden or disabled.
    void _on_bottom_pressed();
    void _on_retry_pressed();
    engine::Task<void> _on_connect_pressed();
    void _on_details_pressed();
    void _on_copy_pressed();
    void _close_details();
    // Has no effect in solo mode, while hidden or while the application is paused.
    void _request_community_refresh(bool resume_sync = false);

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _notification(int what) override;
    void _gui_input(const engine::InputEvent &event) override;

private:
    void _build();
    void _layout();
    void _open();
    // With `resume_sync` waiting uploads are started before the board is read; with `background`
    // the current rows stay visible meanwhile.
    engine::Task<void> _reload(bool resume_sync = true, bool background = false);
    void _finish_load(const engine::Json &result, int generation, bool background);
    std::string _solo_blocked_reason() const;
    bool _signed_in() const;
    void _sync_pending();
    void _update_sync_status();
    void _set_rows(const std::vector<map_rankings::Row> &rows);
    void _sync_focus();
    bool _focus_inside(const engine::Control *area) const;
    // Any negative value means stopped, which is also what `is_refresh_timer_running` tests.
    void _stop_timer() { _refresh_left = -1; }
    void _on_community_submission(const std::string &level_id, const CommunityResult &result);
    void _on_solo_submission(int level, const engine::Json &result);

    // Doubles as the mode switch: 0 or above is a solo course, -1 means community mode with
    // `_level_id` in use.
    int _solo_course = -1;
    std::string _level_id;
    std::string _title;
    // Raised by each load, by `close` and on leaving the tree. A load may touch the widgets only
    // while its own number is still the current one.
    int _generation = 0;
    bool _opened = false;
    bool _closing = false;
    // True only if this overlay set the pause; it is cleared before the pause is lifted, so
    // `close` and `_exit_tree` can't both lift it.
    bool _owns_pause = false;
    bool _loading = false;
    // Shared by the two coroutines that offer the prompt, so that only one prompt is open at a
    // time.
    bool _prompt_active = false;
    // Requests that arrived during a load; `_finish_load` clears both flags and runs a single
    // refresh for them. The second flag matters only in community mode.
    bool _refresh_after_load = false;
    bool _sync_after_load = false;
    bool _background_load = false;
    bool _application_paused = false;
    double _refresh_left = -1;
    // The raw rows of the last good answer, kept only to detect changes. It must be emptied
    // whenever the list is emptied, or an identical answer would not be drawn.
    engine::Json _displayed_rows = engine::Json::array();
    std::vector<map_rankings::Row> _shown_rows;
    // The state behind the visible box, reused by retry, details and copy so that they act on what
    // the player sees.
    engine::Json _sync_state = engine::Json::object();
    std::string _box_text, _details_text;
    // Weak, because these controls may be deleted while the overlay or its dialog is open.
    engine::WeakRef<engine::Control> _previous_focus;
    engine::WeakRef<engine::Control> _details_previous_focus;
    std::vector<engine::Control *> _ring;

    // Child widgets belong to the scene tree, and these are plain pointers to them. `_margin` is
    // also the sign that `_build` has run.
    engine::MarginContainer *_margin = nullptr;
    engine::Label *_title_label = nullptr;
    engine::Label *_subtitle = nullptr;
    engine::Button *_close = nullptr;
    engine::PanelContainer *_box = nullptr;
    engine::Label *_box_label = nullptr;
    engine::Button *_retry = nullptr;
    engine::Button *_connect = nullptr;
    engine::Button *_details = nullptr;
    engine::Label *_status = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::VBoxContainer *_list = nullptr;
    // Row buttons in rank order; replaced as a whole by `_set_rows`, so don't keep a pointer
    // across a load.
    std::vector<engine::Button *> _row_buttons;
    engine::Button *_bottom = nullptr;
    engine::Control *_dialog = nullptr;
    engine::PanelContainer *_dialog_panel = nullptr;
    engine::Label *_dialog_text = nullptr;
    engine::Button *_dialog_close = nullptr;
    engine::Button *_copy = nullptr;
};

}  // namespace velmora
