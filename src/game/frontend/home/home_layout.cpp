/*
 * Computes the home page's rectangles, positions and font sizes from the window size alone.
 * compute fills a HomeLayout in one pass, in which later values build on earlier ones, such as the
 * guide button and footer on the website link. The two const methods finish what also depends on
 * text widths or time, using the stored scale, margin and width.
 */
#include "game/frontend/home/home_layout.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using engine::Rect2;
using engine::Vector2;

float HomeLayout::scale_for(Vector2 size) {
    // The tighter direction decides: 1920 x 720 gives min(1.5, 1) = 1, and the extra width goes to
    // the cards and the strip.
    return std::clamp(std::min(size.x / DESIGN_WIDTH, size.y / DESIGN_HEIGHT), MIN_SCALE,
                      MAX_SCALE);
}

HomeLayout HomeLayout::compute(Vector2 size) {
    HomeLayout l;
    const float s = l.s = scale_for(size);
    const float w = l.width = size.x;
    const float h = l.height = size.y;
    const float m = l.m = 38 * s;
    const auto font = [s](float design) { return int(design * s); };

    l.brand = Vector2(m, 22 * s);
    l.tagline = Vector2(m, 55 * s);
    l.section_hint = Vector2(m, 132 * s);
    l.hero_title = Vector2(m - 3 * s, 156 * s);
    l.hero_copy = Vector2(m, 320 * s);
    l.hero_title_box = Vector2(std::min(w - 2 * m, 850 * s), l.hero_copy.y - l.hero_title.y - 12 * s);
    l.hero_title_largest = font(64);
    l.hero_title_smallest = font(30);

    l.top_buttons_top = 23 * s;
    l.top_buttons_height = 44 * s;
    l.settings_least_width = 122 * s;
    l.leaderboards_least_width = 182 * s;
    l.top_buttons_gap = 16 * s;

    // Two cards and a gap of 20 fill the width between the margins: at 1280 each is (1280 - 76 -
    // 20) / 2 = 592 wide.
    const float card_width = (w - 2 * m - 20 * s) / 2;
    const float card_top = h - 300 * s;
    l.solo_card = Rect2(Vector2(m, card_top), Vector2(card_width, 180 * s));
    l.community_card = Rect2(Vector2(m + card_width + 20 * s, card_top), Vector2(card_width, 180 * s));

    l.progress_strip = Rect2(Vector2(m, h - 92 * s), Vector2(w - 2 * m - 260 * s, 64 * s));
    l.progress_text_top = 20 * s;
    l.progress_bar_top = 45 * s;
    l.progress_bar_height = 2 * s;

    const Vector2 link_size(172 * s, std::max(44.0f, 40 * s));
    l.website_link = Rect2(Vector2(w - m - link_size.x, h - 4 * s - link_size.y), link_size);
    const Vector2 guide_size(228 * s, 46 * s);
    // The button keeps clear of the link below it: at 1280 x 720 the link starts at 672, so the
    // button goes to 622, not 631.
    l.guide_button = Rect2(
        Vector2(w - m - guide_size.x, std::min(h - 89 * s, l.website_link.position.y - 4 * s - guide_size.y)),
        guide_size);
    const float footer_top = h - 24 * s;
    l.footer = Rect2(Vector2(m, footer_top),
                     Vector2(std::max(0.0f, l.website_link.position.x - 16 * s - m), 10 * s * 1.6f));

    // The margin of 32 * s at the sides and 22 * s above and below exceeds the largest shift, 9 +
    // 8 = 17 and 9 + 5 = 14 units, so the panorama's edges stay outside the window.
    l.panorama_size = Vector2(w + 64 * s, h + 44 * s);
    l.panorama_rest = Vector2(-32 * s, -22 * s);

    l.brand_font = font(26);
    l.tagline_font = font(11);
    l.top_button_font = font(13);
    l.section_hint_font = font(12);
    l.hero_copy_font = font(18);
    l.progress_title_font = font(11);
    l.progress_text_font = font(14);
    l.website_font = font(12);
    l.guide_font = font(13);
    l.footer_font = font(10);
    return l;
}

void HomeLayout::place_top_buttons(float settings_natural, float leaderboards_natural,
                                   Rect2 &settings, Rect2 &leaderboards) const {
    // The leaderboards button is placed from the settings button's left edge, so a longer settings
    // text moves both.
    const float settings_width = std::max(settings_least_width, settings_natural);
    settings = Rect2(Vector2(width - m - settings_width, top_buttons_top),
                     Vector2(settings_width, top_buttons_height));
    const float leaderboards_width = std::max(leaderboards_least_width, leaderboards_natural);
    leaderboards = Rect2(
        Vector2(settings.position.x - top_buttons_gap - leaderboards_width, top_buttons_top),
        Vector2(leaderboards_width, top_buttons_height));
}

Vector2 HomeLayout::panorama_position(Vector2 parallax, double time) const {
    // The two periods differ, about 45 and 57 seconds, so the drift does not retrace one short
    // loop.
    const Vector2 drift(float(8 * std::sin(0.14 * time)), float(5 * std::cos(0.11 * time)));
    return panorama_rest + parallax * (9 * s) + drift * s;
}

}  // namespace velmora
