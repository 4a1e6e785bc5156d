// The five pages of the settings overlay: the touch, camera and audio pages, and the keyboard
// and controller pages with their binding rows and capture prompt. Each control hands its change
// to GameSettings; the pages only ever show what GameSettings holds.
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "engine/io/translation_server.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "game/core/game_settings.h"
#include "game/core/language_catalog.h"
#include "game/play/touch_control_surface.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Vector2;
namespace style = setup_style;

namespace {

// Runs parallel to MODE_IDS, and to the captions array in _build_touch_page: entry i of each
// describes the same movement mode. Both loops that use them count to a fixed 3, so a new mode
// means extending the three arrays and both loops together.
constexpr const char *MODE_BUTTONS[] = {"Mode4Button", "Mode8Button", "ModeJoystickButton"};
constexpr const char *MODE_IDS[] = {"dpad_4", "dpad_8", "joystick"};

// Rounds to the nearest whole number because a stored fraction times 100 can land just below it. A
// camera speed of 1.15 comes back as 114.99999999999999, which a plain cast would show as 114%,
// while lround gives 115%. The longest int with its sign, the percent sign and the terminator take
// 13 characters, so 16 are enough.
std::string percent(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(value)));
    return text;
}

// Hands back a panel that has no parent yet. The caller adds it to its page or overlay, and
// registers it with _named if the layout code has to find it later.
engine::PanelContainer *panel() {
    auto *box = new engine::PanelContainer();
    box->add_theme_stylebox_override("panel",
                                     style::box(style::PANEL, style::MUTED_EDGE, 1, 14, 22, 18));
    return box;
}

engine::Label *heading(const std::string &text) {
    return style::make_label(text, 22);
}

// Wraps at word boundaries, so a long sentence takes the width of its column instead of forcing
// the column wider. Two of these labels, MovementModeHelp and CameraModeHelp, get their text from
// the sync methods, since it depends on the mode chosen.
engine::Label *help(const std::string &text) {
    auto *label = style::make_label(text, 14, style::MUTED_TEXT);
    label->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    return label;
}

// Shared look of the check buttons. It also sets the minimum size, so a caller that wants another
// one must set it after this call, as the audio page does.
void style_toggle(engine::CheckButton &toggle, int font_size) {
    toggle.set_focus_mode(engine::Control::FocusMode::All);
    toggle.set_autowrap_mode(engine::TextBreakMode::WordSmart);
    toggle.add_theme_font_size_override("font_size", font_size);
    auto focus = style::box(engine::Color(0, 0, 0, 0), style::FOCUS_GOLD, 2, 8);
    // With the centre left undrawn, the focus box adds just a gold outline and does not paint over
    // the toggle's text or check mark.
    focus->draw_center = false;
    toggle.add_theme_stylebox_override("focus", focus);
    toggle.add_theme_color_override("check_color", style::ACCENT);
    toggle.set_custom_minimum_size(Vector2(0, 48));
}

}  // namespace

// ---- building ----

engine::Control *ControlSettingsOverlay::_build_touch_page() {
    // Builds the page in two halves, a live preview and the options, and returns it for the caller
    // to place. The full-screen editor made further down is different: it is added to the overlay
    // right here. Values are not filled in during building; _sync_touch_page does that once
    // _set_up is true.
    auto *page = _named(new engine::HBoxContainer(), "TouchPage");
    page->set_separation(18);
    auto *preview = _named(panel(), "PreviewPanel");
    preview->set_h_size_flags(SIZE_EXPAND_FILL);
    page->add_child(preview);
    auto *preview_column = new engine::VBoxContainer();
    preview_column->set_separation(10);
    preview->add_child(preview_column);
    preview_column->add_child(heading("TOUCH CONTROLS"));
    preview_column->add_child(
        help("Drag the movement and camera controls to where your thumbs "
             "rest. Changes apply at once."));
    // This surface and the one in the full-screen editor show the same layout. They are wired
    // together in one loop below, and both are refreshed from GameSettings by _sync_touch_page, so
    // a change made on one can appear on the other.
    auto *preview_surface = _named(new TouchControlSurface(), "TouchPreviewSurface");
    preview_surface->set_v_size_flags(SIZE_EXPAND_FILL);
    preview_surface->set_custom_minimum_size(Vector2(0, 220));
    preview_column->add_child(preview_surface);
    // Created here but added to the options column after the sliders and toggles, which puts both
    // buttons at its foot.
    auto *edit = _named(new engine::Button("EDIT LAYOUT FULL SCREEN"), "EditFullscreenButton");
    auto *reset = _named(new engine::Button("RESET TOUCH CONTROLS"), "ResetTouchButton");

    auto *options = _named(panel(), "OptionsPanel");
    options->set_h_size_flags(SIZE_EXPAND_FILL);
    page->add_child(options);
    auto *column = new engine::VBoxContainer();
    column->set_separation(12);
    options->add_child(column);
    column->add_child(style::make_label("MOVEMENT", 13, style::ACCENT));
    auto *modes = new engine::HBoxContainer();
    modes->set_separation(8);
    column->add_child(modes);
    const char *captions[] = {"4-WAY PAD", "8-WAY PAD", "JOYSTICK"};
    for (int i = 0; i < 3; ++i) {
        auto *button = _named(new engine::Button(captions[i]), MODE_BUTTONS[i]);
        button->set_toggle_mode(true);
        button->set_focus_mode(FocusMode::All);
        button->set_h_size_flags(SIZE_EXPAND_FILL);
        button->set_custom_minimum_size(Vector2(0, 46));
        // An owned copy for the handler, which runs long after this loop has ended.
        const std::string mode = MODE_IDS[i];
        // A toggle button flips its own pressed state when clicked, so clicking the mode already
        // in use would leave it looking switched off. The direct resync puts the three buttons
        // back in line with GameSettings, whether or not the setter reports a change.
        button->pressed.connect(this, [this, mode] {
            if (GameSettings *settings = _settings()) settings->set_touch_mode(mode);
            _sync_touch_page();
        });
        modes->add_child(button);
    }
    column->add_child(_named(help(""), "MovementModeHelp"));

    // One slider with its caption and value label. The limits are in percent, while the setter
    // takes a fraction: 75 to 155 becomes 0.75 to 1.55 for the size, and 0 to 42 becomes 0 to 0.42
    // for the spacing. The member pointer lets one handler serve the three settings.
    struct SliderRow {
        const char *caption, *slider, *value;
        double min, max;
        void (GameSettings::*setter)(double, bool);
    };
    const SliderRow sliders[] = {
        {"CONTROL SIZE", "TouchSizeSlider", "TouchSizeValue", 75, 155,
         &GameSettings::set_touch_scale},
        {"ARROW SPACING", "TouchSpacingSlider", "TouchSpacingValue", 0, 42,
         &GameSettings::set_touch_spacing},
        {"OPACITY", "TouchOpacitySlider", "TouchOpacityValue", 30, 100,
         &GameSettings::set_touch_opacity},
    };
    for (const SliderRow &entry : sliders) {
        auto *row = new engine::HBoxContainer();
        column->add_child(row);
        auto *caption = style::make_label(entry.caption, 13, style::MUTED_TEXT);
        caption->set_h_size_flags(SIZE_EXPAND_FILL);
        row->add_child(caption);
        auto *value = _named(style::make_label("", 14), entry.value);
        // The text is a number put together in code, so it is kept out of automatic translation.
        value->set_auto_translate(false);
        row->add_child(value);
        auto *slider = _named(new engine::HSlider(), entry.slider);
        // The range is set before value_changed is connected. If narrowing the range moves the
        // slider's starting value, that move cannot reach GameSettings and overwrite the player's
        // choice.
        slider->set_min(entry.min);
        slider->set_max(entry.max);
        slider->set_step(1);
        slider->set_focus_mode(FocusMode::All);
        slider->set_custom_minimum_size(Vector2(0, 32));
        column->add_child(slider);
        const auto setter = entry.setter;
        // The label is written straight from the slider, so the number follows the thumb during a
        // drag without waiting for a settings signal. Dividing by 100 undoes the percent scale:
        // 120 shows as 120% and is passed on as 1.2. _sync_touch_page does the reverse with the
        // same factor, so the two must change together.
        slider->value_changed.connect(this, [this, value, setter](double v) {
            value->set_text(percent(v));
            if (GameSettings *settings = _settings()) (settings->*setter)(v / 100.0, false);
        });
    }

    auto *toggles = _named(new engine::VBoxContainer(), "Toggles");
    column->add_child(toggles);
    auto *hide_all =
        _named(new engine::CheckButton("Hide all touch controls"), "HideTouchControls");
    style_toggle(*hide_all, 15);
    toggles->add_child(hide_all);
    auto *hint =
        style::make_label("Use your keyboard or controller to open Pause.", 13, style::MUTED_TEXT);
    hint->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    toggles->add_child(hint);
    // Has no effect to offer while the controls are hidden altogether, so _sync_touch_page
    // disables it as long as HideTouchControls is on. Its own pressed state still shows the stored
    // value.
    auto *always = _named(new engine::CheckButton("Keep touch controls visible with a keyboard or "
                                                  "controller"),
                          "AlwaysShowTouchToggle");
    auto *haptics = _named(new engine::CheckButton("Vibration feedback"), "HapticsToggle");
    for (engine::CheckButton *toggle : {always, haptics}) {
        style_toggle(*toggle, 14);
        toggles->add_child(toggle);
    }
    hide_all->toggled.connect(this, [this](bool on) {
        if (GameSettings *settings = _settings()) settings->set_touch_hidden(on);
    });
    always->toggled.connect(this, [this](bool on) {
        if (GameSettings *settings = _settings()) settings->set_touch_always_visible(on);
    });
    // Switching vibration on gives a short sample of it; switching it off stays still. The sync
    // methods set this toggle with set_pressed_no_signal, so opening or refreshing the sheet does
    // not make the device buzz.
    haptics->toggled.connect(this, [this](bool on) {
        if (GameSettings *settings = _settings()) settings->set_touch_haptics_enabled(on);
        if (on) {
            if (engine::Input *input = engine::Input::get()) input->vibrate_handheld(18, 0.25f);
        }
    });
    for (engine::Button *button : {edit, reset}) {
        button->set_focus_mode(FocusMode::All);
        button->set_custom_minimum_size(Vector2(0, 46));
        style::style_button(*button, false, 14);
        column->add_child(button);
    }
    reset->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings()) settings->reset_touch_layout();
    });

    // The full-screen layout editor: hidden unless editing.
    auto *editor = _named(new engine::PanelContainer(), "TouchFullscreenEditor");
    editor->add_theme_stylebox_override("panel",
                                        style::box(style::PAGE, style::PAGE, 0, 0, 24, 18));
    editor->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    editor->hide();
    add_child(editor);
    auto *editor_column = new engine::VBoxContainer();
    editor->add_child(editor_column);
    editor_column->add_child(heading("EDIT TOUCH LAYOUT"));
    auto *editor_surface = _named(new TouchControlSurface(), "TouchFullscreenSurface");
    editor_surface->set_v_size_flags(SIZE_EXPAND_FILL);
    editor_column->add_child(editor_surface);
    // Both surfaces get the same handlers, so it makes no difference to GameSettings where the
    // player drags. Edit mode is on for both, and their own haptics are off.
    for (TouchControlSurface *surface : {preview_surface, editor_surface}) {
        surface->edit_mode = true;
        surface->haptics_enabled = false;
        // Reports during a drag go to set_touch_anchor, and save_settings is called when the
        // surface reports the layout as committed, so a drag need not write the file at every
        // step. A group other than "camera" is treated as "move".
        surface->layout_changed.connect(this, [this](std::string group, Vector2 anchor) {
            if (GameSettings *settings = _settings())
                settings->set_touch_anchor(group == "camera" ? "camera" : "move", anchor, false);
        });
        surface->layout_committed.connect(this, [this] {
            if (GameSettings *settings = _settings()) settings->save_settings();
        });
        // Whether a surface may take touches depends on it being visible in the tree, so the rule
        // is worked out again whenever either of them is shown or hidden.
        surface->visibility_changed.connect(this, [this] { _sync_touch_surface_input(); });
    }
    auto *done = _named(new engine::Button("DONE"), "FullscreenDoneButton");
    done->set_focus_mode(FocusMode::All);
    done->set_custom_minimum_size(Vector2(160, 48));
    style::style_primary_button(*done, 15);
    editor_column->add_child(done);
    // The alpha is set to 0 before show(), otherwise the editor could appear at full strength for
    // a frame before the fade begins. Focus goes to DONE after the editor is visible, so a
    // keyboard or controller player starts inside the editor and not on the page beneath it.
    edit->pressed.connect(this, [this, editor, done] {
        editor->set_modulate(engine::Color(1, 1, 1, 0));
        editor->show();
        auto fade = editor->create_tween();
        fade->tween_method<float>(
                editor,
                [editor](const float &a) { editor->set_modulate(engine::Color(1, 1, 1, a)); }, 0.0f,
                1.0f, 0.16)
            ->set_trans(engine::TweenTransition::TRANS_CUBIC)
            ->set_ease(engine::TweenEase::EASE_OUT);
        done->grab_focus();
    });
    done->pressed.connect(this, [this, editor] {
        // Ignores a press that arrives when the editor is already hidden, so that no fade starts
        // and focus is not pulled back to the page.
        if (!editor->is_visible()) return;
        // Saved before the fade starts, so the stored layout does not depend on the animation
        // reaching its end.
        if (GameSettings *settings = _settings()) settings->save_settings();
        auto fade = editor->create_tween();
        fade->tween_method<float>(
                editor,
                [editor](const float &a) { editor->set_modulate(engine::Color(1, 1, 1, a)); }, 1.0f,
                0.0f, 0.12)
            ->set_trans(engine::TweenTransition::TRANS_QUAD)
            ->set_ease(engine::TweenEase::EASE_IN);
        // Runs after the fade step of the same tween. Hiding has to wait until then, or the fade
        // would not be seen. The alpha goes back to 1 so that the hidden editor is not left
        // transparent, and focus returns to the button that opened it.
        fade->tween_callback(
            [this, editor] {
                editor->hide();
                editor->set_modulate(engine::Color(1, 1, 1, 1));
                if (auto *button = find_control("EditFullscreenButton")) button->grab_focus();
            },
            editor);
    });
    return page;
}

// Panel, Margin and Column are plain names, but _update_responsive_layout looks up "Margin" and
// "Column" and expects the ones made here. Registering another control under either name would
// replace the entry and send this page's spacing to the wrong control.
engine::Control *ControlSettingsOverlay::_build_camera_page() {
    auto *page = _named(new engine::VBoxContainer(), "CameraPage");
    auto *box = _named(panel(), "Panel");
    page->add_child(box);
    auto *margin = _named(new engine::MarginContainer(), "Margin");
    box->add_child(margin);
    auto *column = _named(new engine::VBoxContainer(), "Column");
    margin->add_child(column);
    column->add_child(heading("CAMERA"));
    column->add_child(style::make_label("TOUCH CAMERA CONTROL", 13, style::ACCENT));
    auto *modes = new engine::HBoxContainer();
    modes->set_separation(8);
    column->add_child(modes);
    auto *buttons = _named(new engine::Button("TWO BUTTONS"), "CameraButtonsButton");
    auto *stick = _named(new engine::Button("CAMERA STICK"), "CameraJoystickButton");
    for (engine::Button *button : {buttons, stick}) {
        button->set_toggle_mode(true);
        button->set_focus_mode(FocusMode::All);
        button->set_h_size_flags(SIZE_EXPAND_FILL);
        button->set_custom_minimum_size(Vector2(0, 46));
        modes->add_child(button);
    }
    // Like the movement modes, these are toggle buttons that flip themselves on a click. The
    // resync afterwards makes exactly one of the two look pressed, even when the player clicks the
    // mode already in use.
    buttons->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings()) settings->set_touch_camera_mode("buttons", false);
        _sync_camera_page();
    });
    stick->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings())
            settings->set_touch_camera_mode("joystick", false);
        _sync_camera_page();
    });
    column->add_child(_named(help(""), "CameraModeHelp"));
    auto *row = new engine::HBoxContainer();
    column->add_child(row);
    auto *caption = style::make_label("TURNING SPEED", 13, style::MUTED_TEXT);
    caption->set_h_size_flags(SIZE_EXPAND_FILL);
    row->add_child(caption);
    auto *value = _named(style::make_label("", 14), "CameraSpeedValue");
    value->set_auto_translate(false);
    row->add_child(value);
    auto *speed = _named(new engine::HSlider(), "CameraSpeedSlider");
    // Percent again, in steps of 5: the handler below turns 40 to 200 into a speed factor of 0.4
    // to 2.0. The range comes before the connection for the same reason as on the touch page.
    speed->set_min(40);
    speed->set_max(200);
    speed->set_step(5);
    speed->set_focus_mode(FocusMode::All);
    speed->set_custom_minimum_size(Vector2(0, 44));
    column->add_child(speed);
    speed->value_changed.connect(this, [this, value](double v) {
        value->set_text(percent(v));
        if (GameSettings *settings = _settings()) settings->set_camera_speed(v / 100.0, false);
    });
    auto *invert =
        _named(new engine::CheckButton("Reverse camera direction"), "InvertCameraToggle");
    style_toggle(*invert, 15);
    column->add_child(invert);
    invert->toggled.connect(this, [this](bool on) {
        if (GameSettings *settings = _settings()) settings->set_camera_inverted(on);
    });
    auto *reset = _named(new engine::Button("RESET CAMERA"), "ResetCameraButton");
    reset->set_focus_mode(FocusMode::All);
    reset->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*reset, false, 14);
    column->add_child(reset);
    // Puts back two buttons, normal speed (1.0, shown as 100%) and the unreversed direction. The
    // page is then refreshed by a direct call, so the controls are right whatever signals the
    // three setters send.
    reset->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings()) {
            settings->set_touch_camera_mode("buttons", false);
            settings->set_camera_speed(1.0, false);
            settings->set_camera_inverted(false, false);
        }
        _sync_camera_page();
    });
    return page;
}

// Fills one device's page with a row for each entry in GameSettings::INPUT_ACTIONS, in that order.
// It is called once per device, and a device string other than "keyboard" is handled as the
// controller. The buttons start without text; _sync_binding_labels writes the current binding on
// them.
void ControlSettingsOverlay::_build_binding_rows(engine::BoxContainer *box,
                                                 const std::string &device) {
    // A reference, so the rows are stored in the overlay's own map. That map is how the button for
    // an action is found again, both to refresh its text and to resize it.
    auto &buttons = device == "keyboard" ? _keyboard_buttons : _controller_buttons;
    for (std::string_view action_view : GameSettings::INPUT_ACTIONS) {
        // Turned into an owned string because it is used as a map key and captured by the handler,
        // which outlives this loop.
        const std::string action(action_view);
        auto *row = new engine::HBoxContainer();
        row->set_separation(18);
        row->set_custom_minimum_size(Vector2(0, 48));
        box->add_child(row);
        // An action without an entry in ACTION_LABELS shows its id, so the row is still built and
        // can still be bound.
        auto it = GameSettings::ACTION_LABELS.find(action);
        auto *label =
            style::make_label(it == GameSettings::ACTION_LABELS.end() ? action : it->second, 13);
        label->set_h_size_flags(SIZE_EXPAND_FILL);
        label->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
        row->add_child(label);
        // The keyboard rows and the controller rows both add to this one list, so it holds two
        // labels for each action once both pages are built.
        _binding_labels.push_back(label);
        auto *button = new engine::Button();
        // These names are set directly and not through _named, because the lookup goes by device
        // and action. The prefix keeps the two buttons of one action apart.
        button->set_name(std::string(device == "keyboard" ? "Keyboard_" : "Controller_") + action);
        // The text is the binding as GameSettings words it, such as the name of a key, and is
        // shown as it comes.
        button->set_auto_translate(false);
        button->set_focus_mode(FocusMode::All);
        button->set_default_cursor_shape(CursorShape::PointingHand);
        button->set_custom_minimum_size(Vector2(230, 44));
        style::style_button(*button, false, 14);
        // The handler holds copies of the device and the action, since both go out of scope while
        // the button lives on. The press only starts the capture; the binding itself changes
        // later, and the new text arrives through input_settings_changed.
        button->pressed.connect(this, [this, device, action] { begin_capture(device, action); });
        row->add_child(button);
        buttons[action] = button;
    }
}

engine::Control *ControlSettingsOverlay::_build_keyboard_page() {
    auto *page = _named(new engine::VBoxContainer(), "KeyboardPage");
    page->set_separation(14);
    auto *box = panel();
    page->add_child(box);
    auto *column = new engine::VBoxContainer();
    column->set_separation(12);
    box->add_child(column);
    column->add_child(heading("KEYBOARD"));
    // The help text sits in a box of its own, so that _update_responsive_layout can hide it in the
    // compact layout and leave its room to the binding rows.
    auto *info = _named(new engine::VBoxContainer(), "Info");
    column->add_child(info);
    info->add_child(
        help("Choose an action, then press the key you want for it. Escape cancels. "
             "A key can serve several actions."));
    auto *setup = _named(new engine::Button("GUIDED KEYBOARD SETUP"), "KeyboardSetupButton");
    setup->set_focus_mode(FocusMode::All);
    setup->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*setup, false, 14);
    column->add_child(setup);
    // The guided setup is not part of this sheet. While it is open, _device_setup_open keeps the
    // touch surfaces from taking touches.
    setup->pressed.connect(this, [this] { _request_device_setup("keyboard"); });
    auto *invert =
        _named(new engine::CheckButton("Reverse camera with the keyboard"), "KeyboardInvertToggle");
    style_toggle(*invert, 14);
    column->add_child(invert);
    invert->toggled.connect(this, [this](bool on) {
        if (GameSettings *settings = _settings())
            settings->set_device_camera_inverted("keyboard", on);
    });
    auto *rows = _named(new engine::VBoxContainer(), "KeyboardBindingsBox");
    column->add_child(rows);
    _build_binding_rows(rows, "keyboard");
    auto *reset = _named(new engine::Button("RESET KEYBOARD"), "ResetKeyboardButton");
    reset->set_focus_mode(FocusMode::All);
    reset->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*reset, false, 14);
    column->add_child(reset);
    reset->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings()) settings->reset_keyboard_bindings();
    });
    return page;
}

engine::Control *ControlSettingsOverlay::_build_controller_page() {
    // Two panels side by side, the profile on the left and the binding rows on the right.
    // _update_responsive_layout turns this same container vertical when the sheet is narrower than
    // 940, so nothing has to be rebuilt on a resize.
    auto *page = _named(new engine::HBoxContainer(), "ControllerPage");
    page->set_separation(18);
    auto *profiles_panel = panel();
    page->add_child(profiles_panel);
    auto *profiles = _named(new engine::VBoxContainer(), "Profiles");
    profiles->set_separation(12);
    profiles->set_custom_minimum_size(Vector2(300, 0));
    profiles_panel->add_child(profiles);
    profiles->add_child(heading("CONTROLLER"));
    auto *status = _named(style::make_label("", 14), "ControllerStatus");
    // _sync_controller_status translates the sentence before it puts in the number, so the
    // finished text must not go through translation a second time.
    status->set_auto_translate(false);
    profiles->add_child(status);
    profiles->add_child(style::make_label("PROFILE", 12, style::MUTED_TEXT));
    auto *list = _named(new engine::OptionButton(), "ControllerProfile");
    list->set_focus_mode(FocusMode::All);
    list->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*list, false, 14);
    profiles->add_child(list);
    // The position in this vector is the item index in the list: index 2 is "stick_triggers". The
    // handler below and _sync_binding_labels both rely on that, so the list must be filled from
    // this vector and in this order. Each id also needs an entry in CONTROLLER_PROFILE_LABELS,
    // because at() throws when the key is missing.
    _profile_ids = {"dual_stick", "dpad_triggers", "stick_triggers", "custom"};
    for (const std::string &id : _profile_ids)
        list->add_item(GameSettings::CONTROLLER_PROFILE_LABELS.at(id));
    list->item_selected.connect(this, [this](int index) {
        // Guards the vector lookup against an index outside the list, including a negative one,
        // before it is cast to an unsigned type.
        if (index < 0 || index >= static_cast<int>(_profile_ids.size())) return;
        if (GameSettings *settings = _settings())
            settings->set_controller_profile(_profile_ids[static_cast<std::size_t>(index)]);
    });
    auto *setup = _named(new engine::Button("GUIDED CONTROLLER SETUP"), "ControllerSetupButton");
    setup->set_focus_mode(FocusMode::All);
    setup->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*setup, false, 14);
    profiles->add_child(setup);
    setup->pressed.connect(this, [this] { _request_device_setup("controller"); });
    auto *invert = _named(new engine::CheckButton("Reverse camera with a controller"),
                          "ControllerInvertToggle");
    style_toggle(*invert, 14);
    profiles->add_child(invert);
    invert->toggled.connect(this, [this](bool on) {
        if (GameSettings *settings = _settings())
            settings->set_device_camera_inverted("controller", on);
    });

    auto *bindings = _named(panel(), "Bindings");
    bindings->set_h_size_flags(SIZE_EXPAND_FILL);
    page->add_child(bindings);
    // This margin and the column in it get their names through set_name and stay out of _controls.
    // The camera page has registered "Margin" and "Column" there, and _named would overwrite those
    // entries.
    auto *margin = new engine::MarginContainer();
    margin->set_name("Margin");
    bindings->add_child(margin);
    auto *column = new engine::VBoxContainer();
    column->set_name("Column");
    column->set_separation(12);
    margin->add_child(column);
    column->add_child(style::make_label("BUTTONS", 13, style::ACCENT));
    auto *scroll = _named(new engine::ScrollContainer(), "Scroll");
    scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    // Moving focus down the rows with keys or a controller scrolls the focused button into view.
    // Without it, focus could go to a row the player cannot see.
    scroll->set_follow_focus(true);
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    column->add_child(scroll);
    auto *rows = _named(new engine::VBoxContainer(), "ControllerBindingsBox");
    rows->set_h_size_flags(SIZE_EXPAND_FILL);
    scroll->add_child(rows);
    _build_binding_rows(rows, "controller");
    auto *reset = _named(new engine::Button("RESET CONTROLLER"), "ResetControllerButton");
    reset->set_focus_mode(FocusMode::All);
    reset->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*reset, false, 14);
    // Added to the column and not to the scrolled rows, so the reset button stays in view wherever
    // the list is scrolled.
    column->add_child(reset);
    reset->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings()) settings->reset_controller_bindings();
    });
    return page;
}

// Music and sound effects have the same controls, so one loop builds both blocks from a table. The
// names in the table are the ones _sync_audio_page looks up.
engine::Control *ControlSettingsOverlay::_build_audio_page() {
    auto *page = _named(new engine::VBoxContainer(), "AudioPage");
    auto *box = panel();
    page->add_child(box);
    auto *column = new engine::VBoxContainer();
    column->set_separation(12);
    box->add_child(column);
    column->add_child(heading("AUDIO"));
    struct Row {
        const char *caption, *toggle, *slider, *value;
        bool music;
    };
    for (const Row &entry : {Row{"MUSIC", "MusicEnabled", "MusicVolume", "MusicValue", true},
                             Row{"SOUND EFFECTS", "SfxEnabled", "SfxVolume", "SfxValue", false}}) {
        auto *row = new engine::HBoxContainer();
        column->add_child(row);
        auto *caption = style::make_label(entry.caption, 15);
        caption->set_h_size_flags(SIZE_EXPAND_FILL);
        caption->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
        row->add_child(caption);
        auto *toggle = _named(new engine::CheckButton("ON"), entry.toggle);
        style_toggle(*toggle, 14);
        // Replaces the minimum size that style_toggle has just set, so this line must stay after
        // that call. The fixed width of 120 keeps the row steady when the text changes between ON
        // and OFF.
        toggle->set_custom_minimum_size(Vector2(120, 48));
        row->add_child(toggle);
        auto *value_row = new engine::HBoxContainer();
        column->add_child(value_row);
        auto *volume = style::make_label("VOLUME", 13, style::MUTED_TEXT);
        volume->set_h_size_flags(SIZE_EXPAND_FILL);
        value_row->add_child(volume);
        auto *value = _named(style::make_label("", 14), entry.value);
        value->set_auto_translate(false);
        value_row->add_child(value);
        auto *slider = _named(new engine::HSlider(), entry.slider);
        slider->set_min(0);
        slider->set_max(100);
        slider->set_step(1);
        slider->set_focus_mode(FocusMode::All);
        slider->set_custom_minimum_size(Vector2(0, 36));
        column->add_child(slider);
        // Copied out of the table entry, because the entries are temporaries that are gone when
        // the loop ends, while the two handlers keep running.
        const bool music = entry.music;
        toggle->toggled.connect(this, [this, music](bool on) {
            if (GameSettings *settings = _settings()) {
                if (music)
                    settings->set_music_enabled(on);
                else
                    settings->set_sfx_enabled(on);
            }
        });
        // Unlike the touch and camera sliders, this handler does not write the value label. The
        // number is set by _sync_audio_page, which runs on audio_settings_changed, so it shows the
        // volume GameSettings holds and not the raw slider position.
        slider->value_changed.connect(this, [this, music](double v) {
            if (GameSettings *settings = _settings()) {
                if (music)
                    settings->set_music_volume(v / 100.0);
                else
                    settings->set_sfx_volume(v / 100.0);
            }
        });
    }
    auto *reset = _named(new engine::Button("RESET AUDIO"), "ResetAudioButton");
    reset->set_focus_mode(FocusMode::All);
    reset->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*reset, false, 14);
    column->add_child(reset);
    reset->pressed.connect(this, [this] {
        if (GameSettings *settings = _settings()) settings->reset_audio();
    });
    return page;
}

// Built once, hidden, and reused for each capture: begin_capture fills in the texts and shows it,
// cancel_capture hides it. It is a child of the overlay, so it covers the sidebar as well as the
// page.
void ControlSettingsOverlay::_build_capture_overlay() {
    auto *overlay = _named(new engine::Control(), "CaptureOverlay");
    overlay->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // Stops clicks from reaching the page underneath while a key or button is being waited for.
    // The shade drawn over it ignores the mouse, so that this control is the one that takes them.
    overlay->set_mouse_filter(MouseFilter::Stop);
    overlay->hide();
    add_child(overlay);
    auto *shade = new engine::PanelContainer();
    shade->add_theme_stylebox_override(
        "panel", style::box(engine::Color(0.01f, 0.04f, 0.07f, 0.78f), engine::Color(0, 0, 0, 0), 0,
                            0, 0, 0));
    shade->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    shade->set_mouse_filter(MouseFilter::Ignore);
    overlay->add_child(shade);
    auto *card = panel();
    card->set_anchors_and_offsets_preset(PRESET_CENTER);
    // The card's height follows its text. Growing both ways on each axis keeps it centred, where
    // growing one way would push it down or to the right.
    card->set_grow_direction(true, GrowDirection::Both);
    card->set_grow_direction(false, GrowDirection::Both);
    card->set_custom_minimum_size(Vector2(420, 0));
    overlay->add_child(card);
    auto *column = new engine::VBoxContainer();
    column->set_separation(14);
    card->add_child(column);
    auto *title = _named(style::make_label("", 24, style::ACCENT), "CaptureTitle");
    title->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    column->add_child(title);
    auto *hint = _named(style::make_label("", 15, style::MUTED_TEXT), "CaptureHint");
    hint->set_auto_translate(false);
    hint->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    column->add_child(hint);
    auto *cancel = _named(new engine::Button("CANCEL"), "CaptureCancel");
    // Click focus keeps keyboard and controller navigation off this button. During a capture those
    // inputs are meant to become the new binding, not to move focus or press CANCEL.
    cancel->set_focus_mode(FocusMode::Click);
    cancel->set_custom_minimum_size(Vector2(0, 46));
    style::style_button(*cancel, false, 14);
    column->add_child(cancel);
    cancel->pressed.connect(this, [this] { cancel_capture(true); });
}

// Carries changes back from GameSettings to the controls, whoever made them. The pages must
// already be built when these signals arrive, because the input handler uses the two invert
// toggles without a null check.
void ControlSettingsOverlay::_connect_settings() {
    if (GameSettings *settings = _settings()) {
        settings->touch_settings_changed.connect(this, [this] { _sync_touch_page(); });
        // Refreshes the touch page as well as the binding texts. The invert toggles are set
        // without a signal; otherwise their toggled handlers would write the value back to
        // GameSettings from within its own change signal.
        settings->input_settings_changed.connect(this, [this] {
            _sync_binding_labels();
            _sync_touch_page();
            auto *keyboard =
                dynamic_cast<engine::CheckButton *>(find_control("KeyboardInvertToggle"));
            auto *controller =
                dynamic_cast<engine::CheckButton *>(find_control("ControllerInvertToggle"));
            if (GameSettings *s = _settings()) {
                keyboard->set_pressed_no_signal(s->camera_inverted_for_device("keyboard"));
                controller->set_pressed_no_signal(s->camera_inverted_for_device("controller"));
            }
        });
        settings->audio_settings_changed.connect(this, [this] { _sync_audio_page(); });
    }
    if (engine::Input *input = engine::Input::get()) {
        // The status line is updated on both connecting and disconnecting. Focus is moved just in
        // one case: a controller was plugged in, the sheet is visible and nothing has focus. The
        // new controller then has a place to start from, and a player who is already on some
        // control is not pulled away.
        input->joy_connection_changed.connect(this, [this](int, bool connected) {
            _sync_controller_status();
            if (!connected || !is_visible()) return;
            engine::GuiViewport *viewport = gui_viewport();
            if (viewport && viewport->focus_owner()) return;
            if (auto *tab = find_control("ControllerTabButton")) tab->grab_focus_deferred();
        });
    }
}

// ---- resync ----

void ControlSettingsOverlay::_sync_all() {
    // Before set-up the controls do not exist, and the lookups below use their results directly.
    // The camera page has no call of its own here, because _sync_touch_page ends by refreshing it.
    if (!_set_up) return;
    _sync_touch_page();
    _sync_binding_labels();
    _sync_audio_page();
    _sync_controller_status();
    GameSettings *settings = _settings();
    if (settings) {
        dynamic_cast<engine::CheckButton *>(find_control("KeyboardInvertToggle"))
            ->set_pressed_no_signal(settings->camera_inverted_for_device("keyboard"));
        dynamic_cast<engine::CheckButton *>(find_control("ControllerInvertToggle"))
            ->set_pressed_no_signal(settings->camera_inverted_for_device("controller"));
    }
    if (auto *privacy = find_control("PrivacyOptionsButton")) privacy->show();
    _sync_language_caption();
}

void ControlSettingsOverlay::_sync_language_caption() {
    GameSettings *settings = _settings();
    auto *selector = dynamic_cast<engine::Button *>(find_control("LanguageSelector"));
    // Checks the selector itself and not _set_up, so an early call does nothing.
    if (!settings || !selector) return;
    selector->set_text(LanguageCatalog::native_name(settings->language()));
}

void ControlSettingsOverlay::_sync_touch_page() {
    // Writes the touch settings to the controls, and nothing in the other direction. The setters
    // used here are the ones without a signal, because an ordinary set would run the change
    // handlers, which call GameSettings, which may signal back into this method.
    if (!_set_up) return;
    GameSettings *settings = _settings();
    if (!settings) return;
    for (int i = 0; i < 3; ++i) {
        auto *button = dynamic_cast<engine::Button *>(find_control(MODE_BUTTONS[i]));
        const bool on = settings->touch_mode() == MODE_IDS[i];
        button->set_pressed_no_signal(on);
        // Restyled along with the pressed state, as the look of the chosen mode comes from the
        // second argument and does not follow the button by itself.
        style::style_button(*button, on, 14);
    }
    dynamic_cast<engine::Label *>(find_control("MovementModeHelp"))
        ->set_text(settings->touch_mode() == "joystick"
                       ? "Small moves give gentle input. Push the stick outward for full power. "
                         "Reverse to brake; release to coast."
                       : "Press arrows for full power. Slide into the center for fine control. "
                         "Reverse to brake; release to coast.");
    // Each base name gives two controls: "TouchSize" becomes "TouchSizeSlider" and
    // "TouchSizeValue". The names must match the slider table in _build_touch_page. A stored scale
    // of 1.2 sets the slider to 120 and the label to 120%.
    const std::pair<const char *, double> values[] = {{"TouchSize", settings->touch_scale()},
                                                      {"TouchSpacing", settings->touch_spacing()},
                                                      {"TouchOpacity", settings->touch_opacity()}};
    for (const auto &[name, value] : values) {
        const std::string base(name);
        dynamic_cast<engine::Range *>(find_control(base + "Slider"))
            ->set_value_no_signal(value * 100.0);
        dynamic_cast<engine::Label *>(find_control(base + "Value"))
            ->set_text(percent(value * 100.0));
    }
    // Both surfaces are brought up to date, including the one that is hidden at the moment, so the
    // full-screen editor opens with the current layout.
    for (const char *name : {"TouchPreviewSurface", "TouchFullscreenSurface"}) {
        if (auto *surface = dynamic_cast<TouchControlSurface *>(find_control(name)))
            surface->sync_from_settings(settings);
    }
    auto *hide_all = dynamic_cast<engine::CheckButton *>(find_control("HideTouchControls"));
    auto *always = dynamic_cast<engine::CheckButton *>(find_control("AlwaysShowTouchToggle"));
    hide_all->set_pressed_no_signal(settings->touch_hidden());
    always->set_pressed_no_signal(settings->touch_always_visible());
    always->set_disabled(settings->touch_hidden());
    dynamic_cast<engine::CheckButton *>(find_control("HapticsToggle"))
        ->set_pressed_no_signal(settings->touch_haptics_enabled());
    // The camera settings for touch have no connection of their own in _connect_settings, so their
    // page is refreshed from here.
    _sync_camera_page();
}

void ControlSettingsOverlay::_sync_camera_page() {
    GameSettings *settings = _settings();
    if (!_set_up || !settings) return;
    // A mode other than "joystick" shows as two buttons, so one of the two choices is marked
    // whatever string is stored.
    const bool stick = settings->touch_camera_mode() == "joystick";
    auto *buttons = dynamic_cast<engine::Button *>(find_control("CameraButtonsButton"));
    auto *joystick = dynamic_cast<engine::Button *>(find_control("CameraJoystickButton"));
    buttons->set_pressed_no_signal(!stick);
    joystick->set_pressed_no_signal(stick);
    style::style_button(*buttons, !stick, 14);
    style::style_button(*joystick, stick, 14);
    dynamic_cast<engine::Range *>(find_control("CameraSpeedSlider"))
        ->set_value_no_signal(settings->camera_speed() * 100.0);
    dynamic_cast<engine::Label *>(find_control("CameraSpeedValue"))
        ->set_text(percent(settings->camera_speed() * 100.0));
    dynamic_cast<engine::CheckButton *>(find_control("InvertCameraToggle"))
        ->set_pressed_no_signal(settings->camera_inverted());
    dynamic_cast<engine::Label *>(find_control("CameraModeHelp"))
        ->set_text(stick ? "Drag the camera stick left or right. Move it farther to turn faster."
                         : "Hold the left or right camera button to turn. Release to stop.");
}

void ControlSettingsOverlay::_sync_audio_page() {
    GameSettings *settings = _settings();
    if (!_set_up || !settings) return;
    // A table of control names with the values to show, read from GameSettings before the loop
    // starts. The volumes are fractions: 0.8 puts the slider at 80 and the label at 80%.
    const struct {
        const char *toggle, *slider, *value;
        bool on;
        double volume;
    } rows[] = {
        {"MusicEnabled", "MusicVolume", "MusicValue", settings->music_enabled(),
         settings->music_volume()},
        {"SfxEnabled", "SfxVolume", "SfxValue", settings->sfx_enabled(), settings->sfx_volume()}};
    for (const auto &row : rows) {
        auto *toggle = dynamic_cast<engine::CheckButton *>(find_control(row.toggle));
        // Set without a signal, so a refresh does not call set_music_enabled or set_sfx_enabled
        // again. The word on the toggle is then changed by hand, since the button does not choose
        // between ON and OFF itself.
        toggle->set_pressed_no_signal(row.on);
        toggle->set_text(row.on ? "ON" : "OFF");
        dynamic_cast<engine::Range *>(find_control(row.slider))
            ->set_value_no_signal(row.volume * 100);
        dynamic_cast<engine::Label *>(find_control(row.value))->set_text(percent(row.volume * 100));
    }
}

void ControlSettingsOverlay::_sync_binding_labels() {
    GameSettings *settings = _settings();
    if (!_set_up || !settings) return;
    for (const auto &[action, button] : _keyboard_buttons)
        button->set_text(settings->keyboard_binding_text(action));
    for (const auto &[action, button] : _controller_buttons)
        button->set_text(settings->controller_binding_text(action));
    auto *list = dynamic_cast<engine::OptionButton *>(find_control("ControllerProfile"));
    // Finds the list position of the stored profile. If the id is not among _profile_ids, nothing
    // is selected and the list keeps the item it had.
    for (std::size_t i = 0; i < _profile_ids.size(); ++i) {
        if (_profile_ids[i] == settings->controller_profile()) list->select(static_cast<int>(i));
    }
}

void ControlSettingsOverlay::_sync_controller_status() {
    auto *status = dynamic_cast<engine::Label *>(find_control("ControllerStatus"));
    if (!status) return;
    engine::Input *input = engine::Input::get();
    // No input service counts as no controller, so both cases lead to the same red message.
    const int count = input ? static_cast<int>(input->get_connected_joypads().size()) : 0;
    if (count == 0) {
        status->set_text(engine::tr("NO CONTROLLER CONNECTED"));
        status->add_theme_color_override("font_color", style::ALERT_RED);
        return;
    }
    // The whole sentence is translated first, in a singular or a plural form, and the number goes
    // in afterwards, so a translation can put it where its grammar needs it. Two controllers turn
    // "%d CONTROLLERS READY" into "2 CONTROLLERS READY". A translation without %d is shown
    // unchanged and is not handed to a format function.
    std::string pattern = engine::tr(count == 1 ? "%d CONTROLLER READY" : "%d CONTROLLERS READY");
    if (auto at = pattern.find("%d"); at != std::string::npos)
        pattern.replace(at, 2, std::to_string(count));
    status->set_text(pattern);
    status->add_theme_color_override("font_color", style::READY_GREEN);
}

void ControlSettingsOverlay::_sync_touch_surface_input() {
    // Works the answer out from the current state instead of switching it on and off, so it can be
    // called after any change and in any order. Both conditions matter: a surface can still be
    // visible under an open language picker or device setup, and must not react to touches meant
    // for them.
    const bool free = !_sub_overlay_open() && !_device_setup_open;
    for (const char *name : {"TouchPreviewSurface", "TouchFullscreenSurface"}) {
        auto *surface = dynamic_cast<TouchControlSurface *>(find_control(name));
        if (!surface) continue;
        // Disabling lets go of any touch the surface holds.
        surface->set_controls_enabled(free && surface->is_visible_in_tree());
    }
}

// ---- capture ----

void ControlSettingsOverlay::begin_capture(const std::string &device, const std::string &action) {
    // Starts waiting for input for one action and shows the prompt. As in _build_binding_rows, a
    // device other than "keyboard" means the controller. The row's button is remembered through a
    // weak reference, so that cancel_capture can give it focus again if it still exists.
    _capture.begin(device, action);
    _capture_source =
        device == "keyboard" ? keyboard_binding_button(action) : controller_binding_button(action);
    dynamic_cast<engine::Label *>(find_control("CaptureTitle"))
        ->set_text(device == "keyboard" ? "PRESS A KEY" : "MOVE OR PRESS A CONTROL");
    auto it = GameSettings::ACTION_LABELS.find(action);
    // The pattern is translated with %s in place, then the translated action label is put on its
    // first line. Replacing by search means a translation that lacks %s still shows, just without
    // the label. An action without a label appears under its id.
    std::string hint = engine::tr("%s\nESC / VIEW TO CANCEL");
    if (auto at = hint.find("%s"); at != std::string::npos)
        hint.replace(at, 2,
                     engine::tr(it == GameSettings::ACTION_LABELS.end() ? action : it->second));
    dynamic_cast<engine::Label *>(find_control("CaptureHint"))->set_text(hint);
    // Shown last, after both texts are set, so the prompt does not appear with the wording of the
    // previous capture.
    find_control("CaptureOverlay")->show();
}

void ControlSettingsOverlay::cancel_capture(bool return_focus) {
    _capture.end();
    // The reference is copied and the member cleared before the deferred call runs. A capture
    // begun in between can then set _capture_source anew without changing where this one returns
    // focus.
    engine::WeakRef<engine::Control> source = _capture_source;
    _capture_source.reset();
    if (auto *overlay = find_control("CaptureOverlay")) overlay->hide();
    if (!return_focus) return;
    // Focus returns once the current event has been dealt with, not in the middle of it. By then
    // the button may be gone or its page hidden, so both are checked again, and focus is left
    // alone if either is the case.
    call_deferred([source] {
        if (source && source->is_visible_in_tree()) source->grab_focus();
    });
}

// ---- size rules ----

void ControlSettingsOverlay::_update_responsive_layout() {
    // The lookups below are used without null checks, so nothing may run before the sheet is
    // built. The method sets both variants of each value, which lets the sheet grow and shrink any
    // number of times without leftovers from the previous size.
    if (!_set_up) return;
    const Vector2 area = size();
    // The width limits are nested: narrow implies stacked, and stacked implies compact. A sheet of
    // 1000 by 700 is just compact, 900 by 700 is also stacked, and 700 by 700 is all three. Height
    // counts for compact alone, so 1280 by 600 is compact but keeps its columns side by side.
    _narrow = area.x < 780;
    _compact = area.x < 1100 || area.y < 620;
    _stacked = area.x < 940;
    const auto constant = [](engine::Control *control, const char *name, int value) {
        control->add_theme_constant_override(name, value);
    };
    auto *safe = find_control("SafeMargin");
    constant(safe, "margin_left", _compact ? 12 : 24);
    constant(safe, "margin_right", _compact ? 12 : 24);
    constant(safe, "margin_top", _compact ? 12 : 18);
    constant(safe, "margin_bottom", _compact ? 12 : 18);
    find_control("Sidebar")->set_custom_minimum_size(Vector2(_compact ? 178 : 220, 0));
    find_control("Title")->add_theme_font_size_override("font_size", _compact ? 22 : 27);
    auto *sidebar_margin = find_control("SidebarMargin");
    for (const char *side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        constant(sidebar_margin, side, _compact ? 12 : 18);
    constant(find_control("SidebarContent"), "separation", _compact ? 6 : 10);
    constant(find_control("Tabs"), "separation", _compact ? 4 : 6);
    for (const auto &[page, tab] : _tabs) {
        tab->set_custom_minimum_size(Vector2(0, _compact ? 44 : 50));
        // The font size is part of the button style, so the tabs are styled again here, and the
        // active page has to be passed along or its tab would lose its highlight.
        style::style_button(*tab, page == _active_page, _compact ? 11 : 13);
    }
    const float binding_width = _compact ? 160 : 230;
    for (auto *map : {&_keyboard_buttons, &_controller_buttons}) {
        for (const auto &[action, button] : *map)
            button->set_custom_minimum_size(Vector2(binding_width, 44));
    }
    find_control("Info")->set_visible(!_compact);
    // Stacked, the panel has the full width to itself and needs no minimum. Side by side it keeps
    // 300, or 260 when compact, which covers widths from 940 to below 1100 as well as wide sheets
    // that are less than 620 high.
    find_control("Profiles")
        ->set_custom_minimum_size(Vector2(_stacked ? 0 : (_compact ? 260 : 300), 0));
    // The camera page's margin, as that is the one registered under this name. The margin on the
    // controller page is not touched here.
    auto *camera_margin = find_control("Margin");
    for (const char *side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        constant(camera_margin, side, _compact ? 16 : 24);
    constant(find_control("Column"), "separation", _compact ? 10 : 14);
    find_control("CameraSpeedSlider")->set_custom_minimum_size(Vector2(0, _compact ? 36 : 44));

    auto *touch = dynamic_cast<engine::BoxContainer *>(find_control("TouchPage"));
    // Turns the row of two panels into a column by changing the direction of the same container,
    // so the controls keep their state, connections and focus order in the tree.
    touch->set_vertical(_narrow);
    // The minimum follows the direction: stacked vertically the preview needs a height to stay
    // usable, side by side it needs a width. The other axis is set to 0 so that the limit from the
    // previous layout does not linger.
    find_control("PreviewPanel")
        ->set_custom_minimum_size(_narrow ? Vector2(0, 210) : Vector2(240, 0));
    find_control("OptionsPanel")->set_custom_minimum_size(_narrow ? Vector2() : Vector2(310, 0));
    auto *controller = dynamic_cast<engine::BoxContainer *>(find_control("ControllerPage"));
    controller->set_vertical(_stacked);
    // A scroll container does not ask for the height of its content, so without a minimum the rows
    // could be squeezed to nothing. It gets more when stacked, where the profile panel above
    // competes for the same height.
    find_control("Scroll")->set_custom_minimum_size(Vector2(0, _stacked ? 160 : 120));
}

}  // namespace velmora
