// A push or toggle button with a caption and an optional icon: styles and font colours per
// state from the theme, the icon scaled to `icon_max_width` (or to the button's height with
// `expand_icon`), the caption aligned, clipped, cut with an ellipsis or wrapped. Child controls
// may draw extra content over it; they ignore the mouse by default so clicks reach the button.
#pragma once

#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "engine/text/text_line.h"
#include "engine/ui/base_button.h"

namespace engine {

class Button : public BaseButton {
public:
    Button() = default;
    explicit Button(const std::string &text) { _text = text; }
    const char *class_name() const override { return "Button"; }

    void set_text(const std::string &text);
    const std::string &text() const { return _text; }
    void set_icon(std::shared_ptr<const Texture> icon);
    const std::shared_ptr<const Texture> &icon() const { return _icon; }
    // Flat buttons draw no box until hovered or pressed.
    void set_flat(bool flat);
    bool is_flat() const { return _flat; }
    void set_text_alignment(HorizontalAlignment alignment);
    HorizontalAlignment text_alignment() const { return _alignment; }
    // The icon's side: Left (start), Right (end) or Center (alone in the middle, caption after).
    void set_icon_alignment(HorizontalAlignment alignment);
    void set_expand_icon(bool expand);
    // Clip: the caption never widens the button and is cut at its edge.
    void set_clip_text(bool clip);
    bool is_clipping_text() const { return _clip_text; }
    void set_text_overrun_behavior(TextOverrun overrun);
    void set_autowrap_mode(TextBreakMode mode);
    void set_text_direction(TextDirection direction);

    // The caption as laid out for the current size (for tests and screens that measure).
    std::shared_ptr<const TextLayout> text_layout() const;
    // Where the icon and caption go inside the button, in local pixels.
    Rect2 icon_rect() const;
    Rect2 text_rect() const;

protected:
    void _draw() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"Button"}; }
    void _text_changed() override;
    void _size_changed() override {
        if (_autowrap != TextBreakMode::None) update_minimum_size();
    }
    // The style box of the current draw mode.
    std::shared_ptr<const StyleBox> _current_style() const;
    Color _current_font_color() const;
    // Space kept at the end for subclasses' own drawing (an option button's arrow).
    virtual float _end_reserve() const { return 0.0f; }
    // Space kept at the start (a check box's indicator).
    virtual float _start_reserve() const { return 0.0f; }

private:
    struct Placement {
        Rect2 icon, text;
    };
    Placement _place() const;
    Vector2 _icon_size(float available_height) const;
    void _prepare(float width) const;
    std::string _text;
    std::shared_ptr<const Texture> _icon;
    bool _flat = false;
    HorizontalAlignment _alignment = HorizontalAlignment::Center;
    HorizontalAlignment _icon_alignment = HorizontalAlignment::Left;
    bool _expand_icon = false;
    bool _clip_text = false;
    TextOverrun _overrun = TextOverrun::None;
    TextBreakMode _autowrap = TextBreakMode::None;
    TextDirection _direction = TextDirection::Auto;
    mutable TextLine _line;
};

}  // namespace engine
