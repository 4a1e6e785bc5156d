// What the setup screens need of the game's input service, in one place: whether a keyboard or a
// controller is present, the notice of a device coming or going, and the reset of the touch
// controls' movement and camera. Every call has an answer without the service: nothing is
// connected, no notice ever comes, and there is nothing to reset.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"

namespace engine {
class Node;
class Object;
}  // namespace engine

namespace velmora::setup_input {

bool device_connected(const engine::Node &from, std::string_view device_type);
// "keyboard" and "controller" as far as each is connected, in that order.
std::vector<std::string> connected_device_types(const engine::Node &from);
bool hardware_keyboard_connected(const engine::Node &from);
void reset_touch_input(const engine::Node &from);
// (device type, connected) on every connection change; bound to `receiver`'s life. An empty
// connection when there is no input service.
engine::Connection on_device_changed(const engine::Node &from, const engine::Object *receiver,
                                     std::function<void(std::string, bool)> handler);

}  // namespace velmora::setup_input
