// A toggle button with a box before its caption (a tick when on), or a switch for CheckButton.
// The "checked" / "unchecked" theme icons replace the drawn box when a screen sets its own.
#pragma once

#include "engine/ui/button.h"

namespace engine {

class CheckBox : public Button {
public:
    CheckBox() { _init(); }
    explicit CheckBox(const std::string &text) : Button(text) { _init(); }
    const char *class_name() const override { return "CheckBox"; }
    // Where the indicator is drawn, in local pixels.
    Rect2 indicator_rect() const;

protected:
    void _draw() override;
    std::vector<std::string> _theme_types() const override { return {"CheckBox", "Button"}; }
    float _start_reserve() const override;
    virtual Vector2 _indicator_size() const;
    virtual void _draw_indicator(const Rect2 &rect);

private:
    void _init() {
        set_toggle_mode(true);
        set_text_alignment(HorizontalAlignment::Left);
    }
};

class CheckButton final : public CheckBox {
public:
    CheckButton() = default;
    explicit CheckButton(const std::string &text) : CheckBox(text) {}
    const char *class_name() const override { return "CheckButton"; }

protected:
    std::vector<std::string> _theme_types() const override {
        return {"CheckButton", "CheckBox", "Button"};
    }
    Vector2 _indicator_size() const override;
    void _draw_indicator(const Rect2 &rect) override;
};

}  // namespace engine
