// Shows part of one child that may be larger than itself and scrolls it: scroll bars per axis
// (disabled, shown when needed, always, or scrolling without a bar), the mouse wheel (a plain
// wheel scrolls sideways when only that axis scrolls), dragging with a finger with a glide that
// slows down after release, following the focus, and bringing a control into view.
#pragma once

#include "engine/ui/container.h"
#include "engine/ui/scroll_bar.h"

namespace engine {

enum : int {
    NOTIFICATION_SCROLL_BEGIN = 30'300,
    NOTIFICATION_SCROLL_END = 30'301,
};

class ScrollContainer : public Container {
public:
    enum class ScrollMode { Disabled, Auto, ShowAlways, ShowNever };

    Signal<> scroll_started;
    Signal<> scroll_ended;

    ScrollContainer();
    const char *class_name() const override { return "ScrollContainer"; }

    void set_horizontal_scroll_mode(ScrollMode mode);
    ScrollMode horizontal_scroll_mode() const { return _mode[0]; }
    void set_vertical_scroll_mode(ScrollMode mode);
    ScrollMode vertical_scroll_mode() const { return _mode[1]; }
    void set_follow_focus(bool follow) { _follow_focus = follow; }
    bool is_following_focus() const { return _follow_focus; }
    // Pixels of finger travel before a touch becomes a scroll.
    void set_scroll_deadzone(int pixels) { _deadzone = pixels; }

    void set_h_scroll(float value);
    float h_scroll() const;
    void set_v_scroll(float value);
    float v_scroll() const;
    // The scroll bars carry value (scroll), page (visible extent) and max (content extent).
    HScrollBar *h_scroll_bar() const { return _hbar; }
    VScrollBar *v_scroll_bar() const { return _vbar; }
    // Scrolls the least needed for `control` (inside this container) to be wholly in view.
    void ensure_control_visible(Control *control);
    bool is_dragging() const { return _dragging; }
    bool is_gliding() const { return _gliding; }

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    void _gui_input(const InputEvent &event) override;
    bool _intercept_gui_input(const InputEvent &event) override;
    void _descendant_focused(Control *control) override;
    void _process(double delta) override;
    std::vector<std::string> _theme_types() const override { return {"ScrollContainer"}; }
    void _draw() override;

private:
    Control *_content() const;
    bool _scrolls(int axis) const;
    bool _wheel(const InputEventMouseButton &event);
    void _begin_scroll();
    void _end_scroll();
    void _update_bars();
    ScrollMode _mode[2] = {ScrollMode::Auto, ScrollMode::Auto};
    bool _follow_focus = false;
    int _deadzone = 0;
    HScrollBar *_hbar = nullptr;
    VScrollBar *_vbar = nullptr;
    // Touch drag state.
    bool _touching = false, _dragging = false, _gliding = false, _scrolling = false;
    int _finger = -1;
    Vector2 _touch_start, _drag_accum, _velocity;
    double _time_since_motion = 0;
};

}  // namespace engine
