/*
 * Builds the whole title page in its constructor: a full-size coloured rectangle first, then a
 * centred label added after it, so the text draws over the colour. Both children are anchored to
 * the full page and follow its size.
 */
#include "game/frontend/startup_intro_stand_in.h"

#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"

namespace velmora {

namespace {
const engine::Color SKY(0.53f, 0.76f, 0.93f, 1.0f);
const engine::Color TITLE_COLOR(1.0f, 1.0f, 1.0f, 1.0f);
const engine::Color TITLE_OUTLINE(0.16f, 0.29f, 0.45f, 1.0f);
constexpr int TITLE_SIZE = 96;
}  // namespace

StartupIntroStandIn::StartupIntroStandIn() {
    set_name("StartupIntro");
    set_anchors_preset(PRESET_FULL_RECT);
    auto *sky = new engine::ColorRect(SKY);
    sky->set_name("Sky");
    sky->set_anchors_preset(PRESET_FULL_RECT);
    // The rectangle covers the whole page, so it must not take mouse events itself.
    sky->set_mouse_filter(MouseFilter::Ignore);
    add_child(sky);
    auto *title = new engine::Label(TITLE);
    title->set_name("Title");
    // The game's own name is never translated.
    title->set_auto_translate(false);
    title->set_anchors_preset(PRESET_FULL_RECT);
    title->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    title->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    title->add_theme_font_size_override("font_size", TITLE_SIZE);
    title->add_theme_color_override("font_color", TITLE_COLOR);
    title->add_theme_color_override("font_outline_color", TITLE_OUTLINE);
    // White on this light blue has little contrast; the darker outline keeps the letters' edges
    // readable.
    title->add_theme_constant_override("outline_size", 8);
    add_child(title);
}

}  // namespace velmora
