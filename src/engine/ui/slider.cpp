/*
 * Turns pointer, wheel and key input into the value held by the Range base, and draws the track,
 * its filled part and the grabber from that value. No separate grabber position is stored:
 * _ratio_at maps a point to a ratio and grabber_center maps the ratio back, so the two must stay
 * exact inverses. A press starts a drag, motion updates it and the release ends it, with _dragging
 * as the state shared between those events. Both mappings and the arrow keys mirror a horizontal
 * slider in a right-to-left layout.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

Slider::Slider(bool vertical) : _vertical(vertical) {
    set_focus_mode(FocusMode::All);
    if (vertical) set_v_size_flags(SIZE_FILL);
}

void Slider::set_editable(bool editable) {
    _editable = editable;
    queue_redraw();
}

// Twice the grabber's diameter along the track leaves it room to move. With radius 8 a horizontal
// slider asks for 32 pixels in width and at least 16 in height.
Vector2 Slider::_minimum_size() const {
    const float grabber = float(get_theme_constant("grabber_radius")) * 2;
    Vector2 track = get_theme_stylebox("slider")->minimum_size();
    return _vertical ? Vector2(std::max(grabber, track.x), grabber * 2)
                     : Vector2(grabber * 2, std::max(grabber, track.y));
}

// The distance the grabber's centre can travel, which stops one radius short of both ends. The
// floor of 1 keeps _ratio_at from dividing by zero or a negative length when the control is
// smaller than the grabber.
float Slider::_track_length() const {
    const float radius = float(get_theme_constant("grabber_radius"));
    return std::max((_vertical ? size().y : size().x) - radius * 2, 1.0f);
}

// With size 200 and radius 8 the track length is 184, so x = 54 gives (54 - 8) / 184 = 0.25, or
// 0.75 in a right-to-left layout. Points beyond the ends clamp to 0 or 1, so a drag may leave the
// control.
double Slider::_ratio_at(const Vector2 &p) const {
    const float radius = float(get_theme_constant("grabber_radius"));
    double r;
    if (_vertical) {
        r = 1.0 - (p.y - radius) / _track_length();  // the top is the maximum
    } else {
        r = (p.x - radius) / _track_length();
        if (is_layout_rtl()) r = 1.0 - r;
    }
    return std::clamp(r, 0.0, 1.0);
}

Vector2 Slider::grabber_center() const {
    const float radius = float(get_theme_constant("grabber_radius"));
    const float r = float(as_ratio());
    // Vertical positions grow downwards while values grow upwards, hence 1 - r. At size 200,
    // radius 8 and ratio 0.25 the centre is at y = 8 + 0.75 * 184 = 146.
    if (_vertical) return {size().x * 0.5f, radius + (1.0f - r) * _track_length()};
    float along = is_layout_rtl() ? 1.0f - r : r;
    return {radius + along * _track_length(), size().y * 0.5f};
}

void Slider::_gui_input(const InputEvent &event) {
    if (!_editable) return;
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index == MouseButton::Left) {
            if (mb->pressed) {
                _dragging = true;
                // Stored before the grabber jumps to the pointer, so a plain click that moves the
                // value also reports true in drag_ended.
                _drag_start_value = value();
                drag_started.emit();
                set_as_ratio(_ratio_at(mb->position));
            } else if (_dragging) {
                _dragging = false;
                drag_ended.emit(value() != _drag_start_value);
            }
            accept_event();
            return;
        }
        if (mb->pressed && _scrollable && mb->is_wheel()) {
            // Without a step, one notch or key press moves a sixteenth of the range: 6.25 for 0 to
            // 100.
            const double s = step() > 0 ? step() : (max() - min()) / 16;
            if (mb->button_index == MouseButton::WheelUp)
                set_value(value() + s * mb->factor);
            else if (mb->button_index == MouseButton::WheelDown)
                set_value(value() - s * mb->factor);
            else
                return;
            // Reached only for the vertical wheel; other wheel buttons return above without being
            // accepted.
            accept_event();
        }
        return;
    }
    if (auto *mm = event.as<InputEventMouseMotion>()) {
        if (_dragging) {
            set_as_ratio(_ratio_at(mm->position));
            accept_event();
        }
        return;
    }
    if (event.has_position() || !event.is_pressed()) return;
    GuiViewport *viewport = gui_viewport();
    if (!viewport) return;
    const InputMap &map = viewport->input_map();
    const double s = step() > 0 ? step() : (max() - min()) / 16;
    // Actions across the slider stay free for focus navigation.
    const char *less = _vertical ? InputMap::UI_DOWN : InputMap::UI_LEFT;
    const char *more = _vertical ? InputMap::UI_UP : InputMap::UI_RIGHT;
    // In a right-to-left layout the left action raises the value, because subtracting s * -1 adds
    // s.
    double sign = (!_vertical && is_layout_rtl()) ? -1 : 1;
    if (map.is_action_pressed(event, less, true)) {
        set_value(value() - s * sign);
        accept_event();
    } else if (map.is_action_pressed(event, more, true)) {
        set_value(value() + s * sign);
        accept_event();
    }
}

void Slider::_notification(int what) {
    Range::_notification(what);
    if (what == NOTIFICATION_MOUSE_ENTER || what == NOTIFICATION_MOUSE_EXIT) {
        _hovered = what == NOTIFICATION_MOUSE_ENTER;
        queue_redraw();
    } else if (what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible_in_tree()) {
        // A hidden slider may not receive the release, and a leftover _dragging would make later
        // motion move the value. The drag is dropped here without drag_ended.
        _dragging = false;
    }
}

void Slider::_draw() {
    auto track = get_theme_stylebox("slider");
    const bool hot = _hovered || _dragging || has_focus();
    auto area = get_theme_stylebox(hot ? "grabber_area_highlight" : "grabber_area");
    const Vector2 s = size();
    const Vector2 grab = grabber_center();
    Rect2 line, filled;
    if (_vertical) {
        float w = std::max(track->minimum_size().x, 4.0f);
        line = Rect2(std::floor((s.x - w) * 0.5f), 0, w, s.y);
        // The filled part covers the low end of the range: from the grabber down to the bottom
        // here, and from the grabber to the starting edge when horizontal.
        filled = Rect2(line.position.x, grab.y, w, s.y - grab.y);
    } else {
        float h = std::max(track->minimum_size().y, 4.0f);
        line = Rect2(0, std::floor((s.y - h) * 0.5f), s.x, h);
        filled = is_layout_rtl() ? Rect2(grab.x, line.position.y, s.x - grab.x, h)
                                 : Rect2(0, line.position.y, grab.x, h);
    }
    draw_style_box(*track, line);
    draw_style_box(*area, filled);
    if (has_focus()) draw_style_box(*get_theme_stylebox("focus"), anchorable_rect());
    const float radius = float(get_theme_constant("grabber_radius"));
    Color c = get_theme_color(hot ? "grabber_highlight_color" : "grabber_color");
    if (!_editable) c = c.with_alpha(c.a * 0.5f);
    draw_circle(grab, radius, c, true, -1.0f, true);
}

}  // namespace engine
