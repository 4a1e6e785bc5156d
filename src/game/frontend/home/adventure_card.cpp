/*
 * Draws a large picture button and fits its four labels into it. The constructor creates the
 * labels and frames but gives them no places: the owner sets the card's rectangle and then calls
 * layout_card, which reads that size. _draw paints the art, the gradient and the accent line, and
 * leaves the button's own drawing for last so that the frame lies on top. Hover and focus
 * notifications share one brightness value, which a tween moves up or down.
 */
#include "game/frontend/home/adventure_card.h"

#include <algorithm>
#include <cmath>

#include "engine/core/tween.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_flat.h"

namespace velmora {

namespace {

using engine::Color;
using engine::Vector2;

const Color TEXT(0.93f, 0.97f, 1.0f, 1.0f);
const Color MUTED(0.78f, 0.86f, 0.9f, 1.0f);
const Color FOCUS_RING = Color::from_rgba8(0xff, 0xe6, 0xa4);
// Equal to the widest frame (pressed and focus, 3), so the art begins where the border ends.
constexpr float ART_INSET = 3;
constexpr float RADIUS = 16;

// The centre is left undrawn because the button draws its box after the art, and a filled box
// would cover the picture.
std::shared_ptr<engine::StyleBoxFlat> frame(Color edge, float width, float expand = 0) {
    auto box = std::make_shared<engine::StyleBoxFlat>();
    box->draw_center = false;
    box->border_color = edge;
    box->set_border_width_all(width);
    box->set_corner_radius_all(RADIUS);
    box->set_expand_margin_all(expand);
    box->set_content_margin_all(0);
    return box;
}

engine::Label *card_label(const std::string &text, Color colour) {
    auto *label = new engine::Label(text);
    label->add_theme_color_override("font_color", colour);
    label->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.45f));
    label->add_theme_constant_override("shadow_offset_y", 1);
    return label;
}

}  // namespace

AdventureCard::AdventureCard(const std::string &name, Color accent, const std::string &art_path,
                             const Texts &texts)
    : _accent(accent) {
    set_name(name);
    set_clip_contents(true);
    set_focus_mode(FocusMode::All);
    // The button has no text of its own, as the four labels carry it.
    set_text("");
    auto &loader = engine::ResourceLoader::instance();
    if (loader.exists(art_path)) {
        engine::Error error = engine::OK;
        _art = loader.load(art_path, engine::CacheMode::REUSE, &error).get<engine::Texture>();
    }
    const Color edge(accent.r, accent.g, accent.b, 0.45f);
    add_theme_stylebox_override("normal", frame(edge, 1));
    add_theme_stylebox_override("hover", frame(accent, 2));
    add_theme_stylebox_override("pressed", frame(accent, 3));
    add_theme_stylebox_override("hover_pressed", frame(accent, 3));
    add_theme_stylebox_override("disabled", frame(edge, 1));
    add_theme_stylebox_override("focus", frame(FOCUS_RING, 3, 0));

    _tag = card_label(texts.tag, accent);
    _title = card_label(texts.title, TEXT);
    _description = card_label(texts.description, MUTED);
    _action = card_label(texts.action, accent);
    for (engine::Label *label : {_tag, _title, _description, _action}) {
        // The labels lie over most of the card, so they let the mouse through for the button
        // beneath to receive hover and clicks.
        label->set_mouse_filter(MouseFilter::Ignore);
        add_child(label);
    }
    _tag->set_name("Tag");
    _title->set_name("Title");
    _description->set_name("Description");
    _action->set_name("Action");
}

void AdventureCard::fit_card_label(engine::Label *label, float width, float height, int font,
                                   bool wrap) {
    label->set_autowrap_mode(wrap ? engine::TextBreakMode::WordSmart : engine::TextBreakMode::None);
    // A size already cut below 6 by the layout scale is raised, so the search never starts under
    // its own lower bound.
    const int from = std::max(6, font);
    const int size = label->fit_font_size(Vector2(width, height), from, 6);
    label->add_theme_font_size_override("font_size", size);
    // The height becomes that of the text as measured at the chosen font, which layout_card uses
    // to place the next label.
    label->set_size(Vector2(width, label->measure(size, width).y));
}

// The order of fitting matters: tag and action come first because their heights bound the space
// between them, the description then takes its share, and the title gets the rest. With s = 1, a
// 180 high card, a 15 high tag, an 18 high action and a 20 high description, the action stands at
// 148, the title at 40 with 54 of height, and the description at 100.
void AdventureCard::layout_card(float s) {
    const Vector2 card = size();
    const float w = std::max(20.0f, card.x - 50 * s);
    const float g = 6 * s;
    fit_card_label(_tag, w, 18 * s, int(11 * s), false);
    _tag->set_position(Vector2(25 * s, 19 * s));
    fit_card_label(_action, w, 28 * s, int(13 * s), false);
    float action_top = std::min(148 * s, card.y - 12 * s - _action->size().y);
    const float t = std::max(40 * s, _tag->position().y + _tag->size().y + 3 * s);
    // The 24 * s is kept back for the title. With s = 1 the description may use 148 - 40 - 24 - 12
    // = 72; if it uses all of it, d becomes 148 - 6 - 72 = 70 and the title still has 70 - 40 - 6
    // = 24.
    fit_card_label(_description, w, std::max(12 * s, action_top - t - 24 * s - 2 * g),
                   int(15 * s), true);
    const float d = std::min(100 * s, action_top - g - _description->size().y);
    fit_card_label(_title, w, d - t - g, int(42 * s), false);
    _title->set_position(Vector2(23 * s, t));
    // Texts that are too tall even at the smallest font push what follows downward instead of
    // overlapping it: first the description below the title, then the action below the
    // description.
    const float description_top = std::max(d, _title->position().y + _title->size().y + g);
    _description->set_position(Vector2(25 * s, description_top));
    action_top = std::max(action_top, description_top + _description->size().y + g);
    _action->set_position(Vector2(25 * s, action_top));
    queue_redraw();
}

void AdventureCard::_draw() {
    const Vector2 s = size();
    const engine::Rect2 inner(Vector2(ART_INSET, ART_INSET),
                              Vector2(std::max(0.0f, s.x - 2 * ART_INSET),
                                      std::max(0.0f, s.y - 2 * ART_INSET)));
    if (_art && _art->get_width() > 0 && _art->get_height() > 0) {
        const float pw = float(_art->get_width()), ph = float(_art->get_height());
        // The larger ratio makes the picture cover the whole area, and the overhang is cut equally
        // on both sides. For a 586 x 174 area and a 1280 x 720 picture the ratio is about 0.458,
        // so a strip 1280 x 380 is shown, starting 170 down.
        const float ratio = std::max(inner.size.x / pw, inner.size.y / ph);
        const Vector2 shown(inner.size.x / ratio, inner.size.y / ratio);
        draw_texture_rect(_art, inner, Color(1, 1, 1, 1),
                          engine::Rect2(Vector2((pw - shown.x) * 0.5f, (ph - shown.y) * 0.5f), shown));
    } else {
        // No preview packaged: a deep sky in the card's accent with a faint lattice and a glow.
        const Color top(_accent.r * 0.28f, _accent.g * 0.28f, _accent.b * 0.34f, 1);
        const Color bottom(0.03f, 0.08f, 0.11f, 1);
        const Vector2 a = inner.position, b = inner.position + inner.size;
        draw_polygon({a, Vector2(b.x, a.y), b, Vector2(a.x, b.y)}, {top, top, bottom, bottom});
        const Color line(_accent.r, _accent.g, _accent.b, 0.07f);
        // Diagonals at 45 degrees, cut to the art's rectangle (a card's own drawing is not
        // clipped, only its children).
        const float h = inner.size.y;
        // Each line rises from the bottom edge at x to the top edge at x + h. Starting a full
        // height left of the art lets lines that enter through the left side fill that corner too.
        for (float x = a.x - h; x < b.x; x += 40) {
            const float t0 = std::clamp((a.x - x) / h, 0.0f, 1.0f);
            const float t1 = std::clamp((b.x - x) / h, 0.0f, 1.0f);
            // A line that only touches the rectangle is dropped: the first, at x = a.x - h, has
            // both ends at 1.
            if (t1 > t0)
                draw_line(Vector2(x + t0 * h, b.y - t0 * h), Vector2(x + t1 * h, b.y - t1 * h),
                          line, 1);
        }
        const Vector2 glow(a.x + inner.size.x * 0.78f, a.y + inner.size.y * 0.45f);
        constexpr int SEGMENTS = 48;
        const float radius = std::min(inner.size.y * 0.45f, inner.size.x * 0.2f);
        const Color centre(_accent.r, _accent.g, _accent.b, 0.22f);
        const Color rim(_accent.r, _accent.g, _accent.b, 0.0f);
        // The glow is a fan of 48 triangles around one centre, and its fade comes from blending
        // the centre's alpha of 0.22 to 0 at the rim.
        for (int i = 0; i < SEGMENTS; ++i) {
            const float a0 = float(i) / SEGMENTS * 6.2831853f;
            const float a1 = float(i + 1) / SEGMENTS * 6.2831853f;
            draw_polygon({glow, glow + Vector2(std::cos(a0), std::sin(a0)) * radius,
                          glow + Vector2(std::cos(a1), std::sin(a1)) * radius},
                         {centre, rim, rim});
        }
    }
    // The darkening from the left keeps the texts readable over any picture.
    const Vector2 a = inner.position, b = inner.position + inner.size;
    const Color dark(0.02f, 0.07f, 0.10f, 0.86f), clear(0.02f, 0.07f, 0.10f, 0.0f);
    draw_polygon({a, Vector2(a.x + inner.size.x * 0.8f, a.y), Vector2(a.x + inner.size.x * 0.8f, b.y),
                  Vector2(a.x, b.y)},
                 {dark, clear, clear, dark});
    // A thin accent line along the top edge.
    draw_rect(engine::Rect2(a, Vector2(inner.size.x, 2)), _accent);
    // The base class draws last, which puts the frame and the focus ring over the art.
    engine::Button::_draw();
}

void AdventureCard::_notification(int what) {
    engine::Button::_notification(what);
    switch (what) {
        case engine::NOTIFICATION_MOUSE_ENTER:
            _hovered = true;
            _brighten(true);
            break;
        case engine::NOTIFICATION_MOUSE_EXIT:
            _hovered = false;
            // Either hover or focus is enough to keep the card bright, so leaving with the mouse
            // dims it only without focus, and losing focus dims it only without the mouse.
            if (!has_focus()) _brighten(false);
            break;
        case engine::NOTIFICATION_FOCUS_ENTER:
            _brighten(true);
            break;
        case engine::NOTIFICATION_FOCUS_EXIT:
            if (!_hovered) _brighten(false);
            break;
        default:
            break;
    }
}

void AdventureCard::_brighten(bool up) {
    if (_tween) _tween->kill();  // a new change cancels the one running
    _tween = create_tween();
    if (!_tween) return;
    _tween->set_pause_mode(engine::Tween::TWEEN_PAUSE_PROCESS);
    // The tween starts from the present brightness, so a card left halfway through its brightening
    // turns back from there without a jump.
    _tween->tween_method<float>(
        this, [this](const float &value) { _set_brightness(value); }, _brightness,
        up ? HOVER_BRIGHTNESS : 1.0f, BRIGHTNESS_SECONDS);
}

void AdventureCard::_set_brightness(float value) {
    _brightness = value;
    // Only the colour channels carry the brightness; the alpha is read back so that a fade set
    // elsewhere survives.
    const Color current = modulate();
    set_modulate(Color(value, value, value, current.a));
}

}  // namespace velmora
