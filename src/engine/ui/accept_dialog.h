// A modal message with a title and an OK button (and Cancel for ConfirmationDialog): centred
// over the screen, a press beside it does nothing, accept on OK emits `confirmed`, Cancel or the
// cancel action emits `canceled`; either closes it and gives the focus back.
#pragma once

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/popup_panel.h"

namespace engine {

class AcceptDialog : public PopupPanel {
public:
    Signal<> confirmed;
    Signal<> canceled;

    AcceptDialog();
    const char *class_name() const override { return "AcceptDialog"; }

    void set_title(const std::string &title);
    void set_text(const std::string &text);
    Button *ok_button() const { return _ok; }
    Label *title_label() const { return _title; }
    Label *text_label() const { return _text; }
    // Opens centred, at least `size`, with the focus on OK.
    void open(const Vector2 &size = Vector2(360, 0));

protected:
    void _gui_input(const InputEvent &event) override;
    std::vector<std::string> _theme_types() const override {
        return {"AcceptDialog", "PopupPanel"};
    }
    void _cancel();
    HBoxContainer *_buttons = nullptr;

private:
    Label *_title = nullptr;
    Label *_text = nullptr;
    Button *_ok = nullptr;
};

class ConfirmationDialog : public AcceptDialog {
public:
    ConfirmationDialog();
    const char *class_name() const override { return "ConfirmationDialog"; }
    Button *cancel_button() const { return _cancel_button; }

private:
    Button *_cancel_button = nullptr;
};

}  // namespace engine
