// The drawing of a keyboard or a game controller on the setup sheet and in the player guide: it
// lights the keys and buttons of the ball actions being performed now and names the first of
// them; after 3 seconds without input it demonstrates the six ball actions in turn. Drawn in a
// 640 x 405 design space scaled into the element; it ignores the pointer and keeps no settings.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "game/core/game_settings.h"

namespace velmora {

class DeviceSetupArt final : public engine::Control {
public:
    static constexpr float DESIGN_WIDTH = 640.0f;
    static constexpr float DESIGN_HEIGHT = 405.0f;
    static constexpr double DEMO_AFTER = 3.0;
    static constexpr double DEMO_STEP = 1.25;
    static constexpr float AXIS_THRESHOLD = 0.18f;
    // The demonstration order.
    static const std::vector<std::string> ACTIONS;

    DeviceSetupArt();
    const char *class_name() const override { return "DeviceSetupArt"; }

    // Keeps a copy of the bindings: key codes for a keyboard, controller bindings for a
    // controller (the other map is ignored).
    void configure(const std::string &device_type, const GameSettings::KeyBindings &keys,
                   const GameSettings::ControllerBindings &pads, bool reversed,
                   const std::string &profile);
    void observe_input(const engine::InputEvent &event);
    // The per-frame step; runs by itself while visible, or is driven by an owner that switched
    // the element's processing off.
    void step(double delta);
    // Forgets everything held (focus lost, hidden).
    void clear_held();

    // What is shown now.
    const std::string &device_type() const { return _device_type; }
    const std::string &profile() const { return _profile; }
    const std::vector<std::string> &active_actions() const { return _active_actions; }
    bool is_live() const { return _time - _last_input <= DEMO_AFTER; }
    // English source texts, translated when drawn.
    std::string caption() const;
    std::string footer() const;
    std::string mapping_line() const;
    bool is_key_lit(std::int64_t keycode) const;
    // `direction` -1 or +1 for a stick axis, 0 when none is asked.
    bool is_control_lit(const std::string &kind, int index, int direction = 0) const;
    // The knob offset of a stick (-1..1 per axis, length at most 1) from its lit directions.
    engine::Vector2 stick_offset(int x_axis, int y_axis) const;
    // The three letter rows of the keyboard drawing for the current profile.
    std::vector<std::string> letter_rows() const;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw() override;
    void _notification(int what) override;

private:
    bool _binding_held(const std::string &action) const;
    void _recompute();
    void _draw_text(const std::string &text, engine::Vector2 position, float width, float size,
                    const engine::Color &color, bool centred);
    void _draw_key(const engine::Rect2 &rect, const std::string &label, bool lit,
                   float size = 18.0f);
    void _draw_keyboard();
    void _draw_controller();
    void _draw_stick(engine::Vector2 centre, int x_axis, int y_axis, const std::string &label);

    std::string _device_type = "keyboard";
    GameSettings::KeyBindings _keys;
    GameSettings::ControllerBindings _pads;
    bool _inverted = false;
    std::string _profile = "arrows";
    double _time = 0.0;
    double _last_input = -10.0;
    std::set<std::int64_t> _held_keys;
    std::set<int> _held_buttons;
    std::map<int, float> _axes;
    std::vector<std::string> _active_actions;
    // The design-space transform of the frame being drawn.
    float _draw_scale = 1.0f;
    engine::Vector2 _draw_origin;
};

}  // namespace velmora
