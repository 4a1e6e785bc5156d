/*
 * Draws the box in layers, each over the one before: shadow, fill, then border frame. Corner radii
 * are first fitted to the rectangle after its expand margins are applied, and every layer derives
 * its own corners from that fitted set.
 */
#include "engine/ui/style_box_flat.h"

#include <algorithm>

#include "engine/render/canvas_command_list.h"

namespace engine {

namespace {

// Corner radii scaled down together when two adjacent corners would overlap on a short side.
std::array<float, 4> fit_radii(std::array<float, 4> radii, const Vector2 &size) {
    // One scale serves all four corners, so their proportions survive. A 40 by 20 box with radii
    // of 15 needs 30 on its short sides, so the scale is 20 / 30 and each radius becomes 10.
    float scale = 1.0f;
    auto limit = [&](float a, float b, float side) {
        if (a + b > side && a + b > 0) scale = std::min(scale, side / (a + b));
    };
    limit(radii[0], radii[1], size.x);
    limit(radii[3], radii[2], size.x);
    limit(radii[0], radii[3], size.y);
    limit(radii[1], radii[2], size.y);
    for (float &r : radii) r = std::max(0.0f, r * scale);
    return radii;
}

}  // namespace

void StyleBoxFlat::draw(CanvasCommandList &canvas, const Rect2 &rect_in) const {
    Rect2 rect =
        rect_in.grow_sides(expand_margin[0], expand_margin[1], expand_margin[2], expand_margin[3]);
    // Leaves before fit_radii, which relies on a positive size.
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    const auto radii = fit_radii(corner_radius, rect.size);
    const bool rounded = radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0;

    if (shadow_size > 0 && shadow_color.a > 0) {
        Rect2 shadow = rect.grow(shadow_size);
        shadow.position += shadow_offset;
        std::array<float, 4> shadow_radii = radii;
        // Adding the growth to each radius keeps the shadow's arcs concentric with the box's.
        // Square corners therefore get a shadow rounded by shadow_size.
        for (float &r : shadow_radii) r += shadow_size;
        canvas.draw_rounded_rect(shadow, shadow_color, shadow_radii, corner_detail, true);
    }
    const bool has_border =
        std::any_of(border_width.begin(), border_width.end(), [](float w) { return w > 0; });
    if (draw_center && bg_color.a > 0) {
        // Under a see-through border the fill stops at the border; an opaque one covers it.
        Rect2 fill = rect;
        std::array<float, 4> fill_radii = radii;
        // Otherwise the fill would show through the border and tint it. With border_blend set, the
        // fill keeps the full rectangle.
        if (has_border && border_color.a < 1.0f && !border_blend) {
            fill = rect.grow_sides(-border_width[0], -border_width[1], -border_width[2],
                                   -border_width[3]);
            // The inner corner loses the wider of its two adjoining borders: radius 10 with 4 on
            // the left and 2 on top leaves 6.
            fill_radii[0] = std::max(0.0f, radii[0] - std::max(border_width[0], border_width[1]));
            fill_radii[1] = std::max(0.0f, radii[1] - std::max(border_width[2], border_width[1]));
            fill_radii[2] = std::max(0.0f, radii[2] - std::max(border_width[2], border_width[3]));
            fill_radii[3] = std::max(0.0f, radii[3] - std::max(border_width[0], border_width[3]));
        }
        // Borders wider than the box leave a zero or negative fill, which is skipped while the
        // frame is still drawn.
        if (fill.size.x > 0 && fill.size.y > 0) {
            if (rounded)
                canvas.draw_rounded_rect(fill, bg_color, fill_radii, corner_detail, anti_aliasing);
            else
                canvas.draw_rect(fill, bg_color, true, 1.0f, false);
        }
    }
    if (has_border && border_color.a > 0)
        canvas.draw_rounded_frame(rect, border_color, radii, border_width, corner_detail,
                                  anti_aliasing);
}

}  // namespace engine
