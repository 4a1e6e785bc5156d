// A multi-line text field: typing, Enter for a new line, caret moves by character, line and to
// either end of a line, wrapping at the field's width (or a horizontal overflow when wrapping is
// off), a vertical scroll that follows the caret and the wheel, read-only mode, a placeholder.
#pragma once

#include <string>

#include "engine/text/text_line.h"
#include "engine/ui/control.h"

namespace engine {

class TextEdit : public Control {
public:
    Signal<> text_changed;  // user edits only

    TextEdit();
    const char *class_name() const override { return "TextEdit"; }

    void set_text(const std::string &text);
    const std::string &text() const { return _text; }
    void set_placeholder(const std::string &text);
    void set_editable(bool editable);
    bool is_editable() const { return _editable; }
    void set_wrap_enabled(bool wrap);
    bool is_wrap_enabled() const { return _wrap; }
    void set_caret_column(size_t byte);  // byte offset into the text
    size_t caret_column() const { return _caret; }
    // The line (as laid out, wrapped lines counting) the caret is on.
    int caret_line() const;
    int line_count() const;
    float v_scroll() const { return _scroll; }
    void set_v_scroll(float value);
    void insert_text_at_caret(const std::string &text);

protected:
    void _draw() override;
    bool _wants_text_input() const override { return _editable; }
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"TextEdit"}; }
    void _size_changed() override { _line.set_text(std::string()); }
    void _text_changed() override { _line.set_text(std::string()); }

private:
    Rect2 _area() const;
    std::shared_ptr<const TextLayout> _layout() const;
    int _line_of(size_t byte) const;
    float _x_in_line(int line, size_t byte) const;
    size_t _byte_at(int line, float x) const;
    size_t _prev(size_t byte) const;
    size_t _next(size_t byte) const;
    void _move(size_t byte);
    void _edited();
    void _follow_caret();
    std::string _text, _placeholder;
    bool _editable = true, _wrap = true;
    size_t _caret = 0;
    float _scroll = 0;
    float _wanted_x = -1;  // kept across up/down moves
    mutable TextLine _line;
};

}  // namespace engine
