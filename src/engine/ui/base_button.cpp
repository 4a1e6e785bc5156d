/*
 * Turns mouse and accept-action events into press attempts, and attempts into activations. An
 * attempt opens in _begin_press() and closes in _end_press(), and the action mode decides which of
 * the two activates. Activation flips the state of a toggle button, then runs the virtual hook and
 * the `pressed` signal. These steps hold weak references because a handler may delete the button
 * while they run.
 */
#include "engine/ui/base_button.h"

#include "engine/input/input_map.h"
#include "engine/ui/button_group.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

BaseButton::BaseButton() {
    set_focus_mode(FocusMode::All);
    set_mouse_filter(MouseFilter::Stop);
}

BaseButton::~BaseButton() {
    // The group hands out raw pointers to its members, so the button must leave it before it dies.
    if (_group) _group->_remove(this);
}

void BaseButton::set_disabled(bool disabled) {
    if (_disabled == disabled) return;
    _disabled = disabled;
    if (disabled) {
        // Forgets a press under way, so a mouse release that comes after the button is enabled
        // again finds no attempt and fires nothing.
        _press_attempt = false;
        _inside = false;
        if (has_focus()) release_focus();
    }
    queue_redraw();
}

void BaseButton::set_toggle_mode(bool toggle) {
    _toggle_mode = toggle;
    if (!toggle) _on = false;
    queue_redraw();
}

void BaseButton::set_pressed_no_signal(bool on) {
    if (!_toggle_mode || _on == on) return;
    _on = on;
    // The nested calls pass false, which skips this group step, so the recursion goes one level
    // deep.
    if (on && _group)
        for (BaseButton *other : _group->buttons())
            if (other != this) other->set_pressed_no_signal(false);
    queue_redraw();
}

void BaseButton::set_pressed(bool on) {
    if (!_toggle_mode || _on == on) return;
    // The other members go off before this one goes on. With A on and B being set, the order is
    // A's `toggled(false)`, B's `toggled(true)`, then the group's `pressed` with B.
    if (on && _group) {
        for (BaseButton *other : _group->buttons())
            if (other != this && other->_on) other->set_pressed(false);
    }
    _on = on;
    queue_redraw();
    WeakRef<BaseButton> alive(this);
    _toggled(on);
    if (alive) toggled.emit(on);
    if (on && alive && _group) _group->pressed.emit(this);
}

void BaseButton::set_button_group(std::shared_ptr<ButtonGroup> group) {
    if (_group) _group->_remove(this);
    _group = std::move(group);
    if (_group) {
        _group->_add(this);
        // A button that is already on when it joins wins: the other members go off, without
        // signals.
        if (_on)
            for (BaseButton *other : _group->buttons())
                if (other != this) other->set_pressed_no_signal(false);
    }
}

bool BaseButton::can_take_focus(bool by_click) const {
    return !_disabled && Control::can_take_focus(by_click);
}

BaseButton::DrawMode BaseButton::draw_mode() const {
    if (_disabled) return DrawMode::Disabled;
    if (!_press_attempt && _hovering) return _on ? DrawMode::HoverPressed : DrawMode::Hover;
    bool down = _on;
    if (_press_attempt) {
        down = _inside || _keep_pressed_outside;
        // Previews the result of letting go. In Release mode, a toggle that is on draws as Normal
        // while held inside, and goes back to Pressed when the pointer is dragged off, unless
        // presses are kept outside.
        if (_on) down = !down;
    }
    return down ? DrawMode::Pressed : DrawMode::Normal;
}

// For a toggle, the state changes and `toggled` fires before `pressed`, so a `pressed` handler
// reads the new state. The early return for a group member that must stay on skips both signals.
void BaseButton::_activate() {
    WeakRef<BaseButton> alive(this);
    if (_toggle_mode) {
        // A group's pressed member stays on unless the group lets it go.
        if (_on && _group && !_group->allow_unpress()) return;
        set_pressed(!_on);
        if (!alive) return;
    }
    _pressed();
    if (alive) pressed.emit();
}

void BaseButton::_begin_press() {
    _press_attempt = true;
    _inside = true;
    queue_redraw();
    WeakRef<BaseButton> alive(this);
    button_down.emit();
    if (alive && _action_mode == ActionMode::Press) _activate();
}

void BaseButton::_end_press(bool activate) {
    // The flags are cleared before any signal, so a `button_up` or `pressed` handler sees no press
    // under way. A release with no attempt behind it emits nothing.
    const bool attempted = _press_attempt;
    _press_attempt = false;
    _inside = false;
    queue_redraw();
    if (!attempted) return;
    WeakRef<BaseButton> alive(this);
    button_up.emit();
    if (alive && activate && _action_mode == ActionMode::Release) _activate();
}

void BaseButton::_gui_input(const InputEvent &event) {
    if (_disabled) {
        // A disabled button still keeps the click from reaching what lies under it.
        if (event.as<InputEventMouseButton>()) accept_event();
        return;
    }
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index != MouseButton::Left) return;
        if (mb->pressed) {
            // The mouse takes over from a held accept action: with this flag off, the later key
            // release no longer ends the press.
            _by_action = false;
            _begin_press();
        } else if (!_by_action) {
            const bool over = has_point(mb->position) || _keep_pressed_outside;
            // A canceled release still closes the attempt and emits `button_up`, but it doesn't
            // activate.
            _end_press(over && !mb->canceled);
        }
        accept_event();
        return;
    }
    if (auto *mm = event.as<InputEventMouseMotion>()) {
        if (_press_attempt && !_by_action) {
            const bool inside = has_point(mm->position);
            if (inside != _inside) {
                _inside = inside;
                queue_redraw();
            }
        }
        return;
    }
    if (event.kind() == InputEvent::Kind::MouseMotion || event.has_position()) return;
    GuiViewport *viewport = gui_viewport();
    if (!viewport || !has_focus()) return;
    const InputMap &map = viewport->input_map();
    if (!map.event_is_action(event, InputMap::UI_ACCEPT)) return;
    if (event.is_pressed()) {
        // Echoes of a held key start no second press, yet they are still accepted below.
        if (!event.is_echo() && !_press_attempt) {
            _by_action = true;
            _begin_press();
        }
    } else if (_by_action) {
        _by_action = false;
        // The action has no position that could leave the button, so its release asks for
        // activation without a hit test.
        _end_press(true);
    }
    accept_event();
}

void BaseButton::_notification(int what) {
    Control::_notification(what);
    switch (what) {
        case NOTIFICATION_MOUSE_ENTER:
            _hovering = true;
            queue_redraw();
            break;
        case NOTIFICATION_MOUSE_EXIT:
            _hovering = false;
            queue_redraw();
            break;
        case NOTIFICATION_FOCUS_EXIT:
            // A key press held while the focus moves away never fires.
            if (_by_action) {
                // Clearing the flags here instead of calling _end_press() means that `button_up`
                // isn't emitted either.
                _by_action = false;
                _press_attempt = false;
                _inside = false;
                queue_redraw();
            }
            break;
        case NOTIFICATION_VISIBILITY_CHANGED:
            if (!is_visible_in_tree()) {
                _press_attempt = false;
                _inside = false;
                _hovering = false;
            }
            break;
        case NOTIFICATION_EXIT_TREE:
            _press_attempt = false;
            _hovering = false;
            break;
        default:
            break;
    }
}

}  // namespace engine
