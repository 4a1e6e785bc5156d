/*
 * Runs a four-step wizard in one full-screen control: a fixed frame stays while the page inside it
 * is rebuilt for each step. open() copies the current settings into members and shows step 0; the
 * page's controls change just these copies, and _configure_preview() passes them to the practice
 * area. finish_setup() writes them to the settings and skip_setup() drops them, and both end in
 * _dismiss(), after which _closing blocks further steps. _build_page() frees the old page
 * controls, so pointers to them in the maps, _status and the focus links last only until the next
 * build, and _rebuild_focus() has to follow it.
 */
#include "game/setup/control_setup_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "engine/io/translation_server.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "game/core/game_settings.h"
#include "game/setup/control_setup_art.h"
#include "game/setup/control_setup_preview.h"
#include "game/setup/setup_input.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Color;
using engine::Rect2;
using engine::Side;
using engine::Vector2;
namespace style = setup_style;

namespace {

constexpr const char *TICK_SOUND = "Material/Audio/Menu/menu_select_wood";
constexpr float PI = 3.14159265358979f;

// The heading texts of one step, held as plain pointers to string literals, so nothing owns or
// frees them.
struct StepText {
    const char *kicker, *title, *description;
};
// Indexed directly by _step, so the order here must match the branches of _build_page(). The
// numbers inside the kickers are part of the text and don't follow STEPS.
const StepText STEP_TEXTS[ControlSetupOverlay::STEPS] = {
    {"01   /   MOVEMENT", "Find your flow.",
     "Choose what feels natural. Try each option in the practice area."},
    {"02   /   CAMERA", "Own the angle.",
     "Choose how you look around, then find a turning speed that feels right."},
    {"03   /   MORE WAYS TO PLAY", "Play your way.",
     "Connect a compatible controller or keyboard via Bluetooth or USB."},
    {"04   /   YOUR SETUP", "Ready to roll.", "Make it yours anytime in Settings."},
};

// The factor times 100, rounded half away from zero.
int percent_of(double factor) {
    // Rounding matters because a factor such as 1.15 times 100 comes out just below 115 in a
    // double; a plain cast would show 114%.
    return static_cast<int>(std::lround(factor * 100.0));
}

// Replaces the first occurrence of the marker as literal text, not as a printf format, so a
// translated pattern that has lost its marker comes back unchanged. With the marker "%d%%" and the
// value "115%", "  /  %d%%" becomes "  /  115%".
std::string fill(std::string pattern, const std::string &marker, const std::string &value) {
    if (auto at = pattern.find(marker); at != std::string::npos)
        pattern.replace(at, marker.size(), value);
    return pattern;
}

// Pads with a leading zero, so step index 2 shown as 3 gives "03".
std::string two_digits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

// Starts hidden and without children; the frame is built in _ready() and the wizard appears when
// open() is called. The Stop filter keeps pointer input from reaching what lies underneath.
ControlSetupOverlay::ControlSetupOverlay() {
    set_name("ControlSetupOverlay");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::Stop);
    set_process_mode(ProcessMode::ALWAYS);
    set_z_index(DRAW_DEPTH);
    hide();
}

ControlSetupOverlay::~ControlSetupOverlay() = default;

// Looked up on each use rather than cached. The result can be null, and callers then keep the
// values they have or skip the saving.
GameSettings *ControlSetupOverlay::_settings() const {
    return services().find<GameSettings>();
}

// Null when the current page has no such choice, as on the last two steps. The pointer dies with
// the next _build_page(), so don't keep it.
engine::Button *ControlSetupOverlay::choice(const std::string &mode) const {
    auto it = _choice_buttons.find(mode);
    return it == _choice_buttons.end() ? nullptr : it->second;
}

// Finds controls by the names registered in _build_page(), which are only those of the camera
// step. It returns null on the others, and a result lasts no longer than the page.
engine::Control *ControlSetupOverlay::find_page_control(const std::string &name) const {
    auto it = _page_controls.find(name);
    return it == _page_controls.end() ? nullptr : it->second;
}

void ControlSetupOverlay::_ready() {
    set_name("ControlSetupOverlay");
    _build_frame();
    // Connected after _build_frame(), since _layout() positions the controls made there.
    resized.connect(this, [this] { _layout(); });
    if (engine::Input *input = engine::Input::get())
        input->joy_connection_changed.connect(this, [this](int, bool) { _refresh_status(); });
    set_process(true);
    set_process_input(true);
}

void ControlSetupOverlay::_build_frame() {
    _title = style::make_label("VELMORA", 21);
    _title->set_name("Title");
    add_child(_title);
    _step_line = style::make_label("", 12, style::ACCENT);
    _step_line->set_name("StepLine");
    _step_line->set_auto_translate(false);
    add_child(_step_line);
    _skip = new engine::Button("SET UP LATER");
    _skip->set_name("SkipButton");
    _skip->set_focus_mode(FocusMode::All);
    _skip->pressed.connect(this, [this] { skip_setup(); });
    add_child(_skip);

    _scroll = new engine::ScrollContainer();
    _scroll->set_name("SetupOptionsScroll");
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    // Scrolls the page along when focus moves by key or controller to a control outside the
    // visible part.
    _scroll->set_follow_focus(true);
    add_child(_scroll);
    _page = new engine::VBoxContainer();
    _page->set_name("Page");
    _page->set_h_size_flags(SIZE_EXPAND_FILL);
    _scroll->add_child(_page);

    // The preview and the devices drawing share one area on the right; show_step() keeps exactly
    // one of them visible.
    _preview = new ControlSetupPreview();
    add_child(_preview);
    _devices = new ControlSetupArt("devices");
    _devices->set_name("DevicesArt");
    _devices->hide();
    add_child(_devices);

    _back = new engine::Button("BACK");
    _back->set_name("BackButton");
    _back->set_focus_mode(FocusMode::All);
    _back->pressed.connect(this, [this] { show_step(_step - 1); });
    add_child(_back);
    _next = new engine::Button("CONTINUE");
    _next->set_name("NextButton");
    _next->set_focus_mode(FocusMode::All);
    // This button lives in the frame, outside _page, so its handler can rebuild the page without
    // freeing the button that is being pressed. The _closing check comes first so that a second
    // press during the closing fade makes no sound.
    _next->pressed.connect(this, [this] {
        if (_closing) return;
        _play_tick();
        if (_step >= STEPS - 1)
            finish_setup();
        else
            show_step(_step + 1);
    });
    add_child(_next);
    _reminder = style::make_label("Make it yours anytime in Settings.", 14, style::MUTED_TEXT);
    _reminder->set_name("Reminder");
    _reminder->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    add_child(_reminder);

    _tick = new engine::AudioStreamPlayer();
    _tick->set_name("Tick");
    _tick->set_bus("SFX");  // Master when the game has no such bus
    _tick->set_volume_db(-12.0f);
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    // A missing sound leaves the player without a stream, which _play_tick() checks, so the wizard
    // then works silently.
    if (loader.exists(TICK_SOUND)) {
        if (auto sound = loader.load(TICK_SOUND).get<engine::AudioStream>())
            _tick->set_stream(sound);
    }
    add_child(_tick);
}

// Takes fresh copies of the settings, so choices dropped in an earlier run don't come back;
// without settings the members keep their present values. _closing must be cleared before
// show_step(), which returns at once while it is set.
void ControlSetupOverlay::open(bool replay) {
    _replay = replay;
    _closing = false;
    if (GameSettings *settings = _settings()) {
        _movement_mode = settings->touch_mode();
        _camera_mode = settings->touch_camera_mode();
        _camera_speed = settings->camera_speed();
        _invert_camera = settings->camera_inverted();
        _touch_size = settings->touch_scale();
    }
    setup_input::reset_touch_input(*this);
    // Made transparent before show(), so the page doesn't flash at full strength before the fade
    // begins.
    set_modulate(Color(1, 1, 1, 0));
    show();
    _skip->set_text(replay ? "CLOSE" : "SET UP LATER");
    // Must precede show_step(), which reads the scale for its sizes and the scroll container's
    // position as the resting place of its slide.
    _layout();
    show_step(0);
    if (_fade) _fade->kill();
    _fade = create_tween();
    _fade
        ->tween_method<float>(
            this, [this](const float &a) { set_modulate(Color(1, 1, 1, a)); }, 0.0f, 1.0f, 0.42)
        ->set_trans(engine::TweenTransition::TRANS_CUBIC)
        ->set_ease(engine::TweenEase::EASE_OUT);
}

// Moves to a step and rebuilds everything that depends on it. The index is clamped, so callers may
// pass _step - 1 or _step + 1 freely: -1 becomes 0 and 4 becomes 3. Calls before the frame exists
// or during closing do nothing.
void ControlSetupOverlay::show_step(int index) {
    if (_closing || !_page) return;
    _step = std::clamp(index, 0, STEPS - 1);
    // All steps share one scroll container, so the offset of a long page would otherwise carry
    // over to the next one.
    _scroll->set_v_scroll(0);
    _build_page();
    _back->set_disabled(_step == 0);
    _back->set_modulate(Color(1, 1, 1, _step == 0 ? 0.35f : 1.0f));
    _next->set_text(_step == STEPS - 1 ? "SAVE & PLAY" : "CONTINUE");
    _step_line->set_text(
        fill(engine::tr("CONTROL SETUP     /     %02d OF 04"), "%02d", two_digits(_step + 1)));
    _preview->set_visible(_step != 2);
    _devices->set_visible(_step == 2);
    _configure_preview();

    if (_page_tween) _page_tween->kill();
    const float home = _scroll->position().x;
    // The page starts transparent and 18 scaled units to the right of its resting place, then
    // fades and slides back together. At scale 1 with a resting x of 42 it moves from 60 to 42.
    _scroll->set_modulate(Color(1, 1, 1, 0));
    _scroll->set_position(Vector2(home + _px(18), _scroll->position().y));
    _page_tween = create_tween();
    // Without parallel mode the slide would wait for the fade to end.
    _page_tween->set_parallel(true);
    _page_tween
        ->tween_method<float>(
            this, [this](const float &a) { _scroll->set_modulate(Color(1, 1, 1, a)); }, 0.0f, 1.0f,
            0.26)
        ->set_trans(engine::TweenTransition::TRANS_CUBIC)
        ->set_ease(engine::TweenEase::EASE_OUT);
    _page_tween
        ->tween_method<float>(
            this,
            [this](const float &x) { _scroll->set_position(Vector2(x, _scroll->position().y)); },
            home + _px(18), home, 0.36)
        ->set_trans(engine::TweenTransition::TRANS_CUBIC)
        ->set_ease(engine::TweenEase::EASE_OUT);
    // The deferred call runs later, when the wizard may be gone or closing, so it holds a weak
    // reference and checks both.
    engine::WeakRef<ControlSetupOverlay> self(this);
    call_deferred([self] {
        if (!self || self->_closing) return;
        self->_rebuild_focus();
        // The last two steps have no choice buttons, so choice() returns null whatever mode is
        // selected there and focus falls to the next button.
        const std::string &selected = self->_step == 1 ? self->_camera_mode : self->_movement_mode;
        engine::Control *first = self->choice(selected);
        if (!first) first = self->_next;
        if (first->is_visible_in_tree()) first->grab_focus();
    });
}

// Builds one selectable row: a button holding a drawing and two lines of text. The mode string
// does three jobs, as the drawing's kind, as the key in _choice_buttons and as the value stored
// when pressed, so all three must agree.
void ControlSetupOverlay::_add_choice(const std::string &mode, const std::string &title,
                                      const std::string &detail) {
    auto *button = new engine::Button();
    button->set_name("Choice_" + mode);
    button->set_focus_mode(FocusMode::All);
    button->set_tooltip_text(engine::tr(title) + ". " + engine::tr(detail));
    button->set_custom_minimum_size(Vector2(0, _px(76)));
    _page->add_child(button);
    auto *icon = new ControlSetupArt(mode);
    icon->set_position(Vector2(_px(12), _px(8)));
    icon->set_size(Vector2(_px(60), _px(60)));
    button->add_child(icon);
    auto *texts = new engine::VBoxContainer();
    // The text covers most of the button; ignoring the pointer lets presses on it reach the
    // button.
    texts->set_mouse_filter(MouseFilter::Ignore);
    texts->set_anchors_preset(PRESET_FULL_RECT);
    // The text starts after the drawing: 12 of margin, 60 of drawing and 12 of gap make 84, all
    // scaled.
    texts->set_offset(Side::Left, _px(84));
    texts->set_offset(Side::Right, -_px(12));
    texts->set_offset(Side::Top, _px(12));
    texts->set_separation(2);
    button->add_child(texts);
    texts->add_child(style::make_label(title, static_cast<int>(_px(15))));
    auto *line = style::make_label(detail, static_cast<int>(_px(13)), style::MUTED_TEXT);
    line->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    texts->add_child(line);
    // The step is captured when the button is made, because "joystick" is a valid mode on both
    // choice steps and the mode alone can't tell movement from camera.
    const int step = _step;
    button->pressed.connect(this, [this, mode, step] {
        if (step == 1)
            choose_camera(mode);
        else
            choose_movement(mode);
    });
    _choice_buttons[mode] = button;
}

// Rebuilds the page for _step from scratch out of the pending values. Sizes are fixed through
// _px() as the controls are made, so a change of scale needs a new build too. It must not be
// called from a handler of a control inside _page, since those are freed here at once.
void ControlSetupOverlay::_build_page() {
    for (engine::Node *child : _page->children()) child->free();
    // The maps and _status hold plain pointers to the controls just freed. Clearing _status also
    // makes _refresh_status() do nothing on steps without that line.
    _choice_buttons.clear();
    _page_controls.clear();
    _status = nullptr;
    _page->set_separation(static_cast<int>(_px(12)));
    const StepText &text = STEP_TEXTS[_step];
    _page->add_child(style::make_label(text.kicker, static_cast<int>(_px(12)), style::ACCENT));
    _page->add_child(style::make_label(text.title, static_cast<int>(_px(43))));
    auto *description =
        style::make_label(text.description, static_cast<int>(_px(17)), style::MUTED_TEXT);
    description->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    description->set_custom_minimum_size(Vector2(0, _px(50)));
    _page->add_child(description);

    if (_step == 0) {
        _add_choice("dpad_4", "4 DIRECTIONS",
                    "Full power on arrows. Slide inward for fine control.");
        _add_choice("dpad_8", "8 DIRECTIONS",
                    "Full power with diagonals. Slide inward for fine control.");
        _add_choice("joystick", "JOYSTICK",
                    "Small moves for precision. Push outward for full power.");
    } else if (_step == 1) {
        _add_choice("buttons", "TWO BUTTONS", "Hold left or right to turn the camera.");
        _add_choice("joystick", "CAMERA STICK", "Slide sideways. Push farther to turn faster.");
        auto *row = new engine::HBoxContainer();
        _page->add_child(row);
        auto *caption =
            style::make_label("TURNING SPEED", static_cast<int>(_px(13)), style::MUTED_TEXT);
        caption->set_h_size_flags(SIZE_EXPAND_FILL);
        row->add_child(caption);
        auto *value = style::make_label(std::to_string(percent_of(_camera_speed)) + "%",
                                        static_cast<int>(_px(14)), style::ACCENT);
        value->set_auto_translate(false);
        value->set_name("SpeedValue");
        row->add_child(value);
        // Registered so that set_camera_speed_percent() can change the text in place; rebuilding
        // the page would free the slider in the middle of a drag.
        _page_controls["SpeedValue"] = value;
        auto *slider = new engine::HSlider();
        slider->set_name("CameraSpeedSlider");
        // The slider works in percent while the member holds a factor, so its range of 40 to 200
        // stands for 0.4 to 2.0.
        slider->set_min(40);
        slider->set_max(200);
        slider->set_step(5);
        slider->set_focus_mode(FocusMode::All);
        slider->set_custom_minimum_size(Vector2(0, _px(32)));
        // The stored factor shows as it is; only moving the slider snaps it to a step.
        slider->set_value_no_signal(_camera_speed * 100.0);
        slider->value_changed.connect(this, [this](double v) { set_camera_speed_percent(v); });
        _page->add_child(slider);
        _page_controls["CameraSpeedSlider"] = slider;
        auto *invert = new engine::CheckButton("Reverse camera direction");
        invert->set_name("ReverseCameraSwitch");
        invert->set_focus_mode(FocusMode::All);
        invert->set_custom_minimum_size(Vector2(0, _px(42)));
        invert->add_theme_font_size_override("font_size", static_cast<int>(_px(14)));
        // Set without a signal, so showing the stored choice doesn't count as a change by the
        // player.
        invert->set_pressed_no_signal(_invert_camera);
        invert->toggled.connect(this, [this](bool on) { set_invert_camera(on); });
        _page->add_child(invert);
        _page_controls["ReverseCameraSwitch"] = invert;
    } else if (_step == 2) {
        struct Note {
            const char *kind, *title, *text;
        };
        for (const Note &note :
             {Note{"controller", "CONTROLLER READY",
                   "Move with the stick or D-pad. Turn the camera with a second stick or "
                   "triggers."},
              Note{"keyboard", "KEYBOARD READY",
                   "Use the arrow keys to move. Every movement and camera key can be remapped "
                   "in Settings."}}) {
            auto *row = new engine::HBoxContainer();
            row->set_separation(static_cast<int>(_px(12)));
            _page->add_child(row);
            auto *icon = new ControlSetupArt(note.kind);
            icon->set_custom_minimum_size(Vector2(_px(66), _px(76)));
            row->add_child(icon);
            auto *texts = new engine::VBoxContainer();
            texts->set_h_size_flags(SIZE_EXPAND_FILL);
            row->add_child(texts);
            texts->add_child(style::make_label(note.title, static_cast<int>(_px(15)), style::TEXT));
            auto *body = style::make_label(note.text, static_cast<int>(_px(15)), style::MUTED_TEXT);
            body->set_autowrap_mode(engine::TextBreakMode::WordSmart);
            texts->add_child(body);
        }
        _status = style::make_label("", static_cast<int>(_px(14)), style::ACCENT);
        _status->set_name("DeviceStatus");
        _status->set_auto_translate(false);
        _page->add_child(_status);
        auto *hint = style::make_label(
            "The game switches automatically when you connect a "
            "device. Touch controls stay available in Settings.",
            static_cast<int>(_px(14)), style::MUTED_TEXT);
        hint->set_autowrap_mode(engine::TextBreakMode::WordSmart);
        _page->add_child(hint);
        // Fills the empty line at once; it has to come after _status is assigned, or the call
        // would return without doing anything.
        _refresh_status();
    } else {
        const auto summary = [this](const char *title, const std::string &value) {
            auto *row = new engine::HBoxContainer();
            row->set_custom_minimum_size(Vector2(0, _px(40)));
            _page->add_child(row);
            auto *caption = style::make_label(title, static_cast<int>(_px(13)), style::MUTED_TEXT);
            caption->set_h_size_flags(SIZE_EXPAND_FILL);
            row->add_child(caption);
            auto *shown = style::make_label(value, static_cast<int>(_px(17)), style::TEXT);
            // The value is already translated when it gets here, so the label must not translate
            // it a second time.
            shown->set_auto_translate(false);
            shown->set_horizontal_alignment(engine::HorizontalAlignment::Right);
            row->add_child(shown);
        };
        summary("MOVEMENT", summary_movement());
        summary("CAMERA", summary_camera());
        auto *tip = style::make_label(
            "Change the layout, button size, camera speed or "
            "connected-device controls anytime in Settings. You can "
            "replay this setup there too.",
            static_cast<int>(_px(16)), style::MUTED_TEXT);
        tip->set_autowrap_mode(engine::TextBreakMode::WordSmart);
        _page->add_child(tip);
    }
    // Runs on each build, so the new choice buttons get their look and the frame's buttons pick up
    // the current scale.
    _style_choices();
}

// Any mode other than the two tested reads as 8 directions.
std::string ControlSetupOverlay::summary_movement() const {
    if (_movement_mode == "dpad_4") return engine::tr("4 directions");
    if (_movement_mode == "joystick") return engine::tr("Joystick");
    return engine::tr("8 directions");
}

// With the buttons mode and a factor of 1.15 the untranslated result is "Two buttons  /  115%".
std::string ControlSetupOverlay::summary_camera() const {
    return engine::tr(_camera_mode == "joystick" ? "Camera stick" : "Two buttons") +
           fill(engine::tr("  /  %d%%"), "%d%%", std::to_string(percent_of(_camera_speed)) + "%");
}

// Marks the button whose mode equals the pending one. On steps without choices the map is empty
// and only the three frame buttons are styled.
void ControlSetupOverlay::_style_choices() {
    const std::string &selected = _step == 1 ? _camera_mode : _movement_mode;
    for (const auto &[mode, button] : _choice_buttons)
        style::style_button(*button, mode == selected, static_cast<int>(_px(15)), _px(10));
    style::style_button(*_back, false, static_cast<int>(_px(14)), _px(10));
    style::style_button(*_skip, false, static_cast<int>(_px(14)), _px(10));
    style::style_primary_button(*_next, static_cast<int>(_px(14)), _px(10));
}

// An unknown mode is ignored entirely, with no sound and no change. A valid one is kept as pending
// and the existing buttons are restyled rather than rebuilt, so the pressed button outlives its
// own handler.
void ControlSetupOverlay::choose_movement(const std::string &mode) {
    if (mode != "dpad_4" && mode != "dpad_8" && mode != "joystick") return;
    _movement_mode = mode;
    _style_choices();
    _configure_preview();
    _play_tick();
}

void ControlSetupOverlay::choose_camera(const std::string &mode) {
    if (mode != "buttons" && mode != "joystick") return;
    _camera_mode = mode;
    _style_choices();
    _configure_preview();
    _play_tick();
}

// Turns percent into the stored factor, 115 into 1.15. The limits of 40 and 200 belong to the
// slider, not to this method. Off the camera step there is no value label, so only the factor and
// the preview change.
void ControlSetupOverlay::set_camera_speed_percent(double percent) {
    _camera_speed = percent / 100.0;
    if (auto *value = dynamic_cast<engine::Label *>(find_page_control("SpeedValue")))
        value->set_text(std::to_string(percent_of(_camera_speed)) + "%");
    _configure_preview();
}

void ControlSetupOverlay::set_invert_camera(bool invert) {
    _invert_camera = invert;
    _configure_preview();
}

// Hands over the whole set of pending values each time, so whatever changes one of them must call
// this for the practice area to match.
void ControlSetupOverlay::_configure_preview() {
    if (_preview)
        _preview->configure(_movement_mode, _camera_mode, _camera_speed, _invert_camera,
                            _touch_size, _step);
}

// Copies the four pending choices to the settings before marking the onboarding complete.
// _touch_size isn't written back, as the wizard only reads it for the preview.
void ControlSetupOverlay::finish_setup() {
    if (_closing) return;
    if (GameSettings *settings = _settings()) {
        settings->set_touch_mode(_movement_mode, false);
        settings->set_touch_camera_mode(_camera_mode, false);
        settings->set_camera_speed(_camera_speed, false);
        settings->set_camera_inverted(_invert_camera, false);
        settings->complete_controls_onboarding();
    }
    _dismiss();
}

// Drops the pending choices. On a first run skipping still marks the onboarding complete; a replay
// that is closed leaves the settings untouched.
void ControlSetupOverlay::skip_setup() {
    if (_closing) return;
    if (!_replay) {
        if (GameSettings *settings = _settings()) settings->complete_controls_onboarding();
    }
    _dismiss();
}

void ControlSetupOverlay::_dismiss() {
    // Set before anything else, so that steps, cancel input and a second finish or skip are
    // refused while the fade runs.
    _closing = true;
    setup_input::reset_touch_input(*this);
    if (_page_tween) _page_tween->kill();
    // An opening fade still under way would otherwise set the same alpha as the closing one. The
    // new fade starts from the current alpha, so closing halfway through the opening doesn't jump.
    if (_fade) _fade->kill();
    _preview->hide();
    _fade = create_tween();
    _fade->tween_method<float>(
        this, [this](const float &a) { set_modulate(Color(1, 1, 1, a)); }, modulate().a, 0.0f, 0.2);
    _fade->tween_callback(
        [this] {
            hide();
            // Emitted before queue_free(), so listeners can still read the wizard's state.
            closed.emit();
            queue_free();
        },
        this);
}

void ControlSetupOverlay::_play_tick() {
    GameSettings *settings = _settings();
    // Only a settings object that turns effects off silences the tick; with no settings at all it
    // still plays.
    if (settings && !settings->sfx_enabled()) return;
    if (_tick && _tick->stream()) _tick->play();
}

void ControlSetupOverlay::_refresh_status() {
    // Connection changes can arrive on any step, but the line exists only on the third.
    if (!_status) return;
    engine::Input *input = engine::Input::get();
    const std::vector<int> pads = input ? input->get_connected_joypads() : std::vector<int>{};
    // A controller takes precedence over a keyboard, and with several controllers the first in the
    // list is named. The list can only be non-empty when input is not null, so using input here is
    // valid.
    if (!pads.empty()) {
        _status->set_text(engine::tr("CONNECTED  /  ") + input->get_joy_name(pads.front()));
    } else if (setup_input::hardware_keyboard_connected(*this)) {
        _status->set_text(engine::tr("KEYBOARD CONNECTED"));
    } else {
        _status->set_text(engine::tr("TOUCH READY  /  Connect a device whenever you like"));
    }
}

// Links the focusable controls into one closed ring: the page's own from top to bottom, then back,
// next and skip. Only direct children of _page are considered, so a focusable control nested in a
// row would be left out.
void ControlSetupOverlay::_rebuild_focus() {
    std::vector<engine::Control *> cycle;
    for (engine::Node *child : _page->children()) {
        auto *control = dynamic_cast<engine::Control *>(child);
        if (control && control->focus_mode() == FocusMode::All && control->is_visible())
            cycle.push_back(control);
    }
    // Back is disabled on the first step and left out there, so focus can't land on it.
    if (!_back->is_disabled()) cycle.push_back(_back);
    cycle.push_back(_next);
    cycle.push_back(_skip);
    const std::size_t count = cycle.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Adding count before subtracting 1 keeps the unsigned index from wrapping below zero. On
        // the first step the ring has 5 controls, so index 0 gets (0 + 5 - 1) % 5 = 4, the skip
        // button. Next and skip are always in the ring, so count is never zero.
        engine::Control *previous = cycle[(i + count - 1) % count];
        engine::Control *next = cycle[(i + 1) % count];
        engine::Control *control = cycle[i];
        control->set_focus_neighbor(Side::Top, previous);
        control->set_focus_neighbor(Side::Bottom, next);
        control->set_focus_previous(previous);
        control->set_focus_next(next);
        // A slider is its own left and right neighbour, so those directions don't move focus away
        // and remain for changing its value.
        const bool slider = dynamic_cast<engine::Slider *>(control) != nullptr;
        control->set_focus_neighbor(Side::Left, slider ? control : previous);
        control->set_focus_neighbor(Side::Right, slider ? control : next);
    }
}

void ControlSetupOverlay::_layout() {
    const Vector2 area = size();
    // Skipped until there is a real area and a built frame; the previous scale stays in use.
    if (area.x < 1 || area.y < 1 || !_page) return;
    _scale = style::layout_scale(area, 0.75f, 1.35f);
    const float margin = _px(42);
    _title->set_position(Vector2(margin, _px(27) - _px(21)));
    _title->add_theme_font_size_override("font_size", static_cast<int>(_px(21)));
    _step_line->set_position(Vector2(margin, _px(57) - _px(12)));
    _step_line->add_theme_font_size_override("font_size", static_cast<int>(_px(12)));
    _skip->set_custom_minimum_size(Vector2(_px(156), _px(44)));
    _skip->set_size(Vector2(_px(156), _px(44)));
    _skip->set_position(Vector2(area.x - margin - _px(156), _px(26)));
    const float body_top = _px(119);
    // The 222 is 119 above the body and 103 below it, which ends the body 11 above the line drawn
    // at 92 from the bottom. The lower limit of 1 keeps the height positive in a very short
    // window.
    const float body_height = std::max(1.0f, area.y - _px(222));
    const float body_width = area.x - 2 * margin;
    // At scale 1 and a width of 1084 the body is 1000 wide: the options take 430 from x = 42, and
    // the right area starts at 506 and is 536 wide, ending at 1042 on the right margin.
    const float column = body_width * 0.43f;
    _scroll->set_position(Vector2(margin, body_top));
    _scroll->set_size(Vector2(column, body_height));
    const Rect2 right(margin + column + _px(34), body_top, body_width - column - _px(34),
                      body_height);
    _preview->set_position(right.position);
    _preview->set_size(right.size);
    _devices->set_position(right.position);
    _devices->set_size(right.size);
    _back->set_custom_minimum_size(Vector2(_px(112), _px(48)));
    _back->set_size(Vector2(_px(112), _px(48)));
    _back->set_position(Vector2(margin, area.y - _px(75)));
    _next->set_custom_minimum_size(Vector2(_px(190), _px(48)));
    _next->set_size(Vector2(_px(190), _px(48)));
    _next->set_position(Vector2(area.x - margin - _px(190), area.y - _px(75)));
    _reminder->set_position(Vector2(margin + _px(125), area.y - _px(65)));
    // Fits between back and next: at scale 1 and a width of 1084 it runs from 167 to 837, with
    // back ending at 154 and next starting at 852.
    _reminder->set_size(Vector2(std::max(0.0f, area.x - 2 * margin - _px(330)), _px(28)));
    _reminder->add_theme_font_size_override("font_size", static_cast<int>(_px(14)));
    // The page's controls keep the sizes of the old scale, so they are made anew, and the focus
    // ring must then be linked to the new ones.
    if (is_visible() && !_closing) {
        _build_page();
        _rebuild_focus();
    }
    queue_redraw();
}

void ControlSetupOverlay::_process(double delta) {
    if (!is_visible()) return;
    _time += delta;
    if (_step == 2) {
        // Changes twice a second: 0.9 s gives 1 and 1.0 s gives 2. Controllers announce themselves
        // through a signal, but the keyboard check has none connected here and needs this polling.
        const long long tick = static_cast<long long>(std::floor(_time * 2.0));
        if (tick != _status_tick) {
            _status_tick = tick;
            _refresh_status();
        }
    }
    // The arcs in _draw() move with _time, so each visible frame needs a redraw.
    queue_redraw();
}

// Cancel goes back one step, and on the first step it leaves the wizard as skip does. The event is
// marked handled before acting.
void ControlSetupOverlay::_input(const engine::InputEvent &event) {
    if (!is_visible_in_tree() || _closing) return;
    engine::GuiViewport *viewport = gui_viewport();
    if (!viewport || !viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL))
        return;
    tree()->set_input_as_handled();
    if (_step > 0)
        show_step(_step - 1);
    else
        skip_setup();
}

void ControlSetupOverlay::_draw() {
    const Vector2 area = size();
    draw_rect(Rect2(Vector2(), area), style::PAGE);
    const Vector2 centre(area.x * 0.77f, area.y * 0.40f);
    const float t = static_cast<float>(_time);
    for (int i = 0; i < 5; ++i) {
        // Five rings with radii from 170 to 418 in steps of 62, scaled.
        const float radius = _px(170.0f + 62.0f * float(i));
        draw_circle(centre, radius, style::ACCENT * Color(1, 1, 1, 0.05f), false, _px(1.2f), true);
        // Each arc turns 0.07 radians a second, about 90 seconds for a full turn, and starts 0.9
        // radians after the one inside it so that they don't line up.
        const float start = 0.07f * t + 0.9f * float(i);
        draw_arc(centre, radius, start, start + 0.33f, 16, style::ACCENT * Color(1, 1, 1, 0.22f),
                 _px(1.6f), true);
    }
    const float margin = _px(42);
    // One progress bar per step with a gap of 8. The divisor 4 has to change together with STEPS.
    const float segment = (area.x - 2 * margin) / 4.0f - _px(8);
    for (int i = 0; i < STEPS; ++i) {
        const float x = margin + float(i) * (segment + _px(8));
        // Bars up to and including the current step are lit, so the third step lights three.
        draw_rect(Rect2(x, _px(93), segment, _px(2)),
                  i <= _step ? style::ACCENT : style::MUTED_EDGE);
    }
    draw_rect(Rect2(margin, area.y - _px(92), area.x - 2 * margin, 1),
              style::MUTED_EDGE * Color(1, 1, 1, 0.8f));
    (void)PI;
}

void ControlSetupOverlay::_notification(int what) {
    Control::_notification(what);
    // This can arrive before _build_frame() has made the label, hence the null check. The step
    // line doesn't translate itself and has to be filled in again.
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED && _step_line) {
        _step_line->set_text(
            fill(engine::tr("CONTROL SETUP     /     %02d OF 04"), "%02d", two_digits(_step + 1)));
        if (is_visible() && !_closing) {
            // Tooltips, summary values and the status line hold text translated when they were
            // built, so only a new page shows the new language.
            _build_page();
            engine::WeakRef<ControlSetupOverlay> self(this);
            call_deferred([self] {
                if (self) self->_rebuild_focus();
            });
        }
    }
}

}  // namespace velmora
