// A control shown over everything else of its canvas layer until dismissed: placed in viewport
// pixels (kept inside the viewport), modal while open, closed by a press beside it or by the
// cancel action, giving the focus back to the control that had it. Hidden when created.
#pragma once

#include "engine/ui/control.h"

namespace engine {

class Popup : public Control {
public:
    Signal<> about_to_popup;
    Signal<> popup_hide;

    Popup();
    const char *class_name() const override { return "Popup"; }

    // Shows at `rect` (viewport pixels; a zero size means the minimum size).
    void popup(const Rect2 &rect = Rect2());
    void popup_centered(const Vector2 &size = Vector2());
    void hide_popup();
    bool is_open() const { return _open; }
    // A press beside the popup closes it (the default); off, it only swallows the press.
    void set_close_on_outside_press(bool close) { _close_outside = close; }

protected:
    void _gui_input(const InputEvent &event) override;
    void _dismiss() override { hide_popup(); }
    void _notification(int what) override;
    // Called after the popup is shown and placed (menus focus their first item here).
    virtual void _popped_up() {}

private:
    bool _open = false;
    bool _close_outside = true;
};

}  // namespace engine
