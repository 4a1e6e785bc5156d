/*
 * Draws a ratio as a filled strip with an optional centred percentage. The ratio comes from the
 * Range base, fill_rect turns it into whole pixels along one axis, and drawing lays fill and text
 * over the background. Measuring and drawing share one mutable text line, so both set its font,
 * text and options again before they use it.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ProgressBar::set_fill_mode(FillMode mode) {
    _fill_mode = mode;
    queue_redraw();
}

void ProgressBar::set_show_percentage(bool show) {
    _show_percentage = show;
    update_minimum_size();
    queue_redraw();
}

Vector2 ProgressBar::_minimum_size() const {
    Vector2 bg = get_theme_stylebox("background")->minimum_size();
    Vector2 fill = get_theme_stylebox("fill")->minimum_size();
    Vector2 min(std::max(bg.x, fill.x), std::max(bg.y, fill.y));
    if (_show_percentage) {
        _line.set_font(get_theme_font("font"));
        // The ratio is clamped to 0..1, so this is the longest text the bar shows; reserving its
        // room keeps the minimum size steady while the value changes.
        _line.set_text("100%");
        TextLayoutOptions o;
        o.size = float(get_theme_font_size("font_size"));
        _line.set_options(o);
        Vector2 text = _line.size();
        min = Vector2(std::max(min.x, text.x), std::max(min.y, text.y));
    }
    return Vector2(std::ceil(min.x), std::ceil(min.y));
}

Rect2 ProgressBar::fill_rect() const {
    const float r = float(as_ratio());
    const Vector2 s = size();
    FillMode mode = _fill_mode;
    // Right to left swaps only the two horizontal modes. The second test has to be an else, or it
    // would undo the first swap at once.
    if (is_layout_rtl() && mode == FillMode::BeginToEnd)
        mode = FillMode::EndToBegin;
    else if (is_layout_rtl() && mode == FillMode::EndToBegin)
        mode = FillMode::BeginToEnd;
    switch (mode) {
        case FillMode::BeginToEnd:
            return Rect2(0, 0, std::round(s.x * r), s.y);
        case FillMode::EndToBegin: {
            float w = std::round(s.x * r);
            // Measured back from the far edge: at width 200 and ratio 0.25 the fill is 50 wide and
            // starts at 150.
            return Rect2(s.x - w, 0, w, s.y);
        }
        case FillMode::TopToBottom:
            return Rect2(0, 0, s.x, std::round(s.y * r));
        case FillMode::BottomToTop: {
            float h = std::round(s.y * r);
            return Rect2(0, s.y - h, s.x, h);
        }
    }
    return Rect2();
}

void ProgressBar::_draw() {
    draw_style_box(*get_theme_stylebox("background"), anchorable_rect());
    Rect2 fill = fill_rect();
    // A fill narrower than its own rounded corners would draw wrongly; it waits until it fits.
    Vector2 fill_min = get_theme_stylebox("fill")->minimum_size();
    if (fill.size.x > 0 && fill.size.y > 0 && fill.size.x >= fill_min.x &&
        fill.size.y >= fill_min.y)
        draw_style_box(*get_theme_stylebox("fill"), fill);
    if (!_show_percentage) return;
    _line.set_font(get_theme_font("font"));
    _line.set_text(std::to_string(int(std::round(as_ratio() * 100))) + "%");
    TextLayoutOptions o;
    o.size = float(get_theme_font_size("font_size"));
    _line.set_options(o);
    auto layout = _line.layout();
    if (!layout) return;
    Vector2 at((size().x - layout->width()) * 0.5f, (size().y - layout->height()) * 0.5f);
    draw_text_layout(layout, Vector2(std::round(at.x), std::round(at.y)),
                     get_theme_color("font_color"), float(get_theme_constant("outline_size")),
                     get_theme_color("font_outline_color"));
}

}  // namespace engine
