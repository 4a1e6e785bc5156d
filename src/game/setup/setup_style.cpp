/*
 * Computes the sizes of the setup screens and dresses their labels and buttons through theme
 * overrides. Every button state gets its own style box from box(), and style_primary_button() runs
 * style_button() first and then replaces part of the result. Nothing is remembered between calls,
 * so a button whose selection or scale changes has to be styled again.
 */
#include "game/setup/setup_style.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_empty.h"
#include "engine/ui/style_box_flat.h"

namespace velmora::setup_style {

float layout_scale(engine::Vector2 size, float lo, float hi) {
    // The smaller ratio wins, so the layout fits in both directions: 1920 x 720 gives min(1.5,
    // 1.0) = 1.0. The clamp needs lo <= hi.
    const float factor = std::min(size.x / 1280.0f, size.y / 720.0f);
    return std::clamp(factor, lo, hi);
}

int scaled(float value, float scale) {
    // Rounds to the nearest pixel, with halves away from zero: 14 at 0.75 is 10.5 and becomes 11,
    // where a bare cast would cut it to 10.
    return static_cast<int>(std::lround(value * scale));
}

// Returns a new style on each call, so changing one afterwards, as the focus ring below does,
// affects no other state or button.
std::shared_ptr<engine::StyleBoxFlat> box(const engine::Color &fill, const engine::Color &edge,
                                          float edge_width, float radius, float margin_x,
                                          float margin_y) {
    auto style = std::make_shared<engine::StyleBoxFlat>();
    style->bg_color = fill;
    style->border_color = edge;
    style->set_border_width_all(edge_width);
    style->set_corner_radius_all(radius);
    style->set_content_margin(engine::Side::Left, margin_x);
    style->set_content_margin(engine::Side::Right, margin_x);
    style->set_content_margin(engine::Side::Top, margin_y);
    style->set_content_margin(engine::Side::Bottom, margin_y);
    return style;
}

// The label comes back as a raw pointer without a parent, so the caller has to put it in the tree
// or delete it.
engine::Label *make_label(const std::string &text, int font_size, const engine::Color &color) {
    auto *label = new engine::Label(text);
    label->add_theme_font_size_override("font_size", font_size);
    label->add_theme_color_override("font_color", color);
    return label;
}

void style_button(engine::Button &button, bool selected, int font_size, float radius) {
    const engine::Color fill = selected ? engine::Color(0.13f, 0.27f, 0.36f, 0.96f)
                                        : engine::Color(0.05f, 0.12f, 0.18f, 0.92f);
    const engine::Color edge = selected ? ACCENT : MUTED_EDGE;
    const engine::Color white(1, 1, 1, 1);
    button.add_theme_stylebox_override("normal", box(fill, edge, selected ? 2 : 1, radius));
    button.add_theme_stylebox_override("hover", box(fill, white, 2, radius));
    button.add_theme_stylebox_override("pressed", box(fill, white, 2, radius));
    button.add_theme_stylebox_override("hover_pressed", box(fill, white, 2, radius));
    // The factor touches alpha alone: a selected fill of 0.96 drops to 0.48 while its colour
    // stays.
    button.add_theme_stylebox_override("disabled",
                                       box(fill * engine::Color(1, 1, 1, 0.5f), edge, 1, radius));
    auto focus = box(engine::Color(0, 0, 0, 0), FOCUS_GOLD, 2, radius);
    // With no centre the ring leaves the fill and text visible, and the two-unit expansion moves
    // it outside the button's own border.
    focus->draw_center = false;
    focus->set_expand_margin_all(2);
    button.add_theme_stylebox_override("focus", focus);
    for (const char *name : {"font_color", "font_hover_color", "font_pressed_color",
                             "font_hover_pressed_color", "font_focus_color"})
        button.add_theme_color_override(name, TEXT);
    button.add_theme_color_override("font_disabled_color", MUTED_TEXT);
    button.add_theme_font_size_override("font_size", font_size);
}

void style_primary_button(engine::Button &button, int font_size, float radius) {
    // Has to come first, since it writes the same overrides that are replaced below. What is not
    // replaced, such as the disabled box and the focus ring, stays as set here.
    style_button(button, true, font_size, radius);
    const engine::Color dark = PAGE;
    button.add_theme_stylebox_override("normal", box(ACCENT, ACCENT, 2, radius));
    button.add_theme_stylebox_override("hover", box(ACCENT, engine::Color(1, 1, 1), 2, radius));
    button.add_theme_stylebox_override(
        "pressed", box(ACCENT * engine::Color(0.8f, 0.8f, 0.8f, 1), ACCENT, 2, radius));
    for (const char *name : {"font_color", "font_hover_color", "font_pressed_color",
                             "font_hover_pressed_color", "font_focus_color"})
        button.add_theme_color_override(name, dark);
}

}  // namespace velmora::setup_style
