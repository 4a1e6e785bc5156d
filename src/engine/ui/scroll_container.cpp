/*
 * Shows content through a window moved by two scroll bars, whose values are the scroll position. A
 * change of either value queues a sort; the sort first sizes the bars from the content, then
 * places the children shifted by the bar values. Wheel turns, touch drags, the glide after a
 * release and focus changes all scroll by setting the bars. A touch is first watched, then may
 * become a drag, then a glide, and the scroll start and end are announced around that whole
 * course.
 */
#include "engine/ui/scroll_container.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui_viewport.h"

namespace engine {

namespace {
// Glide: the release speed falls off by this factor per second, and stops below the threshold.
constexpr double GLIDE_FRICTION = 4.0;
// A release at 1000 pixels per second falls below this after about one second, as ln(1000 / 20) /
// 4 is roughly 0.98.
constexpr double GLIDE_STOP_SPEED = 20.0;  // pixels per second
}  // namespace

ScrollContainer::ScrollContainer() {
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::Stop);
    _hbar = new HScrollBar();
    _hbar->set_name("_h_scroll");
    _vbar = new VScrollBar();
    _vbar->set_name("_v_scroll");
    add_child(_hbar, InternalMode::BACK);
    add_child(_vbar, InternalMode::BACK);
    // Children move only when they are sorted, so a new bar value has to queue a sort.
    _hbar->value_changed.connect(this, [this](double) { queue_sort(); });
    _vbar->value_changed.connect(this, [this](double) { queue_sort(); });
}

Control *ScrollContainer::_content() const {
    // The first sortable child alone is measured for scrolling; _sort_children still places the
    // others, at the same offset.
    for (Control *c : _sortable_children()) return c;
    return nullptr;
}

void ScrollContainer::set_horizontal_scroll_mode(ScrollMode mode) {
    _mode[0] = mode;
    update_minimum_size();
    queue_sort();
}

void ScrollContainer::set_vertical_scroll_mode(ScrollMode mode) {
    _mode[1] = mode;
    update_minimum_size();
    queue_sort();
}

float ScrollContainer::h_scroll() const {
    return float(_hbar->value());
}
float ScrollContainer::v_scroll() const {
    return float(_vbar->value());
}

void ScrollContainer::set_h_scroll(float value) {
    // Limits are refreshed first, because the Range cuts a value to max - page and stale limits
    // could cut off a position that newly grown content allows.
    _update_bars();
    _hbar->set_value(value);
    if (GuiViewport *v = gui_viewport())
        v->update_layout();
    else
        sort_if_queued();
}

void ScrollContainer::set_v_scroll(float value) {
    _update_bars();
    _vbar->set_value(value);
    if (GuiViewport *v = gui_viewport())
        v->update_layout();
    else
        sort_if_queued();
}

Vector2 ScrollContainer::_minimum_size() const {
    Vector2 min;
    if (Control *c = _content()) {
        Vector2 m = c->combined_minimum_size();
        // An axis that scrolls needs none of the content's length.
        if (_mode[0] == ScrollMode::Disabled) min.x = m.x;
        if (_mode[1] == ScrollMode::Disabled) min.y = m.y;
    }
    // A bar takes its thickness from the other axis, so the horizontal one adds height. Auto bars
    // reserve nothing here, since whether they show depends on the size the container is given.
    if (_mode[0] == ScrollMode::ShowAlways) min.y += _hbar->combined_minimum_size().y;
    if (_mode[1] == ScrollMode::ShowAlways) min.x += _vbar->combined_minimum_size().x;
    return min + get_theme_stylebox("panel")->minimum_size();
}

bool ScrollContainer::_scrolls(int axis) const {
    if (_mode[axis] == ScrollMode::Disabled) return false;
    const ScrollBar *bar = axis == 0 ? static_cast<const ScrollBar *>(_hbar) : _vbar;
    // Judged by the bar's limits and not its visibility, so an axis can scroll without showing a
    // bar. An overflow of up to half a pixel counts as fitting, which absorbs rounding.
    return bar->max() > bar->page() + 0.5;
}

void ScrollContainer::_update_bars() {
    Rect2 view = get_theme_stylebox("panel")->content_rect(anchorable_rect());
    Control *c = _content();
    Vector2 content = c ? c->combined_minimum_size() : Vector2();
    // Which bars show decides the room left, which may make the other bar needed.
    bool show[2] = {false, false};
    // The second pass catches the knock-on case. With both axes on Auto, a 100 x 100 view, bars 10
    // thick and content 95 x 200, the first pass shows only the vertical bar; the second has 90 of
    // width left, so the horizontal bar shows too.
    for (int pass = 0; pass < 2; ++pass) {
        Vector2 room = view.size;
        if (show[1]) room.x -= _vbar->combined_minimum_size().x;
        if (show[0]) room.y -= _hbar->combined_minimum_size().y;
        for (int axis = 0; axis < 2; ++axis) {
            const ScrollMode mode = _mode[axis];
            show[axis] = mode == ScrollMode::ShowAlways ||
                         (mode == ScrollMode::Auto && content[axis] > room[axis] + 0.5f);
        }
    }
    Vector2 room = view.size;
    if (show[1]) room.x -= _vbar->combined_minimum_size().x;
    if (show[0]) room.y -= _hbar->combined_minimum_size().y;
    // A view thinner than its bars would leave negative room, so it is cut to zero before it
    // becomes a page.
    room = Vector2(std::max(room.x, 0.0f), std::max(room.y, 0.0f));
    for (int axis = 0; axis < 2; ++axis) {
        ScrollBar *bar = axis == 0 ? static_cast<ScrollBar *>(_hbar) : _vbar;
        // A disabled axis, like content that fits, gets a max equal to its page, which leaves 0 as
        // the only position.
        const float extent =
            _mode[axis] == ScrollMode::Disabled ? room[axis] : std::max(content[axis], room[axis]);
        // Max goes before the page because set_page clamps to the current range; in the other
        // order a growing view would be left with too small a page.
        bar->set_max(extent);
        bar->set_page(room[axis]);
        bar->set_visible(show[axis]);
    }
}

void ScrollContainer::_sort_children() {
    // Has to run first: the code below reads the bars' visibility, page and max.
    _update_bars();
    Rect2 view = get_theme_stylebox("panel")->content_rect(anchorable_rect());
    const bool rtl = is_layout_rtl();
    const float vbar_w = _vbar->is_visible() ? _vbar->combined_minimum_size().x : 0;
    const float hbar_h = _hbar->is_visible() ? _hbar->combined_minimum_size().y : 0;
    // Each bar is shortened by the other's thickness, so they never overlap in the shared corner.
    // Right to left, the vertical bar moves to the left edge and the content starts beside it.
    _vbar->set_rect(Rect2(rtl ? view.position.x : view.end().x - vbar_w, view.position.y, vbar_w,
                          view.size.y - hbar_h));
    _hbar->set_rect(Rect2(view.position.x + (rtl ? vbar_w : 0), view.end().y - hbar_h,
                          view.size.x - vbar_w, hbar_h));
    Vector2 room(float(_hbar->page()), float(_vbar->page()));
    for (Control *c : _sortable_children()) {
        Vector2 m = c->combined_minimum_size();
        Rect2 r(view.position + Vector2(rtl ? vbar_w : 0, 0), m);
        // Content fills the view on an axis where it is smaller (when it asks to fill).
        if (c->h_size_flags() & SIZE_FILL) r.size.x = std::max(m.x, room.x);
        if (c->v_size_flags() & SIZE_FILL) r.size.y = std::max(m.y, room.y);
        // A disabled axis overrides both the fill flag and the child's minimum, so the child gets
        // exactly the room there is.
        if (_mode[0] == ScrollMode::Disabled) r.size.x = room.x;
        if (_mode[1] == ScrollMode::Disabled) r.size.y = room.y;
        // Right to left, the start of the content is its right edge.
        const float hx = rtl ? -(float(_hbar->max() - _hbar->page()) - h_scroll()) : -h_scroll();
        // Right to left with max 500 and page 200, value 0 gives -300, which lines up the
        // content's right edge with the view's, and value 300 gives 0. Rounding keeps the content
        // on whole pixels.
        r.position += Vector2(std::round(hx), std::round(-v_scroll()));
        c->set_rect(r);
    }
}

void ScrollContainer::_draw() {
    draw_style_box(*get_theme_stylebox("panel"), anchorable_rect());
}

void ScrollContainer::ensure_control_visible(Control *control) {
    if (!control || !is_ancestor_of(control)) return;
    if (GuiViewport *v = gui_viewport()) v->update_layout();
    _update_bars();
    const Rect2 own = global_rect();
    const Rect2 other = control->global_rect();
    const float side = _vbar->is_visible() ? _vbar->size().x : 0.0f;
    const float bottom = _hbar->is_visible() ? _hbar->size().y : 0.0f;
    const bool rtl = is_layout_rtl();
    const float view_left = own.position.x + (rtl ? side : 0);
    const float view_right = own.end().x - (rtl ? 0 : side);
    const float view_bottom = own.end().y - bottom;
    // A control past the far edge moves by its overhang, but no further than its near edge allows,
    // so one larger than the view shows its beginning. In a view of 0..100, a control at 80..230
    // overhangs by 130 but moves only 80.
    float dx = 0, dy = 0;
    if (other.position.x < view_left)
        dx = other.position.x - view_left;
    else if (other.end().x > view_right)
        dx = std::min(other.end().x - view_right, other.position.x - view_left);
    if (other.position.y < own.position.y)
        dy = other.position.y - own.position.y;
    else if (other.end().y > view_bottom)
        dy = std::min(other.end().y - view_bottom, other.position.y - own.position.y);
    // Right to left, a growing scroll value moves the content to the right, so the horizontal
    // distance changes sign.
    if (dx != 0) set_h_scroll(h_scroll() + (rtl ? -dx : dx));
    if (dy != 0) set_v_scroll(v_scroll() + dy);
}

void ScrollContainer::_descendant_focused(Control *control) {
    if (!_follow_focus) return;
    // Defer past the layout of this frame, so a list built and focused at once scrolls right.
    WeakRef<ScrollContainer> self(this);
    WeakRef<Control> target(control);
    ensure_control_visible(control);
    // Either object may be gone by the time this runs, hence the weak references. The focus test
    // drops the request when focus has moved on meanwhile.
    call_deferred([self, target]() {
        if (ScrollContainer *s = self.get())
            if (Control *c = target.get(); c && c->has_focus()) s->ensure_control_visible(c);
    });
}

bool ScrollContainer::_wheel(const InputEventMouseButton &mb) {
    if (!mb.pressed || !mb.is_wheel()) return false;
    const bool v_ok = _scrolls(1), h_ok = _scrolls(0);
    const MouseButton b = mb.button_index;
    bool vertical_wheel = b == MouseButton::WheelUp || b == MouseButton::WheelDown;
    const bool back = b == MouseButton::WheelUp || b == MouseButton::WheelLeft;
    // Shift turns the wheel sideways; so does a container that only scrolls sideways.
    bool horizontal = !vertical_wheel || mb.shift_pressed || (!v_ok && h_ok);
    ScrollBar *bar = horizontal ? static_cast<ScrollBar *>(_hbar) : _vbar;
    if (!(horizontal ? h_ok : v_ok)) return false;
    const double before = bar->value();
    bar->set_value(before + (back ? -1 : 1) * bar->wheel_step() * mb.factor);
    // True means the chosen axis can scroll, not that it moved, so a wheel turned at the end of
    // the range is still accepted.
    return true;
}

void ScrollContainer::_begin_scroll() {
    // The flag pairs begin with end: repeated calls send one notification and one signal.
    if (_scrolling) return;
    _scrolling = true;
    notification(NOTIFICATION_SCROLL_BEGIN);
    scroll_started.emit();
}

void ScrollContainer::_end_scroll() {
    if (!_scrolling) return;
    _scrolling = false;
    notification(NOTIFICATION_SCROLL_END);
    scroll_ended.emit();
}

// Returns true to claim the event for scrolling. One finger is followed at a time, and presses by
// others are ignored until it lifts.
bool ScrollContainer::_intercept_gui_input(const InputEvent &event) {
    // Touches over the content: watch them, and take them over once they become a drag.
    if (auto *t = event.as<InputEventScreenTouch>()) {
        if (t->pressed) {
            if (_touching) return false;
            _touching = true;
            _dragging = false;
            _finger = t->index;
            _touch_start = t->position;
            _drag_accum = Vector2();
            _velocity = Vector2();
            if (_gliding) {
                // A finger on a gliding list stops it and only stops it.
                _gliding = false;
                set_process(false);
                _end_scroll();
                return true;
            }
            return false;
        }
        if (t->index != _finger) return false;
        _touching = false;
        if (!_dragging) return false;
        _dragging = false;
        // A glide keeps the scroll open, and _end_scroll follows when it stops. A cancelled touch
        // or a slow release ends the scroll here.
        if (!t->canceled && _velocity.length() > GLIDE_STOP_SPEED) {
            _gliding = true;
            set_process(true);
        } else {
            _end_scroll();
        }
        return true;
    }
    if (auto *d = event.as<InputEventScreenDrag>()) {
        if (!_touching || d->index != _finger) return false;
        _drag_accum = _drag_accum + d->relative;
        if (!_dragging) {
            // Only a move along an axis that scrolls counts.
            const float along = (_scrolls(0) ? std::fabs(_drag_accum.x) : 0.0f) +
                                (_scrolls(1) ? std::fabs(_drag_accum.y) : 0.0f);
            // With a dead zone of 8 on a list that scrolls only vertically, a move of 30 sideways
            // and 5 down counts as 5 and is not claimed.
            if (along <= float(std::max(_deadzone, 0))) return false;
            if (!_scrolls(0) && !_scrolls(1)) return false;
            _dragging = true;
            _begin_scroll();
            // The press was left to the content, so it has to be withdrawn once the touch turns
            // into a scroll.
            if (GuiViewport *v = gui_viewport()) v->cancel_pointer_press();
        }
        const bool rtl = is_layout_rtl();
        // Content follows the finger, so the value moves against it: 12 pixels up is a relative y
        // of -12 and raises the value by 12. Movement spent inside the dead zone is not made up.
        if (_scrolls(0)) _hbar->set_value(_hbar->value() - (rtl ? -d->relative.x : d->relative.x));
        if (_scrolls(1)) _vbar->set_value(_vbar->value() - d->relative.y);
        _velocity = d->velocity;
        return true;
    }
    return false;
}

void ScrollContainer::_gui_input(const InputEvent &event) {
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (_wheel(*mb)) accept_event();
        return;
    }
    // Touches on the container itself (between items).
    if (_intercept_gui_input(event)) accept_event();
}

void ScrollContainer::_process(double delta) {
    if (!_gliding) {
        set_process(false);
        return;
    }
    const bool rtl = is_layout_rtl();
    const double h0 = _hbar->value(), v0 = _vbar->value();
    if (_scrolls(0)) _hbar->set_value(h0 - (rtl ? -_velocity.x : _velocity.x) * delta);
    if (_scrolls(1)) _vbar->set_value(v0 - _velocity.y * delta);
    // Exponential decay makes the speed independent of frame length: two steps of 0.05 s and one
    // of 0.1 s both multiply it by exp(-0.4).
    _velocity = _velocity * float(std::exp(-GLIDE_FRICTION * delta));
    // A glide pressed against the end changes neither bar; stopping here ends the scroll at once
    // instead of waiting for the speed to run down.
    const bool stuck = _hbar->value() == h0 && _vbar->value() == v0;
    if (_velocity.length() < GLIDE_STOP_SPEED || stuck) {
        _gliding = false;
        set_process(false);
        _end_scroll();
    }
}

}  // namespace engine
