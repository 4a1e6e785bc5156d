/*
 * Lets a controller user fill in a text field, by asking for the system's virtual keyboard when
 * there is one and otherwise by opening a full-screen key sheet. The sheet edits a separate draft,
 * and the field changes only when finish is called with true. Opening records the field, the scene
 * and the pause state, then pauses the tree and blocks the device setup host; finish undoes this
 * on every way out. A non-null _sheet is the sign that the overlay is open, and most methods
 * return at once without it. While it is open, each frame checks that the field and scene still
 * exist and cancels if they do not.
 */
#include "game/setup/controller_text_entry_overlay.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/input/input.h"
#include "engine/core/input_event.h"
#include "engine/input/key_names.h"
#include "engine/io/unicode.h"
#include "engine/text/font.h"
#include "engine/text/system_fonts.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/text_edit.h"
#include "game/setup/device_setup.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Side;
using engine::Vector2;
namespace style = setup_style;

namespace {

constexpr std::int32_t KEY_BACKSPACE = 8;
// The order must match the CASE, SPACE, ERASE, CANCEL and DONE indices used when the buttons are
// connected, and the count must match the loops over five buttons.
const char *const FOOTER_LABELS[] = {"a/A", "␣", "⌫", "CANCEL", "DONE"};

// Tries the node's own viewport first and then searches from the tree root. The result can be
// null, for instance for a node outside the tree, so callers check it.
engine::GuiViewport *interface_of(const engine::Node &node) {
    if (engine::GuiViewport *viewport = engine::GuiViewport::of(&node)) return viewport;
    return node.tree() ? engine::GuiViewport::of_subtree(node.tree()->root()) : nullptr;
}

// Null, hidden and read-only controls are refused, as is any control that is neither a line nor a
// multi-line edit.
bool is_editable_field(const engine::Control *control) {
    if (!control || !control->is_visible_in_tree()) return false;
    if (const auto *line = dynamic_cast<const engine::LineEdit *>(control))
        return line->is_editable();
    if (const auto *text = dynamic_cast<const engine::TextEdit *>(control))
        return text->is_editable();
    return false;
}

std::string field_text(const engine::Control *control) {
    if (const auto *line = dynamic_cast<const engine::LineEdit *>(control)) return line->text();
    if (const auto *text = dynamic_cast<const engine::TextEdit *>(control)) return text->text();
    return {};
}

// Shifts only a to z, so digits and signs keep their form. For example 'q' is 113, and 113 - 97 +
// 65 = 81 is 'Q'.
std::string key_text(char key, bool uppercase) {
    if (uppercase && key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    return std::string(1, key);
}

}  // namespace

ControllerTextEntryOverlay::ControllerTextEntryOverlay() {
    set_layer(LAYER);
    // The overlay pauses the tree itself, so it has to keep running during a pause or it could
    // never be closed.
    set_process_mode(ProcessMode::ALWAYS);
}

ControllerTextEntryOverlay::~ControllerTextEntryOverlay() = default;

// Returns null for an index out of range, and for every index while the sheet is closed, since
// finish empties the list.
engine::Button *ControllerTextEntryOverlay::key_button(int index) const {
    return index >= 0 && index < static_cast<int>(_keys.size()) ? _keys[std::size_t(index)]
                                                                : nullptr;
}

engine::Button *ControllerTextEntryOverlay::footer_button(int index) const {
    return index >= 0 && index < static_cast<int>(_footer.size()) ? _footer[std::size_t(index)]
                                                                  : nullptr;
}

// Returns true only when the A press was used to start text entry; on false the caller can let the
// press act as usual.
bool ControllerTextEntryOverlay::handle_controller_input(const engine::InputEvent &event) {
    // With the sheet open, A must stay free to press the focused key.
    if (_sheet) return false;
    const auto *button = event.as<engine::InputEventJoypadButton>();
    if (!button || !button->pressed || button->button_index != BUTTON_A) return false;
    engine::GuiViewport *viewport = interface_of(*this);
    engine::Control *focus = viewport ? viewport->focus_owner() : nullptr;
    if (!is_editable_field(focus)) return false;
    engine::Input *input = engine::Input::get();
    if (input && input->has_virtual_keyboard()) {
        // The field itself receives what the system keyboard types.
        engine::Input::VirtualKeyboardRequest request;
        request.text = field_text(focus);
        request.rect = focus->global_rect();
        if (auto *line = dynamic_cast<engine::LineEdit *>(focus)) {
            // A limit of zero on the field means no limit, which the request expresses as -1.
            request.max_length = line->max_length() > 0 ? line->max_length() : -1;
            request.caret_start = request.caret_end = static_cast<int>(line->caret_column());
        } else {
            request.type = engine::Input::VirtualKeyboardType::MultiLine;
        }
        input->show_virtual_keyboard(request);
        return true;
    }
    open_fallback(focus);
    return true;
}

// Does nothing if the sheet is already open, so a second call cannot overwrite the recorded pause
// state with the pause made here.
void ControllerTextEntryOverlay::open_fallback(engine::Control *field) {
    if (_sheet || !is_editable_field(field) || !is_inside_tree()) return;
    engine::SceneTree &scene_tree = *tree();
    _target = field;
    _draft = field_text(field);
    _uppercase = false;
    // _scene alone cannot tell a scene that has gone from one that never existed, as both read as
    // null. This flag keeps the two apart for _same_scene.
    _had_scene = scene_tree.current_scene() != nullptr;
    _scene = scene_tree.current_scene();
    // Has to be read before set_pause below, or finish would always restore a paused tree.
    _paused_before = scene_tree.is_paused();
    _suspended.suspend(scene_tree.current_scene());
    scene_tree.set_pause(true);
    // The host is optional. The block set here is lifted in finish under the same reason.
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_CONTROLLER_TEXT_ENTRY, true);
    _build_sheet();
    _link_focus();
    set_process_input(true);
    set_process(true);
    // Gives a controller user a starting point for moving around. The request is deferred because
    // the sheet was only just added.
    if (engine::Button *q = key_button(10)) q->grab_focus_deferred();
}

void ControllerTextEntryOverlay::_build_sheet() {
    auto *sheet = new engine::PanelContainer();
    sheet->set_name("ControllerTextEntrySheet");
    sheet->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
    sheet->add_theme_stylebox_override("panel", style::box(style::PAGE, style::PAGE, 0, 0, 0, 0));
    sheet->set_process_mode(ProcessMode::ALWAYS);
    // A Latin key grid reads left to right in every interface language.
    sheet->set_layout_direction(engine::Control::LayoutDirection::LeftToRight);
    add_child(sheet);
    // From here on the overlay counts as open. _update_preview and the key handlers rely on the
    // members filled in below.
    _sheet = sheet;
    // Scrolls on screens too short for the keys, keeping the focused key in view.
    auto *scroll = new engine::ScrollContainer();
    scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    scroll->set_follow_focus(true);
    sheet->add_child(scroll);
    auto *centre = new engine::CenterContainer();
    centre->set_h_size_flags(engine::Control::SIZE_EXPAND_FILL);
    centre->set_v_size_flags(engine::Control::SIZE_EXPAND_FILL);
    scroll->add_child(centre);
    engine::GuiViewport *viewport = interface_of(*this);
    // The column is at most 800 wide and otherwise leaves 64 free: a width of 1280 gives 800, a
    // width of 640 gives 576. Without a viewport, 1280 is assumed.
    const float visible = viewport ? viewport->size().x : 1280.0f;
    auto *column = new engine::VBoxContainer();
    column->set_separation(14);
    column->set_custom_minimum_size(Vector2(std::min(800.0f, visible - 64.0f), 0));
    centre->add_child(column);

    _preview = style::make_label("", 26);
    _preview->set_name("Preview");
    // The preview holds the user's own words, which must not be looked up as translatable text.
    _preview->set_auto_translate(false);
    _preview->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _preview->set_max_lines_visible(3);
    _preview->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    _preview->set_custom_minimum_size(Vector2(0, 90));
    auto *preview_box = new engine::PanelContainer();
    preview_box->add_theme_stylebox_override(
        "panel", style::box(style::PANEL, style::MUTED_EDGE, 1, 12, 18, 12));
    preview_box->add_child(_preview);
    column->add_child(preview_box);

    auto *grid = new engine::GridContainer();
    grid->set_columns(COLUMNS);
    grid->add_theme_constant_override("h_separation", 6);
    grid->add_theme_constant_override("v_separation", 6);
    column->add_child(grid);
    // Shared by grid and footer buttons. Translation is off because the labels are characters to
    // type or signs; the word buttons turn it on again afterwards.
    const auto setup_button = [](engine::Button *button) {
        button->set_focus_mode(engine::Control::FocusMode::All);
        button->set_auto_translate(false);
        button->set_custom_minimum_size(Vector2(52, 44));
        button->set_h_size_flags(engine::Control::SIZE_EXPAND_FILL);
        style::style_button(*button, false, 22, 8);
    };
    for (int i = 0; i < KEY_COUNT; ++i) {
        auto *key = new engine::Button(key_text(KEYS[i], false));
        key->set_name(std::string("Key_") + std::to_string(i));
        setup_button(key);
        const char character = KEYS[i];
        // The handler keeps the plain character and reads _uppercase when pressed, so switching
        // case needs no new connections.
        key->pressed.connect(this,
                             [this, character] { type_text(key_text(character, _uppercase)); });
        grid->add_child(key);
        _keys.push_back(key);
    }
    auto *footer = new engine::HBoxContainer();
    footer->set_separation(8);
    column->add_child(footer);
    for (int i = 0; i < 5; ++i) {
        auto *button = new engine::Button(FOOTER_LABELS[i]);
        button->set_name(std::string("Footer_") + std::to_string(i));
        setup_button(button);
        // Must follow setup_button, which turns translation off. Only the word labels, from CANCEL
        // on, are translated.
        button->set_auto_translate(i >= CANCEL);
        footer->add_child(button);
        _footer.push_back(button);
    }
    _footer[CASE]->pressed.connect(this, [this] { toggle_case(); });
    _footer[SPACE]->pressed.connect(this, [this] { type_text(" "); });
    _footer[ERASE]->pressed.connect(this, [this] { erase(); });
    _footer[CANCEL]->pressed.connect(this, [this] { finish(false); });
    _footer[DONE]->pressed.connect(this, [this] { finish(true); });
    style::style_primary_button(*_footer[DONE], 22, 8);
    // The erase sign lives in the symbols face only; the interface face would show a box.
    if (auto symbols = engine::SystemFonts::family_font("Noto Sans Symbols2")) {
        symbols->set_fallbacks({engine::SystemFonts::default_font()});
        _footer[ERASE]->add_theme_font_override("font", symbols);
    }
    _update_preview();
}

// Expects complete rows, so KEY_COUNT has to be a multiple of COLUMNS. The pairing with five
// footer buttons also needs 9 or 10 columns: column / 2 must stay below 5, and 2 * j reaches
// column 8.
void ControllerTextEntryOverlay::_link_focus() {
    // Next and previous run in one ring through all the keys and then the footer, so the last
    // button leads back to the first key.
    std::vector<engine::Control *> order(_keys.begin(), _keys.end());
    order.insert(order.end(), _footer.begin(), _footer.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->set_focus_next(order[(i + 1) % order.size()]);
        // Adding the size before subtracting one keeps the unsigned index from going below zero;
        // for i = 0 it gives the last entry.
        order[i]->set_focus_previous(order[(i + order.size() - 1) % order.size()]);
    }
    const int rows = KEY_COUNT / COLUMNS;
    for (int i = 0; i < KEY_COUNT; ++i) {
        const int row = i / COLUMNS, column = i % COLUMNS;
        engine::Button *key = _keys[std::size_t(i)];
        // Left and right wrap inside the row: from column 0, adding COLUMNS - 1 lands on the last
        // column.
        key->set_focus_neighbor(
            Side::Left, _keys[std::size_t(row * COLUMNS + (column + COLUMNS - 1) % COLUMNS)]);
        key->set_focus_neighbor(Side::Right,
                                _keys[std::size_t(row * COLUMNS + (column + 1) % COLUMNS)]);
        // Two neighbouring columns share a footer button, so columns 4 and 5 both lead to button
        // 2. It serves as the neighbour above the first row and below the last, which makes
        // vertical movement wrap too.
        engine::Button *below_footer = _footer[std::size_t(column / 2)];
        key->set_focus_neighbor(Side::Top,
                                row == 0 ? below_footer : _keys[std::size_t(i - COLUMNS)]);
        key->set_focus_neighbor(Side::Bottom,
                                row == rows - 1 ? below_footer : _keys[std::size_t(i + COLUMNS)]);
    }
    for (int j = 0; j < 5; ++j) {
        engine::Button *button = _footer[std::size_t(j)];
        button->set_focus_neighbor(Side::Left, _footer[std::size_t((j + 4) % 5)]);
        button->set_focus_neighbor(Side::Right, _footer[std::size_t((j + 1) % 5)]);
        // The way back goes to the left column of the pair: button 2 leads up to column 4 of the
        // last row and down to column 4 of the first.
        button->set_focus_neighbor(Side::Top, _keys[std::size_t((rows - 1) * COLUMNS + 2 * j)]);
        button->set_focus_neighbor(Side::Bottom, _keys[std::size_t(2 * j)]);
    }
}

void ControllerTextEntryOverlay::toggle_case() {
    if (!_sheet) return;
    _uppercase = !_uppercase;
    // Only the labels change here; text already in the draft keeps its case.
    for (int i = 0; i < KEY_COUNT; ++i)
        _keys[std::size_t(i)]->set_text(key_text(KEYS[i], _uppercase));
}

// Takes text from the key grid, the space button and a hardware keyboard alike, so the case switch
// applies to all of them.
void ControllerTextEntryOverlay::type_text(const std::string &text) {
    if (!_sheet) return;
    std::string typed = text;
    if (_uppercase) typed = engine::to_upper(typed);
    // Counts characters, not bytes, and refuses the whole text when it does not fit: with a limit
    // of 8 and 8 characters in the draft, one more makes 9 and is dropped. Multi-line fields and a
    // limit of zero are not restricted.
    if (auto *line = dynamic_cast<engine::LineEdit *>(_target.get());
        line && line->max_length() > 0 &&
        engine::utf8_length(_draft) + engine::utf8_length(typed) >
            static_cast<std::size_t>(line->max_length()))
        return;
    _draft += typed;
    _update_preview();
}

void ControllerTextEntryOverlay::erase() {
    if (!_sheet || _draft.empty()) return;
    // Cuts by character, so a letter stored in two bytes goes in one press and the draft stays
    // valid UTF-8. The empty check above is needed because there is no length one below zero.
    _draft = engine::utf8_cut(_draft, engine::utf8_length(_draft) - 1);
    _update_preview();
}

void ControllerTextEntryOverlay::_update_preview() {
    // The bar imitates a caret and exists only in the label; it never becomes part of the draft.
    if (_preview) _preview->set_text(_draft + "│");
}

bool ControllerTextEntryOverlay::_target_alive() const {
    engine::Control *target = _target.get();
    // A field waiting for deletion still has an address but counts as gone, so nothing is written
    // to it.
    return target && !target->is_queued_for_deletion();
}

// If no scene was current at opening there is nothing to compare, and the answer is true.
// Otherwise the recorded scene must still exist and still be the current one.
bool ControllerTextEntryOverlay::_same_scene() const {
    if (!_had_scene) return true;
    engine::Node *scene = _scene.get();
    return scene && tree() && tree()->current_scene() == scene;
}

void ControllerTextEntryOverlay::finish(bool done) {
    if (!_sheet) return;
    _sheet->hide();
    // finish is often called from the pressed signal of a button inside this sheet, so deletion
    // has to wait until that signal has returned.
    _sheet->queue_free();
    // Cleared before any signal goes out below, so that a handler calling back into finish returns
    // at once.
    _sheet = nullptr;
    _preview = nullptr;
    set_process_input(false);
    _suspended.restore();
    const bool same_scene = _same_scene();
    // A field opened from a paused menu returns to a paused menu. If the scene has changed
    // meanwhile, the old state says nothing about the new one, and the tree runs.
    tree()->set_pause(same_scene ? _paused_before : false);
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_CONTROLLER_TEXT_ENTRY, false);
    if (_target_alive() && same_scene) {
        engine::Control *target = _target.get();
        // On cancel the draft is dropped and the field keeps its text, but it still gets the focus
        // back.
        if (done) {
            if (auto *line = dynamic_cast<engine::LineEdit *>(target)) {
                line->set_text(_draft);
                line->set_caret_column(_draft.size());
                // The signals are emitted by hand so that listeners learn of the new text. A
                // single-line field also reports a submit, as if Enter had been pressed in it.
                line->text_changed.emit(_draft);
                line->text_submitted.emit(_draft);
            } else if (auto *text = dynamic_cast<engine::TextEdit *>(target)) {
                text->set_text(_draft);
                text->text_changed.emit();
            }
        }
        // The deferred call holds a weak reference because the field may be deleted before it
        // runs, for example by a handler of the signals above.
        engine::WeakRef<engine::Control> field = _target;
        call_deferred([field] {
            if (field && field->is_visible_in_tree()) field->grab_focus();
        });
    }
    _target.reset();
    // These pointers belong to buttons that are deleted with the sheet, so they must not be kept.
    _keys.clear();
    _footer.clear();
}

void ControllerTextEntryOverlay::_process(double) {
    // Without this, a field or scene that vanished would leave the tree paused and the host
    // blocked until the user closed the sheet.
    if (_sheet && (!_target_alive() || !_same_scene())) finish(false);
}

void ControllerTextEntryOverlay::_input(const engine::InputEvent &event) {
    if (!_sheet) return;
    engine::GuiViewport *viewport = interface_of(*this);
    // Marking the event as handled keeps it from also reaching the focused button or other
    // listeners.
    const auto handled = [this] { tree()->set_input_as_handled(); };
    if (viewport &&
        viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL, true)) {
        handled();
        finish(false);
        return;
    }
    if (const auto *key = event.as<engine::InputEventKey>(); key && key->pressed) {
        // Enter confirms the text instead of pressing whichever key has the focus.
        if (key->keycode == engine::keys::ENTER || key->keycode == engine::keys::KP_ENTER) {
            handled();
            finish(true);
            return;
        }
        if (key->keycode == KEY_BACKSPACE) {
            handled();
            erase();
            return;
        }
        const char32_t character = key->unicode;
        // Values below 32 are control characters, or zero for keys without text such as the
        // arrows. Those and Ctrl or Meta combinations are left unhandled, so focus movement and
        // shortcuts still work.
        if (character >= 32 && !key->ctrl_pressed && !key->meta_pressed) {
            handled();
            std::string text;
            engine::append_utf8(text, character);
            type_text(text);
        }
        return;
    }
    if (const auto *button = event.as<engine::InputEventJoypadButton>();
        button && button->pressed) {
        // Start and X are shortcuts for DONE and erase. Other buttons pass through, which lets A
        // press the focused key and the direction buttons move the focus.
        if (button->button_index == BUTTON_START) {
            handled();
            finish(true);
        } else if (button->button_index == BUTTON_X) {
            handled();
            erase();
        }
    }
}

}  // namespace velmora
