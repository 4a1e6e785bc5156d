// The touch control setup wizard: four steps in which a touch player chooses how the on-screen
// controls move the ball and turn the camera, tries each choice at once in the practice area,
// learns that a controller or keyboard can be connected, and saves the result. The first-run
// road on touch devices, and replayable from Settings. Pending choices live only here until the
// last step saves them; the wizard frees itself after `closed`.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace engine {
class AudioStreamPlayer;
class Button;
class CheckButton;
class HSlider;
class Label;
class ScrollContainer;
class Tween;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class ControlSetupArt;
class ControlSetupPreview;
class GameSettings;

class ControlSetupOverlay final : public engine::Control {
public:
    static constexpr int STEPS = 4;
    static constexpr int DRAW_DEPTH = 200;

    // Once per opening, after the closing fade, just before the wizard frees itself.
    engine::Signal<> closed;

    ControlSetupOverlay();
    ~ControlSetupOverlay() override;
    const char *class_name() const override { return "ControlSetupOverlay"; }

    void open(bool replay = false);
    void show_step(int index);
    void choose_movement(const std::string &mode);
    void choose_camera(const std::string &mode);
    void set_camera_speed_percent(double percent);
    void set_invert_camera(bool invert);
    void finish_setup();
    void skip_setup();

    // What the wizard shows and holds.
    int step() const { return _step; }
    bool is_replay() const { return _replay; }
    bool is_closing() const { return _closing; }
    const std::string &movement_mode() const { return _movement_mode; }
    const std::string &camera_mode() const { return _camera_mode; }
    double camera_speed() const { return _camera_speed; }
    bool invert_camera() const { return _invert_camera; }
    engine::Button *choice(const std::string &mode) const;
    engine::Button *back_button() const { return _back; }
    engine::Button *next_button() const { return _next; }
    engine::Button *skip_button() const { return _skip; }
    engine::Label *step_line() const { return _step_line; }
    engine::Label *status_line() const { return _status; }
    ControlSetupPreview *preview() const { return _preview; }
    engine::Control *find_page_control(const std::string &name) const;
    // The rows of the summary step: "MOVEMENT" and "CAMERA" values (translated).
    std::string summary_movement() const;
    std::string summary_camera() const;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _input(const engine::InputEvent &event) override;
    void _draw() override;
    void _notification(int what) override;

private:
    GameSettings *_settings() const;
    void _build_frame();
    void _build_page();
    void _add_choice(const std::string &mode, const std::string &title, const std::string &detail);
    void _style_choices();
    void _configure_preview();
    void _layout();
    void _rebuild_focus();
    void _refresh_status();
    void _play_tick();
    void _dismiss();
    float _px(float value) const { return value * _scale; }

    int _step = 0;
    bool _replay = false;
    bool _closing = false;
    std::string _movement_mode = "dpad_8";
    std::string _camera_mode = "buttons";
    double _camera_speed = 1.0;
    bool _invert_camera = false;
    double _touch_size = 1.15;
    float _scale = 1.0f;
    double _time = 0.0;
    long long _status_tick = -1;
    std::map<std::string, engine::Button *> _choice_buttons;
    std::map<std::string, engine::Control *> _page_controls;

    engine::Label *_title = nullptr;
    engine::Label *_step_line = nullptr;
    engine::Button *_skip = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::VBoxContainer *_page = nullptr;
    ControlSetupPreview *_preview = nullptr;
    ControlSetupArt *_devices = nullptr;
    engine::Button *_back = nullptr;
    engine::Button *_next = nullptr;
    engine::Label *_reminder = nullptr;
    engine::Label *_status = nullptr;
    engine::AudioStreamPlayer *_tick = nullptr;
    std::shared_ptr<engine::Tween> _fade;
    std::shared_ptr<engine::Tween> _page_tween;
};

}  // namespace velmora
