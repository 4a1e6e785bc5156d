// The nodes of the in-course HUD, built in code under the HUD's layer with the names the rest of
// the game looks for (`Root`, `Root/TimerPanel`, `TimerValue`, `BestValue`, `MenuButton`,
// `TouchSurface`, `Root/PauseLayer` with `Shade`, `PausePanel/Shell` holding `IconCenter`, the
// actions and `Spacer`, `Root/PauseLayer/BestBlock`, `AccentStrip` and the panel's labels). Every
// node is owned by the HUD and unique in it, so `hud->get_node("%PauseSubtitle")` finds it.
//
// It only places things: the layout follows the design size of 1280 x 720 and mirrors for an
// interface that reads right to left (the timer in the top right, the pause button and the lives
// row on the left, the panel's columns swapped). What is shown and what it says is the HUD's.
#pragma once

namespace engine {
class Button;
class CanvasLayer;
class ColorRect;
class Control;
class Label;
class Panel;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class TouchControlSurface;

struct GameplayHudView {
    static constexpr float PANEL_WIDTH = 820.0f;
    static constexpr float PANEL_HEIGHT = 424.0f;

    engine::Control *root = nullptr;
    engine::Control *timer_panel = nullptr;
    engine::Label *timer_value = nullptr;
    engine::Label *best_value = nullptr;
    engine::Button *menu_button = nullptr;
    TouchControlSurface *touch_surface = nullptr;

    engine::Control *pause_layer = nullptr;
    engine::ColorRect *shade = nullptr;
    engine::Panel *pause_panel = nullptr;
    engine::Control *info = nullptr;
    engine::VBoxContainer *shell = nullptr;
    engine::Control *icon_center = nullptr;
    engine::Control *spacer = nullptr;
    engine::Control *best_block = nullptr;
    engine::Label *best_caption = nullptr;
    engine::ColorRect *accent_strip = nullptr;
    engine::Label *course_title = nullptr;
    engine::Label *level_line = nullptr;
    engine::Label *subtitle = nullptr;
    engine::Label *hint = nullptr;
    engine::Label *time_value = nullptr;
    engine::Label *best_time_value = nullptr;
    engine::Button *resume_button = nullptr;
    engine::Button *restart_button = nullptr;
    engine::Button *return_button = nullptr;
    engine::Button *continue_button = nullptr;

    // Builds every node under `hud`.
    static GameplayHudView build(engine::CanvasLayer &hud);
    // Places the blocks for the root's current size and the interface's direction.
    void layout();
};

}  // namespace velmora
