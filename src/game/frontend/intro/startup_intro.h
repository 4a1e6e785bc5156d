// The first page of the game: the studio film (at most 12 seconds of foreground time, paused
// while the application is in the background), then the first-run steps a new player still
// owes (the language, then the controls of the connected device), then the connection offer
// and the covered page change to the home screen. A failed change waits 12 seconds and runs
// the chain again, for as long as the page is shown.
//
// Every child is built in code when the page is ready; the first-run screens are its children,
// so they live and end with it. The film cannot be skipped: accept, cancel and Start do nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/math/vector2.h"
#include "engine/ui/control.h"

namespace engine {
class ColorRect;
class VideoPlayer;
class VideoStreamTheora;
}  // namespace engine

namespace velmora {

class LanguagePicker;
class DeviceSetupOverlay;

class StartupIntro final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/startup_intro";
    static constexpr const char *HOME_SCENE = "Menu/start_screen";
    static constexpr const char *FILM = "Menu/Assets/Intro/korvane_intro.ogv";
    static constexpr const char *TOUCH_SETUP_SCENE = "Menu/control_setup_overlay";
    static constexpr const char *DEVICE_SETUP_SCENE = "Menu/device_setup_overlay";
    static constexpr engine::Vector2 FALLBACK_FILM_SIZE{802.0f, 800.0f};
    static constexpr double MAX_PLAY_TIME = 12.0;
    static constexpr int CONTROLLER_START_BUTTON = 6;

    StartupIntro();
    const char *class_name() const override { return "StartupIntro"; }

    // ---- what the page holds (tests and captures) ----
    double elapsed() const { return _elapsed; }
    bool is_leaving() const { return _leaving; }
    bool is_backgrounded() const { return _backgrounded; }
    bool is_film_finished() const { return _film_finished; }
    engine::Vector2 film_size() const { return _film_size; }
    engine::VideoPlayer *film() const { return _film; }
    LanguagePicker *language_picker() const;
    engine::Control *controls_setup() const { return _controls_setup.get(); }
    // "controller", "keyboard" or "touch", as the first-run controls step would choose now.
    std::string startup_control_device() const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(const engine::InputEvent &event) override;
    void _notification(int what) override;

private:
    void _build();
    void _layout_film();
    void _update_film_size();
    bool _first_run_screen_open() const;
    void _continue_to_home();
    void _continue_to_controls();
    void _finish_device_setup(bool saved);
    void _on_setup_device_changed(const std::string &device_type, bool connected);
    engine::Task<> _transition_home();
    void _transition_failed();

    double _elapsed = 0.0;
    bool _leaving = false;
    bool _backgrounded = false;
    bool _film_finished = false;
    engine::Vector2 _film_size = FALLBACK_FILM_SIZE;
    engine::WeakRef<LanguagePicker> _language_picker;
    engine::WeakRef<engine::Control> _controls_setup;

    engine::ColorRect *_background = nullptr;
    engine::VideoPlayer *_film = nullptr;
};

}  // namespace velmora
