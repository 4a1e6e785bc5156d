// The rules of a key or controller capture on the settings overlay's binding pages: which event
// ends it, which one becomes the new binding and which ones pass by untouched. Holds no
// controls, so the rules are tested on their own; the page applies the outcome.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/game_settings.h"

namespace engine {
class InputEvent;
class InputMap;
}  // namespace engine

namespace velmora {

class BindingCapture {
public:
    // A stick or trigger must travel this far to be taken.
    static constexpr float AXIS_CAPTURE = 0.62f;
    static constexpr int BUTTON_VIEW = 4;

    struct Outcome {
        bool consumed = false;  // mark the event handled
        bool ended = false;     // the capture is over
        // What to bind, when `ended` by a binding.
        bool bind_key = false;
        std::int64_t keycode = 0;
        bool bind_controller = false;
        GameSettings::ControllerBinding binding;
    };

    void begin(const std::string &device, const std::string &action);
    void end();
    bool active() const { return !_action.empty(); }
    const std::string &device() const { return _device; }
    const std::string &action() const { return _action; }

    // Applies the rules to one event; ends the capture when the outcome says so.
    Outcome handle(const engine::InputEvent &event, const engine::InputMap &interface_map);

private:
    std::string _device;
    std::string _action;
};

}  // namespace velmora
