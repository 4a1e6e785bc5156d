// The live practice area of the touch setup wizard: a wooden ball on a round platform under an
// orbiting camera, driven by the keyboard or controller movement and camera actions with the
// wizard's pending choices (camera speed and reversal), and by an idle demonstration after 4
// seconds without input. It writes no setting and never feeds the game's own input.
#pragma once

#include <memory>
#include <string>

#include "engine/math/basis.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/ui/control.h"

namespace engine {
class Camera3D;
class Label;
class MeshInstance3D;
class Node3D;
class SubViewport;
}  // namespace engine

namespace velmora {

class TouchControlSurface;

class ControlSetupPreview final : public engine::Control {
public:
    static constexpr float BALL_RADIUS = 0.48f;
    static constexpr float MAX_BALL_DISTANCE = 3.6f;
    static constexpr float ROLL_SPEED = 2.8f;
    static constexpr double IDLE_AFTER = 4.0;

    ControlSetupPreview();
    const char *class_name() const override { return "ControlSetupPreview"; }

    void configure(const std::string &mode, const std::string &look_mode, double speed_value,
                   bool invert, double scale_value, int page = 0);
    // One frame with the given hardware movement (x right, y forward) and turn (positive turns
    // the camera left); the frame step reads them from the input actions.
    void step_practice(double delta, engine::Vector2 hardware_movement, double hardware_turn);

    // The scene as it stands.
    engine::Vector3 ball_position() const { return _ball_position; }
    float yaw() const { return _yaw; }
    bool is_demonstrating() const;
    const std::string &movement_mode() const { return _movement_mode; }
    const std::string &camera_mode() const { return _camera_mode; }
    double camera_speed() const { return _camera_speed; }
    bool inverted() const { return _inverted; }
    double touch_size() const { return _touch_size; }
    int page() const { return _page; }
    engine::SubViewport *view() const { return _view; }
    // The practice copy of the on-screen controls.
    TouchControlSurface *practice_controls() const { return _controls; }
    // The ball's material colour texture, when the packaged wood picture loaded.
    bool has_wood_texture() const { return _wood_loaded; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw() override;
    void _notification(int what) override;
    void _gui_input(const engine::InputEvent &event) override;
    void _input(const engine::InputEvent &event) override;

private:
    void _layout_controls();
    void _release_practice();
    void _build_scene();
    void _place_view();
    void _apply_scene();

    std::string _movement_mode = "dpad_8";
    std::string _camera_mode = "buttons";
    double _camera_speed = 1.0;
    bool _inverted = false;
    double _touch_size = 1.15;
    int _page = 0;

    engine::Vector2 _movement;
    double _turn = 0.0;
    float _yaw = 0.28f;
    double _time = 0.0;
    double _last_interaction = -10.0;
    engine::Vector3 _ball_position{0.0f, 0.44f, 0.0f};
    engine::Basis _ball_basis;

    engine::SubViewport *_view = nullptr;
    engine::Node3D *_ball = nullptr;
    engine::MeshInstance3D *_shadow = nullptr;
    engine::Camera3D *_camera = nullptr;
    engine::Label *_hint = nullptr;
    TouchControlSurface *_controls = nullptr;
    engine::Label *_move_caption = nullptr;
    engine::Label *_camera_caption = nullptr;
    bool _movement_active = false;
    bool _camera_active = false;
    std::string _mouse_group;
    bool _wood_loaded = false;
};

}  // namespace velmora
