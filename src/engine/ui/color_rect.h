// A rectangle filled with one colour.
#pragma once

#include "engine/ui/control.h"

namespace engine {

// Paints its whole local rectangle in a single colour, white until another is given; a new colour
// asks for a redraw but leaves the layout as it is.
class ColorRect final : public Control {
public:
    ColorRect() = default;
    explicit ColorRect(const Color &color) : _color(color) {}
    const char *class_name() const override { return "ColorRect"; }
    void set_color(const Color &color) {
        _color = color;
        queue_redraw();
    }
    const Color &color() const { return _color; }

protected:
    void _draw() override { draw_rect(anchorable_rect(), _color); }

private:
    Color _color{1, 1, 1, 1};
};

}  // namespace engine
