/*
 * Edits and draws UTF-8 text in which the caret is a byte offset kept between characters by the
 * movement steps. _layout() feeds the text, theme values and width to one cached line object, and
 * the geometry helpers ask it where bytes and lines lie. _gui_input() turns clicks and keys into
 * either _move(), for the caret alone, or a change to the text followed by _edited(), which
 * scrolls and emits text_changed. _wanted_x holds the column for a run of up/down moves and is
 * negative when there is none.
 */
#include "engine/ui/text_edit.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"

namespace engine {

TextEdit::TextEdit() {
    set_focus_mode(FocusMode::All);
    set_default_cursor_shape(CursorShape::IBeam);
    set_clip_contents(true);
}

// Replaces the text without emitting text_changed. The old caret is kept where it still fits: it
// is cut to the new length, then moved back off any UTF-8 continuation byte. In "aé" (three bytes)
// a caret at 2 would split the é, so it goes to 1.
void TextEdit::set_text(const std::string &text) {
    _text = sanitize_utf8(text);
    _caret = std::min(_caret, _text.size());
    while (_caret > 0 && _caret < _text.size() && (uint8_t(_text[_caret]) & 0xC0) == 0x80) --_caret;
    _scroll = 0;
    queue_redraw();
}

void TextEdit::set_placeholder(const std::string &text) {
    _placeholder = text;
    queue_redraw();
}

void TextEdit::set_editable(bool editable) {
    _editable = editable;
    queue_redraw();
}

void TextEdit::set_wrap_enabled(bool wrap) {
    _wrap = wrap;
    // Empties the cached line; _layout() puts the text back with the new options the next time it
    // is called.
    _line.set_text(std::string());
    queue_redraw();
}

Rect2 TextEdit::_area() const {
    return get_theme_stylebox("normal")->content_rect(anchorable_rect());
}

// Sets all inputs again on each call, so a change of theme, locale or direction is picked up
// without a separate notice. It is const because _line is mutable. The result may be null, and
// callers check for that.
std::shared_ptr<const TextLayout> TextEdit::_layout() const {
    _line.set_font(get_theme_font("font"));
    _line.set_language(TranslationServer::process().get_locale());
    _line.set_direction(is_layout_rtl() ? TextDirection::RightToLeft : TextDirection::Auto);
    TextLayoutOptions o;
    o.size = float(get_theme_font_size("font_size"));
    // A field narrower than its own margins would give a zero or negative width, so wrapping uses
    // at least 1 pixel.
    o.width = _wrap ? std::max(_area().size.x, 1.0f) : -1.0f;
    o.break_mode = _wrap ? TextBreakMode::WordSmart : TextBreakMode::None;
    o.line_spacing = float(get_theme_constant("line_spacing"));
    _line.set_options(o);
    _line.set_text(_text);
    return _line.layout();
}

int TextEdit::line_count() const {
    auto layout = _layout();
    return layout ? std::max(1, layout->line_count()) : 1;
}

// Finds the laid-out line that holds a byte offset. If wrapped lines cover bytes 0 to 5 and 5 to
// 9, a caret at 5 is on the second. If a break leaves out bytes, as with 0 to 4 and 6 to 9, a
// caret at 5 stays on the first.
int TextEdit::_line_of(size_t byte) const {
    auto layout = _layout();
    if (!layout || layout->lines().empty()) return 0;
    const auto &lines = layout->lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // A caret at a line's end belongs to it unless the next line starts right there.
        if (byte < lines[i].start) return int(i == 0 ? 0 : i - 1);
        if (byte <= lines[i].end && (last || byte < lines[i + 1].start)) return int(i);
    }
    // After a final newline: a new empty line below the last.
    return int(lines.size()) - (_text.empty() || _text.back() != '\n' ? 1 : 0);
}

int TextEdit::caret_line() const {
    return _line_of(_caret);
}

// Gives the caret's x within the text area, measured from the line's start. A right-to-left line
// starts at its right edge: with x 10, width 100 and 30 pixels of text before the caret, the
// result is 10 + 100 - 30 = 80.
float TextEdit::_x_in_line(int line, size_t byte) const {
    auto layout = _layout();
    if (!layout || line >= layout->line_count()) return 0;
    const auto &l = layout->lines()[size_t(line)];
    auto shaped = layout->shaped();
    const uint32_t a = shaped->unit_of_byte(l.start);
    // The clamp puts a byte beyond the line at the line's end, and one before it at the start.
    const uint32_t b = shaped->unit_of_byte(uint32_t(std::clamp<size_t>(byte, l.start, l.end)));
    const float w = layout->range_width(a, b);
    return l.rtl ? l.x + l.width - w : l.x + w;
}

// Tries each character boundary in the line and keeps the one nearest to x; on a tie the earlier
// one wins. A line past the layout gives the end of the text, and a negative one counts as the
// first. It relies on _x_in_line(), so it works for both directions.
size_t TextEdit::_byte_at(int line, float x) const {
    auto layout = _layout();
    if (!layout || layout->lines().empty()) return 0;
    if (line >= layout->line_count()) return _text.size();
    const auto &l = layout->lines()[size_t(std::max(line, 0))];
    size_t best = l.start;
    float best_d = 1e9f;
    for (size_t b = l.start; b <= l.end; b = _next(b)) {
        float d = std::fabs(_x_in_line(line, b) - x);
        if (d < best_d) {
            best_d = d;
            best = b;
        }
        // Needed to end the loop on the last line: _next() returns the text size again once it is
        // there, so b would never pass l.end.
        if (b >= l.end) break;
    }
    return best;
}

// Steps back one code point by skipping bytes of the form 10xxxxxx. After a two-byte é at the
// start of the text, 2 goes to 0.
size_t TextEdit::_prev(size_t byte) const {
    if (byte == 0) return 0;
    size_t b = byte - 1;
    while (b > 0 && (uint8_t(_text[b]) & 0xC0) == 0x80) --b;
    return b;
}

size_t TextEdit::_next(size_t byte) const {
    if (byte >= _text.size()) return _text.size();
    size_t b = byte + 1;
    while (b < _text.size() && (uint8_t(_text[b]) & 0xC0) == 0x80) ++b;
    return b;
}

void TextEdit::set_caret_column(size_t byte) {
    _move(std::min(byte, _text.size()));
    _wanted_x = -1;
}

// Leaves _wanted_x alone, so that up and down can keep their column; other callers reset it
// themselves. The byte must already be within the text.
void TextEdit::_move(size_t byte) {
    _caret = byte;
    _follow_caret();
    queue_redraw();
}

void TextEdit::set_v_scroll(float value) {
    auto layout = _layout();
    const float content = layout ? layout->height() : 0;
    // Content 300 high in a view of 200 scrolls from 0 to 100. Content shorter than the view
    // allows only 0, as the inner max keeps the upper bound from going negative.
    _scroll = std::clamp(value, 0.0f, std::max(0.0f, content - _area().size.y));
    queue_redraw();
}

// Scrolls no further than needed to show the caret's line. With a view of 100 and no scroll, a
// line from 110 to 130 sets the scroll to 30, while a line already in view changes nothing.
void TextEdit::_follow_caret() {
    auto layout = _layout();
    if (!layout || layout->lines().empty()) return;
    const int line = std::min(caret_line(), layout->line_count() - 1);
    const auto &l = layout->lines()[size_t(line)];
    const float top = l.top, bottom = l.top + l.height();
    const float view = _area().size.y;
    if (top < _scroll)
        _scroll = top;
    else if (bottom > _scroll + view)
        _scroll = bottom - view;
    set_v_scroll(_scroll);
}

// Cuts the input at newlines and cleans each piece alone, so strip_controls() never sees the
// newlines that must stay. It does not scroll or emit text_changed; the key handler calls
// _edited() afterwards for that.
void TextEdit::insert_text_at_caret(const std::string &typed) {
    // Line breaks stay; every other control character goes.
    std::string clean = sanitize_utf8(typed), text;
    // The bound includes the size itself: after a final newline, from equals it, and one more pass
    // takes an empty piece and stops.
    for (size_t from = 0; from <= clean.size();) {
        size_t nl = clean.find('\n', from);
        text += strip_controls(clean.substr(from, nl == std::string::npos ? nl : nl - from));
        if (nl == std::string::npos) break;
        text += '\n';
        from = nl + 1;
    }
    if (text.empty()) return;
    _text.insert(_caret, text);
    _caret += text.size();
}

// Call it after both _text and _caret have their new values, since _follow_caret() lays out the
// new text and listeners may read it at once.
void TextEdit::_edited() {
    _wanted_x = -1;
    _follow_caret();
    queue_redraw();
    text_changed.emit();
}

// Asks for one line of height plus the box margins, and for no text width, so long text never
// widens the field.
Vector2 TextEdit::_minimum_size() const {
    auto font = get_theme_font("font");
    const float line = font ? font->height(float(get_theme_font_size("font_size"))) : 16;
    return get_theme_stylebox("normal")->minimum_size() + Vector2(0, std::ceil(line));
}

void TextEdit::_gui_input(const InputEvent &event) {
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->pressed && mb->is_wheel()) {
            // One wheel notch moves three times the font size, so 48 pixels at size 16 with a
            // factor of 1.
            const float step = float(get_theme_font_size("font_size")) * 3;
            if (mb->button_index == MouseButton::WheelUp)
                set_v_scroll(_scroll - step * mb->factor);
            else if (mb->button_index == MouseButton::WheelDown)
                set_v_scroll(_scroll + step * mb->factor);
            accept_event();
            return;
        }
        if (mb->button_index == MouseButton::Left && mb->pressed) {
            Rect2 area = _area();
            // Turns the click into layout coordinates: relative to the text area, with the
            // scrolled-off height added back.
            Vector2 p = mb->position - area.position + Vector2(0, _scroll);
            auto layout = _layout();
            int line = 0;
            // The last line whose top is at or above the click wins, so a click below the text
            // picks the last line and one above it the first.
            if (layout)
                for (int i = 0; i < layout->line_count(); ++i)
                    if (p.y >= layout->lines()[size_t(i)].top) line = i;
            _move(_byte_at(line, p.x));
            _wanted_x = -1;
            accept_event();
        }
        return;
    }
    auto *k = event.as<InputEventKey>();
    if (!k || !k->pressed) return;
    switch (k->keycode) {
        case SDLK_LEFT:
        case SDLK_RIGHT: {
            const bool forward = k->keycode == SDLK_RIGHT;
            // At either end of the text the key is not accepted, which leaves it for other
            // handlers.
            if (forward ? _caret >= _text.size() : _caret == 0) return;
            _move(forward ? _next(_caret) : _prev(_caret));
            _wanted_x = -1;
            accept_event();
            return;
        }
        case SDLK_UP:
        case SDLK_DOWN: {
            const int line = caret_line();
            const int target = line + (k->keycode == SDLK_DOWN ? 1 : -1);
            if (target < 0 || target >= line_count()) return;  // focus may move on
            // Set only by the first move of a run. Going from x 120 through a short line to a long
            // one thus returns to about 120, not to the short line's end.
            if (_wanted_x < 0) _wanted_x = _x_in_line(line, _caret);
            const float keep = _wanted_x;
            _move(_byte_at(target, keep));
            _wanted_x = keep;
            accept_event();
            return;
        }
        case SDLK_HOME:
        case SDLK_END: {
            auto layout = _layout();
            const int line = caret_line();
            if (layout && line < layout->line_count()) {
                const auto &l = layout->lines()[size_t(line)];
                _move(k->keycode == SDLK_HOME ? l.start : l.end);
            }
            _wanted_x = -1;
            accept_event();
            return;
        }
        case SDLK_TAB:
            return;
        default:
            break;
    }
    // The caret keys were handled above, so a read-only field still moves its caret. Typed
    // characters and Return are taken but change nothing.
    if (!_editable) {
        if (k->unicode >= 0x20 || k->keycode == SDLK_RETURN) accept_event();
        return;
    }
    if (k->keycode == SDLK_RETURN || k->keycode == SDLK_KP_ENTER) {
        insert_text_at_caret("\n");
        accept_event();
        _edited();
        return;
    }
    if (k->keycode == SDLK_BACKSPACE) {
        // Accepted even at the start of the text, where there is nothing to erase.
        accept_event();
        if (_caret == 0) return;
        const size_t from = _prev(_caret);
        _text.erase(from, _caret - from);
        _caret = from;
        _edited();
        return;
    }
    if (k->keycode == SDLK_DELETE) {
        accept_event();
        if (_caret >= _text.size()) return;
        _text.erase(_caret, _next(_caret) - _caret);
        _edited();
        return;
    }
    // The key-down of a printable key carries no character (the text event after it does);
    // the field still owns it, so typing never triggers shortcuts or presses buttons.
    if (k->is_printable_without_text()) {
        accept_event();
        return;
    }
    if (const char32_t c = k->typed_character()) {
        std::string typed;
        append_utf8(typed, c);
        insert_text_at_caret(typed);
        accept_event();
        _edited();
    }
}

void TextEdit::_draw() {
    draw_style_box(*get_theme_stylebox(_editable ? "normal" : "read_only"), anchorable_rect());
    if (has_focus()) draw_style_box(*get_theme_stylebox("focus"), anchorable_rect());
    Rect2 area = _area();
    auto font = get_theme_font("font");
    const float line_h = font ? font->height(float(get_theme_font_size("font_size"))) : 16;
    if (_text.empty()) {
        if (!_placeholder.empty() && font) {
            // The placeholder gets its own layout, translated at draw time, and wraps at words
            // whether or not the text does.
            TextLayoutOptions o;
            o.size = float(get_theme_font_size("font_size"));
            o.width = area.size.x;
            o.break_mode = TextBreakMode::WordSmart;
            draw_text_layout(std::make_shared<TextLayout>(atr(_placeholder), font, o),
                             area.position, get_theme_color("font_placeholder_color"));
        }
    } else if (auto layout = _layout()) {
        draw_text_layout(
            layout, area.position - Vector2(0, _scroll),
            _editable ? get_theme_color("font_color") : get_theme_color("font_uneditable_color"));
    }
    if (has_focus() && _editable) {
        auto layout = _layout();
        const int line = caret_line();
        float x = 0, y = 0;
        if (layout && line < layout->line_count()) {
            x = _x_in_line(line, _caret);
            y = layout->lines()[size_t(line)].top;
        } else if (layout && !layout->lines().empty()) {
            const auto &last = layout->lines().back();
            // After a final newline the caret has no laid-out line, so its place is worked out: a
            // last line at top 0, 19 high, with spacing 4 puts it at 23.
            y = last.top + last.height() + float(get_theme_constant("line_spacing"));
        }
        const float w = float(std::max(1, get_theme_constant("caret_width")));
        draw_rect(Rect2(area.position.x + std::round(x), area.position.y + y - _scroll, w, line_h),
                  get_theme_color("caret_color"));
    }
}

}  // namespace engine
