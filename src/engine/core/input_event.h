// Input events as the engine delivers them: one value per platform event, never merged within a
// frame. Events are small copyable values; stages receive them as `const InputEvent &` and test
// the kind with `as<T>()` or `kind()`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/vector2.h"

namespace engine {

class InputEvent {
public:
    enum class Kind {
        Key,
        MouseButton,
        MouseMotion,
        ScreenTouch,
        ScreenDrag,
        JoypadButton,
        JoypadMotion,
        Action,
        PanGesture,
        MagnifyGesture,
    };

    // The device id of events the engine makes itself: mouse events emulated from touch,
    // synthetic actions (the back button), parsed events without a device.
    static constexpr int DEVICE_ID_EMULATION = -1;
    // In an input map, a controller event bound with this device matches every controller.
    static constexpr int DEVICE_ID_ALL = -2;

    virtual ~InputEvent() = default;

    Kind kind() const { return _kind; }
    virtual std::unique_ptr<InputEvent> clone() const = 0;

    virtual bool is_pressed() const { return false; }
    virtual bool is_echo() const { return false; }
    // True for events that carry a position on the screen (mouse, touch, gestures).
    virtual bool has_position() const { return false; }
    // The event seen in another space: positions mapped as p * scale + offset, movements scaled.
    // Used by the interface to hand a control its local coordinates.
    virtual std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const;

    bool is_emulated() const { return device == DEVICE_ID_EMULATION; }

    template <class T>
    const T *as() const {
        return dynamic_cast<const T *>(this);
    }
    template <class T>
    T *as() {
        return dynamic_cast<T *>(this);
    }

    int device = 0;

protected:
    explicit InputEvent(Kind kind) : _kind(kind) {}
    InputEvent(const InputEvent &) = default;
    InputEvent &operator=(const InputEvent &) = default;

private:
    Kind _kind;
};

using InputEventPtr = std::shared_ptr<const InputEvent>;

// Shared by key and mouse events.
class InputEventWithModifiers : public InputEvent {
public:
    bool shift_pressed = false;
    bool ctrl_pressed = false;
    bool alt_pressed = false;
    bool meta_pressed = false;

    bool has_modifiers() const {
        return shift_pressed || ctrl_pressed || alt_pressed || meta_pressed;
    }

protected:
    using InputEvent::InputEvent;
};

// A keyboard key. `keycode` is the logical key (SDL keycode: the key as the active layout reports
// it), `physical_keycode` the key's position (SDL scancode). 0 means none.
class InputEventKey final : public InputEventWithModifiers {
public:
    InputEventKey() : InputEventWithModifiers(Kind::Key) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventKey>(*this);
    }
    bool is_pressed() const override { return pressed; }
    bool is_echo() const override { return echo; }
    // Keypad keys have codes of their own, so keypad Enter and the main Enter never match.
    bool is_keypad() const;
    // A character key pressed without Ctrl, Alt or Meta whose character comes in a text event
    // of its own: a text field still owns it, so typing never triggers shortcuts.
    bool is_printable_without_text() const;
    // The printable character this event types (none under Ctrl), or 0.
    char32_t typed_character() const;

    bool pressed = false;
    bool echo = false;
    int32_t keycode = 0;
    int32_t physical_keycode = 0;
    char32_t unicode = 0;
};

enum class MouseButton : int {
    None = 0,
    Left = 1,
    Right = 2,
    Middle = 3,
    WheelUp = 4,
    WheelDown = 5,
    WheelLeft = 6,
    WheelRight = 7,
    Extra1 = 8,
    Extra2 = 9,
};

// Bits of `InputEventMouse::button_mask`.
constexpr int mouse_button_bit(MouseButton button) {
    return button == MouseButton::None ? 0 : 1 << (static_cast<int>(button) - 1);
}

class InputEventMouse : public InputEventWithModifiers {
public:
    bool has_position() const override { return true; }

    Vector2 position;         // in the receiver's space (the window, or a control after xform)
    Vector2 global_position;  // always in window pixels
    int button_mask = 0;

protected:
    using InputEventWithModifiers::InputEventWithModifiers;
};

class InputEventMouseButton final : public InputEventMouse {
public:
    InputEventMouseButton() : InputEventMouse(Kind::MouseButton) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventMouseButton>(*this);
    }
    std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const override;
    bool is_pressed() const override { return pressed; }
    bool is_wheel() const {
        return button_index >= MouseButton::WheelUp && button_index <= MouseButton::WheelRight;
    }

    MouseButton button_index = MouseButton::None;
    bool pressed = false;
    bool canceled = false;
    bool double_click = false;
    float factor = 1.0f;  // wheel steps, for precise scrolling
};

class InputEventMouseMotion final : public InputEventMouse {
public:
    InputEventMouseMotion() : InputEventMouse(Kind::MouseMotion) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventMouseMotion>(*this);
    }
    std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const override;

    Vector2 relative;
    Vector2 velocity;  // pixels per second
    float pressure = 0.0f;
};

// A finger touching or leaving the screen. `index` tells the fingers apart.
class InputEventScreenTouch final : public InputEvent {
public:
    InputEventScreenTouch() : InputEvent(Kind::ScreenTouch) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventScreenTouch>(*this);
    }
    std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const override;
    bool is_pressed() const override { return pressed; }
    bool has_position() const override { return true; }

    int index = 0;
    Vector2 position;
    bool pressed = false;
    bool canceled = false;
    bool double_tap = false;
};

class InputEventScreenDrag final : public InputEvent {
public:
    InputEventScreenDrag() : InputEvent(Kind::ScreenDrag) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventScreenDrag>(*this);
    }
    std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const override;
    bool has_position() const override { return true; }

    int index = 0;
    Vector2 position;
    Vector2 relative;
    Vector2 velocity;
    float pressure = 0.0f;
};

// A controller button in the SDL game-controller numbering (0 A, 1 B, 2 X, 3 Y, 4 Back, 5 Guide,
// 6 Start, 7/8 stick presses, 9/10 shoulders, 11-14 D-pad up, down, left, right).
class InputEventJoypadButton final : public InputEvent {
public:
    InputEventJoypadButton() : InputEvent(Kind::JoypadButton) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventJoypadButton>(*this);
    }
    bool is_pressed() const override { return pressed; }

    int button_index = 0;
    bool pressed = false;
    float pressure = 0.0f;
};

// A controller axis: 0/1 left stick, 2/3 right stick (-1..1, negative left and up), 4/5 the
// triggers (0..1).
class InputEventJoypadMotion final : public InputEvent {
public:
    InputEventJoypadMotion() : InputEvent(Kind::JoypadMotion) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventJoypadMotion>(*this);
    }
    // Pressed means deflected at all; the input map applies the dead zone.
    bool is_pressed() const override { return axis_value != 0.0f; }

    int axis = 0;
    float axis_value = 0.0f;
};

// A named action, fed directly (synthetic events) rather than through a device.
class InputEventAction final : public InputEvent {
public:
    InputEventAction() : InputEvent(Kind::Action) { device = DEVICE_ID_EMULATION; }
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventAction>(*this);
    }
    bool is_pressed() const override { return pressed; }

    std::string action;
    bool pressed = false;
    float strength = 1.0f;
};

class InputEventPanGesture final : public InputEvent {
public:
    InputEventPanGesture() : InputEvent(Kind::PanGesture) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventPanGesture>(*this);
    }
    std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const override;
    bool has_position() const override { return true; }

    Vector2 position;
    Vector2 delta;
};

class InputEventMagnifyGesture final : public InputEvent {
public:
    InputEventMagnifyGesture() : InputEvent(Kind::MagnifyGesture) {}
    std::unique_ptr<InputEvent> clone() const override {
        return std::make_unique<InputEventMagnifyGesture>(*this);
    }
    std::unique_ptr<InputEvent> xformed_by(Vector2 scale, Vector2 offset) const override;
    bool has_position() const override { return true; }

    Vector2 position;
    float factor = 1.0f;
};

}  // namespace engine
