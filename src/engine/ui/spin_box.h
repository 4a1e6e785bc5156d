// A number field: a Range shown in a LineEdit with a prefix and suffix, arrows to step it, the
// up/down actions and the wheel while it has the focus or the pointer, and typed values applied
// on Enter or when the focus leaves (snapped to the step; refused text restores the value).
#pragma once

#include "engine/ui/line_edit.h"
#include "engine/ui/range.h"

namespace engine {

class SpinBox : public Range {
public:
    SpinBox();
    const char *class_name() const override { return "SpinBox"; }

    void set_prefix(const std::string &prefix);
    void set_suffix(const std::string &suffix);
    void set_editable(bool editable);
    bool is_editable() const { return _editable; }
    LineEdit *line_edit() const { return _edit; }
    // Applies what is typed now.
    void apply();
    Rect2 up_rect() const;
    Rect2 down_rect() const;
    // The value as shown: prefix, number with the step's decimals, suffix.
    std::string displayed_text() const;

protected:
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"SpinBox"}; }
    void _value_changed(double value) override;
    void _size_changed() override;

private:
    void _show_value();
    float _arrows_width() const;
    LineEdit *_edit = nullptr;
    std::string _prefix, _suffix;
    bool _editable = true;
};

}  // namespace engine
