/*
 * Measures, places and draws a caption and an icon on top of the inherited press handling.
 * Measuring and placing both go through _prepare(), which loads font, language, direction, text
 * and width into one shared mutable text line. _place() leaves that line prepared for the final
 * caption width, so drawing and the layout query must call it before they read the layout.
 * Geometry comes from the "normal" style in every state, so hovering or pressing changes the look
 * but doesn't move the content.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/io/translation_server.h"

namespace engine {

void Button::set_text(const std::string &text) {
    if (_text == text) return;
    _text = text;
    update_minimum_size();
    queue_redraw();
}

void Button::set_icon(std::shared_ptr<const Texture> icon) {
    _icon = std::move(icon);
    update_minimum_size();
    queue_redraw();
}

void Button::set_flat(bool flat) {
    // A redraw is enough here and in the two alignment setters, because _minimum_size() reads none
    // of these values.
    _flat = flat;
    queue_redraw();
}

void Button::set_text_alignment(HorizontalAlignment alignment) {
    _alignment = alignment;
    queue_redraw();
}

void Button::set_icon_alignment(HorizontalAlignment alignment) {
    _icon_alignment = alignment;
    queue_redraw();
}

void Button::set_expand_icon(bool expand) {
    _expand_icon = expand;
    update_minimum_size();
    queue_redraw();
}

void Button::set_clip_text(bool clip) {
    _clip_text = clip;
    update_minimum_size();
    queue_redraw();
}

void Button::set_text_overrun_behavior(TextOverrun overrun) {
    _overrun = overrun;
    update_minimum_size();
    queue_redraw();
}

void Button::set_autowrap_mode(TextBreakMode mode) {
    _autowrap = mode;
    update_minimum_size();
    queue_redraw();
}

void Button::set_text_direction(TextDirection direction) {
    _direction = direction;
    update_minimum_size();
    queue_redraw();
}

void Button::_text_changed() {
    // Emptying the line drops its cached shaping and layout; the next _prepare() puts the caption
    // back.
    _line.set_text(std::string());
}

std::shared_ptr<const StyleBox> Button::_current_style() const {
    switch (draw_mode()) {
        case DrawMode::Disabled:
            return get_theme_stylebox("disabled");
        case DrawMode::Hover:
            return get_theme_stylebox("hover");
        case DrawMode::HoverPressed:
            return get_theme_stylebox("hover_pressed");
        case DrawMode::Pressed:
            return get_theme_stylebox("pressed");
        case DrawMode::Normal:
            break;
    }
    return get_theme_stylebox("normal");
}

Color Button::_current_font_color() const {
    switch (draw_mode()) {
        case DrawMode::Disabled:
            return get_theme_color("font_disabled_color");
        case DrawMode::Hover:
            return get_theme_color("font_hover_color");
        case DrawMode::HoverPressed:
            return get_theme_color("font_hover_pressed_color");
        case DrawMode::Pressed:
            return get_theme_color("font_pressed_color");
        case DrawMode::Normal:
            break;
    }
    // The focus colour shows only in the Normal state, as the other states have returned by now.
    return has_focus() ? get_theme_color("font_focus_color") : get_theme_color("font_color");
}

// Font, locale and direction are read again on each call, so a change in one of them reaches the
// line here without being tracked. Unchanged values cost little, because the line's setters return
// early and keep the caches.
void Button::_prepare(float width) const {
    _line.set_font(get_theme_font("font"));
    _line.set_language(TranslationServer::process().get_locale());
    // An explicit direction wins. Otherwise a right-to-left layout imposes its own direction,
    // while any other layout leaves the choice at Auto instead of forcing left-to-right.
    _line.set_direction(_direction != TextDirection::Auto ? _direction
                        : is_layout_rtl()                 ? TextDirection::RightToLeft
                                                          : TextDirection::Auto);
    _line.set_text(atr(_text));
    TextLayoutOptions options;
    options.size = float(get_theme_font_size("font_size"));
    const bool limited =
        _clip_text || _overrun != TextOverrun::None || _autowrap != TextBreakMode::None;
    // A limited caption gets a width of at least 1, so a cramped button whose room comes out as
    // zero or negative can't pass for the unlimited case, which uses -1.
    options.width = limited ? std::max(width, 1.0f) : -1.0f;
    options.break_mode = _autowrap;
    options.overrun = _overrun;
    _line.set_options(options);
}

Vector2 Button::_icon_size(float available_height) const {
    // Icons with an empty side stop here, which also keeps the divisions below from dividing by
    // zero.
    if (!_icon || _icon->get_width() <= 0 || _icon->get_height() <= 0) return {};
    Vector2 size(float(_icon->get_width()), float(_icon->get_height()));
    // The height is fitted first and the width cap applied after it, both keeping the proportions.
    // A 32x16 icon in a height of 40 grows to 80x40, and an `icon_max_width` of 20 then brings it
    // down to 20x10.
    if (_expand_icon && available_height > 0)
        size = Vector2(size.x * available_height / size.y, available_height);
    const int max_width = get_theme_constant("icon_max_width");
    if (max_width > 0 && size.x > float(max_width))
        size = Vector2(float(max_width), size.y * float(max_width) / size.x);
    return size;
}

Vector2 Button::_minimum_size() const {
    auto style = get_theme_stylebox("normal");
    Vector2 min = style->minimum_size();
    const float separation = float(get_theme_constant("h_separation"));
    // Neither argument passes the height test in _icon_size(), so the minimum rests on the icon's
    // own size under the width cap. Using the button's height here would let an expanded icon feed
    // its size back into the minimum.
    Vector2 icon = _icon_size(_expand_icon ? 0.0f : -1.0f);
    // The height of a wrapped caption depends on the width the button has now, so the current size
    // enters the measurement. That is why _size_changed() asks for a new minimum when wrapping is
    // on.
    const float content_width = size().x - min.x - _start_reserve() - _end_reserve();
    _prepare(content_width - (icon.x > 0 ? icon.x + separation : 0));
    Vector2 text = _text.empty() ? Vector2() : _line.size();
    float width = icon.x;
    const bool text_widens =
        !_clip_text && _overrun == TextOverrun::None && _autowrap == TextBreakMode::None;
    // A caption that can be clipped, cut or wrapped adds nothing to the width. With an 80 wide
    // caption, a 16 wide icon and a separation of 4, the content needs 100, or just 16 when the
    // text is clipped.
    if (!_text.empty() && text_widens) width += text.x + (icon.x > 0 ? separation : 0);
    float height = std::max(text.y, icon.y);
    if (_text.empty()) {
        auto font = get_theme_font("font");
        // With neither caption nor icon the button still keeps the height of one line of text.
        if (!_icon && font) height = font->height(float(get_theme_font_size("font_size")));
    }
    // Rounding up keeps a fractional caption width from being cut short by part of a pixel.
    return Vector2(std::ceil(width + min.x + _start_reserve() + _end_reserve()),
                   std::ceil(height + min.y));
}

Button::Placement Button::_place() const {
    auto style = get_theme_stylebox("normal");
    Rect2 content = style->content_rect(anchorable_rect());
    const bool rtl = is_layout_rtl();
    // Reserved space sits at the start and end in reading order.
    const float start = _start_reserve(), end = _end_reserve();
    // In a right-to-left layout the start is on the right, so the left edge moves by the end
    // reserve. With a start of 20 and an end of 0, the left edge stays put and the 20 pixels stay
    // free on the right.
    content.position.x += rtl ? end : start;
    content.size.x -= start + end;
    const float separation = float(get_theme_constant("h_separation"));
    Placement p;
    Vector2 icon = _icon_size(content.size.y);
    float text_width_avail = content.size.x;
    if (icon.x > 0) {
        HorizontalAlignment side = _icon_alignment;
        // Left and Right mean start and end, so they trade places in a right-to-left layout; the
        // caption's alignment is swapped the same way further down.
        if (rtl && side == HorizontalAlignment::Left)
            side = HorizontalAlignment::Right;
        else if (rtl && side == HorizontalAlignment::Right)
            side = HorizontalAlignment::Left;
        float x = content.position.x;
        if (side == HorizontalAlignment::Right)
            x = content.end().x - icon.x;
        else if (side == HorizontalAlignment::Center)
            x = content.position.x + std::floor((content.size.x - icon.x) * 0.5f);
        p.icon = Rect2(x, content.position.y + std::floor((content.size.y - icon.y) * 0.5f), icon.x,
                       icon.y);
        if (side != HorizontalAlignment::Center) {
            // For content 200 wide starting at 0, a 16 wide icon on the left and a separation of
            // 4, the caption gets 180 pixels starting at 20.
            text_width_avail -= icon.x + (_text.empty() ? 0 : separation);
            if (side == HorizontalAlignment::Left) content.position.x += icon.x + separation;
        }
    }
    // This has to follow the icon step, because only then is the caption's room known, and
    // wrapping or cutting depends on it.
    _prepare(text_width_avail);
    Vector2 text = _line.size();
    HorizontalAlignment align = _alignment;
    if (rtl && align == HorizontalAlignment::Left)
        align = HorizontalAlignment::Right;
    else if (rtl && align == HorizontalAlignment::Right)
        align = HorizontalAlignment::Left;
    // Capping the width at the room keeps the offsets below from going negative, so a caption that
    // is too wide starts at the left edge of its room. With 180 available, a centred caption of
    // 100 moves in by 40.
    float tw = std::min(text.x, text_width_avail);
    float x = content.position.x;
    if (align == HorizontalAlignment::Center)
        x += std::floor((text_width_avail - tw) * 0.5f);
    else if (align == HorizontalAlignment::Right)
        x += text_width_avail - tw;
    p.text =
        Rect2(x, content.position.y + std::floor((content.size.y - text.y) * 0.5f), tw, text.y);
    return p;
}

std::shared_ptr<const TextLayout> Button::text_layout() const {
    _place();
    return _line.layout();
}

Rect2 Button::icon_rect() const {
    return _place().icon;
}
Rect2 Button::text_rect() const {
    return _place().text;
}

void Button::_draw() {
    const DrawMode mode = draw_mode();
    if (!_flat || mode == DrawMode::Pressed || mode == DrawMode::Hover ||
        mode == DrawMode::HoverPressed)
        draw_style_box(*_current_style(), anchorable_rect());
    // The focus box is drawn over the state's box but under the icon and caption.
    if (has_focus()) draw_style_box(*get_theme_stylebox("focus"), anchorable_rect());
    Placement p = _place();
    if (_icon && p.icon.has_area()) {
        Color tint = mode == DrawMode::Disabled ? get_theme_color("icon_disabled_color")
                                                : get_theme_color("icon_normal_color");
        draw_texture_rect(_icon, p.icon, tint);
    }
    auto layout = _line.layout();
    if (!_text.empty() && layout && !layout->lines().empty()) {
        // A caption wider than its room is cut at the room's edge.
        if (p.text.size.x < layout->width() - 0.5f && _overrun == TextOverrun::None) {
            draw_string(get_theme_font("font"),
                        Vector2(p.text.position.x, p.text.position.y + layout->lines()[0].baseline),
                        atr(_text), float(get_theme_font_size("font_size")), _current_font_color(),
                        p.text.size.x);
        } else {
            draw_text_layout(layout, p.text.position, _current_font_color(),
                             float(get_theme_constant("outline_size")),
                             get_theme_color("font_outline_color"));
        }
    }
}

}  // namespace engine
