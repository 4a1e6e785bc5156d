/*
 * Turns wheel, click and drag input into values of the Range base and draws the grabber from them.
 * Drawing, the hit test of a press and the drag share grabber_rect, so what is seen matches what
 * can be grabbed. A left press on the grabber starts a drag, motion moves it and the release ends
 * it.
 */
#include "engine/ui/scroll_bar.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScrollBar::ScrollBar(bool vertical) : _vertical(vertical) {
    // Step 0 leaves the value free, so a drag moves smoothly instead of snapping to the Range
    // default of 1.
    set_step(0);
    set_focus_mode(FocusMode::None);
}

Vector2 ScrollBar::_minimum_size() const {
    const float thick = float(get_theme_constant("thickness"));
    return _vertical ? Vector2(thick, thick * 2) : Vector2(thick * 2, thick);
}

double ScrollBar::wheel_step() const {
    if (_custom_step > 0) return _custom_step;
    return std::max(page() / 5.0, step() > 0 ? step() : 1.0);
}

Rect2 ScrollBar::grabber_rect() const {
    const float length = _vertical ? size().y : size().x;
    const double span = max() - min();
    float grab = span > 0 ? float(page() / span) * length : length;
    // The page's share of the range sets the length: range 0..400, page 100 and a 200 pixel track
    // give 50. The thickness is the lower bound so that a tiny page can still be grabbed, itself
    // capped by the track length to keep the clamp's bounds in order.
    grab = std::clamp(grab, std::min(length, float(get_theme_constant("thickness"))), length);
    const float at = float(as_ratio()) * (length - grab);
    return _vertical ? Rect2(0, at, size().x, grab) : Rect2(at, 0, grab, size().y);
}

void ScrollBar::_gui_input(const InputEvent &event) {
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->pressed && mb->is_wheel()) {
            const double s = wheel_step() * mb->factor;
            const bool back = mb->button_index == MouseButton::WheelUp ||
                              mb->button_index == MouseButton::WheelLeft;
            set_value(value() + (back ? -s : s));
            scrolling.emit();
            accept_event();
            return;
        }
        if (mb->button_index != MouseButton::Left) return;
        accept_event();
        if (!mb->pressed) {
            _dragging = false;
            queue_redraw();
            return;
        }
        Rect2 g = grabber_rect();
        const float p = _vertical ? mb->position.y : mb->position.x;
        const float g0 = _vertical ? g.position.y : g.position.x;
        const float g1 = _vertical ? g.end().y : g.end().x;
        if (p >= g0 && p <= g1) {
            _dragging = true;
            _drag_offset = p - g0;
        } else {
            set_value(value() + (p < g0 ? -page() : page()));
            scrolling.emit();
        }
        queue_redraw();
        return;
    }
    if (auto *mm = event.as<InputEventMouseMotion>()) {
        if (!_dragging) return;
        Rect2 g = grabber_rect();
        const float length = _vertical ? size().y : size().x;
        const float grab = _vertical ? g.size.y : g.size.x;
        const float p = (_vertical ? mm->position.y : mm->position.x) - _drag_offset;
        // The grabber's start can travel only length - grab pixels, so that distance maps to 0..1.
        // A grabber that fills the track has no travel, and the test avoids dividing by zero.
        if (length > grab) set_as_ratio(p / (length - grab));
        scrolling.emit();
        accept_event();
    }
}

void ScrollBar::_notification(int what) {
    Range::_notification(what);
    if (what == NOTIFICATION_MOUSE_ENTER || what == NOTIFICATION_MOUSE_EXIT) {
        _hovered = what == NOTIFICATION_MOUSE_ENTER;
        queue_redraw();
    }
}

void ScrollBar::_draw() {
    draw_style_box(*get_theme_stylebox("scroll"), anchorable_rect());
    const char *name = _dragging ? "grabber_pressed" : _hovered ? "grabber_highlight" : "grabber";
    draw_style_box(*get_theme_stylebox(name), grabber_rect());
}

}  // namespace engine
