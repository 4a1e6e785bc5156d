/*
 * Decides, event by event, whether a running capture takes an input as a binding, gives up or lets
 * it pass. The caller starts it with begin(), feeds events to handle() and applies the returned
 * outcome; ending clears the device and the action, so the action has to be read before handle()
 * is called.
 */
#include "game/setup/binding_capture.h"

#include <cmath>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"

namespace velmora {

// A capture counts as active while the action is not empty, so an empty action starts nothing.
void BindingCapture::begin(const std::string &device, const std::string &action) {
    _device = device;
    _action = action;
}

void BindingCapture::end() {
    _device.clear();
    _action.clear();
}

BindingCapture::Outcome BindingCapture::handle(const engine::InputEvent &event,
                                               const engine::InputMap &interface_map) {
    Outcome outcome;
    if (!active()) return outcome;
    // Ends the capture with whatever binding the outcome holds by then; with none set, it is a
    // cancellation.
    const auto finish = [&] {
        outcome.consumed = true;
        outcome.ended = true;
        end();
        return outcome;
    };
    // The form in which a back request of the platform arrives.
    if (const auto *action = event.as<engine::InputEventAction>()) {
        if (action->pressed && interface_map.is_action_pressed(event, engine::InputMap::UI_CANCEL))
            return finish();
        return outcome;
    }
    const auto *key = event.as<engine::InputEventKey>();
    const auto *button = event.as<engine::InputEventJoypadButton>();
    const auto *motion = event.as<engine::InputEventJoypadMotion>();
    if (_device == "keyboard") {
        // The View button of a controller also cancels a keyboard capture.
        if (button && button->pressed && button->button_index == BUTTON_VIEW) return finish();
        // Echoes are skipped so that a key still held down from before is not bound.
        if (!key || !key->pressed || key->echo) return outcome;
        if (key->keycode == engine::keys::ESCAPE || key->physical_keycode == engine::keys::ESCAPE)
            return finish();
        // The physical code stands in when the event has no keycode; with both 0 the capture goes
        // on.
        const std::int64_t code = key->keycode ? key->keycode : key->physical_keycode;
        if (code == 0) return outcome;
        outcome.bind_key = true;
        outcome.keycode = code;
        return finish();
    }
    if (key && key->pressed && !key->echo && key->keycode == engine::keys::ESCAPE) return finish();
    if (button && button->pressed) {
        if (button->button_index != BUTTON_VIEW) {
            outcome.bind_controller = true;
            outcome.binding = {{engine::Variant("type"), engine::Variant("button")},
                               {engine::Variant("index"), engine::Variant(button->button_index)}};
        }
        return finish();
    }
    // With the threshold at 0.62, a reading of -0.7 is stored as -1.0, while 0.5 passes by.
    if (motion && std::fabs(motion->axis_value) >= AXIS_CAPTURE) {
        outcome.bind_controller = true;
        outcome.binding = {
            {engine::Variant("type"), engine::Variant("axis")},
            {engine::Variant("index"), engine::Variant(motion->axis)},
            {engine::Variant("value"), engine::Variant(motion->axis_value < 0 ? -1.0 : 1.0)}};
        return finish();
    }
    return outcome;
}

}  // namespace velmora
