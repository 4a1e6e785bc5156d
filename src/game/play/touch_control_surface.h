// The on-screen touch controls: a movement control (four-way pad, eight-way pad or analogue
// stick) and a camera control (two turn buttons or a horizontal stick), drawn by the surface
// itself over the area where they may stand. It follows any number of fingers and reports a
// movement vector (x right, y forward, length at most 1) and a camera value (-1..1, positive
// towards the left) by signal whenever they change, with a short vibration when the direction
// changes. In edit mode a finger or the mouse drags either control to a new place instead.
//
// Lengths are interface pixels of the 1280 x 720 design size, scaled by the display scale
// s = max(0.15, min(w / 1280, h / 720) x control_scale); ratios are shares of a radius.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/math/vector2.h"
#include "engine/ui/control.h"

namespace velmora {

class GameSettings;

class TouchControlSurface : public engine::Control {
public:
    static constexpr engine::Vector2 BASE_VIEWPORT{1280.0f, 720.0f};
    static constexpr float MOVE_RADIUS = 126.0f;
    static constexpr float JOYSTICK_RADIUS = 108.0f;
    static constexpr float CAMERA_BUTTON_RADIUS = 52.0f;
    static constexpr float CAMERA_BUTTON_OFFSET = 66.0f;
    static constexpr float CAMERA_JOYSTICK_RADIUS = 88.0f;
    static constexpr float INPUT_DEADZONE = 0.11f;
    static constexpr float JOYSTICK_FULL_TRAVEL = 0.58f;
    static constexpr float INITIAL_TOUCH_MARGIN = 1.22f;
    static constexpr float HELD_TOUCH_MARGIN = 1.55f;
    static constexpr float DIRECTION_HYSTERESIS = 3.14159265358979f / 30.0f;
    static constexpr float CONTROL_EDGE_MARGIN = 8.0f;
    static constexpr float PAD4_BUTTON_RADIUS = 48.0f;
    static constexpr float PAD8_BUTTON_RADIUS = 39.0f;
    static constexpr int HAPTIC_MIN_INTERVAL_MSEC = 45;
    static constexpr int HAPTIC_DURATION_MSEC = 18;
    static constexpr float HAPTIC_AMPLITUDE = 0.25f;

    // ---- layout ----
    std::string control_mode = "dpad_8";
    std::string camera_mode = "buttons";
    float control_scale = 1.15f;
    float control_spacing = 0.16f;
    float control_opacity = 0.78f;
    engine::Vector2 move_anchor{0.835f, 0.765f};
    engine::Vector2 camera_anchor{0.145f, 0.805f};
    bool haptics_enabled = true;
    bool edit_mode = false;
    float edit_top_safe_zone = 0.0f;

    // ---- finger state (insertion order kept) ----
    std::vector<std::pair<int, engine::Vector2>> _movement_fingers;
    std::vector<std::pair<int, float>> _camera_fingers;
    int _movement_finger = -1;
    int _camera_finger = -1;
    engine::Vector2 _movement_value;
    float _camera_value = 0.0f;
    bool _controls_enabled = true;
    std::int64_t _last_haptic_msec = -1000;
    std::string _edit_group;
    int _edit_finger = -1;
    bool _mouse_editing = false;

    engine::Signal<engine::Vector2, bool> movement_changed;
    engine::Signal<float, bool> camera_changed;
    engine::Signal<std::string, engine::Vector2> layout_changed;
    engine::Signal<> layout_committed;

    TouchControlSurface();

    void configure(const std::string &mode, float scale_value, float spacing_value,
                   float opacity_value, engine::Vector2 move_position,
                   engine::Vector2 camera_position,
                   const std::string &camera_mode_value = "buttons");
    void sync_from_settings(const GameSettings *settings);
    void set_controls_enabled(bool enabled);
    void release_all();
    void _reset_edit_input();

    // ---- geometry (surface coordinates) ----
    float _display_scale() const;
    bool _is_stick() const { return control_mode == "joystick"; }
    bool _is_four_way() const { return control_mode == "dpad_4"; }
    float _movement_radius() const;
    float _pad_button_radius() const;
    // Where the strength curve reaches 1, as a share of the movement radius.
    float _full_strength_share() const;
    engine::Vector2 _movement_center() const;
    engine::Vector2 _camera_center() const;
    bool _movement_hit(engine::Vector2 local_position, float radius_margin = 1.22f) const;
    bool _camera_hit(engine::Vector2 local_position) const;
    // "move", "camera" or "".
    std::string _group_at(engine::Vector2 local_position) const;

    void _update_movement(engine::Vector2 local_position, int finger_index = 0);
    void _update_camera(engine::Vector2 local_position, int finger_index = 0);

    // t = (m - 0.11) / (full - 0.11) in 0..1, then t^2 (2 - t).
    static float strength(float m, float full);
    // The held direction given way only beyond half a step plus the hysteresis.
    static engine::Vector2 stable_direction(engine::Vector2 raw, engine::Vector2 previous,
                                            bool four_way);
    // -1 for zero, else the nearest multiple of 45 degrees modulo 8 (0 right, 2 forward).
    static int sector(engine::Vector2 value);

    const char *class_name() const override { return "TouchControlSurface"; }

protected:
    void _enter_tree() override;
    void _notification(int what) override;
    void _input(const engine::InputEvent &event) override;
    void _draw() override;

private:
    bool _accepts_input() const;
    engine::Vector2 _to_local(engine::Vector2 screen) const;
    void _gameplay_input(const engine::InputEvent &event);
    void _edit_input(const engine::InputEvent &event);
    void _move_group(const std::string &group, engine::Vector2 local_position);
    void _report_movement(bool vibrate);
    void _report_camera(bool vibrate);
    void _pulse();
    void _consume();
    engine::Vector2 _bounded_center(engine::Vector2 anchor, engine::Vector2 extent) const;
    engine::Vector2 _movement_extent() const;
    engine::Vector2 _camera_extent() const;

    int _last_sector = -1;
    float _last_camera_reported = 0.0f;
    bool _was_visible = false;
};

}  // namespace velmora
