/*
 * Measures, places and paints the indicator that sits beside a button's caption. Both classes
 * share indicator_rect and _draw, which call the virtual _indicator_size and _draw_indicator, so
 * the switch changes just its shape and proportions. The switch's versions do not look at the
 * theme icons.
 */
#include "engine/ui/check_box.h"

#include <cmath>

#include "engine/ui/style_box_flat.h"

namespace engine {

Vector2 CheckBox::_indicator_size() const {
    auto on = get_theme_icon("checked"), off = get_theme_icon("unchecked");
    if (on || off) {
        // If only one of the two icons is set, it stands for both states.
        auto icon = is_pressed() ? (on ? on : off) : (off ? off : on);
        return {float(icon->get_width()), float(icon->get_height())};
    }
    const float side = float(get_theme_constant("check_size"));
    return {side, side};
}

// Indicator width plus the gap: a side of 20 and a separation of 6 reserve 26 px.
float CheckBox::_start_reserve() const {
    return _indicator_size().x + float(get_theme_constant("h_separation"));
}

Rect2 CheckBox::indicator_rect() const {
    Vector2 size = _indicator_size();
    Rect2 content = get_theme_stylebox("normal")->content_rect(anchorable_rect());
    // Right-to-left layouts put the indicator at the far end of the content.
    float x = is_layout_rtl() ? content.end().x - size.x : content.position.x;
    return Rect2(x, content.position.y + std::floor((content.size.y - size.y) * 0.5f), size.x,
                 size.y);
}

void CheckBox::_draw_indicator(const Rect2 &r) {
    auto on = get_theme_icon("checked"), off = get_theme_icon("unchecked");
    if (on || off) {
        auto icon = is_pressed() ? (on ? on : off) : (off ? off : on);
        draw_texture_rect(icon, r);
        return;
    }
    StyleBoxFlat box;
    box.bg_color = get_theme_color("box_color");
    box.border_color = get_theme_color("font_color").with_alpha(0.5f);
    box.set_border_width_all(1);
    box.set_corner_radius_all(3);
    draw_style_box(box, r);
    if (!is_pressed()) return;
    // A tick across the box.
    const Color tick = is_disabled() ? get_theme_color("check_color").with_alpha(0.5f)
                                     : get_theme_color("check_color");
    const float w = r.size.x, h = r.size.y;
    // The points are fractions of the box, so the tick scales with it. The line is at least 2 px
    // thick: a 10 px box would give 1.4.
    draw_polyline(
        {r.position + Vector2(w * 0.22f, h * 0.52f), r.position + Vector2(w * 0.42f, h * 0.72f),
         r.position + Vector2(w * 0.78f, h * 0.3f)},
        tick, std::max(2.0f, w * 0.14f), true);
}

void CheckBox::_draw() {
    Button::_draw();
    _draw_indicator(indicator_rect());
}

Vector2 CheckButton::_indicator_size() const {
    const float side = float(get_theme_constant("check_size"));
    // A side of 16 gives a track 28 px wide (28.8 rounded down).
    return {std::floor(side * 1.8f), side};
}

void CheckButton::_draw_indicator(const Rect2 &r) {
    // A switch: a rounded track with the knob at the end when on (the start when off).
    StyleBoxFlat track;
    const bool on = is_pressed();
    track.bg_color = on ? get_theme_color("check_color") : get_theme_color("box_color");
    if (is_disabled()) track.bg_color = track.bg_color.with_alpha(0.5f);
    track.set_corner_radius_all(r.size.y * 0.5f);
    draw_style_box(track, r);
    // Leaves a 2 px rim of track around the knob: a 20 px high track has a knob of radius 8.
    const float radius = r.size.y * 0.5f - 2.0f;
    // On means right in left-to-right layouts and left in right-to-left ones; off is the reverse.
    const bool knob_right = on != is_layout_rtl();
    Vector2 centre(knob_right ? r.end().x - r.size.y * 0.5f : r.position.x + r.size.y * 0.5f,
                   r.position.y + r.size.y * 0.5f);
    draw_circle(centre, radius, get_theme_color("font_color"), true, -1.0f, true);
}

}  // namespace engine
