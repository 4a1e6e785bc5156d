#include "game/setup/setup_input.h"

#include "engine/core/node.h"

namespace velmora::setup_input {

// The input service of the game core is not part of this build yet: until it is, no device is
// reported and nothing needs resetting.
bool device_connected(const engine::Node &, std::string_view) {
    return false;
}

std::vector<std::string> connected_device_types(const engine::Node &) {
    return {};
}

bool hardware_keyboard_connected(const engine::Node &) {
    return false;
}

void reset_touch_input(const engine::Node &) {}

engine::Connection on_device_changed(const engine::Node &, const engine::Object *,
                                     std::function<void(std::string, bool)>) {
    return {};
}

}  // namespace velmora::setup_input
