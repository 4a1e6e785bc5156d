// The input state the game queries between events: actions (pressed, just pressed / released,
// strength), held keys by logical and physical code, mouse buttons, controllers in the SDL
// game-controller numbering with their names and connection changes, synthetic events, rumble
// and handheld vibration, the on-screen keyboard and hardware-keyboard presence.
//
// State follows the events as the tree dispatches them (one at a time, never merged), so a
// press and release in the same frame are both seen: the action is just pressed and just
// released in that frame and not held after it. `parse_input_event` queues an event as if a
// device had sent it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/math/rect2.h"
#include "engine/math/vector2.h"

namespace engine {

class Input : public Object {
public:
    static constexpr int JOY_BUTTON_COUNT = 15;  // 0 A ... 11-14 D-pad
    static constexpr int JOY_AXIS_COUNT = 6;     // 0-3 sticks, 4-5 triggers

    enum class VirtualKeyboardType {
        Default,
        MultiLine,
        Number,
        Decimal,
        Phone,
        Email,
        Password,
        Url
    };
    struct VirtualKeyboardRequest {
        std::string text;
        Rect2 rect;
        VirtualKeyboardType type = VirtualKeyboardType::Default;
        int max_length = -1;
        int caret_start = -1;
        int caret_end = -1;
    };
    struct Vibration {
        int device = -1;  // -1: the handheld itself
        float weak = 0.0f;
        float strong = 0.0f;  // the amplitude for the handheld
        double duration = 0.0;
    };
    // Starts a controller's rumble; false when the device cannot.
    using RumbleBackend = std::function<bool(int device, float weak, float strong, double seconds)>;

    // (device, connected)
    Signal<int, bool> joy_connection_changed;

    // Follows the events `tree` dispatches; `map` (not owned) names the actions, by default an
    // own map with the interface actions.
    explicit Input(SceneTree &tree, const InputMap *map = nullptr);
    ~Input() override;

    // The instance made last and still alive, or null.
    static Input *get();

    void set_input_map(const InputMap *map);
    const InputMap &input_map() const { return *_map; }

    // ---- actions ----
    bool is_action_pressed(const std::string &action) const;
    bool is_action_just_pressed(const std::string &action) const;
    bool is_action_just_released(const std::string &action) const;
    float get_action_strength(const std::string &action) const;
    float get_action_raw_strength(const std::string &action) const;
    float get_axis(const std::string &negative, const std::string &positive) const;
    // The four actions' raw strengths as a vector with a circular dead zone (the four actions'
    // mean when `deadzone` is negative), rescaled so travel past the zone starts at 0 and
    // clamped to length 1.
    Vector2 get_vector(const std::string &negative_x, const std::string &positive_x,
                       const std::string &negative_y, const std::string &positive_y,
                       float deadzone = -1.0f) const;

    // ---- devices ----
    bool is_key_pressed(int32_t keycode) const { return _keys.count(keycode) > 0; }
    bool is_physical_key_pressed(int32_t scancode) const {
        return _physical_keys.count(scancode) > 0;
    }
    bool is_mouse_button_pressed(MouseButton button) const;
    int mouse_button_mask() const { return _mouse_mask; }

    // Controllers, by engine device id (the SDL event pump connects and disconnects them).
    void add_joypad(int device, const std::string &name);
    // Releases what the controller held, also what its events still queued press.
    void remove_joypad(int device);
    std::vector<int> get_connected_joypads() const;
    bool is_joy_known(int device) const { return _joy_names.count(device) > 0; }
    std::string get_joy_name(int device) const;
    bool is_joy_button_pressed(int device, int button) const;
    float get_joy_axis(int device, int axis) const;

    // ---- synthetic events ----
    // Queued for the tree's next dispatch, as if a device had sent it.
    void parse_input_event(std::shared_ptr<const InputEvent> event);
    void action_press(const std::string &action, float strength = 1.0f);
    void action_release(const std::string &action);
    // Forgets every held key, button and action, queuing the releases of held actions (focus
    // lost: the keys let go meanwhile would otherwise stay held). Events queued before the call
    // and dispatched after it hold nothing once the last of them is through.
    void release_pressed_events();

    // ---- vibration ----
    void set_rumble_backend(RumbleBackend backend) { _rumble = std::move(backend); }
    // Weak and strong motors 0..1 for `seconds` (0: until stopped); false without a backend or
    // when the controller cannot rumble.
    bool start_joy_vibration(int device, float weak, float strong, double seconds);
    void stop_joy_vibration(int device);
    // The handheld's motor: recorded, and silent where there is none (the desktop).
    void vibrate_handheld(int duration_ms, float amplitude);
    const std::vector<Vibration> &vibrations() const { return _vibrations; }

    // ---- keyboards ----
    bool has_hardware_keyboard() const { return _hardware_keyboard; }
    void set_hardware_keyboard(bool present) { _hardware_keyboard = present; }
    // The on-screen keyboard: absent on the desktop, where showing it does nothing.
    bool has_virtual_keyboard() const { return _virtual_keyboard_available; }
    void set_virtual_keyboard_available(bool available) { _virtual_keyboard_available = available; }
    void show_virtual_keyboard(const VirtualKeyboardRequest &request);
    void hide_virtual_keyboard() { _virtual_keyboard_shown = false; }
    bool is_virtual_keyboard_shown() const { return _virtual_keyboard_shown; }
    const VirtualKeyboardRequest &virtual_keyboard_request() const { return _keyboard_request; }
    int virtual_keyboard_height() const { return 0; }

    // ---- typed text ----
    // The interface says here whether a field takes typed text now and where an input method's
    // composition goes; the window's event pump asks it, to turn the platform's text input on
    // and off with the field's focus and to hand compositions over. One target at a time: the
    // owner token lets a leaving owner clear only its own.
    struct TextInputTarget {
        const void *owner = nullptr;
        std::function<bool()> wants_text;
        std::function<void(const std::string &)> compose;
    };
    void set_text_input_target(TextInputTarget target) { _text_target = std::move(target); }
    void clear_text_input_target(const void *owner) {
        if (_text_target.owner == owner) _text_target = {};
    }
    const void *text_input_owner() const { return _text_target.owner; }
    bool wants_text_input() const { return _text_target.wants_text && _text_target.wants_text(); }
    // Empty text: no composition in progress.
    void set_ime_composition(const std::string &text) {
        if (_text_target.compose) _text_target.compose(text);
    }

private:
    struct Source {
        bool pressed = false;
        float strength = 0.0f;
        float raw = 0.0f;
    };
    struct ActionState {
        std::map<std::string, Source> sources;  // by the key, button or axis that drives it
        bool pressed = false;
        float strength = 0.0f;
        float raw = 0.0f;
        uint64_t pressed_frame = 0;
        uint64_t released_frame = 0;
        bool ever_pressed = false;
        bool ever_released = false;
    };
    // A release made while events queued before it were still on their way; it is made again
    // once the last of them has been dispatched, since they were sent before it.
    struct PendingRelease {
        std::vector<std::weak_ptr<const InputEvent>> before;
        bool all = false;  // focus lost; else one controller
        int device = 0;
    };
    void _on_event(const InputEvent &event);
    void _track(const InputEvent &event);
    void _release_all();
    void _forget_joypad(int device);
    void _repeat_after_queued(bool all, int device);
    void _apply(ActionState &state, const std::string &source, const InputMap::Match *match);
    void _settle(ActionState &state);
    const ActionState *_state(const std::string &action) const;

    SceneTree &_tree;
    SceneTree::HookId _hook = 0;
    const InputMap *_map = nullptr;
    std::unique_ptr<InputMap> _own_map;
    std::map<std::string, ActionState> _actions;
    std::vector<std::weak_ptr<const InputEvent>> _queued;  // by `parse_input_event`, not yet seen
    std::vector<PendingRelease> _pending_releases;
    std::set<int32_t> _keys;
    std::set<int32_t> _physical_keys;
    int _mouse_mask = 0;
    std::map<int, std::string> _joy_names;
    std::map<int, std::set<int>> _joy_buttons;
    std::map<int, std::map<int, float>> _joy_axes;
    RumbleBackend _rumble;
    std::vector<Vibration> _vibrations;
    bool _hardware_keyboard = true;
    bool _virtual_keyboard_available = false;
    bool _virtual_keyboard_shown = false;
    VirtualKeyboardRequest _keyboard_request;
    TextInputTarget _text_target;
};

}  // namespace engine
