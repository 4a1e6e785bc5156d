// Named actions and the events bound to them, each action with its dead zone. Decides whether an
// event belongs to an action and how strongly it presses it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input_event.h"

namespace engine {

class InputMap {
public:
    static constexpr float DEFAULT_DEADZONE = 0.5f;

    // The engine's own interface actions, bound by `add_default_interface_actions`.
    static constexpr const char *UI_ACCEPT = "ui_accept";
    static constexpr const char *UI_CANCEL = "ui_cancel";
    static constexpr const char *UI_UP = "ui_up";
    static constexpr const char *UI_DOWN = "ui_down";
    static constexpr const char *UI_LEFT = "ui_left";
    static constexpr const char *UI_RIGHT = "ui_right";
    static constexpr const char *UI_FOCUS_NEXT = "ui_focus_next";
    static constexpr const char *UI_FOCUS_PREV = "ui_focus_prev";

    // How an event stands against one action.
    struct Match {
        bool matched = false;
        bool pressed = false;
        float strength = 0.0f;      // after the dead zone, 0..1
        float raw_strength = 0.0f;  // the deflection itself, no dead zone
    };

    // Creating an action that exists changes nothing.
    void add_action(const std::string &action, float deadzone = DEFAULT_DEADZONE);
    void erase_action(const std::string &action);
    bool has_action(const std::string &action) const;
    // In the order they were added.
    std::vector<std::string> get_actions() const;

    void action_set_deadzone(const std::string &action, float deadzone);
    float action_get_deadzone(const std::string &action) const;  // 0 for a missing action

    // Adding an event the action already holds (same binding) does nothing. Returns false when
    // the action is missing.
    bool action_add_event(const std::string &action, const InputEvent &event);
    void action_erase_event(const std::string &action, const InputEvent &event);
    void action_erase_events(const std::string &action);
    bool action_has_event(const std::string &action, const InputEvent &event) const;
    // In the order they were added; empty for a missing action.
    const std::vector<std::shared_ptr<const InputEvent>> &action_get_events(
        const std::string &action) const;

    // Key events match the logical code whatever other modifiers are held; a bound modifier
    // must be held. `exact_match` asks for the same modifiers, no more.
    Match event_match(const InputEvent &event, const std::string &action,
                      bool exact_match = false) const;
    bool event_is_action(const InputEvent &event, const std::string &action,
                         bool exact_match = false) const;
    bool is_action_pressed(const InputEvent &event, const std::string &action,
                           bool allow_echo = false, bool exact_match = false) const;
    bool is_action_released(const InputEvent &event, const std::string &action,
                            bool exact_match = false) const;
    // Names of every action the event matches, in action order.
    std::vector<std::string> actions_for_event(const InputEvent &event) const;

    // Two bound events that stand for the same binding (kind, code, device, modifiers,
    // axis direction); presses and strengths do not count.
    static bool same_binding(const InputEvent &a, const InputEvent &b);
    // How `event` stands against one bound event.
    static Match match_binding(const InputEvent &bound, const InputEvent &event, float deadzone,
                               bool exact_match = false);

    // Defines accept (Enter, keypad Enter, Space, controller A), cancel (Escape, controller B),
    // up/down/left/right (arrows, D-pad, left stick) and focus next/previous (Tab, Shift+Tab),
    // adding to what the actions already hold.
    void add_default_interface_actions();

private:
    struct Action {
        float deadzone = DEFAULT_DEADZONE;
        std::vector<std::shared_ptr<const InputEvent>> events;
    };
    std::map<std::string, Action> _actions;
    std::vector<std::string> _order;
};

}  // namespace engine
