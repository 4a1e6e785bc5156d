/*
 * Edits one line of UTF-8 text with a caret, a selection, clipboard keys, a clear button and
 * input-method composition. Positions are byte offsets into _text, and the selection is the range
 * between _anchor and _caret. _prepare loads the text, with any composition inserted, into _line,
 * from which _x_of and the grapheme steps read their positions. _gui_input changes _text and then
 * calls _edited, which restarts the blink, scrolls to the caret and emits text_changed; set_text
 * and the selection methods emit nothing.
 */
#include "engine/ui/line_edit.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/platform/platform.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

namespace {
constexpr double BLINK = 0.65;  // seconds the caret stays on, then off

// Decides where word steps and double clicks stop. Beyond ASCII everything but a separator counts,
// so accented letters stay inside a word; foo_bar is one word and foo-bar is two.
bool is_word_char(char32_t c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= 0x80 && !is_separator(c));
}
}  // namespace

LineEdit::LineEdit() {
    set_focus_mode(FocusMode::All);
    set_default_cursor_shape(CursorShape::IBeam);
}

void LineEdit::set_text(const std::string &text) {
    std::string clean = sanitize_utf8(text);
    if (_max_length > 0 && utf8_length(clean) > size_t(_max_length))
        clean = utf8_cut(clean, size_t(_max_length));
    _text = clean;
    // The old offset may lie past the new end or inside a character. In a text of a, a two-byte
    // letter and b, offset 2 is the letter's second byte and steps back to 1.
    _caret = std::min(_caret, _text.size());
    // Keep the caret on a character boundary.
    while (_caret > 0 && _caret < _text.size() && (uint8_t(_text[_caret]) & 0xC0) == 0x80) --_caret;
    // Drops the selection too: an anchor left past the new end would make substr in selected_text
    // throw.
    _anchor = _caret;
    _scroll = 0;
    queue_redraw();
}

void LineEdit::set_placeholder(const std::string &text) {
    _placeholder = text;
    queue_redraw();
}

void LineEdit::set_max_length(int length) {
    // Zero means no limit, and negative values become zero. Running set_text again cuts a text
    // that is already too long.
    _max_length = std::max(length, 0);
    set_text(_text);
}

void LineEdit::set_editable(bool editable) {
    _editable = editable;
    queue_redraw();
}

void LineEdit::set_clear_button_enabled(bool enabled) {
    _clear_button = enabled;
    update_minimum_size();
    queue_redraw();
}

void LineEdit::set_alignment(HorizontalAlignment alignment) {
    _alignment = alignment;
    queue_redraw();
}

void LineEdit::set_ime_composition(const std::string &text) {
    // Kept apart from _text, so text_changed and text_submitted never carry an unfinished
    // composition.
    _ime = text;
    queue_redraw();
}

// Empties both lines; the next _prepare fills them again with the current text and translation.
void LineEdit::_text_changed() {
    _line.set_text(std::string());
    _hint.set_text(std::string());
}

// Readers of _line call this first, because the text, caret, composition, theme or locale may have
// changed since the last use.
void LineEdit::_prepare() const {
    const float size = float(get_theme_font_size("font_size"));
    TextLayoutOptions o;
    o.size = size;
    for (TextLine *l : {&_line, &_hint}) {
        l->set_font(get_theme_font("font"));
        l->set_language(TranslationServer::process().get_locale());
        l->set_direction(is_layout_rtl() ? TextDirection::RightToLeft : TextDirection::Auto);
        l->set_options(o);
    }
    // What is typed is never translated; only the placeholder is.
    std::string shown = _text;
    // After this, offsets past the caret in _line are larger than those in _text by the
    // composition's size. Code that mixes the two must allow for that.
    if (!_ime.empty()) shown.insert(_caret, _ime);
    _line.set_text(shown);
    _hint.set_text(atr(_placeholder));
}

Vector2 LineEdit::_minimum_size() const {
    auto style = get_theme_stylebox("normal");
    auto font = get_theme_font("font");
    const float line = font ? font->height(float(get_theme_font_size("font_size"))) : 16;
    Vector2 min = style->minimum_size() + Vector2(0, std::ceil(line));
    // Counts a character as half the font height: at a height of 20, the default of 4 characters
    // gives 40. The clear button adds one more line height, 20 here, to make 60 before the style's
    // margins.
    min.x += float(get_theme_constant("minimum_character_width") > 0
                       ? get_theme_constant("minimum_character_width")
                       : 4) *
             (font ? font->height(float(get_theme_font_size("font_size"))) * 0.5f : 8);
    if (_clear_button) min.x += std::ceil(line);
    return Vector2(std::ceil(min.x), min.y);
}

Rect2 LineEdit::_text_area() const {
    Rect2 r = get_theme_stylebox("normal")->content_rect(anchorable_rect());
    Rect2 clear = clear_button_rect();
    // Text and button share the content box, so the button's width is taken off the side where it
    // stands: the right, or the left in a right-to-left layout.
    if (clear.has_area()) {
        r.size.x -= clear.size.x;
        if (is_layout_rtl()) r.position.x += clear.size.x;
    }
    return r;
}

Rect2 LineEdit::clear_button_rect() const {
    // An empty rectangle means no button is shown. Layout and drawing both test its area, so there
    // is no separate visibility flag to keep in step.
    if (!_clear_button || _text.empty() || !_editable) return Rect2();
    Rect2 r = get_theme_stylebox("normal")->content_rect(anchorable_rect());
    const float side = r.size.y;
    return is_layout_rtl() ? Rect2(r.position.x, r.position.y, side, side)
                           : Rect2(r.end().x - side, r.position.y, side, side);
}

// Takes an offset into the shown text, composition included, and returns pixels from the line's
// left edge, before scrolling. In right-to-left text the distance counts from the right: a width
// of 100 with 30 covered gives 70.
float LineEdit::_x_of(size_t byte) const {
    _prepare();
    auto layout = _line.layout();
    if (!layout) return 0;
    auto shaped = layout->shaped();
    const uint32_t unit = shaped->unit_of_byte(uint32_t(std::min(byte, _line.text().size())));
    const float w = layout->range_width(0, unit);
    return shaped->is_rtl() ? layout->width() - w : w;
}

size_t LineEdit::_byte_at(float x) const {
    // Nearest grapheme boundary to the pixel position.
    size_t best = 0;
    float best_d = 1e9f;
    // Compares every boundary by distance alone, so it works in either text direction. The exit
    // test comes last so that the end of the text is a candidate too. With boundaries at 0, 10 and
    // 20, an x of 14 picks the one at 10, and a tie keeps the earlier.
    for (size_t b = 0;; b = _next_grapheme(b)) {
        float d = std::fabs(_x_of(b) - x);
        if (d < best_d) {
            best_d = d;
            best = b;
        }
        if (b >= _text.size()) break;
    }
    return best;
}

size_t LineEdit::_prev_grapheme(size_t byte) const {
    if (byte == 0) return 0;
    _prepare();
    auto shaped = _line.shaped();
    // During a composition the offsets in _line no longer match _text, so this steps over whole
    // code points in _text instead of graphemes.
    if (!shaped || !_ime.empty()) {
        size_t b = byte - 1;
        while (b > 0 && (uint8_t(_text[b]) & 0xC0) == 0x80) --b;
        return b;
    }
    uint32_t unit = shaped->unit_of_byte(uint32_t(byte));
    const auto &starts = shaped->grapheme_start();
    // Moves back at least one UTF-16 unit, then on to a grapheme start, so a letter and its
    // combining accent are passed in one step.
    while (unit > 0) {
        --unit;
        if (unit < starts.size() && starts[unit]) break;
    }
    return shaped->byte_offset(unit);
}

size_t LineEdit::_next_grapheme(size_t byte) const {
    if (byte >= _text.size()) return _text.size();
    _prepare();
    auto shaped = _line.shaped();
    if (!shaped || !_ime.empty()) {
        size_t b = byte + 1;
        while (b < _text.size() && (uint8_t(_text[b]) & 0xC0) == 0x80) ++b;
        return b;
    }
    uint32_t unit = shaped->unit_of_byte(uint32_t(byte));
    const auto &starts = shaped->grapheme_start();
    const uint32_t end = uint32_t(shaped->utf16().size());
    // Steps before testing, so it leaves the grapheme it starts on. The loops in _byte_at and
    // _word_right depend on that progress to end.
    while (unit < end) {
        ++unit;
        if (unit >= end || (unit < starts.size() && starts[unit])) break;
    }
    return std::min<size_t>(shaped->byte_offset(unit), _text.size());
}

// Skips separators first and then the word before them: in foo bar, offset 7 goes to 4, and 4 goes
// to 0. A grapheme is judged by its first code point, so a combining accent does not end a word.
size_t LineEdit::_word_left(size_t byte) const {
    size_t b = byte;
    auto cp_before = [&](size_t at) {
        size_t p = _prev_grapheme(at);
        size_t q = p;
        return std::make_pair(p, next_code_point(_text, q));
    };
    while (b > 0 && !is_word_char(cp_before(b).second)) b = cp_before(b).first;
    while (b > 0 && is_word_char(cp_before(b).second)) b = cp_before(b).first;
    return b;
}

// Stops at the end of a word, not at the start of the next: in foo bar, offset 0 goes to 3, and 3
// goes to 7.
size_t LineEdit::_word_right(size_t byte) const {
    size_t b = byte;
    auto cp_at = [&](size_t at) {
        size_t q = at;
        return next_code_point(_text, q);
    };
    while (b < _text.size() && !is_word_char(cp_at(b))) b = _next_grapheme(b);
    while (b < _text.size() && is_word_char(cp_at(b))) b = _next_grapheme(b);
    return b;
}

void LineEdit::set_caret_column(size_t byte) {
    // Only the upper end is clamped; the offset must already lie on a character boundary.
    _move_caret(std::min(byte, _text.size()), false);
}

// Without extend the anchor follows and the selection is gone; with it the anchor stays and the
// range grows or shrinks. Restarting the blink keeps the caret visible while it moves.
void LineEdit::_move_caret(size_t to, bool extend) {
    _caret = to;
    if (!extend) _anchor = to;
    _blink = 0;
    _caret_on = true;
    _scroll_to_caret();
    queue_redraw();
}

// The order matters: from becomes the fixed end and to the caret, so a from greater than to puts
// the caret at the left end. Code that reads the range sorts the two first.
void LineEdit::select(size_t from, size_t to) {
    _anchor = std::min(from, _text.size());
    _caret = std::min(to, _text.size());
    queue_redraw();
}

void LineEdit::select_all() {
    select(0, _text.size());
}
void LineEdit::deselect() {
    _anchor = _caret;
    queue_redraw();
}

std::string LineEdit::selected_text() const {
    const size_t a = std::min(_anchor, _caret), b = std::max(_anchor, _caret);
    return _text.substr(a, b - a);
}

// Changes only the data. The key handlers call _edited afterwards to scroll, redraw and emit.
void LineEdit::delete_selection() {
    if (!has_selection()) return;
    const size_t a = std::min(_anchor, _caret), b = std::max(_anchor, _caret);
    _text.erase(a, b - a);
    _caret = _anchor = a;
}

void LineEdit::insert_text_at_caret(const std::string &typed) {
    std::string text = strip_controls(sanitize_utf8(typed));
    if (text.empty()) return;
    // The selection goes first so that its characters count as free room: with a limit of 10, a
    // full text and 3 selected, 3 new characters fit.
    delete_selection();
    if (_max_length > 0) {
        // The inner min keeps the unsigned subtraction from wrapping around when the text is
        // already over the limit.
        const size_t room = size_t(_max_length) - std::min(utf8_length(_text), size_t(_max_length));
        if (utf8_length(text) > room) {
            // Listeners get the whole cleaned insertion, before it is cut to the part that fits.
            text_change_rejected.emit(text);
            text = utf8_cut(text, room);
        }
    }
    if (text.empty()) return;
    _text.insert(_caret, text);
    _caret += text.size();
    _anchor = _caret;
}

void LineEdit::_edited() {
    _blink = 0;
    _caret_on = true;
    _scroll_to_caret();
    queue_redraw();
    // The _user_edited hook may end up freeing this field, so the signal is emitted only if it
    // still exists.
    WeakRef<LineEdit> alive(this);
    _user_edited();
    if (alive) text_changed.emit(_text);
}

void LineEdit::_scroll_to_caret() {
    const Rect2 area = _text_area();
    const float x = _x_of(_caret);
    // Keeps one pixel for the caret at the right edge: in an area 100 wide, a caret at 150 sets
    // the scroll to 51 and appears at 99.
    if (x - _scroll > area.size.x - 1) _scroll = x - area.size.x + 1;
    if (x - _scroll < 0) _scroll = x;
    _prepare();
    auto layout = _line.layout();
    const float width = layout ? layout->width() : 0;
    // Pulls the text back after a deletion so that no needless gap stays at the end. A text 80
    // wide in an area of 100 always returns to 0.
    _scroll = std::clamp(_scroll, 0.0f, std::max(0.0f, width - area.size.x + 1));
}

float LineEdit::caret_x() const {
    const Rect2 area = _text_area();
    return area.position.x + _x_of(_caret) - _scroll;
}

// An event left unaccepted can still be used elsewhere, so each branch accepts only what the field
// handles.
void LineEdit::_gui_input(const InputEvent &event) {
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index != MouseButton::Left) return;
        accept_event();
        Rect2 clear = clear_button_rect();
        if (mb->pressed && clear.has_point(mb->position)) {
            // The press only arms the button. Releasing over it clears the text, and releasing
            // elsewhere cancels.
            _clear_pressed = true;
            return;
        }
        if (!mb->pressed) {
            if (_clear_pressed && clear.has_point(mb->position) && !_text.empty()) {
                _text.clear();
                _caret = _anchor = 0;
                _edited();
            }
            _clear_pressed = false;
            _selecting = false;
            return;
        }
        const float x = mb->position.x - _text_area().position.x + _scroll;
        size_t at = _byte_at(x);
        if (mb->double_click) {
            // The anchor is set directly and the caret then moves with extend, which leaves the
            // anchor alone. A double click at offset 5 in foo bar selects 4 to 7.
            _anchor = _word_left(at);
            _move_caret(_word_right(at), true);
            return;
        }
        _move_caret(at, mb->shift_pressed);
        // From here mouse motion extends the selection, until the button is released or the focus
        // leaves.
        _selecting = true;
        return;
    }
    if (auto *mm = event.as<InputEventMouseMotion>()) {
        if (_selecting) {
            const float x = mm->position.x - _text_area().position.x + _scroll;
            _move_caret(_byte_at(x), true);
            accept_event();
        }
        return;
    }
    auto *k = event.as<InputEventKey>();
    if (!k) {
        // Controller accept submits like Enter.
        GuiViewport *viewport = gui_viewport();
        if (viewport && event.kind() == InputEvent::Kind::Action && event.is_pressed() &&
            viewport->input_map().event_is_action(event, InputMap::UI_ACCEPT)) {
            text_submitted.emit(_text);
            accept_event();
        }
        return;
    }
    if (!k->pressed) return;
    const bool shift = k->shift_pressed;
    const bool word = k->ctrl_pressed || k->alt_pressed;
    const bool rtl = _line.shaped() && _line.shaped()->is_rtl();
    switch (k->keycode) {
        case SDLK_LEFT:
        case SDLK_RIGHT: {
            // Arrows move visually: right goes back in right-to-left text.
            bool forward = (k->keycode == SDLK_RIGHT) != rtl;
            // A plain arrow only collapses the selection to the edge on its side: with 2 to 5
            // selected in left-to-right text, right goes to 5 and left to 2.
            if (has_selection() && !shift) {
                size_t edge = forward ? std::max(_anchor, _caret) : std::min(_anchor, _caret);
                _move_caret(edge, false);
            } else if (forward) {
                if (_caret >= _text.size()) return;  // at the end: focus may move on
                _move_caret(word ? _word_right(_caret) : _next_grapheme(_caret), shift);
            } else {
                if (_caret == 0) return;
                _move_caret(word ? _word_left(_caret) : _prev_grapheme(_caret), shift);
            }
            accept_event();
            return;
        }
        case SDLK_HOME:
            _move_caret(0, shift);
            accept_event();
            return;
        case SDLK_END:
            _move_caret(_text.size(), shift);
            accept_event();
            return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            accept_event();
            text_submitted.emit(_text);
            if (!_keep_editing && has_focus()) release_focus();
            return;
        case SDLK_a:
            if (k->ctrl_pressed) {
                select_all();
                accept_event();
                return;
            }
            break;
        case SDLK_c:
        case SDLK_x:
        case SDLK_v:
            if (k->ctrl_pressed) {
                // Accepted before anything is checked, so the shortcut is consumed even when there
                // is nothing to copy or the field cannot be edited.
                accept_event();
                if (k->keycode == SDLK_v) {
                    if (!_editable) return;
                    // Compared afterwards so that a paste with no effect, such as into a full
                    // field, emits no text_changed.
                    const std::string before = _text;
                    // One line: pasted line breaks become spaces.
                    insert_text_at_caret(strip_controls(platform().clipboard(), "\n\r\t"));
                    if (_text != before) _edited();
                    return;
                }
                if (!has_selection()) return;
                platform().set_clipboard(selected_text());
                // Copying works in a read-only field too; there a cut acts as a copy.
                if (k->keycode == SDLK_x && _editable) {
                    delete_selection();
                    _edited();
                }
                return;
            }
            break;
        case SDLK_ESCAPE:
            // Without a selection to drop, Escape stays unaccepted and is free for other uses.
            if (has_selection()) {
                deselect();
                accept_event();
            }
            return;
        case SDLK_TAB:
            return;  // focus navigation
        default:
            break;
    }
    if (!_editable) {
        // A read-only field still consumes characters, so typing into it sets off nothing else.
        if (k->unicode >= 0x20) accept_event();
        return;
    }
    if (k->keycode == SDLK_BACKSPACE || k->keycode == SDLK_DELETE) {
        accept_event();
        if (has_selection()) {
            delete_selection();
        } else if (k->keycode == SDLK_BACKSPACE) {
            if (_caret == 0) return;
            // Uses the same steps as the caret keys: with the word modifier, Backspace at the end
            // of foo bar leaves foo and the space.
            const size_t from = word ? _word_left(_caret) : _prev_grapheme(_caret);
            _text.erase(from, _caret - from);
            _caret = _anchor = from;
        } else {
            if (_caret >= _text.size()) return;
            const size_t to = word ? _word_right(_caret) : _next_grapheme(_caret);
            _text.erase(_caret, to - _caret);
        }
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
        const std::string before = _text;
        insert_text_at_caret(typed);
        accept_event();
        if (_text != before) _edited();
    }
}

void LineEdit::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_FOCUS_ENTER) {
        if (_select_all_on_focus) select_all();
        _blink = 0;
        _caret_on = true;
        // Processing only drives the blink, so it runs only while the field has the focus.
        set_process(true);
    } else if (what == NOTIFICATION_FOCUS_EXIT) {
        // An unfinished composition is discarded here, not inserted.
        _ime.clear();
        _selecting = false;
        set_process(false);
    }
}

void LineEdit::_process(double delta) {
    _blink += delta;
    if (_blink >= BLINK) {
        // Subtracting the interval instead of resetting to zero carries the remainder over: 0.66
        // leaves 0.01, so the blink does not drift with the frame rate.
        _blink -= BLINK;
        _caret_on = !_caret_on;
        queue_redraw();
    }
}

void LineEdit::_draw() {
    const char *style_name = !_editable ? "read_only" : "normal";
    draw_style_box(*get_theme_stylebox(style_name), anchorable_rect());
    if (has_focus()) draw_style_box(*get_theme_stylebox("focus"), anchorable_rect());
    const Rect2 area = _text_area();
    _prepare();
    auto font = get_theme_font("font");
    const float line_h = font ? font->height(float(get_theme_font_size("font_size"))) : 16;
    const float top = area.position.y + std::floor((area.size.y - line_h) * 0.5f);
    // The placeholder gives way as soon as a composition starts, even though _text is still empty.
    if (_text.empty() && _ime.empty()) {
        auto hint = _hint.layout();
        if (hint && !hint->lines().empty()) {
            float x = area.position.x;
            HorizontalAlignment align = _alignment;
            // The placeholder mirrors with the interface direction, whereas typed text below
            // follows its own shaped direction.
            if (is_layout_rtl())
                align = align == HorizontalAlignment::Left    ? HorizontalAlignment::Right
                        : align == HorizontalAlignment::Right ? HorizontalAlignment::Left
                                                              : align;
            if (align == HorizontalAlignment::Right)
                x = area.end().x - hint->width();
            else if (align == HorizontalAlignment::Center)
                x += std::floor((area.size.x - hint->width()) * 0.5f);
            draw_text_layout(hint, Vector2(x, top), get_theme_color("font_placeholder_color"));
        }
    } else {
        auto layout = _line.layout();
        float x0 = area.position.x - _scroll;
        if (layout && layout->width() < area.size.x) {
            HorizontalAlignment align = _alignment;
            if (layout->shaped()->is_rtl() && align == HorizontalAlignment::Left)
                align = HorizontalAlignment::Right;
            if (align == HorizontalAlignment::Right)
                x0 = area.end().x - layout->width();
            else if (align == HorizontalAlignment::Center)
                x0 = area.position.x + std::floor((area.size.x - layout->width()) * 0.5f);
        }
        if (has_selection() && layout) {
            float a = _x_of(_anchor), b = _x_of(_caret);
            // The caret may stand before the anchor, and in right-to-left text a later byte has
            // the smaller x, so the edges are sorted in pixels.
            if (a > b) std::swap(a, b);
            Rect2 sel(x0 + a, top, b - a, line_h);
            // Cut to the text area, because a scrolled selection can reach past both of its sides.
            draw_rect(sel.intersection(area), get_theme_color("selection_color"));
        }
        if (layout)
            draw_text_layout(layout, Vector2(x0, top),
                             _editable ? get_theme_color("font_color")
                                       : get_theme_color("font_uneditable_color"));
        if (!_ime.empty()) {
            // Underline the composition.
            float a = _x_of(_caret),
                  b = a + (layout
                               ? layout->range_width(
                                     layout->shaped()->unit_of_byte(uint32_t(_caret)),
                                     layout->shaped()->unit_of_byte(uint32_t(_caret + _ime.size())))
                               : 0);
            draw_line(Vector2(x0 + a, top + line_h - 1), Vector2(x0 + b, top + line_h - 1),
                      get_theme_color("font_color"), 1);
        }
        if (has_focus() && _caret_on && _editable) {
            // During a composition the caret stands after the composed text, which occupies the
            // bytes right behind _caret in _line.
            const float cx = std::round(x0 + _x_of(_caret + _ime.size()));
            const float w = std::max(1, get_theme_constant("caret_width"));
            draw_rect(Rect2(cx, top, w, line_h), get_theme_color("caret_color"));
        }
    }
    // An empty field has no typed text to measure, so the caret goes to the starting edge. On the
    // right its own width is subtracted to keep it inside the area.
    if (has_focus() && _caret_on && _editable && _text.empty() && _ime.empty()) {
        const float w = std::max(1, get_theme_constant("caret_width"));
        const float cx = is_layout_rtl() ? area.end().x - w : area.position.x;
        draw_rect(Rect2(cx, top, w, line_h), get_theme_color("caret_color"));
    }
    Rect2 clear = clear_button_rect();
    if (clear.has_area()) {
        // A small cross.
        const Vector2 c = clear.center();
        // Half the cross's extent: a button side of 20 gives 4.4, so the strokes span 8.8 around
        // the center.
        const float r = clear.size.y * 0.22f;
        const Color col = get_theme_color("clear_button_color");
        draw_line(c + Vector2(-r, -r), c + Vector2(r, r), col, 2, true);
        draw_line(c + Vector2(-r, r), c + Vector2(r, -r), col, 2, true);
    }
}

}  // namespace engine
