/*
 * Builds the style boxes, colours and labels from which the course menu's parts are put together.
 * The colour helpers work on copies and return plain values, flat_box hands out a fresh box on
 * each call, and make_label returns a label already attached to its parent but still without text.
 * fit_font is therefore called after the text is set, since it measures what the label holds.
 */
#include "game/frontend/course_menu/menu_style.h"

#include <algorithm>

#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_flat.h"

namespace velmora::menu_style {

// A channel at 0.6 lightened by 0.25 becomes 0.6 + 0.4 * 0.25 = 0.7, and one already at 1 stays
// there. Alpha is kept.
engine::Color lightened(engine::Color c, float amount) {
    return {c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount,
            c.a};
}

engine::Color darkened(engine::Color c, float amount) {
    const float keep = 1.0f - amount;
    return {c.r * keep, c.g * keep, c.b * keep, c.a};
}

engine::Color with_alpha(engine::Color c, float alpha) {
    c.a = alpha;
    return c;
}

std::shared_ptr<engine::StyleBoxFlat> flat_box(engine::Color background, engine::Color border,
                                               float border_width, float radius) {
    auto box = std::make_shared<engine::StyleBoxFlat>();
    box->bg_color = background;
    box->border_color = border;
    box->border_width = {border_width, border_width, border_width, border_width};
    box->corner_radius = {radius, radius, radius, radius};
    return box;
}

engine::Label *make_label(engine::Control *parent, const char *name, engine::Color colour,
                          int font_size) {
    auto *label = new engine::Label();
    label->set_name(name);
    label->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    label->set_auto_translate(false);
    label->add_theme_color_override("font_color", colour);
    label->add_theme_color_override("font_shadow_color", SHADOW);
    label->add_theme_constant_override("shadow_offset_x", 0);
    label->add_theme_constant_override("shadow_offset_y", 1);
    label->add_theme_font_size_override("font_size", font_size);
    parent->add_child(label);
    return label;
}

void fit_font(engine::Label *label, int font_size, float width, int min_size) {
    // Measured at its natural width; what still overflows at the smallest size ends in an
    // ellipsis rather than running out of its box.
    label->set_text_overrun_behavior(engine::TextOverrun::None);
    // A requested size below min_size is raised to it, and the loop below then has nothing to do.
    int size = std::max(min_size, font_size);
    label->add_theme_font_size_override("font_size", size);
    // The override must be set before each measurement, because the minimum width follows the
    // current font size. At min_size the loop ends even if the text is still too wide.
    while (size > min_size && label->minimum_size().x > width) {
        --size;
        label->add_theme_font_size_override("font_size", size);
    }
    label->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
}

}  // namespace velmora::menu_style
