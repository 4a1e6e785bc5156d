/*
 * Gives screens built in code one look and some shared behaviour: palette and theme, label and
 * button builders, scaling to the viewport, focus order, an opening animation and project settings
 * with fallbacks. theme() feeds the palette through button_styles() and flat(); add_button() picks
 * a type from that theme and hands the caption to shrink_caption_to_fit(). The fitting helpers run
 * at the call and again on a size signal, and those for labels and buttons keep their limits as
 * metadata on the control.
 */
#include "game/services/screen_style.h"

#include <algorithm>

#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/core/variant.h"
#include "engine/input/input_map.h"
#include "engine/text/text_line.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/project_keys.h"
#include "game/setup/device_setup.h"

namespace velmora::screen_style {

namespace {

// Scales the three colour channels and keeps alpha: with amount 0.25 a channel of 0.8 becomes 0.6.
engine::Color darker(engine::Color c, float amount) {
    return engine::Color(c.r * (1 - amount), c.g * (1 - amount), c.b * (1 - amount), c.a);
}

std::shared_ptr<engine::StyleBoxFlat> flat(engine::Color fill, float radius, engine::Color border,
                                           float border_width, float margin_x = 18,
                                           float margin_y = 10) {
    auto box = std::make_shared<engine::StyleBoxFlat>();
    box->bg_color = fill;
    box->border_color = border;
    box->set_border_width_all(border_width);
    box->set_corner_radius_all(radius);
    box->set_content_margin(engine::Side::Left, margin_x);
    box->set_content_margin(engine::Side::Right, margin_x);
    box->set_content_margin(engine::Side::Top, margin_y);
    box->set_content_margin(engine::Side::Bottom, margin_y);
    return box;
}

// The five state boxes share one radius, border width and set of margins, so the caption keeps the
// same room in each state; fit_caption() relies on this by measuring only the normal box.
void button_styles(engine::Theme &theme, const std::string &type, engine::Color fill,
                   engine::Color hover, engine::Color text, engine::Color border) {
    theme.set_stylebox("normal", type, flat(fill, 12, border, 1));
    theme.set_stylebox("hover", type, flat(hover, 12, border, 1));
    theme.set_stylebox("pressed", type, flat(darker(fill, 0.25f), 12, border, 1));
    theme.set_stylebox("hover_pressed", type, flat(darker(fill, 0.25f), 12, border, 1));
    theme.set_stylebox("disabled", type,
                       flat(fill.with_alpha(0.35f), 12, border.with_alpha(0.25f), 1));
    // Drawn inside the button, so a scrolling list that clips its rows never cuts the ring.
    auto ring = flat(engine::Color(0, 0, 0, 0), 12, accent(), 3);
    ring->draw_center = false;
    theme.set_stylebox("focus", type, ring);
    theme.set_color("font_color", type, text);
    theme.set_color("font_hover_color", type, text);
    theme.set_color("font_pressed_color", type, text);
    theme.set_color("font_hover_pressed_color", type, text);
    theme.set_color("font_focus_color", type, text);
    theme.set_color("font_disabled_color", type, text.with_alpha(0.4f));
    theme.set_font_size("font_size", type, 18);
}

}  // namespace

engine::Color accent() {
    return engine::Color::from_rgb24(0x41e9ff);
}
engine::Color accent_green() {
    return engine::Color::from_rgb24(0x63f0be);
}
engine::Color backdrop() {
    return engine::Color::from_rgb24(0x081725);
}
engine::Color panel_colour() {
    return engine::Color::from_rgb24(0x0e2538);
}
engine::Color text_colour() {
    return engine::Color::from_rgb24(0xeef6fb);
}
engine::Color muted_colour() {
    return engine::Color::from_rgb24(0x8fa9bd);
}

std::shared_ptr<const engine::Theme> theme() {
    // Built once: themes are immutable once shared, like the default one under it.
    static const std::shared_ptr<const engine::Theme> shared = [] {
        std::shared_ptr<engine::Theme> made = engine::Theme::make_default();
        button_styles(*made, "Button", engine::Color::from_rgb24(0x15334b),
                      engine::Color::from_rgb24(0x1d4563), text_colour(),
                      engine::Color::from_rgb24(0x2c5878));
        // add_button() selects this type by name for a primary button, so the string must match in
        // both places.
        button_styles(*made, "PrimaryButton", accent_green(), engine::Color::from_rgb24(0x86f5cf),
                      engine::Color::from_rgb24(0x062018), accent_green());
        made->set_color("font_color", "Label", text_colour());
        made->set_font_size("font_size", "Label", 17);
        return std::shared_ptr<const engine::Theme>(made);
    }();
    return shared;
}

std::shared_ptr<engine::StyleBoxFlat> panel_box(float radius, float border) {
    auto box =
        flat(panel_colour().with_alpha(0.97f), radius, accent().with_alpha(0.55f), border, 28, 24);
    box->shadow_color = engine::Color(0, 0, 0, 0.3f);
    box->shadow_size = 8;
    box->shadow_offset = engine::Vector2(0, 4);
    return box;
}

engine::Label *add_label(engine::Node *parent, const std::string &text, int font_size,
                         engine::Color colour, bool wrap) {
    auto *label = new engine::Label(text);
    label->add_theme_font_size_override("font_size", font_size);
    label->add_theme_color_override("font_color", colour);
    if (wrap) label->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    label->set_h_size_flags(engine::Control::SIZE_EXPAND_FILL);
    parent->add_child(label);
    return label;
}

engine::Button *add_button(engine::Node *parent, const std::string &text, float min_height,
                           bool primary) {
    auto *button = new engine::Button(text);
    button->set_custom_minimum_size(engine::Vector2(0, min_height));
    button->set_focus_mode(engine::Control::FocusMode::All);
    button->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    button->set_clip_text(true);
    if (primary) button->set_theme_type_variation("PrimaryButton");
    parent->add_child(button);
    // Fitted last, once the type variation and the parent are in place, because fit_caption()
    // reads the theme font and the normal box.
    shrink_caption_to_fit(button);
    return button;
}

// Null entries are dropped first, so callers may list controls that are absent. The rest form a
// closed loop: with three controls, index 0 gets (0 + 3 - 1) % 3 = 2 as previous and 1 as next.
// Adding n first keeps the unsigned index from wrapping below zero. A single control links to
// itself.
std::vector<engine::Control *> link_focus_ring(const std::vector<engine::Control *> &ring) {
    std::vector<engine::Control *> linked;
    for (engine::Control *control : ring)
        if (control) linked.push_back(control);
    const std::size_t n = linked.size();
    for (std::size_t i = 0; i < n; ++i) {
        engine::Control *previous = linked[(i + n - 1) % n];
        engine::Control *next = linked[(i + 1) % n];
        linked[i]->set_focus_previous(previous);
        linked[i]->set_focus_next(next);
        linked[i]->set_focus_neighbor(engine::Side::Top, previous);
        linked[i]->set_focus_neighbor(engine::Side::Left, previous);
        linked[i]->set_focus_neighbor(engine::Side::Bottom, next);
        linked[i]->set_focus_neighbor(engine::Side::Right, next);
    }
    return linked;
}

// Lets a screen be laid out against 1280 x 720 and scaled as one piece. The smaller ratio wins so
// that both dimensions fit: a 2400 x 1080 view gives min(1.875, 1.5) = 1.5, if the limits allow
// it, and a root of 1600 x 720 units. least must not exceed most, as std::clamp requires.
void fit_to_view(engine::Control *root, float least, float most) {
    auto apply = [root, least, most] {
        engine::GuiViewport *viewport = engine::GuiViewport::of(root);
        if (!viewport) return;
        const engine::Vector2 view = viewport->size();
        const float factor = std::clamp(std::min(view.x / 1280.0f, view.y / 720.0f), least, most);
        root->set_anchors_preset(engine::Control::PRESET_TOP_LEFT);
        root->set_pivot_offset(engine::Vector2());
        root->set_scale(engine::Vector2(factor, factor));
        root->set_position(engine::Vector2());
        // Dividing by the factor cancels the scale, so the root covers the whole view even when
        // the factor was clamped.
        root->set_size(view * (1.0f / factor));
    };
    // Connects only if a viewport is found now, so root must already be under one; otherwise
    // neither the scaling nor later updates happen.
    if (engine::GuiViewport *viewport = engine::GuiViewport::of(root))
        viewport->size_changed.connect(root, apply);
    apply();
}

void fade_and_scale_in(engine::Control *control, double seconds) {
    control->set_modulate(engine::Color(1, 1, 1, 0));
    control->set_scale(engine::Vector2(0.96f, 0.96f));
    auto tween = control->create_tween();
    if (!tween) return;
    // Keeps the animation running while the tree is paused, so a screen opened over a paused game
    // still fades in.
    tween->set_pause_mode(engine::Tween::TWEEN_PAUSE_PROCESS);
    tween->set_parallel();
    tween->tween_method<float>(
        control, [control](const float &a) { control->set_modulate(engine::Color(1, 1, 1, a)); },
        0.0f, 1.0f, seconds);
    tween
        ->tween_method<float>(
            control,
            [control](const float &s) {
                // Recomputed at each step, because layout may change the size during the animation
                // and the scaling must stay centred.
                control->set_pivot_offset(control->size() * 0.5f);
                control->set_scale(engine::Vector2(s, s));
            },
            0.96f, 1.0f, seconds)
        ->set_trans(engine::Tween::TRANS_CUBIC)
        ->set_ease(engine::Tween::EASE_OUT);
}

// The limits live in metadata rather than in the lambda because only the first call connects it;
// the older connection then picks up the limits of a later call.
void shrink_to_fit(engine::Label *label, int largest, int smallest) {
    label->set_clip_text(true);
    label->set_meta("fit_largest", engine::Variant(largest));
    label->set_meta("fit_smallest", engine::Variant(smallest));
    auto fit = [label] {
        const int from = int(label->get_meta("fit_largest").as_int());
        const int least = int(label->get_meta("fit_smallest").as_int());
        const engine::Vector2 box = label->size();
        // A label not laid out yet has no width and takes the largest size until it is resized.
        // The huge height leaves width as the only limit.
        const int size =
            box.x > 0 ? label->fit_font_size(engine::Vector2(box.x, 1e6f), from, least) : from;
        if (label->get_theme_font_size("font_size") != size)
            label->add_theme_font_size_override("font_size", size);
    };
    // Called again on every layout: one connection, the latest sizes.
    if (!label->has_meta("fit_connected")) {
        label->set_meta("fit_connected", engine::Variant(true));
        label->resized.connect(label, fit);
    }
    fit();
}

// Steps down from the largest size and takes the first whose measured width fits; if none does,
// the smallest is used unmeasured. With limits 18 and 12, a caption that first fits at 15 is
// measured four times. The connection made by shrink_caption_to_fit() reacts only to a resize.
void fit_caption(engine::Button *button) {
    if (!button->has_meta("caption_largest")) return;
    const int largest = int(button->get_meta("caption_largest").as_int());
    const int smallest = int(button->get_meta("caption_smallest").as_int());
    // The width left for text after the style box's share; at zero or less, as before layout, the
    // largest size stands.
    const float room = button->size().x - button->get_theme_stylebox("normal")->minimum_size().x;
    int size = largest;
    if (room > 0 && !button->text().empty()) {
        engine::TextLine line;
        line.set_text(button->atr(button->text()));
        line.set_font(button->get_theme_font("font"));
        for (; size > smallest; --size) {
            engine::TextLayoutOptions options;
            options.size = float(size);
            line.set_options(options);
            if (line.size().x <= room) break;
        }
    }
    if (button->get_theme_font_size("font_size") != size)
        button->add_theme_font_size_override("font_size", size);
}

// Stores the limits before fit_caption() reads them. A repeat call updates them and refits, but
// adds no second connection.
void shrink_caption_to_fit(engine::Button *button, int largest, int smallest) {
    button->set_meta("caption_largest", engine::Variant(largest));
    button->set_meta("caption_smallest", engine::Variant(smallest));
    if (!button->has_meta("caption_connected")) {
        button->set_meta("caption_connected", engine::Variant(true));
        button->resized.connect(button, [button] { fit_caption(button); });
    }
    fit_caption(button);
}

// Falls back twice: get_setting() supplies the default when the setting is absent, the last line
// when it is present but empty.
std::string support_address(const engine::Node &node) {
    std::string address = "privacy@velmora.games";
    if (node.tree())
        address = node.tree()
                      ->settings()
                      .get_setting(velmora::project_keys::SUPPORT_ADDRESS, engine::Variant(address))
                      .as_string();
    return address.empty() ? "privacy@velmora.games" : address;
}

std::string privacy_page_url(const engine::Node &node) {
    std::string host = "https://velmora.games";
    if (node.tree())
        host = node.tree()
                   ->settings()
                   .get_setting(velmora::project_keys::PRIVACY_HOST, engine::Variant(host))
                   .as_string();
    // Trailing slashes are removed so that the path, which starts with its own, is joined with
    // just one.
    if (host.empty()) host = "https://velmora.games";
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/velmora-community/privacy.html";
}

// Gives an empty string both outside the tree and when no version is set, so callers must cope
// with one.
std::string build_version(const engine::Node &node) {
    if (!node.tree()) return "";
    return node.tree()
        ->settings()
        .get_setting(engine::ProjectSettings::VERSION, engine::Variant(""))
        .as_string();
}

// Does nothing outside the tree or when no DeviceSetup service is found, so screens can call it in
// either case.
void hold_setup_sheets(const engine::Node &node, const std::string &reason, bool held) {
    if (!node.tree()) return;
    if (auto *host = node.tree()->services().find<DeviceSetup>())
        host->set_blocked(reason, held);
}

// Events with a position, such as clicks and touches, are ruled out before the action lookup, as
// are releases, so cancelling happens on the way down.
bool is_cancel(const engine::Control &control, const engine::InputEvent &event) {
    engine::GuiViewport *viewport = control.gui_viewport();
    if (!viewport || event.has_position() || !event.is_pressed()) return false;
    return viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL);
}

}  // namespace velmora::screen_style
