/*
 * Turns the scene tree's input events into state that can be polled: held keys, buttons and axes,
 * and the strength of each action. A hook on the tree passes every event first to `_on_event`,
 * which updates the device state and the sources of the actions concerned, then to `_track`, which
 * strikes it off the list of synthetic events still waiting. An action keeps one entry per source
 * that drives it, and `_settle` derives its strength, press state and edge frames from those
 * entries. Synthetic events go through the tree's queue too, so a release made while some are
 * waiting is repeated once they have passed.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Live instances in the order they were made (main thread only).
std::vector<Input *> &live_inputs() {
    static std::vector<Input *> inputs;
    return inputs;
}

// What drives an action, independent of modifiers, press state and axis direction, so that the
// release of a key pressed with Shift still lets go of what the press held.
std::string source_key(const InputEvent &event) {
    // The first letter keeps the kinds apart and pads add their device, so button 0 on device 1
    // gives "b1/0". Keys, mouse buttons and touches leave the device out: two keyboards pressing
    // the same key count as one source.
    switch (event.kind()) {
        case InputEvent::Kind::Key: {
            auto &k = *event.as<InputEventKey>();
            return "k" + std::to_string(k.keycode) + "/" + std::to_string(k.physical_keycode);
        }
        case InputEvent::Kind::MouseButton:
            return "m" + std::to_string(int(event.as<InputEventMouseButton>()->button_index));
        case InputEvent::Kind::JoypadButton:
            return "b" + std::to_string(event.device) + "/" +
                   std::to_string(event.as<InputEventJoypadButton>()->button_index);
        case InputEvent::Kind::JoypadMotion:
            return "a" + std::to_string(event.device) + "/" +
                   std::to_string(event.as<InputEventJoypadMotion>()->axis);
        case InputEvent::Kind::ScreenTouch:
            return "t" + std::to_string(event.as<InputEventScreenTouch>()->index);
        case InputEvent::Kind::Action:
            return "action";
        default:
            // An empty key tells `_on_event` that this kind drives no action.
            return {};
    }
}

// The slash is part of the prefix, so device 1 does not match "b12/0". The key "action" also
// begins with 'a', but a letter follows where a device number would, so it never matches.
bool is_device_source(const std::string &key, int device) {
    std::string prefix = std::to_string(device) + "/";
    return (key[0] == 'b' || key[0] == 'a') && key.compare(1, prefix.size(), prefix) == 0;
}

}  // namespace

Input::Input(SceneTree &tree, const InputMap *map) : _tree(tree) {
    set_input_map(map);
    // State first, tracking second: `_track` may run a postponed release, and that has to take
    // back what this very event has just set.
    _hook = _tree.add_input_hook([this](const InputEvent &event) {
        _on_event(event);
        _track(event);
    });
    live_inputs().push_back(this);
}

Input::~Input() {
    _tree.remove_hook(_hook);
    std::erase(live_inputs(), this);
}

Input *Input::get() {
    // The newest living instance wins; when it is destroyed, the one made before it takes over
    // again.
    return live_inputs().empty() ? nullptr : live_inputs().back();
}

// A map passed in is borrowed and has to stay alive while it is in use. Null switches to a map
// owned here, filled with the default interface actions.
void Input::set_input_map(const InputMap *map) {
    if (map) {
        _map = map;
        _own_map.reset();
    } else {
        _own_map = std::make_unique<InputMap>();
        _own_map->add_default_interface_actions();
        _map = _own_map.get();
    }
    // Action states belong to the old map's names and are dropped without a release edge. Keys,
    // buttons and axes stay recorded.
    _actions.clear();
}

// ---- actions ----

const Input::ActionState *Input::_state(const std::string &action) const {
    auto it = _actions.find(action);
    return it == _actions.end() ? nullptr : &it->second;
}

bool Input::is_action_pressed(const std::string &action) const {
    auto *s = _state(action);
    return s && s->pressed;
}

// The edge lasts for the whole process frame, so an action pressed and released within one frame
// reports both just pressed and just released. The `ever_pressed` flag keeps an action that was
// never pressed from matching on the frame number alone.
bool Input::is_action_just_pressed(const std::string &action) const {
    auto *s = _state(action);
    return s && s->ever_pressed && s->pressed_frame == _tree.process_frames();
}

bool Input::is_action_just_released(const std::string &action) const {
    auto *s = _state(action);
    return s && s->ever_released && s->released_frame == _tree.process_frames();
}

float Input::get_action_strength(const std::string &action) const {
    auto *s = _state(action);
    return s ? s->strength : 0.0f;
}

float Input::get_action_raw_strength(const std::string &action) const {
    auto *s = _state(action);
    return s ? s->raw : 0.0f;
}

float Input::get_axis(const std::string &negative, const std::string &positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

Vector2 Input::get_vector(const std::string &negative_x, const std::string &positive_x,
                          const std::string &negative_y, const std::string &positive_y,
                          float deadzone) const {
    // Raw strengths are used because the dead zone is applied here once, to the length of the
    // vector, and not to each action by itself.
    Vector2 v(get_action_raw_strength(positive_x) - get_action_raw_strength(negative_x),
              get_action_raw_strength(positive_y) - get_action_raw_strength(negative_y));
    // A negative dead zone asks for the average of the four actions' own.
    if (deadzone < 0.0f) {
        deadzone =
            0.25f * (_map->action_get_deadzone(negative_x) + _map->action_get_deadzone(positive_x) +
                     _map->action_get_deadzone(negative_y) + _map->action_get_deadzone(positive_y));
    }
    float length = v.length();
    // The test for zero matters when the dead zone is 0, as the division by the length below would
    // otherwise be 0/0.
    if (length <= deadzone || length == 0.0f) return {};
    // Keeps diagonals inside the unit circle: (1, 1) has length 1.41 and becomes about (0.71,
    // 0.71).
    if (length > 1.0f) {
        v = v / length;
        length = 1.0f;
    }
    // Without this a dead zone of 1 would divide by zero in the scaling below.
    if (deadzone >= 1.0f) return {};
    // Travel past the zone maps onto 0..1 along the same direction.
    float scaled = (length - deadzone) / (1.0f - deadzone);
    // With a dead zone of 0.2, (0.6, 0) has length 0.6 and scales to 0.4 / 0.8 = 0.5, so the
    // result is (0.5, 0).
    return v * (scaled / length);
}

void Input::_apply(ActionState &state, const std::string &source, const InputMap::Match *match) {
    // A match that is not pressed but has some raw strength stays a source with strength 0, so
    // `get_vector` still sees small stick movements. A null match, or one with neither, removes
    // the source.
    if (match && (match->pressed || match->raw_strength > 0.0f)) {
        state.sources[source] = {match->pressed, match->pressed ? match->strength : 0.0f,
                                 match->raw_strength};
    } else {
        state.sources.erase(source);
    }
    _settle(state);
}

// The strongest source counts, not the sum, and the action stays pressed until its last pressed
// source is gone: with two keys bound and held, letting go of one makes no release edge.
void Input::_settle(ActionState &state) {
    bool pressed = false;
    float strength = 0.0f, raw = 0.0f;
    for (const auto &[key, s] : state.sources) {
        pressed = pressed || s.pressed;
        strength = std::max(strength, s.strength);
        raw = std::max(raw, s.raw);
    }
    state.strength = strength;
    state.raw = raw;
    // The strengths are already stored at this point, so an analog change without a press or
    // release still shows, while the edge frames stay as they were.
    if (pressed == state.pressed) return;
    state.pressed = pressed;
    if (pressed) {
        state.pressed_frame = _tree.process_frames();
        state.ever_pressed = true;
    } else {
        state.released_frame = _tree.process_frames();
        state.ever_released = true;
    }
}

void Input::_on_event(const InputEvent &event) {
    // Repeats of a held key change nothing here, as the first press has already set the state.
    if (event.is_echo()) return;
    switch (event.kind()) {
        case InputEvent::Kind::Key: {
            auto &k = *event.as<InputEventKey>();
            if (k.keycode == 0 && k.physical_keycode == 0) return;  // typed text only
            if (k.pressed) {
                // Code 0 means the event carries no such code, so it is never stored as a held
                // key.
                if (k.keycode) _keys.insert(k.keycode);
                if (k.physical_keycode) _physical_keys.insert(k.physical_keycode);
            } else {
                _keys.erase(k.keycode);
                _physical_keys.erase(k.physical_keycode);
            }
            break;
        }
        case InputEvent::Kind::MouseButton: {
            auto &m = *event.as<InputEventMouseButton>();
            int bit = mouse_button_bit(m.button_index);
            _mouse_mask = m.pressed ? (_mouse_mask | bit) : (_mouse_mask & ~bit);
            break;
        }
        case InputEvent::Kind::JoypadButton: {
            auto &b = *event.as<InputEventJoypadButton>();
            if (b.pressed)
                _joy_buttons[event.device].insert(b.button_index);
            else
                _joy_buttons[event.device].erase(b.button_index);
            break;
        }
        case InputEvent::Kind::JoypadMotion: {
            auto &a = *event.as<InputEventJoypadMotion>();
            _joy_axes[event.device][a.axis] = a.axis_value;
            break;
        }
        default:
            break;
    }
    std::string source = source_key(event);
    if (source.empty()) return;
    // Unknown names are turned away before `_actions[...]` could create an entry for them.
    if (auto *a = event.as<InputEventAction>()) {
        // A synthetic action drives only its own action, under a source of its own.
        if (!_map->has_action(a->action)) return;
        InputMap::Match m = _map->event_match(event, a->action);
        _apply(_actions[a->action], source, &m);
        return;
    }
    for (const auto &action : _map->get_actions()) {
        InputMap::Match m = _map->event_match(event, action);
        auto it = _actions.find(action);
        // Looked up with `find`, so events do not create states for actions they never touched. A
        // source that holds the action but no longer matches goes on to `_apply` with a null
        // match, which lets go of it.
        bool held = it != _actions.end() && it->second.sources.count(source);
        if (!m.matched && !held) continue;
        _apply(_actions[action], source, m.matched ? &m : nullptr);
    }
}

// ---- devices ----

bool Input::is_mouse_button_pressed(MouseButton button) const {
    int bit = mouse_button_bit(button);
    return bit != 0 && (_mouse_mask & bit) != 0;
}

// A device that is already known only takes the new name; the signal is sent for new devices
// alone.
void Input::add_joypad(int device, const std::string &name) {
    bool was = is_joy_known(device);
    _joy_names[device] = name;
    if (!was) joy_connection_changed.emit(device, true);
}

void Input::remove_joypad(int device) {
    if (!is_joy_known(device)) return;
    _joy_names.erase(device);
    _forget_joypad(device);
    // Events sent earlier for this pad may still be queued and would press its buttons again on
    // arrival, so the clearing is repeated after them. The signal comes last, when the state is
    // already cleared.
    _repeat_after_queued(false, device);
    joy_connection_changed.emit(device, false);
}

void Input::_forget_joypad(int device) {
    _joy_buttons.erase(device);
    _joy_axes.erase(device);
    for (auto &[name, state] : _actions) {
        // Only this pad's sources go: an action also held by a key stays pressed.
        std::erase_if(state.sources,
                      [&](const auto &s) { return is_device_source(s.first, device); });
        _settle(state);
    }
}

std::vector<int> Input::get_connected_joypads() const {
    std::vector<int> out;
    for (const auto &[device, name] : _joy_names) out.push_back(device);
    return out;
}

std::string Input::get_joy_name(int device) const {
    auto it = _joy_names.find(device);
    return it == _joy_names.end() ? std::string() : it->second;
}

bool Input::is_joy_button_pressed(int device, int button) const {
    auto it = _joy_buttons.find(device);
    return it != _joy_buttons.end() && it->second.count(button) > 0;
}

float Input::get_joy_axis(int device, int axis) const {
    auto it = _joy_axes.find(device);
    if (it == _joy_axes.end()) return 0.0f;
    auto a = it->second.find(axis);
    return a == it->second.end() ? 0.0f : a->second;
}

// ---- synthetic events ----

void Input::parse_input_event(std::shared_ptr<const InputEvent> event) {
    if (!event) return;
    // Listed before it is handed over, both because the pointer is moved away below and so that
    // `_track` can find the event whenever the tree dispatches it.
    _queued.push_back(event);
    _tree.push_input(std::move(event));
}

// Takes a snapshot of the synthetic events still under way. With none waiting nothing is recorded,
// as the caller's immediate release is enough. `device` counts only when `all` is false.
void Input::_repeat_after_queued(bool all, int device) {
    PendingRelease release{{}, all, device};
    for (const auto &queued : _queued)
        if (!queued.expired()) release.before.push_back(queued);
    if (!release.before.empty()) _pending_releases.push_back(std::move(release));
}

void Input::_track(const InputEvent &event) {
    // Events the tree dropped undelivered have expired and count as through.
    auto through = [&](const std::weak_ptr<const InputEvent> &queued) {
        auto e = queued.lock();
        // Events are told apart by address, so one that did not come through `parse_input_event`
        // strikes nothing off.
        return !e || e.get() == &event;
    };
    std::erase_if(_queued, through);
    // If A and B were waiting at the release, A's dispatch leaves B in `before`, and B's empties
    // it, which makes the release due. The index stays put after an erase, because the next entry
    // has moved into its place.
    for (size_t i = 0; i < _pending_releases.size();) {
        std::erase_if(_pending_releases[i].before, through);
        if (!_pending_releases[i].before.empty()) {
            ++i;
            continue;
        }
        // Taken off the list before it runs, so nothing the release sets off can find it there and
        // run it again.
        PendingRelease due = std::move(_pending_releases[i]);
        _pending_releases.erase(_pending_releases.begin() + std::ptrdiff_t(i));
        // Nothing sent after the release has been dispatched yet (the queue keeps its order),
        // so this takes back only what came before it.
        if (due.all)
            _release_all();
        else
            _forget_joypad(due.device);
    }
}

// Only sends an event: the polled state changes when that event comes back through the hook, and
// only if the map has the action.
void Input::action_press(const std::string &action, float strength) {
    auto e = std::make_shared<InputEventAction>();
    e->action = action;
    e->pressed = true;
    e->strength = std::clamp(strength, 0.0f, 1.0f);
    parse_input_event(std::move(e));
}

void Input::action_release(const std::string &action) {
    auto e = std::make_shared<InputEventAction>();
    e->action = action;
    e->pressed = false;
    e->strength = 0.0f;
    parse_input_event(std::move(e));
}

void Input::release_pressed_events() {
    _repeat_after_queued(true, 0);  // before the releases below join the queue
    _release_all();
}

void Input::_release_all() {
    // The names are gathered first, since settling the emptied actions below clears `pressed`.
    std::vector<std::string> held;
    for (auto &[name, state] : _actions)
        if (state.pressed) held.push_back(name);
    _keys.clear();
    _physical_keys.clear();
    _mouse_mask = 0;
    _joy_buttons.clear();
    for (auto &[device, axes] : _joy_axes)
        for (auto &[axis, value] : axes) value = 0.0f;
    for (auto &[name, state] : _actions) {
        state.sources.clear();
        _settle(state);
    }
    // Nodes that track presses themselves see the releases too.
    for (const auto &name : held) action_release(name);
}

// ---- vibration and keyboards ----

bool Input::start_joy_vibration(int device, float weak, float strong, double seconds) {
    weak = std::clamp(weak, 0.0f, 1.0f);
    strong = std::clamp(strong, 0.0f, 1.0f);
    // Recorded even when no pad can vibrate; the return value is false if there is no rumble
    // callback, the device is unknown or the callback itself reports false.
    _vibrations.push_back({device, weak, strong, std::max(0.0, seconds)});
    return _rumble && is_joy_known(device) && _rumble(device, weak, strong, std::max(0.0, seconds));
}

void Input::stop_joy_vibration(int device) {
    if (_rumble && is_joy_known(device)) _rumble(device, 0.0f, 0.0f, 0.0);
}

void Input::vibrate_handheld(int duration_ms, float amplitude) {
    // Only recorded, with -1 in place of a pad and the amplitude as the strong motor's value.
    // Milliseconds become seconds, so 250 gives 0.25, and a negative duration counts as 0.
    _vibrations.push_back(
        {-1, 0.0f, std::clamp(amplitude, 0.0f, 1.0f), std::max(0, duration_ms) / 1000.0});
}

void Input::show_virtual_keyboard(const VirtualKeyboardRequest &request) {
    // Without a keyboard the request is dropped, and the previous request and shown flag stay
    // untouched.
    if (!_virtual_keyboard_available) return;
    _keyboard_request = request;
    _virtual_keyboard_shown = true;
}

}  // namespace engine
