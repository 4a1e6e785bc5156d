// What every clickable control shares: pressing by mouse, touch-emulated mouse or the accept
// action while focused, toggle mode, disabled state, the draw state (normal, hover, pressed,
// hover-pressed, disabled) and membership of an exclusive group.
#pragma once

#include <memory>

#include "engine/ui/control.h"

namespace engine {

class ButtonGroup;

class BaseButton : public Control {
public:
    enum class DrawMode { Normal, Pressed, Hover, Disabled, HoverPressed };
    // Press fires on the way down, Release (the default) on the way up over the button.
    enum class ActionMode { Press, Release };

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    BaseButton();
    ~BaseButton() override;
    const char *class_name() const override { return "BaseButton"; }

    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    void set_toggle_mode(bool toggle);
    bool is_toggle_mode() const { return _toggle_mode; }
    // Toggle buttons only: sets the state and emits `toggled`; a click also emits `pressed`.
    void set_pressed(bool pressed);
    // Sets the state without any signal, for screens that load a stored value.
    void set_pressed_no_signal(bool pressed);
    bool is_pressed() const { return _toggle_mode ? _on : (_press_attempt && _inside); }
    void set_action_mode(ActionMode mode) { _action_mode = mode; }
    ActionMode action_mode() const { return _action_mode; }
    // A press dragged off the button still counts when released outside.
    void set_keep_pressed_outside(bool keep) { _keep_pressed_outside = keep; }
    bool is_hovered() const { return _hovering; }
    DrawMode draw_mode() const;

    void set_button_group(std::shared_ptr<ButtonGroup> group);
    const std::shared_ptr<ButtonGroup> &button_group() const { return _group; }

    bool can_take_focus(bool by_click = false) const override;

protected:
    void _gui_input(const InputEvent &event) override;
    void _notification(int what) override;
    // Runs before the `pressed` signal.
    virtual void _pressed() {}
    virtual void _toggled(bool) {}

private:
    friend class ButtonGroup;
    void _activate();
    void _begin_press();
    void _end_press(bool activate);
    bool _disabled = false;
    bool _toggle_mode = false;
    bool _on = false;
    bool _press_attempt = false;
    bool _inside = false;
    bool _hovering = false;
    bool _keep_pressed_outside = false;
    bool _by_action = false;
    ActionMode _action_mode = ActionMode::Release;
    std::shared_ptr<ButtonGroup> _group;
};

}  // namespace engine
