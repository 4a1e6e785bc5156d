// Turns whatever the player uses into the two quantities the ball reads: a movement vector and a
// camera axis. Touch input arrives from the HUD's touch controls; keyboard and controller input
// comes from the gameplay actions and, for the camera, from the bindings themselves. Also tracks
// which external devices are connected and which one was used last, turns the handheld back
// button into the interface cancel action, and offers every input event to the controller text
// entry first. Runs while the game is paused.
//
// Signs: movement x is positive to the right and y positive forward (length at most 1); the
// camera axis is positive towards the camera-left side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/math/vector2.h"
#include "engine/render/canvas_layer.h"

namespace engine {
class ClassDB;
class Input;
class InputEvent;
}  // namespace engine

namespace velmora {

class GameSettings;

// The controller text entry's seam: the object InputManager creates as its child and asks first
// about every event. This class is itself the registered stand-in until the setup screens
// register their own entry under the same class name: it takes no event, so a press of A on a
// text field reaches the field as usual (its sheet, had it one, would close at once).
class ControllerTextEntry : public engine::CanvasLayer {
public:
    static constexpr const char *CLASS_NAME = "ControllerTextEntry";
    static constexpr int DRAW_ORDER = 210;

    ControllerTextEntry();
    // True when the event is taken (the caller marks it handled).
    virtual bool handle_controller_input(const engine::InputEvent &event);

    const char *class_name() const override { return CLASS_NAME; }
};

class InputManager final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "InputManager";
    // Mean of the four movement actions' dead zones; also the camera bindings' own dead zone.
    static constexpr float STICK_DEADZONE = 0.18f;
    // A controller axis must move this far to make the controller the device in use.
    static constexpr float ACTIVE_AXIS_THRESHOLD = 0.18f;

    engine::Signal<engine::Vector2, double> touch_state_changed;
    engine::Signal<bool> external_input_changed;
    engine::Signal<std::string, bool> external_device_changed;

    InputManager();
    ~InputManager() override;

    // Registers the stand-in controller text entry under its class name (a real entry registered
    // later under the same name replaces it).
    static void register_classes(engine::ClassDB &db);

    // ---- what the ball reads ----
    engine::Vector2 movement_vector() const;
    double camera_axis() const;
    bool touch_motion_active() const { return _touch_motion_active; }
    bool touch_camera_active() const { return _touch_camera_active; }

    // ---- what the HUD feeds ----
    void set_touch_movement(engine::Vector2 value, bool active = true);
    void set_touch_camera(double value, bool active = true);
    void reset_touch_input();

    // ---- devices ----
    bool device_connected(std::string_view device_type) const;
    std::vector<std::string> connected_device_types() const;
    bool external_input_connected() const;
    bool hardware_keyboard_connected() const { return _hardware_keyboard_connected; }
    // "keyboard" or "controller": whichever produced the last qualifying input.
    const std::string &active_device_type() const { return _active_device_type; }

    // The platform's hardware-keyboard callback (handhelds).
    void _on_hardware_keyboard_changed(bool connected);
    // The platform's back request (handhelds): one press and release of the cancel action per
    // frame, from the synthetic device.
    void _on_back_requested();

    ControllerTextEntry *controller_text_entry() const { return _controller_text_entry; }

    const char *class_name() const override { return SERVICE_NAME; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _input(const engine::InputEvent &event) override;

private:
    engine::Input *_input_state() const;
    double _mapped_camera_value() const;
    double _binding_strength(const engine::Input &input, int device, std::string_view action) const;
    void _on_joy_connection_changed(int device, bool connected);
    bool _controller_connected() const;

    engine::Vector2 _touch_movement;
    double _touch_camera = 0.0;
    bool _touch_motion_active = false;
    bool _touch_camera_active = false;
    bool _hardware_keyboard_connected = true;
    std::string _active_device_type = "keyboard";
    bool _back_handler_installed = false;
    std::int64_t _last_back_frame = -1;
    ControllerTextEntry *_controller_text_entry = nullptr;
    GameSettings *_settings = nullptr;
    engine::Connection _joy_connection;
};

}  // namespace velmora
