/*
 * Reduces touch, keyboard and controller state to a movement vector and a camera value that are
 * computed when asked for, not stored per frame. Events passing through `_input` go to the text
 * entry child first and otherwise only update which device was used last, a string `camera_axis`
 * later reads to choose an inversion setting. While a touch flag is set, the stored touch value
 * replaces the other devices for that quantity. Entering the tree creates the child, finds the
 * settings and connects the joypad signal; leaving it undoes only the connection and the back
 * handling.
 */
#include "game/core/input_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/input/input.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/platform/platform.h"
#include "engine/resource/class_db.h"
#include "game/core/game_settings.h"

namespace velmora {

namespace {

// The order matters: `movement_vector` reads these by index as left, right, forward and back, and
// averages the dead zones of all four.
constexpr const char *MOVE_ACTIONS[4] = {"ball_move_left", "ball_move_right", "ball_move_forward",
                                         "ball_move_back"};

bool is_android() {
    return engine::platform().has_feature(engine::FEATURE_ANDROID);
}

// iOS and the mobile web never report a hardware keyboard; every other platform but Android
// always has one.
bool keyboard_never_reported() {
    const auto &p = engine::platform();
    return p.has_feature(engine::FEATURE_IOS) || p.has_feature(engine::FEATURE_WEB_ANDROID) ||
           p.has_feature(engine::FEATURE_WEB_IOS);
}

// Shortens only vectors longer than 1, so a half-pushed stick keeps its half speed while (3, 4)
// becomes (0.6, 0.8). A zero vector never reaches the division.
engine::Vector2 limit_length(engine::Vector2 v) {
    const float length = v.length();
    return length > 1.0f ? v / length : v;
}

}  // namespace

ControllerTextEntry::ControllerTextEntry() {
    set_layer(DRAW_ORDER);
    set_process_mode(ProcessMode::ALWAYS);
}

bool ControllerTextEntry::handle_controller_input(const engine::InputEvent &event) {
    (void)event;
    return false;
}

InputManager::InputManager() {
    set_process_mode(ProcessMode::ALWAYS);
}

InputManager::~InputManager() = default;

void InputManager::register_classes(engine::ClassDB &db) {
    if (!db.class_exists(ControllerTextEntry::CLASS_NAME))
        db.register_class<ControllerTextEntry, engine::Node>(
            ControllerTextEntry::CLASS_NAME);
}

// Looked up on each use instead of cached; callers check for null and fall back to no input.
engine::Input *InputManager::_input_state() const {
    return engine::Input::get();
}

void InputManager::_enter_tree() {
    // Every event is delivered as it arrives: the tree never merges input events within a frame.
    set_process_input(true);
    // The child outlives a removal from the tree, so entering again must not make a second one.
    if (!_controller_text_entry) {
        engine::Node *made =
            engine::ClassDB::instance().instantiate_node(ControllerTextEntry::CLASS_NAME);
        auto *entry = dynamic_cast<ControllerTextEntry *>(made);
        if (!entry) {
            delete made;
            entry = new ControllerTextEntry();
        }
        entry->set_name("controller_text_entry");
        _controller_text_entry = entry;
        add_child(entry);
    }
    // Needs GameSettings registered already, which the start-up order provides. The result may
    // still be null, and the camera code checks for that.
    _settings = services().find<GameSettings>();
    if (engine::Input *input = _input_state())
        _joy_connection =
            input->joy_connection_changed.connect(this, &InputManager::_on_joy_connection_changed);
    if (is_android()) {
        _back_handler_installed = true;
        if (engine::Input *input = _input_state())
            _hardware_keyboard_connected = input->has_hardware_keyboard();
    } else {
        _hardware_keyboard_connected = !keyboard_never_reported();
    }
}

void InputManager::_exit_tree() {
    // Without this, entering the tree again would connect the joypad handler a second time and
    // every change would be announced twice.
    _joy_connection.disconnect();
    _back_handler_installed = false;
}

void InputManager::_input(const engine::InputEvent &event) {
    // An event the entry takes stops here, so it does not change the device in use either.
    if (_controller_text_entry && _controller_text_entry->handle_controller_input(event)) {
        if (is_inside_tree()) tree()->set_input_as_handled();
        return;
    }
    if (auto *key = event.as<engine::InputEventKey>()) {
        // Key repeats and emulated keys say nothing new about what the player is holding, so they
        // do not switch the device.
        if (key->pressed && !key->echo && !key->is_emulated()) {
            _active_device_type = "keyboard";
            if (is_android())
                if (engine::Input *input = _input_state(); input && input->has_hardware_keyboard())
                    _on_hardware_keyboard_changed(true);
        }
    } else if (auto *button = event.as<engine::InputEventJoypadButton>()) {
        if (button->pressed) _active_device_type = "controller";
    } else if (auto *motion = event.as<engine::InputEventJoypadMotion>()) {
        // The threshold keeps the small drift of a resting stick from taking over from the
        // keyboard.
        if (std::fabs(motion->axis_value) > ACTIVE_AXIS_THRESHOLD)
            _active_device_type = "controller";
    }
}

// ---- movement and camera ----

engine::Vector2 InputManager::movement_vector() const {
    // Touch values are already limited and have y forward, so they skip the dead zone and the sign
    // change below.
    if (_touch_motion_active) return limit_length(_touch_movement);
    const engine::Input *input = _input_state();
    if (!input) return {};
    const float left = input->get_action_raw_strength(MOVE_ACTIONS[0]);
    const float right = input->get_action_raw_strength(MOVE_ACTIONS[1]);
    const float forward = input->get_action_raw_strength(MOVE_ACTIONS[2]);
    const float back = input->get_action_raw_strength(MOVE_ACTIONS[3]);
    float deadzone = 0.0f;
    for (const char *action : MOVE_ACTIONS)
        deadzone += input->input_map().action_get_deadzone(action);
    // One radial dead zone is applied to the combined vector, not one per axis, so diagonals
    // behave like straight pushes.
    deadzone /= 4.0f;
    engine::Vector2 v(right - left, back - forward);
    const float length = v.length();
    // Also catches a zero length with a zero dead zone, which would otherwise divide by zero
    // below.
    if (length <= deadzone) return {};
    if (length > 1.0f)
        v = v / length;
    else
        v = v * (((length - deadzone) / (1.0f - deadzone)) / length);
    // y was built as back minus forward; negating it makes forward positive. The scaling above
    // starts at 0 on the dead zone's edge: with a dead zone of 0.18, a length of 0.59 becomes 0.41
    // / 0.82 = 0.5.
    return limit_length(engine::Vector2(v.x, -v.y));
}

double InputManager::_mapped_camera_value() const {
    const engine::Input *input = _input_state();
    if (!input) return 0.0;
    return double(input->get_action_strength(GameSettings::ACTION_CAMERA_LEFT.data())) -
           double(input->get_action_strength(GameSettings::ACTION_CAMERA_RIGHT.data()));
}

// Returns 0 to 1 for one camera direction on one controller, and 0 for an absent or malformed
// binding. `_settings` must not be null; `camera_axis` checks it before calling.
double InputManager::_binding_strength(const engine::Input &input, int device,
                                       std::string_view action) const {
    const auto &bindings = _settings->controller_bindings();
    auto found = bindings.find(action);
    if (found == bindings.end()) return 0.0;
    const engine::VariantDictionary &binding = found->second;
    auto field = [&](const char *name) {
        auto it = binding.find(engine::Variant(name));
        return it == binding.end() ? engine::Variant() : it->second;
    };
    const std::string type = field("type").as_string();
    const engine::Variant index_value = field("index");
    // Either number type is accepted; anything else is rejected before it could be read as an
    // index.
    if (!index_value.is<std::int64_t>() && !index_value.is<double>()) return 0.0;
    const std::int64_t index = index_value.as_int(-1);
    if (type == "button") {
        if (index < 0 || index >= engine::Input::JOY_BUTTON_COUNT) return 0.0;
        return input.is_joy_button_pressed(device, int(index)) ? 1.0 : 0.0;
    }
    if (type == "axis") {
        if (index < 0 || index >= engine::Input::JOY_AXIS_COUNT) return 0.0;
        // The sign of the binding's value selects which half of the axis counts. With value -1, an
        // axis at -0.59 gives a deflection of 0.59 and a result of about 0.5, while an axis at
        // 0.59 gives a negative deflection that clamps to 0.
        const double sign = field("value").as_real(0.0) < 0.0 ? -1.0 : 1.0;
        const double deflection = input.get_joy_axis(device, int(index)) * sign;
        return std::clamp((deflection - STICK_DEADZONE) / (1.0 - STICK_DEADZONE), 0.0, 1.0);
    }
    return 0.0;
}

double InputManager::camera_axis() const {
    const double mapped = _mapped_camera_value();
    if (_touch_camera_active) {
        const bool inverted = _settings && _settings->camera_inverted();
        return inverted ? -_touch_camera : _touch_camera;
    }
    // Without settings there are no bindings or inversion choices to read, so the mapped actions
    // are used as they are.
    if (!_settings) return std::clamp(mapped, -1.0, 1.0);
    const engine::Input *input = _input_state();
    double keyboard = 0.0, controller = 0.0;
    if (input) {
        const auto &keys = _settings->keyboard_bindings();
        auto held = [&](std::string_view action) {
            auto it = keys.find(action);
            // A key code of 0 counts as unbound.
            return it != keys.end() && it->second != 0 &&
                   input->is_key_pressed(static_cast<int32_t>(it->second));
        };
        keyboard = (held(GameSettings::ACTION_CAMERA_LEFT) ? 1.0 : 0.0) -
                   (held(GameSettings::ACTION_CAMERA_RIGHT) ? 1.0 : 0.0);
        for (int device : input->get_connected_joypads())
            controller += _binding_strength(*input, device, GameSettings::ACTION_CAMERA_LEFT) -
                          _binding_strength(*input, device, GameSettings::ACTION_CAMERA_RIGHT);
        // Several controllers add up, so the sum is limited before it is combined with the
        // keyboard.
        controller = std::clamp(controller, -1.0, 1.0);
    }
    auto factor = [&](std::string_view device) {
        return _settings->camera_inverted_for_device(device) ? -1.0 : 1.0;
    };
    constexpr double EPSILON = 0.00001;
    // Inversion is applied per device before the two are added: keyboard left (1) inverted plus
    // controller 0.4 not inverted gives -0.6. Reading the bindings directly is what keeps the
    // devices apart, since the mapped action merges them.
    if (std::fabs(keyboard) >= EPSILON || std::fabs(controller) >= EPSILON)
        return std::clamp(keyboard * factor("keyboard") + controller * factor("controller"), -1.0,
                          1.0);
    // Reached when the direct readings are zero or cancel out. The mapped value does not say which
    // device made it, so the last one used decides the inversion.
    return std::clamp(mapped * factor(_active_device_type), -1.0, 1.0);
}

// ---- touch ----

void InputManager::set_touch_movement(engine::Vector2 value, bool active) {
    // The value is stored and announced even when `active` is false; the flag alone decides
    // whether `movement_vector` uses it.
    _touch_movement = limit_length(value);
    _touch_motion_active = active;
    touch_state_changed.emit(_touch_movement, _touch_camera);
}

void InputManager::set_touch_camera(double value, bool active) {
    // Stored without inversion, so listeners receive the raw value and only `camera_axis` applies
    // the setting.
    _touch_camera = std::clamp(value, -1.0, 1.0);
    _touch_camera_active = active;
    touch_state_changed.emit(_touch_movement, _touch_camera);
}

void InputManager::reset_touch_input() {
    _touch_movement = {};
    _touch_camera = 0.0;
    _touch_motion_active = false;
    _touch_camera_active = false;
    touch_state_changed.emit(_touch_movement, _touch_camera);
}

// ---- devices ----

bool InputManager::_controller_connected() const {
    const engine::Input *input = _input_state();
    return input && !input->get_connected_joypads().empty();
}

bool InputManager::device_connected(std::string_view device_type) const {
    if (device_type == "keyboard") return _hardware_keyboard_connected;
    if (device_type == "controller") return _controller_connected();
    return false;
}

std::vector<std::string> InputManager::connected_device_types() const {
    std::vector<std::string> types;
    if (_hardware_keyboard_connected) types.emplace_back("keyboard");
    if (_controller_connected()) types.emplace_back("controller");
    return types;
}

bool InputManager::external_input_connected() const {
    return _hardware_keyboard_connected || _controller_connected();
}

void InputManager::_on_hardware_keyboard_changed(bool connected) {
    // Repeated reports end here, which lets `_input` call this on each hardware key press without
    // sending signals again.
    if (connected == _hardware_keyboard_connected) return;
    _hardware_keyboard_connected = connected;
    // The field is already updated, so listeners that query back see the new state. Losing the
    // keyboard while a controller remains sends true here, then false for the keyboard.
    external_input_changed.emit(external_input_connected());
    external_device_changed.emit("keyboard", connected);
}

void InputManager::_on_joy_connection_changed(int device, bool connected) {
    (void)device;
    (void)connected;
    // Repeated also when the presence of some controller did not change: a second controller
    // arriving is news to the setup screens.
    external_input_changed.emit(external_input_connected());
    // Sends whether any controller remains, not the `connected` argument: unplugging one of two
    // still reports true.
    external_device_changed.emit("controller", _controller_connected());
}

void InputManager::_on_back_requested() {
    if (!_back_handler_installed || !is_inside_tree()) return;
    const auto frame = static_cast<std::int64_t>(tree()->process_frames());
    // Several back requests within one process frame count as one, so a single gesture cannot
    // close two screens.
    if (frame == _last_back_frame) return;
    _last_back_frame = frame;
    engine::Input *input = _input_state();
    if (!input) return;
    // Press and release are separate event objects sent in this order, so the action does not stay
    // held.
    for (bool pressed : {true, false}) {
        auto event = std::make_shared<engine::InputEventAction>();
        event->action = engine::InputMap::UI_CANCEL;
        event->pressed = pressed;
        event->strength = pressed ? 1.0f : 0.0f;
        input->parse_input_event(event);
    }
}

}  // namespace velmora
