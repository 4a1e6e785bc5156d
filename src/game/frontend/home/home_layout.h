// Where the home screen puts each element for a window size: every length is a design unit of
// the 1280 x 720 layout times s = clamp(min(width / 1280, height / 720), 0.7, 1.5), fonts are cut
// to whole sizes, and the website link is never less than 44 pixels high. Pure, so the page's
// layout at every window size is tested without drawing it. The hero title and the card texts
// are fitted by the page, which measures their fonts.
#pragma once

#include "engine/math/rect2.h"
#include "engine/math/vector2.h"

namespace velmora {

struct HomeLayout {
    static constexpr float DESIGN_WIDTH = 1280;
    static constexpr float DESIGN_HEIGHT = 720;
    static constexpr float MIN_SCALE = 0.7f;
    static constexpr float MAX_SCALE = 1.5f;

    float s = 1;
    float m = 38;  // the side margin

    engine::Vector2 brand;  // positions of the labels that take their natural size
    engine::Vector2 tagline;
    engine::Vector2 section_hint;
    engine::Vector2 hero_title;
    engine::Vector2 hero_copy;
    engine::Vector2 hero_title_box;  // what the hero title is fitted into
    int hero_title_largest = 64;
    int hero_title_smallest = 30;

    // The two buttons' height and least widths; their width grows with their text, so their
    // final rectangles come from `place_top_buttons`.
    float top_buttons_top = 23;
    float top_buttons_height = 44;
    float settings_least_width = 122;
    float leaderboards_least_width = 182;
    float top_buttons_gap = 16;

    engine::Rect2 solo_card;
    engine::Rect2 community_card;
    engine::Rect2 progress_strip;
    float progress_text_top = 20;  // inside the strip
    float progress_bar_top = 45;
    float progress_bar_height = 2;
    engine::Rect2 website_link;
    engine::Rect2 guide_button;
    engine::Rect2 footer;
    engine::Vector2 panorama_size;
    engine::Vector2 panorama_rest;  // the panorama's place with no parallax and no drift

    int brand_font = 26;
    int tagline_font = 11;
    int top_button_font = 13;
    int section_hint_font = 12;
    int hero_copy_font = 18;
    int progress_title_font = 11;
    int progress_text_font = 14;
    int website_font = 12;
    int guide_font = 13;
    int footer_font = 10;

    static float scale_for(engine::Vector2 size);
    static HomeLayout compute(engine::Vector2 size);

    // The settings button's and then the leaderboards button's rectangle for their natural
    // widths: each at least its least width, the settings button on the right margin.
    void place_top_buttons(float settings_natural, float leaderboards_natural,
                           engine::Rect2 &settings, engine::Rect2 &leaderboards) const;

    // Where the panorama goes for a parallax offset (components in -1..1) and the page's time.
    engine::Vector2 panorama_position(engine::Vector2 parallax, double time) const;

    float width = DESIGN_WIDTH;
    float height = DESIGN_HEIGHT;
};

}  // namespace velmora
