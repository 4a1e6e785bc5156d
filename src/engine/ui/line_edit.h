// A one-line text field: typed text (key events carrying characters, as the window's text
// input sends them), caret moved by grapheme, word or to either end, selection by Shift and by
// dragging, a placeholder, a length limit in characters, a clear button, read-only mode and
// submit on Enter. `text_changed` reports only the user's edits, never `set_text`.
#pragma once

#include <string>

#include "engine/text/text_line.h"
#include "engine/ui/control.h"

namespace engine {

class LineEdit : public Control {
public:
    Signal<const std::string &> text_changed;
    Signal<const std::string &> text_submitted;
    Signal<const std::string &> text_change_rejected;  // a typed text cut by the length limit

    LineEdit();
    const char *class_name() const override { return "LineEdit"; }

    void set_text(const std::string &text);
    const std::string &text() const { return _text; }
    void set_placeholder(const std::string &text);
    const std::string &placeholder() const { return _placeholder; }
    // In characters (code points); 0 means no limit. A longer text is cut.
    void set_max_length(int length);
    int max_length() const { return _max_length; }
    void set_editable(bool editable);
    bool is_editable() const { return _editable; }
    void set_clear_button_enabled(bool enabled);
    void set_alignment(HorizontalAlignment alignment);
    void set_select_all_on_focus(bool enabled) { _select_all_on_focus = enabled; }
    // Focus stays after Enter unless this is off (then it is released).
    void set_keep_editing_on_submit(bool keep) { _keep_editing = keep; }

    // Caret and selection as byte offsets into the UTF-8 text.
    void set_caret_column(size_t byte);
    size_t caret_column() const { return _caret; }
    void select(size_t from, size_t to);
    void select_all();
    void deselect();
    bool has_selection() const { return _anchor != _caret; }
    std::string selected_text() const;
    // Types `text` at the caret as the user would (replacing the selection).
    void insert_text_at_caret(const std::string &text);
    void delete_selection();

    // The composition an input method is building, shown at the caret until committed.
    void set_ime_composition(const std::string &text);
    const std::string &ime_composition() const { return _ime; }

    // The caret's x in local pixels, and the clear button's rectangle (empty when not shown).
    float caret_x() const;
    Rect2 clear_button_rect() const;

protected:
    void _draw() override;
    bool _wants_text_input() const override { return _editable; }
    void _ime_composition(const std::string &text) override { set_ime_composition(text); }
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"LineEdit"}; }
    void _notification(int what) override;
    void _process(double delta) override;
    void _text_changed() override;
    // Called after each user edit, before `text_changed` (spin boxes reparse here).
    virtual void _user_edited() {}

private:
    Rect2 _text_area() const;
    void _prepare() const;
    float _x_of(size_t byte) const;
    size_t _byte_at(float x) const;
    size_t _prev_grapheme(size_t byte) const;
    size_t _next_grapheme(size_t byte) const;
    size_t _word_left(size_t byte) const;
    size_t _word_right(size_t byte) const;
    void _move_caret(size_t to, bool extend);
    void _edited();
    void _scroll_to_caret();
    std::string _text;
    std::string _placeholder;
    std::string _ime;
    int _max_length = 0;
    bool _editable = true;
    bool _clear_button = false;
    bool _select_all_on_focus = false;
    bool _keep_editing = true;
    bool _selecting = false;
    bool _clear_pressed = false;
    HorizontalAlignment _alignment = HorizontalAlignment::Left;
    size_t _caret = 0, _anchor = 0;
    float _scroll = 0;
    double _blink = 0;
    bool _caret_on = true;
    mutable TextLine _line;
    mutable TextLine _hint;
};

}  // namespace engine
