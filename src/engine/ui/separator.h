// A thin line between groups of controls: horizontal (HSeparator) or vertical (VSeparator),
// drawn with the "separator" style box centred in a box "separation" pixels thick.
#pragma once

#include <cmath>

#include "engine/ui/control.h"

namespace engine {

class Separator : public Control {
public:
    explicit Separator(bool vertical) : _vertical(vertical) {
        set_mouse_filter(MouseFilter::Ignore);
    }
    const char *class_name() const override { return _vertical ? "VSeparator" : "HSeparator"; }

protected:
    std::vector<std::string> _theme_types() const override {
        return {_vertical ? "VSeparator" : "HSeparator"};
    }
    Vector2 _minimum_size() const override {
        const float thick = float(get_theme_constant("separation"));
        return _vertical ? Vector2(thick, 0) : Vector2(0, thick);
    }
    void _draw() override {
        auto style = get_theme_stylebox("separator");
        const float line =
            std::max(1.0f, _vertical ? style->minimum_size().x : style->minimum_size().y);
        if (_vertical)
            draw_style_box(*style, Rect2(std::floor((size().x - line) * 0.5f), 0, line, size().y));
        else
            draw_style_box(*style, Rect2(0, std::floor((size().y - line) * 0.5f), size().x, line));
    }

private:
    bool _vertical;
};

class HSeparator final : public Separator {
public:
    HSeparator() : Separator(false) {}
};

class VSeparator final : public Separator {
public:
    VSeparator() : Separator(true) {}
};

}  // namespace engine
