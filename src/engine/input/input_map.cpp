/*
 * Keeps named actions with their dead zones and bound events, and judges one event at a time
 * against them, with no memory of earlier events. The actions live in a map by name, and a second
 * list with the same names keeps the order of adding. Queries about an event go through
 * `event_match`, which runs `match_binding` over the action's bindings and keeps the strongest
 * result; the pressed, released and name-list queries only read that result. `same_binding`
 * answers a different question, whether two bindings are equal, and serves adding, finding and
 * erasing them. An action must be added before events can be bound to it.
 */
#include "engine/input/input_map.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Lets `action_get_events` return a reference even for a missing action; it must outlive the call,
// so it cannot be a local.
const std::vector<std::shared_ptr<const InputEvent>> NO_EVENTS;

// The wildcard works on the bound side only: a binding for device 2 does not accept an event whose
// device is DEVICE_ID_ALL.
bool device_matches(int bound, int device) {
    return bound == InputEvent::DEVICE_ID_ALL || bound == device;
}

bool same_modifiers(const InputEventWithModifiers &a, const InputEventWithModifiers &b) {
    return a.shift_pressed == b.shift_pressed && a.ctrl_pressed == b.ctrl_pressed &&
           a.alt_pressed == b.alt_pressed && a.meta_pressed == b.meta_pressed;
}

// Every modifier of `bound` is held in `event`.
bool holds_modifiers(const InputEventWithModifiers &bound, const InputEventWithModifiers &event) {
    return (!bound.shift_pressed || event.shift_pressed) &&
           (!bound.ctrl_pressed || event.ctrl_pressed) &&
           (!bound.alt_pressed || event.alt_pressed) && (!bound.meta_pressed || event.meta_pressed);
}

// Zero counts as the positive direction, so an axis bound with value 0 behaves like one bound with
// 1.
bool negative(float value) {
    return value < 0.0f;
}

// The device is left alone because key matching never compares it, unlike the two controller
// helpers below.
std::shared_ptr<InputEventKey> key(int32_t code, bool shift = false) {
    auto e = std::make_shared<InputEventKey>();
    e->keycode = code;
    e->shift_pressed = shift;
    return e;
}

std::shared_ptr<InputEventJoypadButton> button(int index) {
    auto e = std::make_shared<InputEventJoypadButton>();
    e->device = InputEvent::DEVICE_ID_ALL;
    e->button_index = index;
    return e;
}

// Only the sign of `value` matters to matching; its size does not set a threshold, which is the
// action's dead zone.
std::shared_ptr<InputEventJoypadMotion> axis(int index, float value) {
    auto e = std::make_shared<InputEventJoypadMotion>();
    e->device = InputEvent::DEVICE_ID_ALL;
    e->axis = index;
    e->axis_value = value;
    return e;
}

}  // namespace

// An existing action keeps its dead zone and events. Returning early also keeps the name from
// entering `_order` twice.
void InputMap::add_action(const std::string &action, float deadzone) {
    if (_actions.count(action)) return;
    _actions[action].deadzone = deadzone;
    _order.push_back(action);
}

void InputMap::erase_action(const std::string &action) {
    if (!_actions.erase(action)) return;
    // The name is certain to be found, since `_actions` and `_order` change together; erasing at
    // end() would be undefined behaviour.
    _order.erase(std::find(_order.begin(), _order.end(), action));
}

bool InputMap::has_action(const std::string &action) const {
    return _actions.count(action) > 0;
}

std::vector<std::string> InputMap::get_actions() const {
    return _order;
}

void InputMap::action_set_deadzone(const std::string &action, float deadzone) {
    auto it = _actions.find(action);
    if (it != _actions.end()) it->second.deadzone = deadzone;
}

float InputMap::action_get_deadzone(const std::string &action) const {
    auto it = _actions.find(action);
    return it == _actions.end() ? 0.0f : it->second.deadzone;
}

// Stores a clone, not the caller's object. Returns true for a duplicate too: the result says that
// the action exists, not that something was added.
bool InputMap::action_add_event(const std::string &action, const InputEvent &event) {
    auto it = _actions.find(action);
    if (it == _actions.end()) return false;
    if (!action_has_event(action, event)) it->second.events.push_back(event.clone());
    return true;
}

void InputMap::action_erase_event(const std::string &action, const InputEvent &event) {
    auto it = _actions.find(action);
    if (it == _actions.end()) return;
    auto &events = it->second.events;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const auto &e) { return same_binding(*e, event); }),
                 events.end());
}

// The action itself stays, with its dead zone and its place in the order.
void InputMap::action_erase_events(const std::string &action) {
    auto it = _actions.find(action);
    if (it != _actions.end()) it->second.events.clear();
}

bool InputMap::action_has_event(const std::string &action, const InputEvent &event) const {
    for (const auto &e : action_get_events(action))
        if (same_binding(*e, event)) return true;
    return false;
}

// The reference is to the live list, so later additions and erasures show through it, and it
// dangles once the action is erased. Copy the list before changing bindings while looping over it.
const std::vector<std::shared_ptr<const InputEvent>> &InputMap::action_get_events(
    const std::string &action) const {
    auto it = _actions.find(action);
    return it == _actions.end() ? NO_EVENTS : it->second.events;
}

// Stricter than `match_binding`: both key codes must agree, modifiers must be identical, and the
// device is compared literally. A button bound for DEVICE_ID_ALL and the same button bound for
// device 0 are therefore two bindings, and an action can hold both.
bool InputMap::same_binding(const InputEvent &a, const InputEvent &b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case InputEvent::Kind::Key: {
            auto &ka = *a.as<InputEventKey>();
            auto &kb = *b.as<InputEventKey>();
            return ka.keycode == kb.keycode && ka.physical_keycode == kb.physical_keycode &&
                   same_modifiers(ka, kb);
        }
        case InputEvent::Kind::MouseButton: {
            auto &ma = *a.as<InputEventMouseButton>();
            auto &mb = *b.as<InputEventMouseButton>();
            return ma.button_index == mb.button_index && same_modifiers(ma, mb);
        }
        case InputEvent::Kind::JoypadButton:
            return a.device == b.device && a.as<InputEventJoypadButton>()->button_index ==
                                               b.as<InputEventJoypadButton>()->button_index;
        // Bindings at -0.3 and -1.0 on the same axis and device are the same one, while -1.0 and
        // 1.0 differ.
        case InputEvent::Kind::JoypadMotion: {
            auto &ja = *a.as<InputEventJoypadMotion>();
            auto &jb = *b.as<InputEventJoypadMotion>();
            return a.device == b.device && ja.axis == jb.axis &&
                   negative(ja.axis_value) == negative(jb.axis_value);
        }
        case InputEvent::Kind::Action:
            return a.as<InputEventAction>()->action == b.as<InputEventAction>()->action;
        case InputEvent::Kind::ScreenTouch:
            return a.as<InputEventScreenTouch>()->index == b.as<InputEventScreenTouch>()->index;
        default:
            return false;
    }
}

// `matched` says the event concerns this binding, `pressed` whether it presses it; a key or button
// release is matched but not pressed. Strengths stay 0 unless a case sets them.
InputMap::Match InputMap::match_binding(const InputEvent &bound, const InputEvent &event,
                                        float deadzone, bool exact_match) {
    Match m;
    if (bound.kind() != event.kind()) return m;
    switch (event.kind()) {
        case InputEvent::Kind::Key: {
            auto &b = *bound.as<InputEventKey>();
            auto &e = *event.as<InputEventKey>();
            // A logical code, when bound, decides alone and the physical code is ignored. The
            // physical code counts only when the logical one is 0, and a binding with both at 0
            // matches nothing.
            if (b.keycode != 0)
                m.matched = b.keycode == e.keycode;
            else
                m.matched = b.physical_keycode != 0 && b.physical_keycode == e.physical_keycode;
            if (m.matched) m.matched = exact_match ? same_modifiers(b, e) : holds_modifiers(b, e);
            m.pressed = m.matched && e.pressed;
            break;
        }
        case InputEvent::Kind::MouseButton: {
            auto &b = *bound.as<InputEventMouseButton>();
            auto &e = *event.as<InputEventMouseButton>();
            m.matched = b.button_index == e.button_index &&
                        (exact_match ? same_modifiers(b, e) : holds_modifiers(b, e));
            m.pressed = m.matched && e.pressed;
            break;
        }
        case InputEvent::Kind::JoypadButton: {
            auto &b = *bound.as<InputEventJoypadButton>();
            auto &e = *event.as<InputEventJoypadButton>();
            m.matched = b.button_index == e.button_index && device_matches(b.device, e.device);
            m.pressed = m.matched && e.pressed;
            break;
        }
        case InputEvent::Kind::JoypadMotion: {
            auto &b = *bound.as<InputEventJoypadMotion>();
            auto &e = *event.as<InputEventJoypadMotion>();
            // Any motion of the bound axis matches, so that a stick swung to the other side
            // releases the action; only the bound direction presses it.
            m.matched = b.axis == e.axis && device_matches(b.device, e.device);
            if (!m.matched) break;
            // A centred stick has no direction, so it counts as agreeing with either binding; its
            // deflection of 0 gives no raw strength.
            bool same_direction =
                negative(b.axis_value) == negative(e.axis_value) || e.axis_value == 0.0f;
            float deflection = std::fabs(e.axis_value);
            if (same_direction) {
                // Raw strength is set before the dead zone is applied, so it can be above 0 while
                // the action is not pressed.
                m.raw_strength = std::min(deflection, 1.0f);
                // The comparison is strict: a deflection of exactly the dead zone does not press.
                m.pressed = deflection > deadzone;
                // Rescales the travel beyond the dead zone to 0..1: with a dead zone of 0.5, a
                // deflection of 0.75 gives (0.75 - 0.5) / 0.5 = 0.5, while raw strength stays
                // 0.75. A dead zone of 1 would divide by zero, hence the separate branch.
                if (m.pressed)
                    m.strength =
                        deadzone >= 1.0f
                            ? 1.0f
                            : std::clamp((deflection - deadzone) / (1.0f - deadzone), 0.0f, 1.0f);
            }
            // Leaves before the shared ending below, which would overwrite the analogue strength
            // with 1.
            return m;
        }
        case InputEvent::Kind::Action: {
            auto &b = *bound.as<InputEventAction>();
            auto &e = *event.as<InputEventAction>();
            m.matched = b.action == e.action;
            m.pressed = m.matched && e.pressed;
            if (m.pressed) m.strength = m.raw_strength = e.strength;
            return m;
        }
        default:
            return m;
    }
    // Keys, mouse buttons and controller buttons are either up or down, so a press has full
    // strength and ignores the dead zone.
    if (m.pressed) m.strength = m.raw_strength = 1.0f;
    return m;
}

// With several matching bindings, the one that raises strength, raw strength or the pressed flag
// wins. If both directions of an axis are bound, an event at 0.75 matches both, but the negative
// one yields no press and no strength, so the positive one is returned whichever was added first.
// A missing action gives an empty match.
InputMap::Match InputMap::event_match(const InputEvent &event, const std::string &action,
                                      bool exact_match) const {
    // An action event names its action directly, whatever the action holds.
    if (auto *a = event.as<InputEventAction>()) {
        Match m;
        // An action event naming an action that was never added matches nothing.
        m.matched = a->action == action && has_action(action);
        m.pressed = m.matched && a->pressed;
        if (m.pressed) m.strength = m.raw_strength = a->strength;
        return m;
    }
    auto it = _actions.find(action);
    if (it == _actions.end()) return {};
    Match best;
    for (const auto &bound : it->second.events) {
        Match m = match_binding(*bound, event, it->second.deadzone, exact_match);
        if (!m.matched) continue;
        if (!best.matched || m.strength > best.strength || m.raw_strength > best.raw_strength ||
            (m.pressed && !best.pressed))
            best = m;
    }
    return best;
}

// True for releases and for stick motion inside the dead zone as well; use `is_action_pressed` to
// ask for a press.
bool InputMap::event_is_action(const InputEvent &event, const std::string &action,
                               bool exact_match) const {
    return event_match(event, action, exact_match).matched;
}

bool InputMap::is_action_pressed(const InputEvent &event, const std::string &action,
                                 bool allow_echo, bool exact_match) const {
    if (event.is_echo() && !allow_echo) return false;
    return event_match(event, action, exact_match).pressed;
}

// Judges this event alone and does not know whether the action was held before: each motion of a
// bound axis that stays inside the dead zone, or goes to the other side, counts as released.
bool InputMap::is_action_released(const InputEvent &event, const std::string &action,
                                  bool exact_match) const {
    Match m = event_match(event, action, exact_match);
    return m.matched && !m.pressed;
}

std::vector<std::string> InputMap::actions_for_event(const InputEvent &event) const {
    std::vector<std::string> names;
    // Walks `_order` rather than the map, which would give the names alphabetically.
    for (const auto &name : _order)
        if (event_is_action(event, name)) names.push_back(name);
    return names;
}

// Can be called again without effect on bindings still present, since existing actions and equal
// bindings are skipped.
void InputMap::add_default_interface_actions() {
    struct Binding {
        const char *action;
        std::vector<std::shared_ptr<InputEvent>> events;
    };
    // Tab is bound without modifiers, so a Shift+Tab event matches both focus actions by default;
    // `exact_match` tells them apart.
    const Binding table[] = {
        {UI_ACCEPT, {key(SDLK_RETURN), key(SDLK_KP_ENTER), key(SDLK_SPACE), button(0)}},
        {UI_CANCEL, {key(SDLK_ESCAPE), button(1)}},
        {UI_UP, {key(SDLK_UP), button(11), axis(1, -1.0f)}},
        {UI_DOWN, {key(SDLK_DOWN), button(12), axis(1, 1.0f)}},
        {UI_LEFT, {key(SDLK_LEFT), button(13), axis(0, -1.0f)}},
        {UI_RIGHT, {key(SDLK_RIGHT), button(14), axis(0, 1.0f)}},
        {UI_FOCUS_NEXT, {key(SDLK_TAB)}},
        {UI_FOCUS_PREV, {key(SDLK_TAB, true)}},
    };
    for (const auto &binding : table) {
        // Must come before the events are added, which fails for a missing action. An action
        // defined earlier keeps its own dead zone.
        add_action(binding.action);
        for (const auto &event : binding.events) action_add_event(binding.action, *event);
    }
}

}  // namespace engine
