/*
 * Keeps a pending choice, `_profile` and `_inverted`, apart from GameSettings until the player
 * confirms it. `_build` makes the fixed widget tree, while `open` loads the stored choice and
 * refills the device-dependent left column. Profile and camera buttons change only the pending
 * values, after which `_refresh` carries them into the button styles, the device drawing and the
 * hint. `_relayout` derives sizes from the sheet's own size and ends in `_refresh`, since button
 * fonts depend on the scale too. Saving and keeping both end in `_close`, whose `_closing` flag
 * turns further choices and input away until the next `open`.
 */
#include "game/setup/device_setup_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/io/translation_server.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/scroll_container.h"
#include "game/core/game_settings.h"
#include "game/setup/device_setup_art.h"
#include "game/setup/setup_input.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Side;
using engine::Vector2;
namespace style = setup_style;

namespace {

// The order here is the display order and, through `_choices`, the focus order. An id needs
// matching entries in `detail_line`, the label tables and the preset tables of GameSettings;
// otherwise it shows the custom texts and previews no bindings.
const std::vector<std::string> KEYBOARD_PROFILES = {"arrows", "wasd", "zqsd"};
const std::vector<std::string> CONTROLLER_PROFILES = {"dual_stick", "dpad_triggers",
                                                      "stick_triggers"};

}  // namespace

// The sheet starts hidden, and `_input` ignores events while it is not visible, so it stays inert
// until `open`. Stopping the mouse keeps clicks from reaching controls behind it, and the process
// mode keeps it working while the tree is paused.
DeviceSetupOverlay::DeviceSetupOverlay() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::Stop);
    set_process_mode(ProcessMode::ALWAYS);
    hide();
}

// Returns the untranslated source text, which callers pass through `tr`. The last line serves
// "custom" and equally any id not listed above it.
std::string DeviceSetupOverlay::detail_line(const std::string &profile) {
    if (profile == "arrows") return "Move: arrow keys   /   Camera: Q and D";
    if (profile == "wasd") return "Move: W A S D   /   Camera: Q and E";
    if (profile == "zqsd") return "Move: Z Q S D   /   Camera: A and E";
    if (profile == "dual_stick") return "Move: left stick or D-pad   /   Camera: right stick";
    if (profile == "dpad_triggers") return "Move: D-pad   /   Camera: left and right triggers";
    if (profile == "stick_triggers")
        return "Move: left stick   /   Camera: left and right triggers";
    return "Keep your current custom button assignments.";
}

// Looked up afresh on each call and null when the service is not registered. Callers check for
// that, so the sheet still opens and closes without settings.
GameSettings *DeviceSetupOverlay::_settings() const {
    return services().find<GameSettings>();
}

void DeviceSetupOverlay::_ready() {
    _build();
    set_process_input(true);
}

// Creates the parts that are the same for both devices. The profile buttons and camera controls
// are left to `_rebuild_choices`, because they depend on the device being opened.
void DeviceSetupOverlay::_build() {
    _margin = new engine::MarginContainer();
    _margin->set_name("Margin");
    _margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    add_child(_margin);
    _page = new engine::VBoxContainer();
    _page->set_name("Page");
    _margin->add_child(_page);

    _connection = style::make_label("", 13, style::ACCENT);
    _connection->set_name("ConnectionLabel");
    // `refresh_connection` translates and assembles this text itself, so the label must not look
    // the finished line up as a translation key again. The hint and the profile buttons follow the
    // same rule.
    _connection->set_auto_translate(false);
    _page->add_child(_connection);
    _header = style::make_label("", 36);
    _header->set_name("Header");
    _page->add_child(_header);
    _description = style::make_label(
        "Choose a layout and camera direction. Press the highlighted controls to try them.", 16,
        style::MUTED_TEXT);
    _description->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _page->add_child(_description);

    // The left column gets its width as a minimum size in `_relayout`; the preview expands into
    // whatever remains of the row.
    _row = new engine::HBoxContainer();
    _row->set_name("Body");
    _row->set_v_size_flags(SIZE_EXPAND_FILL);
    _page->add_child(_row);
    _choices_scroll = new engine::ScrollContainer();
    _choices_scroll->set_name("ChoicesScroll");
    _choices_scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    // Keeps the focused choice in view when focus moves by keys or controller and the column is
    // taller than the sheet.
    _choices_scroll->set_follow_focus(true);
    _row->add_child(_choices_scroll);
    _choices_box = new engine::VBoxContainer();
    _choices_box->set_name("Choices");
    _choices_box->set_h_size_flags(SIZE_EXPAND_FILL);
    _choices_scroll->add_child(_choices_box);

    auto *right = new engine::VBoxContainer();
    right->set_name("Preview");
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    _row->add_child(right);
    _art = new DeviceSetupArt();
    _art->set_name("DeviceIllustration");
    _art->set_v_size_flags(SIZE_EXPAND_FILL);
    right->add_child(_art);
    _hint = style::make_label("", 16, style::TEXT);
    _hint->set_name("Hint");
    _hint->set_auto_translate(false);
    _hint->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _hint->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    right->add_child(_hint);

    _reminder = style::make_label(
        "You can change every key, camera direction and this profile anytime in Settings.", 14,
        style::MUTED_TEXT);
    _reminder->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _page->add_child(_reminder);

    _footer = new engine::HBoxContainer();
    _footer->set_name("Footer");
    _page->add_child(_footer);
    _keep = new engine::Button("KEEP CURRENT");
    _keep->set_name("KeepCurrentButton");
    _keep->set_focus_mode(FocusMode::All);
    _keep->pressed.connect(this, [this] { keep_current(); });
    _footer->add_child(_keep);
    // An expanding empty control pushes the save button to the far right and leaves the keep
    // button on the left.
    auto *spacer = new engine::Control();
    spacer->set_h_size_flags(SIZE_EXPAND_FILL);
    spacer->set_mouse_filter(MouseFilter::Ignore);
    _footer->add_child(spacer);
    _save = new engine::Button("SAVE & CONTINUE");
    _save->set_name("SaveDeviceButton");
    _save->set_focus_mode(FocusMode::All);
    _save->pressed.connect(this, [this] { save_setup(); });
    _footer->add_child(_save);
    resized.connect(this, [this] { _relayout(); });
}

// Restarts the sheet for a device, dropping any pending choice of an earlier opening in favour of
// the stored one. `replay` marks a voluntary visit: the left button then reads CANCEL, and leaving
// through it records nothing.
void DeviceSetupOverlay::open(const std::string &device_type, bool replay) {
    if (!_page) _build();
    _device_type = device_type;
    _replay = replay;
    _closing = false;
    GameSettings *settings = _settings();
    if (settings) {
        _profile = device_type == "keyboard" ? settings->keyboard_profile()
                                             : settings->controller_profile();
        _inverted = settings->camera_inverted_for_device(device_type);
    }
    _header->set_text(device_type == "keyboard" ? "Find your keys." : "Make it your controller.");
    _keep->set_text(replay ? "CANCEL" : "KEEP CURRENT");
    // Must come before `_relayout` and `_refresh`, which use the camera row and buttons created
    // here, and before the focus request, which searches the new `_choices`.
    _rebuild_choices();
    show();
    _relayout();
    refresh_connection();
    _refresh();
    if (engine::Button *button = profile_button(_profile)) button->grab_focus_deferred();
}

std::vector<std::string> DeviceSetupOverlay::profile_ids() const {
    std::vector<std::string> ids;
    for (const auto &[id, button] : _choices) ids.push_back(id);
    return ids;
}

engine::Button *DeviceSetupOverlay::profile_button(const std::string &profile) const {
    for (const auto &[id, button] : _choices) {
        if (id == profile) return button;
    }
    return nullptr;
}

// The label table is chosen by the current device, so `_device_type` must be set before the
// buttons are built. An id without a label, "custom" for instance, falls back to "CUSTOM".
std::string DeviceSetupOverlay::_profile_title(const std::string &profile) const {
    const auto &labels = _device_type == "keyboard" ? GameSettings::KEYBOARD_PROFILE_LABELS
                                                    : GameSettings::CONTROLLER_PROFILE_LABELS;
    auto it = labels.find(profile);
    return it == labels.end() ? "CUSTOM" : it->second;
}

// Frees the whole left column and builds it anew. `_choices`, `_normal`, `_reversed` and the
// camera labels point into that column, so pointers taken before this call must not be kept.
void DeviceSetupOverlay::_rebuild_choices() {
    for (engine::Node *child : _choices_box->children()) child->free();
    _choices.clear();
    std::vector<std::string> ids =
        _device_type == "keyboard" ? KEYBOARD_PROFILES : CONTROLLER_PROFILES;
    GameSettings *settings = _settings();
    const std::string stored = !settings                    ? std::string()
                               : _device_type == "keyboard" ? settings->keyboard_profile()
                                                            : settings->controller_profile();
    // The custom choice is offered only when it is already the stored profile. A keyboard stored
    // as "custom" thus lists arrows, wasd, zqsd, custom; one stored as "wasd" lists just the three
    // presets.
    if (stored == "custom") ids.push_back("custom");
    for (const std::string &id : ids) {
        auto *button = new engine::Button();
        button->set_name("Profile_" + id);
        button->set_auto_translate(false);
        button->set_text_alignment(engine::HorizontalAlignment::Left);
        button->set_autowrap_mode(engine::TextBreakMode::WordSmart);
        button->set_focus_mode(FocusMode::All);
        button->set_text(engine::tr(_profile_title(id)) + "\n" + engine::tr(detail_line(id)));
        // The id is captured by value because the button outlives the local `ids` list.
        button->pressed.connect(this, [this, id] { choose_profile(id); });
        _choices_box->add_child(button);
        _choices.emplace_back(id, button);
    }
    _camera_caption = style::make_label("CAMERA DIRECTION", 13, style::ACCENT);
    _choices_box->add_child(_camera_caption);
    _camera_row = new engine::HBoxContainer();
    _choices_box->add_child(_camera_row);
    _normal = new engine::Button("NORMAL");
    _normal->set_name("NormalCameraButton");
    _reversed = new engine::Button("REVERSED");
    _reversed->set_name("ReverseCameraButton");
    for (engine::Button *button : {_normal, _reversed}) {
        button->set_focus_mode(FocusMode::All);
        button->set_h_size_flags(SIZE_EXPAND_FILL);
        _camera_row->add_child(button);
    }
    _normal->pressed.connect(this, [this] { choose_camera(false); });
    _reversed->pressed.connect(this, [this] { choose_camera(true); });
    _camera_note =
        style::make_label("Normal follows the camera controls. Reversed turns the opposite way.",
                          13, style::MUTED_TEXT);
    _camera_note->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _choices_box->add_child(_camera_note);
    // The deferred call can run after the owner has freed the sheet, so it holds a weak reference
    // and does nothing in that case.
    engine::WeakRef<DeviceSetupOverlay> self(this);
    call_deferred([self] {
        if (self) self->_link_focus_ring();
    });
}

// Links the controls into one closed loop: profiles, normal, reversed, save, keep. Up, left and
// "previous" step back; down, right and "next" step forward, so focus cannot leave the sheet by
// these links.
void DeviceSetupOverlay::_link_focus_ring() {
    std::vector<engine::Control *> ring;
    for (const auto &[id, button] : _choices) ring.push_back(button);
    ring.insert(ring.end(), {_normal, _reversed, _save, _keep});
    const std::size_t count = ring.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Adding `count` first keeps the unsigned index from wrapping below zero. With three
        // profiles the ring has 7 entries: entry 0 gets (0 + 7 - 1) % 7 = 6, the keep button, as
        // its predecessor, and entry 6 gets 7 % 7 = 0 as its successor.
        engine::Control *previous = ring[(i + count - 1) % count];
        engine::Control *next = ring[(i + 1) % count];
        ring[i]->set_focus_previous(previous);
        ring[i]->set_focus_neighbor(Side::Top, previous);
        ring[i]->set_focus_neighbor(Side::Left, previous);
        ring[i]->set_focus_next(next);
        ring[i]->set_focus_neighbor(Side::Bottom, next);
        ring[i]->set_focus_neighbor(Side::Right, next);
    }
}

// Ignores ids that have no button now, so "dual_stick" has no effect while the keyboard sheet is
// open.
void DeviceSetupOverlay::choose_profile(const std::string &profile) {
    if (_closing || !profile_button(profile)) return;
    _profile = profile;
    _refresh();
}

void DeviceSetupOverlay::choose_camera(bool inverted) {
    if (_closing) return;
    _inverted = inverted;
    _refresh();
}

// Brings everything that shows the pending choice up to date without writing to the settings. It
// needs the camera buttons from `_rebuild_choices` and reads `_scale` as `_relayout` last left it.
void DeviceSetupOverlay::_refresh() {
    const int font = style::scaled(16, _scale);
    const int small = style::scaled(15, _scale);
    for (const auto &[id, button] : _choices) style::style_button(*button, id == _profile, font);
    style::style_button(*_normal, !_inverted, small);
    style::style_button(*_reversed, _inverted, small);
    style::style_primary_button(*_save, small);
    style::style_button(*_keep, false, small);

    // Only the map of the current device is filled; the other is passed on empty. Custom bindings
    // exist in the settings alone, while presets come from the static tables, so a preset can be
    // previewed before it is stored.
    GameSettings::KeyBindings keys;
    GameSettings::ControllerBindings pads;
    GameSettings *settings = _settings();
    if (_device_type == "keyboard") {
        if (_profile == "custom" && settings) {
            keys = settings->keyboard_bindings();
        } else if (auto it = GameSettings::KEYBOARD_PRESETS.find(_profile);
                   it != GameSettings::KEYBOARD_PRESETS.end()) {
            keys = it->second;
        }
    } else {
        if (_profile == "custom" && settings) {
            pads = settings->controller_bindings();
        } else if (auto it = GameSettings::CONTROLLER_PRESETS.find(_profile);
                   it != GameSettings::CONTROLLER_PRESETS.end()) {
            pads = it->second;
        }
    }
    _art->configure(_device_type, keys, pads, _inverted, _profile);
    _hint->set_text(
        engine::tr(detail_line(_profile)) + "\n" +
        engine::tr(_inverted ? "Camera turns are reversed." : "Camera turns follow the controls."));
}

void DeviceSetupOverlay::refresh_connection() {
    if (!_connection) return;
    const bool connected = setup_input::device_connected(*this, _device_type);
    const bool keyboard = _device_type == "keyboard";
    if (connected) {
        _connection->set_text(engine::tr(keyboard
                                             ? "KEYBOARD CONNECTED   /   YOUR CONTROL SETUP"
                                             : "CONTROLLER CONNECTED   /   YOUR CONTROL SETUP"));
        return;
    }
    std::string line = engine::tr("%s SETUP   /   Reconnect your device to try it live");
    // The placeholder is replaced after translation, so each language may put the device name
    // where its grammar wants it. In English the keyboard line begins "KEYBOARD SETUP". A
    // translation without the placeholder is shown unchanged.
    if (auto at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, engine::tr(keyboard ? "KEYBOARD" : "CONTROLLER"));
    _connection->set_text(line);
}

void DeviceSetupOverlay::save_setup() {
    if (_closing) return;
    if (GameSettings *settings = _settings()) {
        // "custom" means the bindings already stored, so there is no preset to apply and only the
        // camera direction is written.
        if (_profile != "custom") {
            if (_device_type == "keyboard")
                settings->set_keyboard_profile(_profile, false);
            else
                settings->set_controller_profile(_profile, false);
        }
        settings->set_device_camera_inverted(_device_type, _inverted, false);
        settings->complete_device_setup(_device_type);
    }
    _close(true);
}

// On a first setup, keeping the current controls also marks the device as set up. A cancelled
// replay leaves the settings untouched. The cancel action in `_input` takes this same path.
void DeviceSetupOverlay::keep_current() {
    if (_closing) return;
    if (!_replay) {
        if (GameSettings *settings = _settings()) settings->complete_device_setup(_device_type);
    }
    _close(false);
}

// The flag is set before `finished` is emitted, so a handler that calls back into save or keep
// cannot close the sheet a second time.
void DeviceSetupOverlay::_close(bool saved) {
    _closing = true;
    hide();
    finished.emit(saved);
}

void DeviceSetupOverlay::_input(const engine::InputEvent &event) {
    if (!is_visible_in_tree() || _closing) return;
    // The drawing sees the event before the cancel check, so the cancel input is observed as well.
    _art->observe_input(event);
    engine::GuiViewport *viewport = gui_viewport();
    if (viewport && viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL)) {
        // Marked as handled before closing, because closing emits `finished` and the owner may
        // then remove the sheet from the tree.
        tree()->set_input_as_handled();
        keep_current();
    }
}

void DeviceSetupOverlay::_relayout() {
    if (!_page) return;
    _scale = style::layout_scale(size(), 0.7f, 1.35f);
    const auto px = [this](float value) { return style::scaled(value, _scale); };
    for (const char *side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        _margin->add_theme_constant_override(side, px(32));
    _page->set_separation(px(14));
    _row->set_separation(px(28));
    _choices_box->set_separation(px(10));
    _camera_row->set_separation(px(10));
    // The choices take 41 percent of the width: 410 units on a sheet 1000 wide.
    _choices_scroll->set_custom_minimum_size(Vector2(std::floor(size().x * 0.41f), 0));
    _connection->add_theme_font_size_override("font_size", px(13));
    _header->add_theme_font_size_override("font_size", px(36));
    _description->add_theme_font_size_override("font_size", px(16));
    _reminder->add_theme_font_size_override("font_size", px(14));
    _hint->add_theme_font_size_override("font_size", px(16));
    _hint->set_custom_minimum_size(Vector2(0, float(px(48))));
    _camera_caption->add_theme_font_size_override("font_size", px(13));
    _camera_note->add_theme_font_size_override("font_size", px(13));
    for (const auto &[id, button] : _choices)
        button->set_custom_minimum_size(Vector2(0, float(px(64))));
    for (engine::Button *button : {_normal, _reversed, _save, _keep})
        button->set_custom_minimum_size(Vector2(float(px(180)), float(px(45))));
    // Replaces the minimum width just set in the loop. The two camera buttons expand to share
    // their row, and a fixed width could force the column wider than its share.
    _normal->set_custom_minimum_size(Vector2(0, float(px(45))));
    _reversed->set_custom_minimum_size(Vector2(0, float(px(45))));
    _refresh();
    queue_redraw();
}

// The page colour goes first, as it would cover the rings. On a 1000 x 600 sheet the faint rings
// centre on (770, 288), towards the preview side.
void DeviceSetupOverlay::_draw() {
    const Vector2 area = size();
    draw_rect(engine::Rect2(Vector2(), area), style::PAGE);
    const Vector2 centre(area.x * 0.77f, area.y * 0.48f);
    for (float radius : {150.0f, 210.0f, 275.0f})
        draw_circle(centre, radius * _scale, style::ACCENT * engine::Color(1, 1, 1, 0.08f), false,
                    1.5f * _scale, true);
}

// Texts assembled from several translated pieces do not follow a language change by themselves, so
// they are put together again here. A hidden sheet renews only its profile buttons; `open` brings
// the hint and connection line up to date.
void DeviceSetupOverlay::_notification(int what) {
    Control::_notification(what);
    if (what != engine::NOTIFICATION_TRANSLATION_CHANGED || !_page) return;
    for (const auto &[id, button] : _choices)
        button->set_text(engine::tr(_profile_title(id)) + "\n" + engine::tr(detail_line(id)));
    if (is_visible()) {
        _refresh();
        refresh_connection();
        _relayout();
    }
}

}  // namespace velmora
