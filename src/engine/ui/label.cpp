/*
 * Turns one string into laid-out text in two cached steps and draws it inside a style box. _shape
 * builds _shaped from the text, font, direction and locale; layout then breaks and aligns that
 * into _layout at the label's current width. Setters drop only the cache they affect: a new text
 * or direction drops both, while wrapping, overrun, line limit, horizontal alignment and size drop
 * just the layout. measure and _minimum_size build temporary layouts from the same shaped text, so
 * trying other sizes leaves the drawn one untouched.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/io/translation_server.h"

namespace engine {

void Label::set_text(const std::string &text) {
    // Setting the same text again keeps both caches, so callers may do it often at little cost.
    if (_text == text) return;
    _text = text;
    _text_changed();
    update_minimum_size();
    queue_redraw();
}

void Label::set_autowrap_mode(TextBreakMode mode) {
    _autowrap = mode;
    _layout.reset();
    update_minimum_size();
    queue_redraw();
}

void Label::set_text_overrun_behavior(TextOverrun overrun) {
    _overrun = overrun;
    _layout.reset();
    update_minimum_size();
    queue_redraw();
}

void Label::set_max_lines_visible(int lines) {
    _max_lines = lines;
    _layout.reset();
    update_minimum_size();
    queue_redraw();
}

void Label::set_horizontal_alignment(HorizontalAlignment alignment) {
    _h_align = alignment;
    _layout.reset();
    queue_redraw();
}

void Label::set_vertical_alignment(VerticalAlignment alignment) {
    // Used only while drawing to place the finished lines, so the layout stays valid.
    _v_align = alignment;
    queue_redraw();
}

void Label::set_text_direction(TextDirection direction) {
    _direction = direction;
    // The flag tells an explicit Auto from no choice at all: only without a choice does _shape
    // follow a right-to-left interface.
    _direction_set = true;
    _text_changed();
    update_minimum_size();
}

void Label::set_clip_text(bool clip) {
    _clip_text = clip;
    update_minimum_size();
    queue_redraw();
}

void Label::_text_changed() {
    _shaped.reset();
    _layout.reset();
}

void Label::_size_changed() {
    _layout.reset();
    // A wrapping text's height depends on the width it was given.
    if (_autowrap != TextBreakMode::None) update_minimum_size();
}

std::shared_ptr<const ShapedText> Label::_shape() const {
    if (!_shaped) {
        // Without an explicit direction the text follows the layout: a right-to-left interface
        // starts its paragraphs from the right even when they open with a Latin word.
        TextDirection direction = _direction_set    ? _direction
                                  : is_layout_rtl() ? TextDirection::RightToLeft
                                                    : TextDirection::Auto;
        _shaped = std::make_shared<ShapedText>(displayed_text(), get_theme_font("font"), direction,
                                               TranslationServer::process().get_locale());
    }
    return _shaped;
}

TextLayoutOptions Label::_options(int font_size, float width) const {
    TextLayoutOptions options;
    options.size = float(font_size);
    options.width = width;
    options.break_mode = _autowrap;
    options.overrun = _overrun;
    options.max_lines = _max_lines;
    options.line_spacing = float(get_theme_constant("line_spacing"));
    HorizontalAlignment align = _h_align;
    // Left and Right are stored as set and swapped only here, so horizontal_alignment still
    // returns what the caller chose.
    if (is_layout_rtl()) {
        if (align == HorizontalAlignment::Left)
            align = HorizontalAlignment::Right;
        else if (align == HorizontalAlignment::Right)
            align = HorizontalAlignment::Left;
    }
    options.alignment = align;
    return options;
}

std::shared_ptr<const TextLayout> Label::layout() const {
    if (!_layout) {
        auto style = get_theme_stylebox("normal");
        float width = size().x - style->minimum_size().x;
        // Laid out in the label's width whenever it has one, so alignment (mirrored right to
        // left) places the lines inside it.
        bool limited = width > 0;
        _layout = std::make_shared<TextLayout>(
            _shape(),
            _options(get_theme_font_size("font_size"), limited ? std::max(width, 1.0f) : -1.0f));
    }
    return _layout;
}

Vector2 Label::measure(int font_size, float width) const {
    TextLayout measured(_shape(), _options(font_size, width));
    auto font = get_theme_font("font");
    float lines_height = font ? font->height(float(font_size)) * float(measured.line_count()) : 0;
    float spacing =
        float(get_theme_constant("line_spacing")) * float(std::max(0, measured.line_count() - 1));
    // For three lines with a font height of 20 and a spacing of 2, the second figure is 60 + 4 =
    // 64; it wins if the layout reports less.
    float height = std::max(measured.height(), lines_height + spacing);
    return {measured.width(), height};
}

// Tries sizes downwards one at a time, laying out the same shaped text for each. From 24 with a
// smallest of 10 it tests 24 to 11 and returns 10 untested, so the result may still overflow the
// box.
int Label::fit_font_size(const Vector2 &box, int from, int smallest) const {
    for (int size = from; size > smallest; --size) {
        Vector2 m = measure(size, box.x);
        if (m.x <= box.x + 0.001f && m.y <= box.y + 0.001f) return size;
    }
    return smallest;
}

Vector2 Label::_minimum_size() const {
    auto style = get_theme_stylebox("normal");
    const int font_size = get_theme_font_size("font_size");
    Vector2 min;
    // Before the label has a width this wraps at 1 pixel, so the height is provisional until
    // _size_changed asks again. The minimum width of 1 leaves the real width to the parent.
    if (_autowrap != TextBreakMode::None) {
        // Wrapping text needs only its height at the current width.
        float width = std::max(size().x - style->minimum_size().x, 1.0f);
        TextLayout wrapped(_shape(), _options(font_size, width));
        min = Vector2(1, wrapped.height());
    } else {
        TextLayout natural(_shape(), _options(font_size, -1));
        min = Vector2(natural.width(), natural.height());
        if (_max_lines > 0) {
            auto font = get_theme_font("font");
            float line = font ? font->height(float(font_size)) : 0;
            min.y = std::min(min.y, line * float(_max_lines));
        }
        // Text that may be cut or clipped puts no demand on the width.
        if (_overrun != TextOverrun::None || _clip_text) min.x = 0;
    }
    // An empty text still asks for one line of height, so the label does not collapse when its
    // text is cleared.
    if (_text.empty()) {
        auto font = get_theme_font("font");
        min.y = font ? font->height(float(font_size)) : 0;
    }
    // Rounded up so the box is never a fraction too small for its text: 40.2 becomes 41.
    return Vector2(std::ceil(min.x), std::ceil(min.y)) + style->minimum_size();
}

void Label::_draw() {
    auto style = get_theme_stylebox("normal");
    draw_style_box(*style, anchorable_rect());
    auto lines = layout();
    if (lines->lines().empty()) return;
    Rect2 content = style->content_rect(anchorable_rect());
    float y = content.position.y;
    // Negative when the text is taller than the box: 20 - 30 = -10 moves centered text up by 5, so
    // it overflows equally at both ends. Fill is placed like Top.
    const float free = content.size.y - lines->height();
    if (_v_align == VerticalAlignment::Center)
        y += std::floor(free * 0.5f);
    else if (_v_align == VerticalAlignment::Bottom)
        y += free;
    Vector2 at(content.position.x, y);
    const Color shadow = get_theme_color("font_shadow_color");
    // Drawn first so the text covers it; a fully transparent shadow color turns it off.
    if (shadow.a > 0) {
        Vector2 offset(float(get_theme_constant("shadow_offset_x")),
                       float(get_theme_constant("shadow_offset_y")));
        draw_text_layout(lines, at + offset, shadow);
    }
    const float outline = float(get_theme_constant("outline_size"));
    draw_text_layout(lines, at, get_theme_color("font_color"), outline,
                     get_theme_color("font_outline_color"));
}

}  // namespace engine
