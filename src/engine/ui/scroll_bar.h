// A Range shown as a track with a grabber whose length is the visible page: drag the grabber,
// click the track to move a page, or turn the wheel.
#pragma once

#include "engine/ui/range.h"

namespace engine {

class ScrollBar : public Range {
public:
    Signal<> scrolling;

    explicit ScrollBar(bool vertical);
    const char *class_name() const override { return _vertical ? "VScrollBar" : "HScrollBar"; }
    bool is_vertical() const { return _vertical; }
    // The grabber's rectangle in local pixels.
    Rect2 grabber_rect() const;
    // What one wheel step moves (the default: a fifth of a page, at least one step).
    void set_custom_step(double step) { _custom_step = step; }
    double wheel_step() const;

protected:
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override {
        return {_vertical ? "VScrollBar" : "HScrollBar"};
    }
    void _notification(int what) override;

private:
    bool _vertical;
    bool _dragging = false;
    bool _hovered = false;
    float _drag_offset = 0;  // pointer position inside the grabber when the drag began
    double _custom_step = -1;
};

class HScrollBar final : public ScrollBar {
public:
    HScrollBar() : ScrollBar(false) {}
};

class VScrollBar final : public ScrollBar {
public:
    VScrollBar() : ScrollBar(true) {}
};

}  // namespace engine
