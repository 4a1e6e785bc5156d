/*
 * Turns presses, drags, wheel notches and pan gestures over controls inside scroll containers into
 * scrolling, and gives the control a click only when the pointer did not drag. A filter on each
 * hooked control withholds the press and records it in `_gestures` by pointer; `_input` then
 * follows that pointer wherever it goes and scrolls or releases it. A release that still counts as
 * a tap is replayed as mouse events at the end of the frame. `_replaying` lets those events past
 * the router's own hooks.
 */
#include "game/frontend/scroll/scroll_gesture_router.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/variant.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/text_edit.h"

namespace velmora {

namespace {

using engine::Control;
using engine::InputEvent;
using engine::ScrollContainer;
using engine::Vector2;

// Synthesised mouse events this close to the last touch point are the platform's copy of it.
constexpr float EMULATED_MOUSE_RADIUS = 2.0f;

// A view opts out by its name or by a true meta flag; an unset flag reads as false, so views are
// routed by default.
bool keeps_own_scrolling(const ScrollContainer *view) {
    if (view->name() == ScrollGestureRouter::NATIVE_VIEW_NAME) return true;
    const engine::Variant flag = view->get_meta(ScrollGestureRouter::NATIVE_META);
    return flag.as_bool(false);
}

engine::Range *axis_bar(const ScrollContainer *view, int axis) {
    return axis == 0 ? static_cast<engine::Range *>(view->h_scroll_bar())
                     : static_cast<engine::Range *>(view->v_scroll_bar());
}

// The largest value the bar can show: a max of 1000 with a page of 300 gives 700. The floor of 0
// keeps the clamps that use it valid when the content is shorter than the page.
double axis_range(const ScrollContainer *view, int axis) {
    const engine::Range *bar = axis_bar(view, axis);
    return std::max(0.0, bar->max() - bar->page());
}

bool is_text_entry(const Control *control) {
    return dynamic_cast<const engine::LineEdit *>(control) ||
           dynamic_cast<const engine::TextEdit *>(control) ||
           dynamic_cast<const engine::SpinBox *>(control);
}

bool is_bar_or_slider(const Control *control) {
    return dynamic_cast<const engine::ScrollBar *>(control) ||
           dynamic_cast<const engine::Slider *>(control);
}

// Axis 0 is x and axis 1 is y throughout, so `1 - axis` is the other one.
float component(const Vector2 &v, int axis) {
    return axis == 0 ? v.x : v.y;
}

void set_component(Vector2 &v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

}  // namespace

ScrollGestureRouter::ScrollGestureRouter() {
    set_name(SERVICE_NAME);
    // Keeps scrolling and taps working in menus shown while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
}

ScrollGestureRouter::~ScrollGestureRouter() = default;

// Innermost view first, ending at the control's own viewport. One view that keeps its own
// scrolling empties the whole chain, even the views already collected, so the router leaves the
// control alone instead of moving an outer view under it.
std::vector<ScrollContainer *> ScrollGestureRouter::_scroll_chain(const Control *control) {
    std::vector<ScrollContainer *> chain;
    for (const engine::Node *n = control; n; n = n->parent()) {
        if (dynamic_cast<const engine::GuiViewport *>(n)) break;
        auto *view = dynamic_cast<ScrollContainer *>(const_cast<engine::Node *>(n));
        if (!view) continue;
        if (keeps_own_scrolling(view)) return {};
        chain.push_back(view);
    }
    return chain;
}

bool ScrollGestureRouter::_axis_enabled(const ScrollContainer *view, int axis) {
    const auto mode = axis == 0 ? view->horizontal_scroll_mode() : view->vertical_scroll_mode();
    if (mode == ScrollContainer::ScrollMode::Disabled) return false;
    const engine::Range *bar = axis_bar(view, axis);
    // The half unit of slack keeps a rounding difference from counting as scrollable content: a
    // max of 300.4 over a page of 300 does not scroll.
    return bar->max() > bar->page() + 0.5;
}

bool ScrollGestureRouter::is_dragging(int pointer) const {
    auto it = _gestures.find(pointer);
    return it != _gestures.end() && it->second.dragged;
}

// Gives -1 when the pointer has no gesture in progress.
int ScrollGestureRouter::locked_axis(int pointer) const {
    auto it = _gestures.find(pointer);
    return it == _gestures.end() ? -1 : it->second.axis;
}

std::int64_t ScrollGestureRouter::_now_msec() const {
    return tree() ? std::int64_t(tree()->clock().ticks_msec()) : 0;
}

void ScrollGestureRouter::_enter_tree() {
    set_process_input(true);
    // Must be set before the tree is walked, because `_connect_control` skips controls of any
    // other viewport. The walk covers controls already present; the signal covers those added
    // later.
    _viewport = engine::GuiViewport::of(this);
    tree()->node_added.connect(this, &ScrollGestureRouter::_on_node_added);
    _connect_tree(tree()->root());
}

void ScrollGestureRouter::_exit_tree() {
    _gestures.clear();
    _release_to_cancel.clear();
    _viewport = nullptr;
}

void ScrollGestureRouter::_connect_tree(engine::Node *node) {
    if (auto *control = dynamic_cast<Control *>(node)) _connect_control(control);
    for (engine::Node *child : node->children(true)) _connect_tree(child);
}

void ScrollGestureRouter::_on_node_added(engine::Node *node) {
    if (!dynamic_cast<Control *>(node)) return;
    // A control entering now may still be moved into its final place within the frame; its
    // chain is read once it has settled there.
    engine::WeakRef<Control> added(static_cast<Control *>(node));
    // Both ends are weak because the router or the control may be freed before the deferred call
    // runs.
    engine::WeakRef<ScrollGestureRouter> self(this);
    tree()->call_deferred([self, added] {
        if (self && added) self->_connect_control(added.get());
    });
}

// The checks are made here because a deferred control may have left the tree again. The mark
// prevents a second hook, and it is set only once a chain is found, so a control passed over now
// can still be hooked if it enters the tree again.
void ScrollGestureRouter::_connect_control(Control *control) {
    if (!control->is_inside_tree() || control->has_meta(CONNECTED_META)) return;
    if (engine::GuiViewport::of(control) != _viewport) return;
    if (_scroll_chain(control).empty()) return;
    control->set_meta(CONNECTED_META, engine::Variant(true));
    engine::WeakRef<ScrollGestureRouter> self(this);
    engine::WeakRef<Control> hooked(control);
    control->set_gui_input_filter([self, hooked](const InputEvent &event) {
        return self && hooked && self->_on_gui_input(hooked.get(), event);
    });
}

bool ScrollGestureRouter::_on_gui_input(Control *control, const InputEvent &event) {
    // Returning true withholds the event from the control. Replayed events must pass, or the tap
    // would start a new gesture instead of reaching the control.
    if (_replaying || !control->is_visible_in_tree()) return false;
    // Read again for each event, since the control may have been moved to another parent after it
    // was hooked.
    const std::vector<ScrollContainer *> chain = _scroll_chain(control);
    if (chain.empty()) return false;

    auto *touch = event.as<engine::InputEventScreenTouch>();
    auto *button = event.as<engine::InputEventMouseButton>();
    if (touch && !touch->pressed && _release_to_cancel.count(touch->index)) return true;
    if (button && !button->pressed && button->button_index == engine::MouseButton::Left &&
        _release_to_cancel.count(MOUSE_POINTER))
        return true;

    // Handled before the slider check below, so the wheel over a slider scrolls the list and
    // leaves the slider's value alone. The notch is withheld even when no view could move.
    if (button && button->is_wheel()) {
        if (button->pressed) _wheel(chain, *button);
        return true;
    }
    if (auto *pan = event.as<engine::InputEventPanGesture>()) {
        std::vector<engine::WeakRef<ScrollContainer>> weak(chain.begin(), chain.end());
        // A pan has no press or release of its own, so a throwaway gesture records which views
        // moved and lets them receive their begin and end within this call.
        ScrollGesture once;
        _scroll_delta(&once, weak, pan->delta);
        _end_scrolls(once);
        return true;
    }
    if (is_bar_or_slider(control)) return false;
    // The touch itself already drives the gesture; its mouse copy would start a second one under
    // the mouse pointer.
    if (button && button->is_emulated()) return true;

    if (touch && touch->pressed && !touch->canceled) {
        _start_gesture(control, event, touch->index, touch->position);
        return true;
    }
    if (button && button->pressed && button->button_index == engine::MouseButton::Left) {
        // A mouse press stays with the text field, for the caret and selection. A finger on the
        // same field was taken above, so it can scroll the list.
        if (is_text_entry(control)) return false;
        _start_gesture(control, event, MOUSE_POINTER, button->position);
        return true;
    }
    return false;
}

void ScrollGestureRouter::_start_gesture(Control *control, const InputEvent &event, int pointer,
                                         const Vector2 &point) {
    ScrollGesture gesture;
    gesture.control = engine::WeakRef<Control>(control);
    gesture.viewport = engine::WeakRef<engine::GuiViewport>(engine::GuiViewport::of(control));
    for (ScrollContainer *view : _scroll_chain(control)) gesture.chain.emplace_back(view);
    gesture.start = gesture.last = point;
    // The event is only borrowed for this call, so a copy is kept for the replay. Scale 1 and
    // offset 0 leave its positions unchanged.
    gesture.press = std::shared_ptr<InputEvent>(event.xformed_by(Vector2(1, 1), Vector2()));
    if (auto *touch = event.as<engine::InputEventScreenTouch>())
        gesture.double_tap = touch->double_tap;
    if (pointer != MOUSE_POINTER) {
        // Covers the finger that lands second: `_input` cancels the taps of gestures already
        // recorded, and this cancels the new one, so two fingers down together produce no click.
        for (const auto &[other, _] : _gestures)
            if (other != MOUSE_POINTER && other != pointer) gesture.tap_canceled = true;
        _last_touch_position = point;
        _has_touch_position = true;
        _suppress_mouse();
    }
    _gestures[pointer] = std::move(gesture);
}

void ScrollGestureRouter::_input(const InputEvent &event) {
    if (_replaying) return;
    auto *touch = event.as<engine::InputEventScreenTouch>();
    if (touch && touch->pressed && !touch->canceled) {
        // A new finger anywhere: no gesture in progress may end in a tap any more.
        _mouse_suppressed_until = 0;
        for (auto &[_, gesture] : _gestures) gesture.tap_canceled = true;
        return;
    }
    if (event.is_emulated() &&
        (event.as<engine::InputEventMouseButton>() || event.as<engine::InputEventMouseMotion>())) {
        auto *button = event.as<engine::InputEventMouseButton>();
        // Emulated releases are left to go on, so a mouse press that got through is not left
        // without its end.
        if (button && !button->pressed) return;
        const Vector2 position =
            button ? button->position : event.as<engine::InputEventMouseMotion>()->position;
        // After a touch at (100, 100), a copy at (101, 101) is about 1.4 away and is dropped
        // during the cooldown; one at (103, 100) is 3 away and passes.
        if (_now_msec() < _mouse_suppressed_until && _has_touch_position &&
            position.distance_to(_last_touch_position) <= EMULATED_MOUSE_RADIUS)
            tree()->set_input_as_handled();
        return;
    }

    int pointer = 0;
    Vector2 point;
    bool release = false, canceled = false;
    if (auto *drag = event.as<engine::InputEventScreenDrag>()) {
        pointer = drag->index;
        point = drag->position;
    } else if (touch) {
        // A touch that gets this far is lifted or canceled, since live presses returned above.
        pointer = touch->index;
        point = touch->position;
        release = true;
        canceled = touch->canceled;
    } else if (auto *motion = event.as<engine::InputEventMouseMotion>()) {
        pointer = MOUSE_POINTER;
        point = motion->position;
    } else if (auto *button = event.as<engine::InputEventMouseButton>();
               button && !button->pressed && button->button_index == engine::MouseButton::Left) {
        pointer = MOUSE_POINTER;
        point = button->position;
        release = true;
        canceled = button->canceled;
    } else {
        return;
    }
    auto it = _gestures.find(pointer);
    // Only pointers whose press the filter took are followed; other input goes on untouched.
    if (it == _gestures.end()) return;
    Control *control = it->second.control.get();
    // A control freed or hidden during the gesture turns even a move into a canceled release, so
    // the views it scrolled get their end and no tap follows.
    if (!control || !control->is_visible_in_tree()) {
        release = true;
        canceled = true;
    }
    if (!release) {
        _update_gesture(it->second, point);
        // Moves are consumed here, but a release is not: it travels on to the filter, which
        // withholds it through `_release_to_cancel`.
        tree()->set_input_as_handled();
    } else {
        _release_gesture(pointer, point, canceled);
    }
    if (pointer != MOUSE_POINTER) {
        _last_touch_position = point;
        _has_touch_position = true;
        _suppress_mouse();
    }
}

void ScrollGestureRouter::_update_gesture(ScrollGesture &gesture, const Vector2 &point) {
    const Vector2 travel = point - gesture.start;
    // The axis is chosen once, when the threshold is crossed, and then stays locked. Of travels
    // past the threshold, (30, 20) locks the horizontal axis, while an equal (20, 20) locks the
    // vertical one.
    if (!gesture.dragged && travel.length() >= DRAG_THRESHOLD) {
        gesture.dragged = true;
        gesture.axis = std::fabs(travel.x) > std::fabs(travel.y) ? 0 : 1;
    }
    if (gesture.dragged) {
        // Previous minus current point, so a finger moving up by 10 raises the scroll value by 10.
        // `last` also advances below the threshold, so the view does not jump by the whole
        // distance when the drag begins.
        Vector2 amount = gesture.last - point;
        set_component(amount, 1 - gesture.axis, 0.0f);
        _scroll_delta(&gesture, gesture.chain, amount);
    }
    gesture.last = point;
}

void ScrollGestureRouter::_release_gesture(int pointer, const Vector2 &point, bool canceled) {
    // Taken out of the map before the scrolls end, so handlers of `scroll_ended` already find this
    // pointer free. The caller has checked that the entry exists.
    ScrollGesture gesture = std::move(_gestures[pointer]);
    _gestures.erase(pointer);
    // A fast flick may bring no move event between press and release; its distance still rules out
    // a tap.
    if ((point - gesture.start).length() >= DRAG_THRESHOLD) gesture.dragged = true;
    _end_scrolls(gesture);
    // The control never saw this press, so it must not see its release either; the entry is
    // cleared before the replay below, both at the end of this frame.
    _release_to_cancel.insert(pointer);
    engine::WeakRef<ScrollGestureRouter> self(this);
    tree()->call_deferred([self, pointer] {
        if (self) self->_release_to_cancel.erase(pointer);
    });
    if (canceled || gesture.dragged || gesture.tap_canceled) return;
    // The gesture has left the map, so this shared copy keeps the recorded press alive until the
    // replay.
    auto recorded = std::make_shared<ScrollGesture>(std::move(gesture));
    tree()->call_deferred([self, recorded, point] {
        if (self) self->_replay_tap(*recorded, point);
    });
}

void ScrollGestureRouter::_scroll_delta(ScrollGesture *gesture,
                                        const std::vector<engine::WeakRef<ScrollContainer>> &chain,
                                        Vector2 amount) {
    // What an inner view cannot use passes outwards. With 50 to scroll and 30 left in the inner
    // view, that view moves by 30 and its parent gets 20. Freed or hidden views are skipped.
    for (const auto &weak : chain) {
        ScrollContainer *view = weak.get();
        if (!view || !view->is_visible_in_tree()) continue;
        for (int axis = 0; axis < 2; ++axis) {
            const float remaining = component(amount, axis);
            if (std::fabs(remaining) < 1e-4f || !_axis_enabled(view, axis)) continue;
            engine::Range *bar = axis_bar(view, axis);
            const double old_value = bar->value();
            const double new_value =
                std::clamp(old_value + double(remaining), 0.0, axis_range(view, axis));
            if (new_value == old_value) continue;
            bar->set_value(new_value);
            // Read back from the bar, because it may settle on a value other than the one set; the
            // remainder must count only the real movement.
            const double consumed = bar->value() - old_value;
            set_component(amount, axis, float(remaining - consumed));
            if (!gesture) continue;
            // A view is told of the beginning once per gesture, and only when it first moves.
            // `started` is also the list `_end_scrolls` goes through, so begins and ends stay
            // paired.
            const bool known = std::any_of(gesture->started.begin(), gesture->started.end(),
                                           [&](const auto &s) { return s.get() == view; });
            if (!known) {
                gesture->started.emplace_back(view);
                view->propagate_notification(engine::NOTIFICATION_SCROLL_BEGIN);
                view->scroll_started.emit();
            }
        }
    }
}

void ScrollGestureRouter::_wheel(const std::vector<ScrollContainer *> &chain,
                                 const engine::InputEventMouseButton &event) {
    using engine::MouseButton;
    const bool horizontal = event.button_index == MouseButton::WheelLeft ||
                            event.button_index == MouseButton::WheelRight;
    const double direction =
        event.button_index == MouseButton::WheelUp || event.button_index == MouseButton::WheelLeft
            ? -1.0
            : 1.0;
    const double factor = event.factor > 0.0f ? double(event.factor) : 1.0;
    for (ScrollContainer *view : chain) {
        if (!view->is_visible_in_tree()) continue;
        // Shift swaps the axes: a vertical wheel with Shift scrolls sideways, and a horizontal one
        // with Shift scrolls vertically. If the view cannot scroll that way, its other axis is
        // tried.
        int axis = horizontal != event.shift_pressed ? 0 : 1;
        if (!_axis_enabled(view, axis)) axis = 1 - axis;
        if (!_axis_enabled(view, axis)) continue;
        engine::Range *bar = axis_bar(view, axis);
        // An eighth of the page, within limits: a page of 400 steps by 50, a page of 100 by 24 and
        // a page of 1000 by 96, before the factor.
        const double step = std::clamp(bar->page() / 8.0, 24.0, 96.0) * factor;
        const double old_value = bar->value();
        bar->set_value(std::clamp(old_value + direction * step, 0.0, axis_range(view, axis)));
        // The first view that moves takes the whole notch. Unlike a drag, no remainder is passed
        // on; a view already at its end lets the next outer one try.
        if (bar->value() != old_value) return;
    }
}

void ScrollGestureRouter::_end_scrolls(ScrollGesture &gesture) {
    for (const auto &weak : gesture.started) {
        ScrollContainer *view = weak.get();
        if (!view) continue;
        view->propagate_notification(engine::NOTIFICATION_SCROLL_END);
        // Asked again because a handler of the notification may have freed the view.
        if (weak) view->scroll_ended.emit();
    }
    gesture.started.clear();
}

void ScrollGestureRouter::_replay_tap(const ScrollGesture &gesture, const Vector2 &release_point) {
    Control *control = gesture.control.get();
    engine::GuiViewport *viewport = gesture.viewport.get();
    if (!control || !viewport || !control->is_visible_in_tree()) return;
    // Sliding off the control before letting go gives up the tap, even below the drag threshold.
    if (!control->global_rect().has_point(release_point)) return;

    engine::InputEventMouseButton press;
    // A recorded mouse press is reused with its own fields. A touch becomes an emulated left press
    // at the point where the finger landed, with its double tap as a double click.
    if (auto *mouse = gesture.press->as<engine::InputEventMouseButton>()) {
        press = *mouse;
    } else {
        press.device = InputEvent::DEVICE_ID_EMULATION;
        press.button_index = engine::MouseButton::Left;
        press.position = press.global_position = gesture.start;
        press.double_click = gesture.double_tap;
    }
    press.pressed = true;
    press.button_mask = engine::mouse_button_bit(engine::MouseButton::Left);
    engine::InputEventMouseButton release = press;
    release.pressed = false;
    release.button_mask = 0;
    release.double_click = false;
    release.position = release.global_position = release_point;

    engine::InputEventMouseMotion hover;
    hover.device = press.device;
    hover.position = hover.global_position = press.position;

    engine::WeakRef<engine::GuiViewport> alive(viewport);
    _replaying = true;
    // The hover goes first, so the viewport knows what lies under the pointer before the press.
    // Handlers may free the viewport, hence the `alive` checks between the steps.
    viewport->gui_input_event(hover);
    Control *under = alive ? viewport->control_at(press.position) : nullptr;
    // The tap is dropped when something else now covers the press point; a child of the pressed
    // control still counts as that control.
    if (under && control && (under == control || control->is_ancestor_of(under))) {
        viewport->gui_input_event(press);
        if (alive) viewport->gui_input_event(release);
    }
    _replaying = false;
}

void ScrollGestureRouter::_suppress_mouse() {
    _mouse_suppressed_until = _now_msec() + EMULATED_MOUSE_COOLDOWN_MS;
}

void ScrollGestureRouter::_end_all_gestures() {
    // Moved out first, so handlers run by `_end_scrolls` see no gesture in progress. No tap is
    // replayed for these gestures.
    auto gestures = std::move(_gestures);
    _gestures.clear();
    for (auto &[_, gesture] : gestures) _end_scrolls(gesture);
    _suppress_mouse();
}

void ScrollGestureRouter::_notification(int what) {
    engine::Node::_notification(what);
    // The release may never arrive once the application loses focus, which would leave a gesture
    // open and its views without their end.
    if (what == engine::NOTIFICATION_APPLICATION_FOCUS_OUT) _end_all_gestures();
}

}  // namespace velmora
