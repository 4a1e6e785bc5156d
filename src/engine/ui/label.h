// Shows a text: translated, shaped for its scripts, wrapped by the break mode, cut with an
// ellipsis when it overruns, aligned in its box, with optional outline and shadow. Its minimum
// size is the laid-out text (only the height when it wraps or may be cut).
#pragma once

#include <memory>
#include <string>

#include "engine/text/text_layout.h"
#include "engine/ui/control.h"

namespace engine {

class Label : public Control {
public:
    enum class VerticalAlignment { Top, Center, Bottom, Fill };

    Label() { set_mouse_filter(MouseFilter::Ignore); }
    explicit Label(const std::string &text) : Label() { _text = text; }
    const char *class_name() const override { return "Label"; }

    void set_text(const std::string &text);
    const std::string &text() const { return _text; }
    // The text as shown: translated when auto-translate is on.
    std::string displayed_text() const { return atr(_text); }
    void set_autowrap_mode(TextBreakMode mode);
    TextBreakMode autowrap_mode() const { return _autowrap; }
    void set_text_overrun_behavior(TextOverrun overrun);
    TextOverrun text_overrun_behavior() const { return _overrun; }
    void set_max_lines_visible(int lines);
    void set_horizontal_alignment(HorizontalAlignment alignment);
    HorizontalAlignment horizontal_alignment() const { return _h_align; }
    void set_vertical_alignment(VerticalAlignment alignment);
    void set_text_direction(TextDirection direction);
    // Clip the text to the box instead of growing the minimum width.
    void set_clip_text(bool clip);

    // The laid-out text at the current size (shaped once, laid out again only on changes).
    std::shared_ptr<const TextLayout> layout() const;
    int line_count() const { return layout()->line_count(); }
    // The text's size at a font size and line width (<= 0: unlimited) with this label's break
    // mode and line spacing: the larger of the lines' height and lines x the font's height.
    Vector2 measure(int font_size, float width) const;
    // The largest size from `from` down to `smallest` at which the text fits in `box`; the
    // smallest when none does.
    int fit_font_size(const Vector2 &box, int from, int smallest) const;

protected:
    void _draw() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"Label"}; }
    void _text_changed() override;
    void _size_changed() override;

private:
    std::shared_ptr<const ShapedText> _shape() const;
    TextLayoutOptions _options(int font_size, float width) const;
    std::string _text;
    TextBreakMode _autowrap = TextBreakMode::None;
    TextOverrun _overrun = TextOverrun::None;
    int _max_lines = -1;
    HorizontalAlignment _h_align = HorizontalAlignment::Left;
    VerticalAlignment _v_align = VerticalAlignment::Top;
    TextDirection _direction = TextDirection::Auto;
    bool _direction_set = false;
    bool _clip_text = false;
    mutable std::shared_ptr<const ShapedText> _shaped;
    mutable std::shared_ptr<const TextLayout> _layout;
};

}  // namespace engine
