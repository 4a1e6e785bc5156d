// A Range set by dragging a grabber along a track, clicking the track (the grabber jumps there),
// the mouse wheel and, while focused, the left/right (horizontal) or up/down (vertical)
// actions; a horizontal slider runs from the right in a right-to-left layout.
#pragma once

#include "engine/ui/range.h"

namespace engine {

class Slider : public Range {
public:
    Signal<> drag_started;
    Signal<bool> drag_ended;  // whether the value changed during the drag

    explicit Slider(bool vertical);
    const char *class_name() const override { return "Slider"; }
    bool is_vertical() const { return _vertical; }
    void set_editable(bool editable);
    bool is_editable() const { return _editable; }
    void set_scrollable(bool scrollable) { _scrollable = scrollable; }
    bool is_dragging() const { return _dragging; }
    // The grabber's centre in local pixels.
    Vector2 grabber_center() const;

protected:
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override {
        return {_vertical ? "VSlider" : "HSlider"};
    }
    void _notification(int what) override;

private:
    double _ratio_at(const Vector2 &point) const;
    float _track_length() const;
    bool _vertical;
    bool _editable = true;
    bool _scrollable = true;
    bool _dragging = false;
    bool _hovered = false;
    double _drag_start_value = 0;
};

class HSlider final : public Slider {
public:
    HSlider() : Slider(false) {}
    const char *class_name() const override { return "HSlider"; }
};

class VSlider final : public Slider {
public:
    VSlider() : Slider(true) {}
    const char *class_name() const override { return "VSlider"; }
};

}  // namespace engine
