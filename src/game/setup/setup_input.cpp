/*
 * Passes device questions and requests on to the InputManager found through the given node's
 * services. The manager is looked up on each call, and without one the answers are false or empty
 * and the reset does nothing, so callers need no check of their own.
 */
#include "game/setup/setup_input.h"

#include "engine/core/node.h"
#include "engine/core/service_registry.h"
#include "game/core/input_manager.h"

namespace velmora::setup_input {

namespace {

InputManager *input_manager(const engine::Node &from) {
    return from.services().find<InputManager>();
}

}  // namespace

bool device_connected(const engine::Node &from, std::string_view device_type) {
    InputManager *input = input_manager(from);
    return input && input->device_connected(device_type);
}

std::vector<std::string> connected_device_types(const engine::Node &from) {
    InputManager *input = input_manager(from);
    return input ? input->connected_device_types() : std::vector<std::string>{};
}

bool hardware_keyboard_connected(const engine::Node &from) {
    InputManager *input = input_manager(from);
    return input && input->hardware_keyboard_connected();
}

void reset_touch_input(const engine::Node &from) {
    if (InputManager *input = input_manager(from)) input->reset_touch_input();
}

// Without an input manager the handler is dropped and an empty connection returned; a manager
// registered later is not picked up, so the caller must subscribe again.
engine::Connection on_device_changed(const engine::Node &from, const engine::Object *receiver,
                                     std::function<void(std::string, bool)> handler) {
    InputManager *input = input_manager(from);
    if (!input) return {};
    return input->external_device_changed.connect(receiver, std::move(handler));
}

}  // namespace velmora::setup_input
