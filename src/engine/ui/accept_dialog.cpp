/*
 * Builds a popup from a column of title, message and button row, and reports the outcome through
 * two signals. OK and the cancel path both hide the popup before they emit, so handlers run after
 * the dialog was told to close. The confirmation variant adds its button to the same row and
 * shares the cancel path with the input action.
 */
#include "engine/ui/accept_dialog.h"

#include "engine/input/input_map.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

AcceptDialog::AcceptDialog() {
    set_close_on_outside_press(false);
    auto *column = new VBoxContainer();
    column->set_separation(12);
    add_child(column, InternalMode::FRONT);
    _title = new Label();
    _title->set_theme_type_variation("AcceptDialogTitle");
    _title->set_horizontal_alignment(HorizontalAlignment::Center);
    _title->hide();
    column->add_child(_title);
    _text = new Label();
    _text->set_autowrap_mode(TextBreakMode::WordSmart);
    column->add_child(_text);
    _buttons = new HBoxContainer();
    _buttons->set_alignment(BoxContainer::Alignment::Center);
    _buttons->set_separation(16);
    column->add_child(_buttons);
    _ok = new Button("OK");
    _ok->set_custom_minimum_size(Vector2(96, 0));
    _buttons->add_child(_ok);
    _ok->pressed.connect(this, [this]() {
        hide_popup();
        confirmed.emit();
    });
}

void AcceptDialog::set_title(const std::string &title) {
    _title->set_text(title);
    _title->set_visible(!title.empty());
}

void AcceptDialog::set_text(const std::string &text) {
    _text->set_text(text);
}

void AcceptDialog::open(const Vector2 &size) {
    popup_centered(size);
    _ok->grab_focus();
}

void AcceptDialog::_cancel() {
    hide_popup();
    canceled.emit();
}

void AcceptDialog::_gui_input(const InputEvent &event) {
    GuiViewport *viewport = gui_viewport();
    // Events that carry a position are left out, so a mouse button bound to the cancel action
    // can't close the dialog.
    if (viewport && !event.has_position() && event.is_pressed() &&
        viewport->input_map().is_action_pressed(event, InputMap::UI_CANCEL)) {
        accept_event();
        _cancel();
    }
}

ConfirmationDialog::ConfirmationDialog() {
    _cancel_button = new Button("Cancel");
    _cancel_button->set_custom_minimum_size(Vector2(96, 0));
    // The base constructor has already run, so `_buttons` exists and Cancel lands after OK.
    _buttons->add_child(_cancel_button);
    _cancel_button->pressed.connect(this, [this]() { _cancel(); });
}

}  // namespace engine
