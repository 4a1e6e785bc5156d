/*
 * Creates the HUD's node tree and positions its blocks by hand. Small helpers set up one node
 * each, `build` strings them together and collects plain pointers in a struct, and `layout`
 * computes positions from the root's size, the reading direction and the minimum sizes of the
 * timer and best block. `build` runs `layout` at its end and connects it to the root's resize
 * signal. A later text that changes one of those minimum sizes is taken into account at the next
 * `layout` call.
 */
#include "game/play/hud/gameplay_hud_view.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/render/canvas_layer.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/play/touch_control_surface.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

using engine::Control;
using engine::Vector2;

const engine::Color SHADE(0.012f, 0.035f, 0.06f, 0.74f);
const engine::Color TEXT(0.93f, 0.97f, 1.0f, 1.0f);
const engine::Color MUTED(0.62f, 0.73f, 0.82f, 1.0f);
const engine::Color SHADOW(0.0f, 0.0f, 0.0f, 0.55f);

// Unique in the HUD, which owns every node it builds.
template <class T>
T *own(engine::Node &hud, engine::Node *parent, T *node, const char *name) {
    // The node goes under its parent before the owner is set, so `hud` is already its ancestor by
    // then; `parent` must therefore be `hud` or a node below it.
    node->set_name(name);
    parent->add_child(node);
    node->set_owner(&hud);
    node->set_unique_name_in_owner(true);
    return node;
}

engine::Label *label(engine::Node &hud, engine::Node *parent, const char *name, int font_size,
                     engine::Color colour) {
    auto *l = own(hud, parent, new engine::Label(), name);
    // The HUD sets finished texts: translated, then filled in.
    l->set_auto_translate(false);
    l->set_mouse_filter(Control::MouseFilter::Ignore);
    l->add_theme_font_size_override("font_size", font_size);
    l->add_theme_color_override("font_color", colour);
    l->add_theme_color_override("font_shadow_color", SHADOW);
    l->add_theme_constant_override("shadow_offset_x", 1);
    l->add_theme_constant_override("shadow_offset_y", 2);
    return l;
}

// `height` is only a minimum, and the 0 leaves the width to whatever places the button: the shell
// column for the actions, `layout` for the pause button. `fit` is off for the continue button,
// whose caption is not handed to the shrinking helper.
engine::Button *button(engine::Node &hud, engine::Node *parent, const char *name, float height,
                       bool primary = false, bool fit = true) {
    auto *b = own(hud, parent, new engine::Button(), name);
    b->set_auto_translate(false);
    b->set_custom_minimum_size({0.0f, height});
    b->set_focus_mode(Control::FocusMode::All);
    b->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    b->set_clip_text(true);
    if (primary) b->set_theme_type_variation("PrimaryButton");
    if (fit) screen_style::shrink_caption_to_fit(b, 18, 12);
    return b;
}

std::shared_ptr<engine::StyleBoxFlat> card(engine::Color fill, float radius) {
    auto box = std::make_shared<engine::StyleBoxFlat>();
    box->bg_color = fill;
    box->set_corner_radius_all(radius);
    box->border_color = screen_style::accent().with_alpha(0.35f);
    box->set_border_width_all(1);
    box->set_content_margin(engine::Side::Left, 18);
    box->set_content_margin(engine::Side::Right, 18);
    box->set_content_margin(engine::Side::Top, 10);
    box->set_content_margin(engine::Side::Bottom, 10);
    return box;
}

}  // namespace

// Siblings are added back to front: the touch surface, the timer, the pause button, then the pause
// layer, which so lies over the other three. Run it once per `hud`, since a second run would add
// the same unique names again.
GameplayHudView GameplayHudView::build(engine::CanvasLayer &hud) {
    GameplayHudView v;
    v.root = own(hud, &hud, new Control(), "Root");
    v.root->set_anchors_preset(Control::PRESET_FULL_RECT);
    // The course beneath takes the pointer: only the HUD's own buttons and panels stop it.
    v.root->set_mouse_filter(Control::MouseFilter::Ignore);
    v.root->set_theme(screen_style::theme());

    v.touch_surface = own(hud, v.root, new TouchControlSurface(), "TouchSurface");
    v.touch_surface->set_anchors_preset(Control::PRESET_FULL_RECT);

    auto *timer = own(hud, v.root, new engine::PanelContainer(), "TimerPanel");
    timer->add_theme_stylebox_override("panel",
                                       card(engine::Color(0.03f, 0.09f, 0.15f, 0.62f), 14));
    timer->set_mouse_filter(Control::MouseFilter::Ignore);
    v.timer_panel = timer;
    auto *timer_column = own(hud, timer, new engine::VBoxContainer(), "TimerColumn");
    timer_column->set_separation(0);
    v.timer_value = label(hud, timer_column, "TimerValue", 30, TEXT);
    v.best_value = label(hud, timer_column, "BestValue", 14, MUTED);

    v.menu_button = button(hud, v.root, "MenuButton", 56);
    v.menu_button->set_text("II");
    v.menu_button->add_theme_font_size_override("font_size", 20);
    // A click on the pause button must not leave it holding the focus over the course.
    v.menu_button->set_focus_mode(Control::FocusMode::None);

    v.pause_layer = own(hud, v.root, new Control(), "PauseLayer");
    v.pause_layer->set_anchors_preset(Control::PRESET_FULL_RECT);
    // While the layer is visible it stops the pointer over the whole screen, so clicks do not
    // reach the touch surface or the pause button beneath. The shade ignores the pointer and
    // leaves that to the layer.
    v.pause_layer->set_mouse_filter(Control::MouseFilter::Stop);
    v.shade = own(hud, v.pause_layer, new engine::ColorRect(SHADE), "Shade");
    v.shade->set_anchors_preset(Control::PRESET_FULL_RECT);
    v.shade->set_mouse_filter(Control::MouseFilter::Ignore);

    v.pause_panel = own(hud, v.pause_layer, new engine::Panel(), "PausePanel");
    v.pause_panel->add_theme_stylebox_override("panel", screen_style::panel_box(22, 2));
    v.pause_panel->set_mouse_filter(Control::MouseFilter::Stop);

    v.accent_strip =
        own(hud, v.pause_panel, new engine::ColorRect(screen_style::accent()), "AccentStrip");
    v.accent_strip->set_mouse_filter(Control::MouseFilter::Ignore);

    auto *info = own(hud, v.pause_panel, new engine::VBoxContainer(), "Info");
    info->set_separation(6);
    info->set_mouse_filter(Control::MouseFilter::Ignore);
    v.info = info;
    v.level_line = label(hud, info, "PauseLevel", 17, screen_style::accent());
    v.course_title = label(hud, info, "PauseCourseTitle", 34, TEXT);
    v.course_title->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    v.subtitle = label(hud, info, "PauseSubtitle", 15, screen_style::accent());
    // The column puts 6 px on both sides of this empty block, so subtitle and time stand 6 + 14 +
    // 6 = 26 px apart.
    auto *gap = own(hud, info, new Control(), "Gap");
    gap->set_custom_minimum_size({0.0f, 14.0f});
    gap->set_mouse_filter(Control::MouseFilter::Ignore);
    v.time_value = label(hud, info, "PauseTimeValue", 44, TEXT);
    v.hint = label(hud, info, "PauseHint", 16, MUTED);
    v.hint->set_autowrap_mode(engine::TextBreakMode::WordSmart);

    v.shell = own(hud, v.pause_panel, new engine::VBoxContainer(), "Shell");
    v.shell->set_separation(10);
    v.icon_center = own(hud, v.shell, new engine::CenterContainer(), "IconCenter");
    v.icon_center->set_mouse_filter(Control::MouseFilter::Ignore);
    auto *bars = own(hud, v.icon_center, new engine::HBoxContainer(), "PauseEmblem");
    bars->set_separation(9);
    for (const char *name : {"EmblemLeft", "EmblemRight"}) {
        auto *bar = own(hud, bars, new engine::ColorRect(TEXT), name);
        bar->set_custom_minimum_size({10.0f, 34.0f});
        bar->set_mouse_filter(Control::MouseFilter::Ignore);
    }
    v.resume_button = button(hud, v.shell, "ResumeButton", 50, true);
    v.restart_button = button(hud, v.shell, "RestartButton", 48);
    v.return_button = button(hud, v.shell, "ReturnMenuButton", 48);
    v.continue_button = button(hud, v.shell, "ContinueButton", 84, false, false);
    // Flat boxes of its own, which the HUD copies and adjusts when it builds the reward offer.
    for (const char *state : {"normal", "hover", "pressed", "focus"}) {
        auto box = std::make_shared<engine::StyleBoxFlat>();
        // Compared as strings, since `==` on two `const char *` would compare addresses.
        const bool focus = std::string(state) == "focus";
        box->bg_color = focus                            ? engine::Color(0, 0, 0, 0)
                        : std::string(state) == "normal" ? engine::Color(0.05f, 0.36f, 0.45f, 1.0f)
                                                         : engine::Color(0.08f, 0.46f, 0.56f, 1.0f);
        // The focus box is a frame alone, with no centre, so that it can lie over the button's
        // fill without hiding it.
        box->draw_center = !focus;
        box->border_color = focus ? TEXT : screen_style::accent();
        box->set_border_width_all(focus ? 3 : 2);
        v.continue_button->add_theme_stylebox_override(state, box);
    }
    // Takes the height left over in the shell. On a 424 px panel the shell is 344 px high; with
    // everything visible at the minimum heights set here, 34 + 50 + 48 + 48 + 84 = 264 plus five
    // gaps of 10 makes 314, which leaves 30.
    v.spacer = own(hud, v.shell, new Control(), "Spacer");
    v.spacer->set_v_size_flags(Control::SIZE_EXPAND_FILL);
    v.spacer->set_mouse_filter(Control::MouseFilter::Ignore);

    // A child of the layer, not of the panel, so it does not follow the panel by itself and
    // `layout` has to add the panel's corner to its position.
    auto *best = own(hud, v.pause_layer, new engine::HBoxContainer(), "BestBlock");
    best->set_separation(14);
    best->set_mouse_filter(Control::MouseFilter::Ignore);
    v.best_block = best;
    v.best_caption = label(hud, best, "BestCaption", 15, MUTED);
    v.best_time_value = label(hud, best, "PauseBestValue", 22, screen_style::accent());

    // Times read left to right in every language; only their place follows the interface.
    for (engine::Label *time : {v.timer_value, v.time_value, v.best_time_value})
        time->set_text_direction(engine::TextDirection::LeftToRight);

    // The lambda keeps its own copy of the struct, taken here, so the pointers `layout` uses must
    // be set before this line, and changes to the returned struct do not reach it. `mutable` is
    // needed because `layout` is not const.
    v.root->resized.connect(&hud, [v]() mutable { v.layout(); });
    v.pause_panel->resized.connect(
        v.pause_panel, [panel = v.pause_panel] { panel->set_pivot_offset(panel->size() * 0.5f); });
    v.layout();
    return v;
}

void GameplayHudView::layout() {
    const Vector2 size = root->size();
    const bool rtl = root->is_layout_rtl();
    // x of a block `width` wide, `margin` in from the leading edge (the left, or the right
    // for a right-to-left interface).
    auto leading = [&](float margin, float width, float within) {
        // For a block 210 wide with a margin of 24 in a width of 1280 this gives 24, or 1280 - 24
        // - 210 = 1046 when mirrored.
        return rtl ? within - margin - width : margin;
    };
    constexpr float EDGE = 24.0f, TOP = 18.0f, BUTTON = 56.0f;

    const Vector2 timer_size = timer_panel->combined_minimum_size();
    const float timer_width = std::max(210.0f, timer_size.x);
    timer_panel->set_position({leading(EDGE, timer_width, size.x), TOP});
    timer_panel->set_size({timer_width, timer_size.y});
    menu_button->set_size({BUTTON, BUTTON});
    menu_button->set_position({rtl ? EDGE : size.x - EDGE - BUTTON, TOP});

    // The panel keeps at least 20 px free on each side: 1280 x 720 gives the full 820 x 424 at
    // (230, 148), while a width of 800 narrows it to 760.
    const float width = std::min(PANEL_WIDTH, size.x - 40.0f);
    const float height = std::min(PANEL_HEIGHT, size.y - 40.0f);
    const Vector2 corner((size.x - width) * 0.5f, (size.y - height) * 0.5f);
    pause_panel->set_position(corner);
    pause_panel->set_size({width, height});
    pause_panel->set_pivot_offset({width * 0.5f, height * 0.5f});

    constexpr float PAD = 40.0f, SHELL = 290.0f, GUTTER = 36.0f;
    // The shell has a fixed width, so a narrower panel takes the loss from the text column: 820 -
    // 80 - 290 - 36 = 414, but 354 at a panel width of 760.
    const float info_width = width - 2 * PAD - SHELL - GUTTER;
    accent_strip->set_size({72.0f, 4.0f});
    accent_strip->set_position({leading(PAD, 72.0f, width), PAD - 6.0f});
    info->set_position({leading(PAD, info_width, width), PAD + 10.0f});
    info->set_size({info_width, height - 2 * PAD - 60.0f});
    for (engine::Label *text : {level_line, course_title, subtitle, time_value, hint})
        text->set_horizontal_alignment(engine::HorizontalAlignment::Left);
    // On the full panel the info column spans 40 to 454 and the shell 490 to 780; mirrored, the
    // shell spans 40 to 330 and the info column 366 to 780.
    shell->set_position({rtl ? PAD : width - PAD - SHELL, PAD});
    shell->set_size({SHELL, height - 2 * PAD});

    // The best block sits in the panel's lower leading corner, as part of it; the HUD gives it
    // the panel's opening and closing animation.
    const Vector2 best_size = best_block->combined_minimum_size();
    best_block->set_size(best_size);
    best_block->set_position(corner +
                             Vector2(leading(PAD, best_size.x, width), height - PAD - best_size.y));
    // The pivot counts from the block's own corner, so the panel's centre has to be converted, and
    // the position must be set first. With the centre at (640, 360) and the block at (270, 502) it
    // is (370, -142), and both then scale about the same point on the screen.
    best_block->set_pivot_offset(corner + Vector2(width, height) * 0.5f - best_block->position());
}

}  // namespace velmora
