// The times and rankings screen the start screen opens: the player's best time on each of the
// 37 courses and the full-game total, the leaderboard situation in one line, and the ways on to
// a board's world top ten, the platform's list of all boards and, when Play Games is held back
// by the privacy state, the privacy panel. The figures are the device-wide best times.
// Registered as "Menu/leaderboard_overlay".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace engine {
class Button;
class Label;
class MarginContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class LeaderboardService;
class LevelManager;
class MapRankingsOverlay;
class PrivacyPanel;

class LeaderboardOverlay final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/leaderboard_overlay";
    static constexpr int DRAW_ORDER = 200;
    static constexpr int COURSES = 37;
    static constexpr const char *FULL_GAME_TITLE = "FULL GAME  /  36 LEVELS + BONUS";

    engine::Signal<> closed;

    LeaderboardOverlay();
    const char *class_name() const override { return "LeaderboardOverlay"; }

    void open();
    void close();

    // The texts of the screen, translated.
    static std::string course_label(int level);
    static std::string total_text(std::int64_t milliseconds);
    static std::string progress_text(int completed);

    // Read-only views for tests.
    const std::string &status_text() const;
    engine::Button *close_button() const { return _close; }
    engine::Button *world_rankings_button() const { return _world; }
    engine::Button *full_game_button() const { return _full_game; }
    const std::string &total_line() const;
    const std::string &progress_line() const;
    engine::Button *row(int level) const { return _rows.at(level - 1); }
    std::string row_label(int level) const;
    std::string row_time(int level) const;
    const std::vector<engine::Control *> &focus_ring() const { return _ring; }
    MapRankingsOverlay *top_ten() const { return _top_ten.get(); }
    PrivacyPanel *privacy_panel() const { return _privacy.get(); }
    bool is_prompt_awaited() const { return _prompt_awaited; }

    engine::Task<void> _on_world_rankings_pressed();
    void _open_top_ten(int level);

protected:
    void _enter_tree() override;
    void _notification(int what) override;
    void _gui_input(const engine::InputEvent &event) override;

private:
    LeaderboardService *_service() const;
    LevelManager *_levels() const;
    void _build();
    void _layout();
    void _refresh();
    void _rebuild_labels();
    void _rebuild_focus();
    void _on_notice(const std::string &message);
    void _on_privacy_access_requested(int level);

    bool _closing = false;
    bool _prompt_awaited = false;
    engine::WeakRef<MapRankingsOverlay> _top_ten;
    engine::WeakRef<PrivacyPanel> _privacy;
    std::vector<engine::Control *> _ring;

    engine::MarginContainer *_margin = nullptr;
    engine::Label *_title = nullptr;
    engine::Button *_world = nullptr;
    engine::Button *_close = nullptr;
    engine::Label *_status = nullptr;
    engine::Button *_full_game = nullptr;
    engine::Label *_total = nullptr;
    engine::Label *_progress = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    std::vector<engine::Button *> _rows;
    std::vector<engine::Label *> _row_labels;
    std::vector<engine::Label *> _row_times;
};

}  // namespace velmora
