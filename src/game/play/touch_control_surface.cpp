/*
 * Turns touches into a movement vector and a camera value, and draws the controls that take them.
 * A press is tied to one control by finger index, and later drags and the release follow that
 * finger, not its position. The update methods store a value per finger, and the report methods
 * merge those values, emit the signal and decide on a vibration. In edit mode the same geometry
 * serves to drag a control's anchor about instead. Drawing and hit tests share the centre and
 * scale helpers, so both follow a layout change together.
 */
#include "game/play/touch_control_surface.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/core/input_event.h"
#include "game/core/game_settings.h"

namespace velmora {

namespace {

using engine::Color;
using engine::Vector2;

constexpr float PI = 3.14159265358979f;

// Brings a difference of two angles back to at most half a turn, so 350 degrees apart counts as
// -10.
float wrap(float a) {
    while (a > PI) a -= 2 * PI;
    while (a < -PI) a += 2 * PI;
    return a;
}

Vector2 unit_at(float angle) {
    return Vector2(std::cos(angle), std::sin(angle));
}

// A new finger goes to the back and a known one keeps its place, so the front entry is the finger
// held longest, which the report methods store as the control's finger.
template <class V>
void store(std::vector<std::pair<int, V>> &fingers, int id, V value) {
    for (auto &entry : fingers)
        if (entry.first == id) {
            entry.second = value;
            return;
        }
    fingers.emplace_back(id, value);
}

template <class V>
bool erase(std::vector<std::pair<int, V>> &fingers, int id) {
    for (auto it = fingers.begin(); it != fingers.end(); ++it)
        if (it->first == id) {
            fingers.erase(it);
            return true;
        }
    return false;
}

template <class V>
bool holds(const std::vector<std::pair<int, V>> &fingers, int id) {
    for (const auto &entry : fingers)
        if (entry.first == id) return true;
    return false;
}

Color with_alpha(Color c, float a) {
    return Color(c.r, c.g, c.b, a);
}

}  // namespace

TouchControlSurface::TouchControlSurface() = default;

void TouchControlSurface::_enter_tree() {
    set_mouse_filter(MouseFilter::Ignore);
    set_process_mode(ProcessMode::ALWAYS);
    set_process_input(true);
    // Seeds the comparison in `_notification`, which releases input only on a change from visible
    // to hidden.
    _was_visible = is_visible_in_tree();
    queue_redraw();
}

// ---- configuration ----

void TouchControlSurface::configure(const std::string &mode, float scale_value, float spacing_value,
                                    float opacity_value, engine::Vector2 move_position,
                                    engine::Vector2 camera_position,
                                    const std::string &camera_mode_value) {
    const std::string new_camera_mode = camera_mode_value == "joystick" ? "joystick" : "buttons";
    // Held values were measured against the old layout, so a change of mode, scale or anchor drops
    // them. The comparison has to come before the fields are overwritten. Spacing and opacity
    // changes do not release, and edit mode skips this altogether.
    if (!edit_mode && (mode != control_mode || new_camera_mode != camera_mode ||
                       !GameSettings::approximately_equal(control_scale, scale_value) ||
                       !(move_position == move_anchor) || !(camera_position == camera_anchor)))
        release_all();
    control_mode = mode;
    camera_mode = new_camera_mode;
    control_scale = scale_value;
    control_spacing = spacing_value;
    control_opacity = opacity_value;
    move_anchor = move_position;
    camera_anchor = camera_position;
    queue_redraw();
}

void TouchControlSurface::sync_from_settings(const GameSettings *settings) {
    if (!settings) return;
    haptics_enabled = settings->touch_haptics_enabled();
    configure(settings->touch_mode(), float(settings->touch_scale()),
              float(settings->touch_spacing()), float(settings->touch_opacity()),
              settings->touch_move_anchor(), settings->touch_camera_anchor(),
              settings->touch_camera_mode());
}

void TouchControlSurface::set_controls_enabled(bool enabled) {
    _controls_enabled = enabled;
    // While disabled, `_input` ignores releases as well, so a finger would otherwise stay held.
    if (!enabled) release_all();
    queue_redraw();
}

// State is cleared before the signals go out, and both are emitted even when nothing was held. The
// last sector and camera value go too, so the next press can vibrate.
void TouchControlSurface::release_all() {
    _movement_fingers.clear();
    _camera_fingers.clear();
    _movement_finger = -1;
    _camera_finger = -1;
    _movement_value = {};
    _camera_value = 0.0f;
    _last_sector = -1;
    _last_camera_reported = 0.0f;
    movement_changed.emit(Vector2(), false);
    camera_changed.emit(0.0f, false);
    queue_redraw();
}

// Drops a drag without `layout_committed`; anchors already moved stay where they are.
void TouchControlSurface::_reset_edit_input() {
    _edit_group.clear();
    _edit_finger = -1;
    _mouse_editing = false;
}

// ---- geometry ----

float TouchControlSurface::_display_scale() const {
    const Vector2 s = size();
    // The tighter of width and height decides the scale. The 0.15 floor keeps the radii above
    // zero, and `_update_movement` divides by one of them.
    return std::max(0.15f, std::min(s.x / BASE_VIEWPORT.x, s.y / BASE_VIEWPORT.y) * control_scale);
}

float TouchControlSurface::_pad_button_radius() const {
    return _is_four_way() ? PAD4_BUTTON_RADIUS : PAD8_BUTTON_RADIUS;
}

float TouchControlSurface::_movement_radius() const {
    return (_is_stick() ? JOYSTICK_RADIUS : MOVE_RADIUS) * _display_scale();
}

float TouchControlSurface::_full_strength_share() const {
    if (_is_stick()) return JOYSTICK_FULL_TRAVEL;
    // On a pad, full strength comes at the inner edge of the buttons: at spacing 0.5 they sit at
    // 76 + 33 = 109 before scaling, less their radius. `_movement_extent` and `_draw` repeat the
    // 76 + 66 formula, so change all of them together.
    return std::max(0.12f, (76.0f + 66.0f * control_spacing - _pad_button_radius()) / MOVE_RADIUS);
}

engine::Vector2 TouchControlSurface::_movement_extent() const {
    const float s = _display_scale();
    if (_is_stick()) return Vector2(JOYSTICK_RADIUS, JOYSTICK_RADIUS) * s;
    const float e = std::max(MOVE_RADIUS, 76.0f + 66.0f * control_spacing + _pad_button_radius());
    return Vector2(e, e) * s;
}

engine::Vector2 TouchControlSurface::_camera_extent() const {
    const float s = _display_scale();
    if (camera_mode == "joystick")
        return Vector2(CAMERA_JOYSTICK_RADIUS, CAMERA_JOYSTICK_RADIUS) * s;
    return Vector2(CAMERA_BUTTON_OFFSET + CAMERA_BUTTON_RADIUS, CAMERA_BUTTON_RADIUS) * s;
}

engine::Vector2 TouchControlSurface::_bounded_center(engine::Vector2 anchor,
                                                     engine::Vector2 extent) const {
    const Vector2 s = size();
    const float margin = CONTROL_EDGE_MARGIN * _display_scale();
    // Capping the inset at half the size keeps the lower clamp bound from passing the upper. On a
    // width of 1000, an inset of 200 moves an anchor of 0.08 from 80 to 200; an inset of 600
    // becomes 500, so the control is centred.
    const float inset_x = std::min(extent.x + margin, s.x * 0.5f);
    const float inset_y = std::min(extent.y + margin, s.y * 0.5f);
    return Vector2(std::clamp(s.x * anchor.x, inset_x, s.x - inset_x),
                   std::clamp(s.y * anchor.y, inset_y, s.y - inset_y));
}

engine::Vector2 TouchControlSurface::_movement_center() const {
    return _bounded_center(move_anchor, _movement_extent());
}

engine::Vector2 TouchControlSurface::_camera_center() const {
    return _bounded_center(camera_anchor, _camera_extent());
}

bool TouchControlSurface::_movement_hit(engine::Vector2 local_position, float radius_margin) const {
    // The pad too is tested as a circle based on `MOVE_RADIUS`, not by its buttons, so a touch
    // between two buttons counts.
    return (local_position - _movement_center()).length() <= _movement_radius() * radius_margin;
}

bool TouchControlSurface::_camera_hit(engine::Vector2 local_position) const {
    const float s = _display_scale();
    const Vector2 d = local_position - _camera_center();
    if (camera_mode == "joystick") return d.length() <= CAMERA_JOYSTICK_RADIUS * s * 1.15f;
    // One rectangle spans both buttons and the space between them; `_update_camera` then sorts out
    // the side.
    return std::fabs(d.x) <= (CAMERA_BUTTON_OFFSET + CAMERA_BUTTON_RADIUS * 1.2f) * s &&
           std::fabs(d.y) <= CAMERA_BUTTON_RADIUS * 1.35f * s;
}

std::string TouchControlSurface::_group_at(engine::Vector2 local_position) const {
    // Movement wins where the controls overlap, as it does for a first press in `_gameplay_input`.
    if (_movement_hit(local_position, INITIAL_TOUCH_MARGIN)) return "move";
    if (_camera_hit(local_position)) return "camera";
    return {};
}

// ---- value rules ----

float TouchControlSurface::strength(float m, float full) {
    // `full` must be above `INPUT_DEADZONE`, or the division breaks down. The curve is gentle near
    // the start and still reaches 1: half way, t = 0.5, gives 0.375.
    const float t = std::clamp((m - INPUT_DEADZONE) / (full - INPUT_DEADZONE), 0.0f, 1.0f);
    return t * t * (2.0f - t);
}

engine::Vector2 TouchControlSurface::stable_direction(engine::Vector2 raw, engine::Vector2 previous,
                                                      bool four_way) {
    const float step = four_way ? PI * 0.5f : PI * 0.25f;
    const float angle = raw.angle();
    // A finger near a border would flicker between two directions, so the previous one holds until
    // the angle is more than half a step plus `DIRECTION_HYSTERESIS` away. For eight ways half a
    // step is 22.5 degrees. A zero `previous` skips this.
    if (previous.length_squared() > 0.0f &&
        std::fabs(wrap(angle - previous.angle())) <= step * 0.5f + DIRECTION_HYSTERESIS)
        return previous.normalized();
    // Ties round away from zero, to the multiple farther from it.
    return unit_at(std::round(angle / step) * step);
}

int TouchControlSurface::sector(engine::Vector2 value) {
    if (value.length_squared() <= 0.0f) return -1;
    const int k = int(std::lround(value.angle() / (PI * 0.25f)));
    // Folds the negative angles in: straight down is -2 and becomes 6, while both -180 and 180
    // degrees become 4.
    return ((k % 8) + 8) % 8;
}

void TouchControlSurface::_update_movement(engine::Vector2 local_position, int finger_index) {
    const Vector2 centre = _movement_center();
    const float r = _movement_radius();
    // In units of the control's radius, with y turned over so that up is positive.
    const Vector2 raw((local_position.x - centre.x) / r, (centre.y - local_position.y) / r);
    const float m = raw.length();
    Vector2 value;
    if (m <= INPUT_DEADZONE) {
        value = {};
    } else if (_is_stick()) {
        // The stick keeps the exact angle and has no outer limit, so a finger that slides off
        // still steers.
        value = raw / m * strength(m, JOYSTICK_FULL_TRAVEL);
    } else if (!_movement_hit(local_position, HELD_TOUCH_MARGIN)) {
        // The finger stays stored with a zero value, so sliding back onto the pad steers again
        // without a new press.
        value = {};
    } else {
        Vector2 previous;
        // The finger's last value supplies the hysteresis direction; after the dead zone it is
        // zero, and the direction is picked afresh.
        for (const auto &entry : _movement_fingers)
            if (entry.first == finger_index) previous = entry.second;
        value =
            stable_direction(raw, previous, _is_four_way()) * strength(m, _full_strength_share());
    }
    store(_movement_fingers, finger_index, value);
    _report_movement(true);
}

void TouchControlSurface::_update_camera(engine::Vector2 local_position, int finger_index) {
    const Vector2 centre = _camera_center();
    const float s = _display_scale();
    float value = 0.0f;
    if (camera_mode == "joystick") {
        // Left of the centre is positive, here and in the button case.
        const float raw =
            std::clamp((centre.x - local_position.x) / std::max(1.0f, CAMERA_JOYSTICK_RADIUS * s),
                       -1.0f, 1.0f);
        const float magnitude = std::max(0.0f, (std::fabs(raw) - INPUT_DEADZONE) / 0.89f);
        value = raw < 0.0f ? -magnitude : magnitude;
    } else {
        const float n =
            std::clamp((centre.x - local_position.x) /
                           std::max(1.0f, (CAMERA_BUTTON_OFFSET + CAMERA_BUTTON_RADIUS) * s),
                       -1.0f, 1.0f);
        // A narrow band in the middle gives 0, so a finger resting between the buttons does not
        // turn the camera.
        if (_camera_hit(local_position)) value = n > 0.08f ? 1.0f : (n < -0.08f ? -1.0f : 0.0f);
    }
    store(_camera_fingers, finger_index, value);
    _report_camera(true);
}

void TouchControlSurface::_report_movement(bool vibrate) {
    Vector2 positive, negative;
    for (const auto &entry : _movement_fingers) {
        // Taking the extremes per axis keeps two fingers on one side from adding up, while
        // opposite ones cancel. Right (1, 0) and up (0, 1) give (1, 1), which is shortened to
        // about (0.71, 0.71).
        positive =
            Vector2(std::max(positive.x, entry.second.x), std::max(positive.y, entry.second.y));
        negative =
            Vector2(std::min(negative.x, entry.second.x), std::min(negative.y, entry.second.y));
    }
    Vector2 combined = positive + negative;
    if (combined.length() > 1.0f) combined = combined.normalized();
    // Opposite buttons cancel only up to rounding in `cos` and `sin`; the leftover would otherwise
    // have an angle and so a sector.
    if (combined.length() < 1e-5f) combined = {};
    _movement_finger = _movement_fingers.empty() ? -1 : _movement_fingers.front().first;
    _movement_value = combined;
    // The flag says whether a finger is held, which can be so with a zero vector.
    movement_changed.emit(combined, !_movement_fingers.empty());
    const int now_sector = sector(combined);
    if (vibrate && now_sector >= 0 && now_sector != _last_sector) _pulse();
    // Returning to the centre stores -1, so pushing the same way again vibrates anew.
    _last_sector = now_sector;
    queue_redraw();
}

void TouchControlSurface::_report_camera(bool vibrate) {
    float largest = 0.0f, smallest = 0.0f;
    for (const auto &entry : _camera_fingers) {
        largest = std::max(largest, entry.second);
        smallest = std::min(smallest, entry.second);
    }
    const float combined = largest + smallest;
    _camera_finger = _camera_fingers.empty() ? -1 : _camera_fingers.front().first;
    _camera_value = combined;
    camera_changed.emit(combined, !_camera_fingers.empty());
    if (vibrate && combined != 0.0f) {
        // The joystick's value can change with each drag, so it vibrates just on leaving zero or
        // switching sides; buttons vibrate on a new non-zero value.
        const bool changed = camera_mode == "joystick"
                                 ? (combined > 0.0f) != (_last_camera_reported > 0.0f) ||
                                       _last_camera_reported == 0.0f
                                 : combined != _last_camera_reported;
        if (changed) _pulse();
    }
    _last_camera_reported = combined;
    queue_redraw();
}

void TouchControlSurface::_pulse() {
    if (edit_mode || !haptics_enabled || !is_inside_tree()) return;
    const auto now = static_cast<std::int64_t>(tree()->clock().ticks_msec());
    // A pulse that comes too soon is dropped, not delayed, as the callers record the new direction
    // regardless.
    if (now - _last_haptic_msec < HAPTIC_MIN_INTERVAL_MSEC) return;
    if (engine::Input *input = engine::Input::get())
        input->vibrate_handheld(HAPTIC_DURATION_MSEC, HAPTIC_AMPLITUDE);
    _last_haptic_msec = now;
}

// ---- events ----

bool TouchControlSurface::_accepts_input() const {
    const Vector2 s = size();
    return is_visible_in_tree() && _controls_enabled && s.x > 1.0f && s.y > 1.0f;
}

engine::Vector2 TouchControlSurface::_to_local(engine::Vector2 screen) const {
    return get_canvas_transform_with_layer().affine_inverse().xform(screen);
}

void TouchControlSurface::_consume() {
    if (is_inside_tree()) tree()->set_input_as_handled();
}

void TouchControlSurface::_input(const engine::InputEvent &event) {
    if (!_accepts_input()) return;
    if (edit_mode)
        _edit_input(event);
    else
        _gameplay_input(event);
}

void TouchControlSurface::_gameplay_input(const engine::InputEvent &event) {
    if (auto *touch = event.as<engine::InputEventScreenTouch>()) {
        const int id = touch->index;
        if (touch->pressed && !touch->canceled) {
            const Vector2 p = _to_local(touch->position);
            // A stick takes one finger, the pad several. A second finger on a held stick goes on
            // to the camera test.
            if (_movement_hit(p, INITIAL_TOUCH_MARGIN) &&
                (!_is_stick() || _movement_fingers.empty())) {
                _update_movement(p, id);
                _consume();
            } else if (_camera_hit(p) && (camera_mode == "buttons" || _camera_fingers.empty())) {
                _update_camera(p, id);
                _consume();
            }
            // Presses that neither control takes are not consumed, so others can still use them.
            return;
        }
        // Release and cancel both land here and are matched by finger alone, wherever it was
        // lifted.
        if (erase(_movement_fingers, id)) {
            _report_movement(false);
            _consume();
        } else if (erase(_camera_fingers, id)) {
            _report_camera(false);
            _consume();
        }
        return;
    }
    if (auto *drag = event.as<engine::InputEventScreenDrag>()) {
        const Vector2 p = _to_local(drag->position);
        // Ownership decides, not position: a movement finger that drifts over the camera control
        // keeps feeding movement.
        if (holds(_movement_fingers, drag->index)) {
            _update_movement(p, drag->index);
            _consume();
        } else if (holds(_camera_fingers, drag->index)) {
            _update_camera(p, drag->index);
            _consume();
        }
    }
}

void TouchControlSurface::_edit_input(const engine::InputEvent &event) {
    if (auto *button = event.as<engine::InputEventMouseButton>()) {
        if (button->button_index != engine::MouseButton::Left) return;
        if (button->pressed) {
            const Vector2 p = _to_local(button->position);
            if (p.y < edit_top_safe_zone) return;
            const std::string group = _group_at(p);
            if (group.empty()) return;
            _edit_group = group;
            _mouse_editing = true;
            _consume();
        } else {
            // Committed once per drag, at its end and even if nothing moved, whereas
            // `layout_changed` follows each move.
            if (_mouse_editing) layout_committed.emit();
            _mouse_editing = false;
            // The mouse and a finger share `_edit_group`, so the mouse release leaves it alone
            // while a finger is still dragging.
            if (_edit_finger < 0) _edit_group.clear();
        }
        return;
    }
    if (auto *motion = event.as<engine::InputEventMouseMotion>()) {
        if (!_mouse_editing) return;
        _move_group(_edit_group, _to_local(motion->position));
        _consume();
        return;
    }
    if (auto *touch = event.as<engine::InputEventScreenTouch>()) {
        if (touch->pressed && !touch->canceled) {
            if (_edit_finger >= 0) return;
            const Vector2 p = _to_local(touch->position);
            if (p.y < edit_top_safe_zone) return;
            const std::string group = _group_at(p);
            if (group.empty()) return;
            _edit_group = group;
            _edit_finger = touch->index;
            _consume();
        } else if (touch->index == _edit_finger) {
            _edit_finger = -1;
            _edit_group.clear();
            layout_committed.emit();
            _consume();
        }
        return;
    }
    if (auto *drag = event.as<engine::InputEventScreenDrag>()) {
        if (drag->index != _edit_finger || _edit_finger < 0) return;
        _move_group(_edit_group, _to_local(drag->position));
        _consume();
    }
}

void TouchControlSurface::_move_group(const std::string &group, engine::Vector2 local_position) {
    // Can be empty when a finger's release cleared the group during a mouse drag.
    if (group.empty()) return;
    const Vector2 s = size();
    // Anchors are shares of the surface, so they survive a resize. x 1900 of 1920 is 0.99 and is
    // held at 0.92. The anchor jumps to the pointer; no grab offset is kept.
    const Vector2 anchor(std::clamp(local_position.x / std::max(s.x, 1.0f), 0.08f, 0.92f),
                         std::clamp(local_position.y / std::max(s.y, 1.0f), 0.16f, 0.87f));
    if (group == "camera")
        camera_anchor = anchor;
    else
        move_anchor = anchor;
    layout_changed.emit(group, anchor);
    queue_redraw();
}

void TouchControlSurface::_notification(int what) {
    engine::Control::_notification(what);
    if (what == engine::NOTIFICATION_APPLICATION_FOCUS_OUT) {
        // The lift of a finger may never arrive once focus is gone, so nothing may stay held.
        release_all();
        _reset_edit_input();
    } else if (what == engine::NOTIFICATION_VISIBILITY_CHANGED) {
        const bool visible = is_visible_in_tree();
        if (_was_visible && !visible) {
            release_all();
            _reset_edit_input();
        }
        _was_visible = visible;
    } else if (what == engine::NOTIFICATION_TRANSLATION_CHANGED) {
        queue_redraw();
    }
}

// ---- drawing ----

void TouchControlSurface::_draw() {
    const Vector2 area = size();
    if (area.x <= 1.0f || area.y <= 1.0f) return;
    const float a = control_opacity;
    const float s = _display_scale();

    auto ring = [&](Vector2 c, float r, bool active) {
        draw_circle(c, r, Color(0.025f, 0.065f, 0.085f, a * (active ? 0.58f : 0.42f)));
        const Color outline(0.22f, 0.88f, 1.0f, active ? a : a * 0.72f);
        draw_arc(c, r, 0, 2 * PI, 64, outline, std::max(1.5f, 0.025f * r), true);
        draw_arc(c, r * 0.72f, 0, 2 * PI, 48, with_alpha(outline, outline.a * 0.28f),
                 std::max(1.0f, 0.012f * r), true);
    };
    auto button = [&](Vector2 c, float r, bool active) {
        const Color fill =
            active ? Color(0.06f, 0.48f, 0.6f, a * 0.96f) : Color(0.035f, 0.11f, 0.14f, a * 0.78f);
        const Color outline =
            active ? Color(0.72f, 0.98f, 1.0f, a) : Color(0.2f, 0.84f, 0.96f, a * 0.88f);
        draw_circle(c, r, fill);
        draw_arc(c, r, 0, 2 * PI, 40, outline, std::max(1.5f, 0.055f * r), true);
    };
    auto arrow = [&](Vector2 c, Vector2 d, float length, bool active) {
        const Vector2 side(-d.y, d.x);
        draw_colored_polygon(
            {c + d * (0.58f * length), c - d * (0.45f * length) + side * (0.48f * length),
             c - d * (0.45f * length) - side * (0.48f * length)},
            Color(0.88f, 0.99f, 1.0f, active ? a : a * 0.82f));
    };

    // Movement.
    const Vector2 mc = _movement_center();
    const bool moving = !_movement_fingers.empty();
    // Back from up-positive values to the screen's y, which grows downwards.
    const Vector2 screen_value(_movement_value.x, -_movement_value.y);
    if (_is_stick()) {
        const float r = JOYSTICK_RADIUS * s;
        ring(mc, r, moving);
        // A value of 1 puts the knob at `JOYSTICK_FULL_TRAVEL`, the travel at which `strength`
        // reaches 1.
        button(mc + screen_value * (r * JOYSTICK_FULL_TRAVEL), 0.38f * r, moving);
    } else {
        const float r = MOVE_RADIUS * s;
        ring(mc, r, moving);
        const float precision = _full_strength_share() * r;
        draw_arc(mc, precision, 0, 2 * PI, 40, Color(0.22f, 0.88f, 1.0f, a * 0.27f),
                 std::max(1.0f, s), true);
        if (_movement_value.length_squared() > 0.0f) {
            const Vector2 end = mc + screen_value * (0.65f * precision);
            draw_line(mc, end, Color(0.65f, 0.96f, 1.0f, a * 0.65f), std::max(2.0f, 2.0f * s),
                      true);
            draw_circle(end, 3.5f * s, Color(0.78f, 0.99f, 1.0f, a * 0.85f));
        }
        const int count = _is_four_way() ? 4 : 8;
        const float distance = (76.0f + 66.0f * control_spacing) * s;
        const float br = _pad_button_radius() * s;
        for (int i = 0; i < count; ++i) {
            const float angle = -PI * 0.5f + float(i) * 2.0f * PI / float(count);
            const Vector2 d = unit_at(angle);  // on screen, y down
            const Vector2 as_value(d.x, -d.y);
            bool active = false;
            // Each finger lights its own button, even if the merged value points between them.
            // 0.88 allows about 28 degrees, under the 45 between buttons, so a snapped direction
            // lights one.
            for (const auto &entry : _movement_fingers)
                if (entry.second.length() > 0.1f && entry.second.normalized().dot(as_value) > 0.88f)
                    active = true;
            button(mc + d * distance, br, active);
            arrow(mc + d * distance, d, 0.48f * br, active);
        }
    }

    // Camera.
    const Vector2 cc = _camera_center();
    const bool turning = !_camera_fingers.empty();
    if (camera_mode == "joystick") {
        const float r = CAMERA_JOYSTICK_RADIUS * s;
        ring(cc, r, turning);
        // A positive camera value means left, so the left arrow lights and the knob is moved by
        // minus the value.
        arrow(cc - Vector2(0.73f * r, 0), Vector2(-1, 0), 0.23f * r, _camera_value > 0.1f);
        arrow(cc + Vector2(0.73f * r, 0), Vector2(1, 0), 0.23f * r, _camera_value < -0.1f);
        button(cc - Vector2(_camera_value * r * 0.58f, 0), 0.34f * r, turning);
    } else {
        const float r = CAMERA_BUTTON_RADIUS * s;
        const Vector2 left = cc - Vector2(CAMERA_BUTTON_OFFSET * s, 0);
        const Vector2 right = cc + Vector2(CAMERA_BUTTON_OFFSET * s, 0);
        button(left, r, _camera_value > 0.1f);
        arrow(left, Vector2(-1, 0), 0.5f * r, _camera_value > 0.1f);
        button(right, r, _camera_value < -0.1f);
        arrow(right, Vector2(1, 0), 0.5f * r, _camera_value < -0.1f);
    }

    if (edit_mode) {
        auto font = get_theme_default_font();
        // Labels come last, so a missing font costs nothing else.
        if (!font) return;
        const float font_size = std::max(12.0f, std::round(17.0f * s));
        const Color colour(0.85f, 0.98f, 1.0f, 0.96f);
        const float move_r = _movement_radius();
        draw_string(font, Vector2(mc.x - 70.0f, mc.y + move_r + 26.0f), atr("MOVE"), font_size,
                    colour, 140.0f, engine::HorizontalAlignment::Center);
        const float camera_r =
            (camera_mode == "joystick" ? CAMERA_JOYSTICK_RADIUS : CAMERA_BUTTON_RADIUS) * s;
        draw_string(font, Vector2(cc.x - 70.0f, cc.y + camera_r + 28.0f), atr("CAMERA"), font_size,
                    colour, 140.0f, engine::HorizontalAlignment::Center);
    }
}

}  // namespace velmora
