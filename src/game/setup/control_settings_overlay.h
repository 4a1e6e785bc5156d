// The full-screen settings sheet of the front end: a sidebar with the language choice, five page
// tabs (touch, camera, keyboard, controller, audio), the player guide, the touch setup wizard,
// privacy options and close, and one page at a time. Every change goes straight to
// GameSettings, which owns the file; the sheet keeps no settings and rereads them whenever they
// change. Hidden after set-up; its owner keeps it for reuse, opens it and waits for `closed`.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "game/setup/binding_capture.h"

namespace engine {
class BaseButton;
class BoxContainer;
class Button;
class CheckButton;
class Label;
class MarginContainer;
class OptionButton;
class PanelContainer;
class ScrollContainer;
class Slider;
class Tween;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class GameSettings;

class ControlSettingsOverlay final : public engine::Control {
public:
    static constexpr const char *GROUP = "control_settings_overlay";
    static const std::vector<std::string> PAGE_ORDER;
    static constexpr int BUTTON_LEFT_BUMPER = 9;
    static constexpr int BUTTON_RIGHT_BUMPER = 10;

    // Once the fade-out has ended.
    engine::Signal<> closed;

    ControlSettingsOverlay();
    ~ControlSettingsOverlay() override;
    const char *class_name() const override { return "ControlSettingsOverlay"; }

    void open();
    void close();
    // Told by the device setup host when a setup sheet asked for from here opens and closes.
    void set_device_setup_active(bool active);

    // ---- what the overlay shows (screens and tests) ----
    const std::string &active_page() const { return _active_page; }
    bool is_device_setup_open() const { return _device_setup_open; }
    bool is_capturing() const { return _capture.active(); }
    const BindingCapture &capture() const { return _capture; }
    bool is_compact() const { return _compact; }
    bool is_narrow() const { return _narrow; }
    bool is_stacked() const { return _stacked; }
    // Any control of the sheet by its node name ("KeyboardTabButton", "MusicVolume", ...).
    engine::Control *find_control(std::string_view name) const;
    engine::Button *keyboard_binding_button(std::string_view action) const;
    engine::Button *controller_binding_button(std::string_view action) const;

    // ---- pages ----
    void show_page(const std::string &page, bool focus_tab = false);
    void cycle_page(int direction);
    // Ends a running capture; with `return_focus` the row's button takes focus again.
    void cancel_capture(bool return_focus = true);
    void begin_capture(const std::string &device, const std::string &action);

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _input(const engine::InputEvent &event) override;
    void _draw() override;
    void _notification(int what) override;

private:
    GameSettings *_settings() const;
    void _build();
    void _build_sidebar(engine::VBoxContainer *content);
    engine::Control *_build_touch_page();
    engine::Control *_build_camera_page();
    engine::Control *_build_keyboard_page();
    engine::Control *_build_controller_page();
    engine::Control *_build_audio_page();
    void _build_capture_overlay();
    void _build_binding_rows(engine::BoxContainer *box, const std::string &device);
    void _connect_settings();

    void _sync_all();
    void _sync_touch_page();
    void _sync_camera_page();
    void _sync_audio_page();
    void _sync_binding_labels();
    void _sync_controller_status();
    void _sync_language_caption();
    void _update_responsive_layout();
    void _configure_focus_navigation();
    void _request_device_setup(const std::string &device);
    // A screen of another part opened over the sheet (language picker, player guide, touch
    // setup wizard, privacy panel), tracked until it hides or goes away.
    struct SubOverlay {
        engine::WeakRef<engine::Control> node;
        std::string focus_after;
        bool open = false;
        explicit operator bool() const { return open && node; }
    };
    void _open_sub_overlay(const std::string &path, SubOverlay &slot,
                           const std::string &focus_after);
    void _watch_sub_overlays();
    void _sub_overlay_closed(SubOverlay &slot);
    bool _sub_overlay_open() const;
    void _update_safe_margin();
    // Each touch surface takes touches only while it shows and nothing is opened over it.
    void _sync_touch_surface_input();
    void _finish_close();

    // Registers a control under its node name for `find_control`.
    template <class T>
    T *_named(T *control, const std::string &name) {
        control->set_name(name);
        _controls[name] = control;
        return control;
    }

    bool _set_up = false;
    bool _closing = false;
    std::string _active_page = "touch";
    bool _device_setup_open = false;
    engine::WeakRef<engine::Control> _device_setup_focus;
    SubOverlay _language_picker;
    SubOverlay _guide_overlay;
    SubOverlay _setup_overlay;
    SubOverlay _privacy_panel;
    BindingCapture _capture;
    engine::WeakRef<engine::Control> _capture_source;
    bool _compact = false;
    bool _narrow = false;
    bool _stacked = false;
    std::shared_ptr<engine::Tween> _fade;

    std::map<std::string, engine::Control *, std::less<>> _controls;
    std::map<std::string, engine::Button *, std::less<>> _keyboard_buttons;
    std::map<std::string, engine::Button *, std::less<>> _controller_buttons;
    std::map<std::string, engine::Control *, std::less<>> _pages;
    std::map<std::string, engine::Button *, std::less<>> _tabs;
    std::vector<std::string> _profile_ids;
    std::vector<engine::Label *> _binding_labels;
};

}  // namespace velmora
