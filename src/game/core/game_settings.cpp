/*
 * Holds the player's language, audio, touch, camera, onboarding and binding choices, keeps them in
 * one settings file and turns the bindings into input map events. The first tree entry reads the
 * file into the members, sets the locale and builds the input map. Later changes go through
 * setters, which store the value, save the whole file when asked and, apart from the onboarding
 * flags, emit a signal so that listeners read the new state. Binding changes also rebuild the
 * input map. Loading brings stored volumes, touch values and camera speed into the same ranges as
 * the setters.
 */
#include "game/core/game_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/platform/platform.h"
#include "game/core/config_values.h"
#include "game/core/language_catalog.h"
#include "game/core/language_fonts.h"
#include "game/translations/policy_translations.h"

namespace velmora {

using config_values::read_bool;
using config_values::read_int;
using config_values::read_real;
using config_values::read_text;
using engine::Variant;
using engine::VariantDictionary;
using engine::Vector2;

namespace {

// A binding is a dictionary with the same keys as in the settings file, so presets, stored
// bindings and bindings set by hand are handled by the same code.
GameSettings::ControllerBinding button(int index) {
    return {{Variant("type"), Variant("button")}, {Variant("index"), Variant(index)}};
}

// The sign of the value is the direction of the push: axis(0, -1.0) is the left stick to the left,
// axis(0, 1.0) the same stick to the right.
GameSettings::ControllerBinding axis(int index, double value) {
    return {{Variant("type"), Variant("axis")},
            {Variant("index"), Variant(index)},
            {Variant("value"), Variant(value)}};
}

// Returns a pointer into the binding, or null when the key is missing; it is valid while the
// binding lives unchanged.
const Variant *field(const GameSettings::ControllerBinding &binding, const char *name) {
    auto it = binding.find(Variant(name));
    return it == binding.end() ? nullptr : &it->second;
}

// A missing value counts as +1: a stored axis binding without a direction pushes forward.
double binding_value(const GameSettings::ControllerBinding &binding) {
    const Variant *value = field(binding, "value");
    return value ? config_values::to_real(*value, 1.0) : 1.0;
}

std::int64_t binding_index(const GameSettings::ControllerBinding &binding) {
    const Variant *index = field(binding, "index");
    // A missing or unreadable index becomes -1, which is_valid_controller_binding rejects.
    return index ? config_values::to_int(*index, -1) : -1;
}

std::string binding_type(const GameSettings::ControllerBinding &binding) {
    const Variant *type = field(binding, "type");
    // A binding without a type gives an empty text, which is neither "button" nor "axis" and
    // therefore invalid.
    return type ? config_values::to_text(*type, {}) : std::string();
}

double clamp_real(double value, double low, double high) {
    // std::clamp would hand NaN back unchanged because its comparisons are all false, so NaN is
    // mapped to the low end first. Infinities clamp to the nearer bound.
    if (std::isnan(value)) return low;
    return std::clamp(value, low, high);
}

std::shared_ptr<engine::InputEventKey> key_event(std::int64_t keycode) {
    auto event = std::make_shared<engine::InputEventKey>();
    event->keycode = static_cast<std::int32_t>(keycode);
    return event;
}

std::shared_ptr<engine::InputEventJoypadButton> button_event(int index) {
    auto event = std::make_shared<engine::InputEventJoypadButton>();
    // The event is tied to all devices, not to the pad that happened to be connected when the map
    // was built.
    event->device = engine::InputEvent::DEVICE_ID_ALL;
    event->button_index = index;
    return event;
}

std::shared_ptr<engine::InputEventJoypadMotion> axis_event(int index, float direction) {
    auto event = std::make_shared<engine::InputEventJoypadMotion>();
    event->device = engine::InputEvent::DEVICE_ID_ALL;
    event->axis = index;
    event->axis_value = direction;
    return event;
}

// The game's keys and buttons on the engine's interface navigation actions, keys first.
struct InterfaceEvents {
    const char *action;
    std::vector<std::int32_t> keys;
    std::vector<int> buttons;
    // -1 means that the action has no stick direction, as for accept and cancel; apply_input_map
    // then adds no axis event.
    int axis = -1;
    float direction = 0.0f;
};

const std::vector<InterfaceEvents> &interface_events() {
    namespace k = engine::keys;
    // The letters cover the movement keys of both the WASD and the ZQSD preset at once, so menus
    // can be moved through whichever keyboard profile is chosen. Buttons 11 to 14 are the D-pad,
    // and axes 0 and 1 the left stick, with negative values for left and up.
    static const std::vector<InterfaceEvents> table = {
        {engine::InputMap::UI_UP, {k::UP, k::W, k::Z}, {11}, 1, -1.0f},
        {engine::InputMap::UI_DOWN, {k::DOWN, k::S}, {12}, 1, 1.0f},
        {engine::InputMap::UI_LEFT, {k::LEFT, k::A, k::Q}, {13}, 0, -1.0f},
        {engine::InputMap::UI_RIGHT, {k::RIGHT, k::D}, {14}, 0, 1.0f},
        {engine::InputMap::UI_ACCEPT, {k::ENTER, k::KP_ENTER, k::SPACE}, {0}},
        {engine::InputMap::UI_CANCEL, {k::ESCAPE}, {1, 4}},
    };
    return table;
}

const std::map<int, const char *> &button_names() {
    // Indexes that are not listed, such as 5, are shown by controller_binding_text as "BUTTON 5".
    static const std::map<int, const char *> table = {
        {0, "A / CROSS"},
        {1, "B / CIRCLE"},
        {2, "X / SQUARE"},
        {3, "Y / TRIANGLE"},
        {4, "BACK"},
        {6, "START / OPTIONS"},
        {7, "LEFT STICK CLICK"},
        {8, "RIGHT STICK CLICK"},
        {9, "LEFT BUMPER"},
        {10, "RIGHT BUMPER"},
        {11, "D-PAD UP"},
        {12, "D-PAD DOWN"},
        {13, "D-PAD LEFT"},
        {14, "D-PAD RIGHT"},
    };
    return table;
}

const std::map<int, const char *> &axis_names() {
    static const std::map<int, const char *> table = {
        {0, "LEFT STICK X"},  {1, "LEFT STICK Y"}, {2, "RIGHT STICK X"},
        {3, "RIGHT STICK Y"}, {4, "LEFT TRIGGER"}, {5, "RIGHT TRIGGER"},
    };
    return table;
}

// Guards the binding setters, so the binding maps gain no entries for names outside INPUT_ACTIONS.
bool is_action(std::string_view name) {
    return std::find(GameSettings::INPUT_ACTIONS.begin(), GameSettings::INPUT_ACTIONS.end(),
                     name) != GameSettings::INPUT_ACTIONS.end();
}

bool is_touch_mode(std::string_view value) {
    return value == GameSettings::TOUCH_MODE_DPAD_4 || value == GameSettings::TOUCH_MODE_DPAD_8 ||
           value == GameSettings::TOUCH_MODE_JOYSTICK;
}

bool is_camera_mode(std::string_view value) {
    return value == GameSettings::CAMERA_MODE_BUTTONS ||
           value == GameSettings::CAMERA_MODE_JOYSTICK;
}

// Used for both setters and stored text: an unknown mode becomes the eight-way D-pad instead of
// being kept.
std::string valid_touch_mode(std::string_view value) {
    return std::string(is_touch_mode(value) ? value : GameSettings::TOUCH_MODE_DPAD_8);
}

std::string valid_camera_mode(std::string_view value) {
    return std::string(is_camera_mode(value) ? value : GameSettings::CAMERA_MODE_BUTTONS);
}

double valid_camera_speed(double value) {
    // NaN and both infinities give the default speed, not an end of the range. A finite value out
    // of range is clamped.
    if (!std::isfinite(value)) return GameSettings::DEFAULT_CAMERA_SPEED;
    return std::clamp(value, GameSettings::MIN_CAMERA_SPEED, GameSettings::MAX_CAMERA_SPEED);
}

// The offset of a touch button from its group's anchor; false for a name that is no button.
bool touch_button_offset(std::string_view action_name, Vector2 &offset) {
    // Every name with this prefix other than "camera_left" gets the right-hand offset. The same
    // prefix test picks the camera anchor in touch_position and set_touch_position, so the offset
    // and the anchor belong to the same group.
    if (action_name.starts_with("camera_")) {
        offset = Vector2(action_name == "camera_left" ? -0.052f : 0.052f, 0.0f);
        return true;
    }
    // Offsets are in the same units as the anchors, with y growing downwards: "up" lies 0.105
    // above the movement anchor, so its y is negative.
    if (action_name == "up")
        offset = Vector2(0.0f, -0.105f);
    else if (action_name == "left")
        offset = Vector2(-0.105f, 0.0f);
    else if (action_name == "down")
        offset = Vector2(0.0f, 0.105f);
    else if (action_name == "right")
        offset = Vector2(0.105f, 0.0f);
    else
        return false;
    return true;
}

}  // namespace

// ---- tables ----

const std::array<std::string_view, 7> GameSettings::INPUT_ACTIONS = {
    ACTION_MOVE_LEFT,   ACTION_MOVE_RIGHT,   ACTION_MOVE_FORWARD, ACTION_MOVE_BACK,
    ACTION_CAMERA_LEFT, ACTION_CAMERA_RIGHT, ACTION_MENU,
};

// The transparent comparator std::less<> lets these maps be searched with a string_view without
// building a std::string first.
const std::map<std::string, std::string, std::less<>> GameSettings::ACTION_LABELS = {
    {"ball_move_left", "MOVE LEFT"},       {"ball_move_right", "MOVE RIGHT"},
    {"ball_move_forward", "MOVE FORWARD"}, {"ball_move_back", "MOVE BACK"},
    {"ball_camera_left", "CAMERA LEFT"},   {"ball_camera_right", "CAMERA RIGHT"},
    {"ball_menu", "PAUSE / MENU"},
};

// Each preset must name every action in INPUT_ACTIONS: apply_input_map reads the keyboard bindings
// with at(), which throws when an action is missing. A new preset must also be listed in
// derive_keyboard_profile, or its keys are reported as "custom".
const std::map<std::string, GameSettings::KeyBindings, std::less<>> GameSettings::KEYBOARD_PRESETS =
    {
        {"arrows",
         {{"ball_move_left", engine::keys::LEFT},
          {"ball_move_right", engine::keys::RIGHT},
          {"ball_move_forward", engine::keys::UP},
          {"ball_move_back", engine::keys::DOWN},
          {"ball_camera_left", engine::keys::Q},
          {"ball_camera_right", engine::keys::D},
          {"ball_menu", engine::keys::ESCAPE}}},
        {"wasd",
         {{"ball_move_left", engine::keys::A},
          {"ball_move_right", engine::keys::D},
          {"ball_move_forward", engine::keys::W},
          {"ball_move_back", engine::keys::S},
          {"ball_camera_left", engine::keys::Q},
          {"ball_camera_right", engine::keys::E},
          {"ball_menu", engine::keys::ESCAPE}}},
        {"zqsd",
         {{"ball_move_left", engine::keys::Q},
          {"ball_move_right", engine::keys::D},
          {"ball_move_forward", engine::keys::Z},
          {"ball_move_back", engine::keys::S},
          {"ball_camera_left", engine::keys::A},
          {"ball_camera_right", engine::keys::E},
          {"ball_menu", engine::keys::ESCAPE}}},
};

// "custom" has a label but no preset, because it stands for whatever keys are bound at the moment.
const std::map<std::string, std::string, std::less<>> GameSettings::KEYBOARD_PROFILE_LABELS = {
    {"arrows", "ARROW KEYS"}, {"wasd", "WASD"}, {"zqsd", "ZQSD"}, {"custom", "CUSTOM"}};

// Stick directions use both signs of one axis, while each trigger is an axis of its own and uses
// +1. The presets are built with axis() and button(), so they have the same shape as stored
// bindings.
const std::map<std::string, GameSettings::ControllerBindings, std::less<>>
    GameSettings::CONTROLLER_PRESETS = {
        {"dual_stick",
         {{"ball_move_left", axis(0, -1.0)},
          {"ball_move_right", axis(0, 1.0)},
          {"ball_move_forward", axis(1, -1.0)},
          {"ball_move_back", axis(1, 1.0)},
          {"ball_camera_left", axis(2, -1.0)},
          {"ball_camera_right", axis(2, 1.0)},
          {"ball_menu", button(6)}}},
        {"dpad_triggers",
         {{"ball_move_left", button(13)},
          {"ball_move_right", button(14)},
          {"ball_move_forward", button(11)},
          {"ball_move_back", button(12)},
          {"ball_camera_left", axis(4, 1.0)},
          {"ball_camera_right", axis(5, 1.0)},
          {"ball_menu", button(6)}}},
        {"stick_triggers",
         {{"ball_move_left", axis(0, -1.0)},
          {"ball_move_right", axis(0, 1.0)},
          {"ball_move_forward", axis(1, -1.0)},
          {"ball_move_back", axis(1, 1.0)},
          {"ball_camera_left", axis(4, 1.0)},
          {"ball_camera_right", axis(5, 1.0)},
          {"ball_menu", button(6)}}},
};

// set_controller_profile and _read_file take this table as the list of valid profile names, so a
// new preset needs an entry here as well.
const std::map<std::string, std::string, std::less<>> GameSettings::CONTROLLER_PROFILE_LABELS = {
    {"dual_stick", "DUAL STICKS"},
    {"dpad_triggers", "D-PAD + TRIGGERS"},
    {"stick_triggers", "STICK + TRIGGERS"},
    {"custom", "CUSTOM"},
};

// A reference into the preset table, not a copy. It has to stay below KEYBOARD_PRESETS, since
// objects in one source file are initialized from top to bottom and at() needs the finished map.
const GameSettings::KeyBindings &GameSettings::DEFAULT_KEYBOARD_BINDINGS =
    GameSettings::KEYBOARD_PRESETS.at("arrows");

// ---- life ----

GameSettings::GameSettings(engine::InputMap *input_map)
    : _keyboard_bindings(KEYBOARD_PRESETS.at("arrows")),
      _controller_bindings(CONTROLLER_PRESETS.at("dual_stick")) {
    set_name("GameSettings");
    // A map passed in is borrowed and must live as long as these settings use it. Without one, a
    // private map is created and owned here, so _input_map is set either way.
    if (input_map) {
        _input_map = input_map;
    } else {
        _own_input_map = std::make_unique<engine::InputMap>();
        _input_map = _own_input_map.get();
    }
}

GameSettings::~GameSettings() = default;

void GameSettings::_enter_tree() {
    // Loading again on a later tree entry would overwrite changes that were made with `persist`
    // false and not saved yet.
    if (_started) return;
    _started = true;
    LanguageFonts::install();
    PolicyTranslations::install();
    // The file must be read before the next two calls, because the locale and the input map are
    // both taken from the loaded members.
    load_settings();
    engine::TranslationServer::process().set_locale(_language);
    apply_input_map();
}

std::string GameSettings::system_locale() {
    // The platform knows the player's preferred languages (SDL's preferred locales, the phone's
    // or desktop's own list) even where the process was started without locale variables.
    if (std::string preferred = engine::platform().locale(); !preferred.empty()) return preferred;
    // POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // An empty variable counts as unset and the next name is tried. The text is returned as
        // found, so load_settings normalizes it before use.
        if (value && *value) return value;
    }
    return {};
}

// ---- readers ----

Vector2 GameSettings::touch_anchor(std::string_view group_name) const {
    // Any name other than "camera" gives the movement anchor.
    return group_name == "camera" ? _touch_camera_anchor : _touch_move_anchor;
}

bool GameSettings::touch_position(std::string_view action_name, Vector2 &out) const {
    Vector2 offset;
    if (!touch_button_offset(action_name, offset)) return false;
    const Vector2 anchor =
        action_name.starts_with("camera_") ? _touch_camera_anchor : _touch_move_anchor;
    // The sum is clamped again, because a button can fall outside the allowed area although its
    // group's anchor lies inside it.
    out = clamp_anchor(Vector2(anchor.x + offset.x, anchor.y + offset.y));
    return true;
}

bool GameSettings::camera_inverted_for_device(std::string_view device_type) const {
    auto it = _device_camera_inverted.find(device_type);
    // A device without an entry of its own follows the general camera setting.
    return it == _device_camera_inverted.end() ? _camera_inverted : it->second;
}

bool GameSettings::device_setup_completed(std::string_view device_type) const {
    if (device_type == "keyboard") return _keyboard_setup_completed;
    if (device_type == "controller") return _controller_setup_completed;
    // Other device types have no setup step and count as finished.
    return true;
}

// ---- helpers ----

bool GameSettings::approximately_equal(double current, double value) {
    // Besides being quick, this covers equal infinities, whose difference would be NaN and fail
    // every test below.
    if (current == value) return true;
    const double difference = std::fabs(current - value);
    if (difference < 0.00001) return true;
    const double magnitude = std::fabs(current);
    // Above 1 the tolerance grows with the current value: at 100 it is 0.001, so 100.0005 counts
    // as equal. Up to 1 it stays at 0.00001.
    return magnitude > 1.0 && difference < 0.00001 * magnitude;
}

Vector2 GameSettings::clamp_anchor(Vector2 position) {
    auto clamp = [](float value, float low, float high) {
        // NaN is mapped to the lower bound, as std::clamp would pass it through and the anchor
        // would have no usable position.
        return std::isnan(value) ? low : std::clamp(value, low, high);
    };
    return Vector2(clamp(position.x, MIN_ANCHOR.x, MAX_ANCHOR.x),
                   clamp(position.y, MIN_ANCHOR.y, MAX_ANCHOR.y));
}

bool GameSettings::is_valid_controller_binding(const ControllerBinding &binding) {
    const std::string type = binding_type(binding);
    // Only the type and a non-negative index are required. A missing "value" is allowed, since
    // binding_value then takes +1.
    return (type == "button" || type == "axis") && binding_index(binding) >= 0;
}

bool GameSettings::is_valid_controller_binding(const Variant &binding) {
    // Stored data can hold any kind of value here; what is not a dictionary is rejected before its
    // fields are read.
    const VariantDictionary *map = binding.get_if<VariantDictionary>();
    return map && is_valid_controller_binding(*map);
}

std::string GameSettings::derive_keyboard_profile(const KeyBindings &bindings) {
    // Compares the complete key maps, so one changed key is enough for "custom", and binding the
    // last differing key back brings the preset's name back.
    for (const char *profile : {"arrows", "wasd", "zqsd"}) {
        if (KEYBOARD_PRESETS.at(profile) == bindings) return profile;
    }
    return "custom";
}

GameSettings::KeyBindings GameSettings::merge_keyboard_bindings(const Variant &stored) {
    // Starting from a full preset ensures that every action has an entry, however little the file
    // holds. apply_input_map relies on this.
    KeyBindings merged = KEYBOARD_PRESETS.at("arrows");
    const VariantDictionary *map = stored.get_if<VariantDictionary>();
    if (!map) return merged;
    for (std::string_view action : INPUT_ACTIONS) {
        auto it = map->find(Variant(action));
        // A stored value that cannot be read as a number becomes 0, which means unbound:
        // apply_input_map adds no key for it and the text shows "UNBOUND". Actions missing from
        // the file keep the arrow preset's key.
        if (it != map->end()) merged[std::string(action)] = config_values::to_int(it->second, 0);
    }
    return merged;
}

GameSettings::ControllerBindings GameSettings::merge_controller_bindings(const Variant &stored) {
    ControllerBindings merged = CONTROLLER_PRESETS.at("dual_stick");
    const VariantDictionary *map = stored.get_if<VariantDictionary>();
    if (!map) return merged;
    for (std::string_view action : INPUT_ACTIONS) {
        auto it = map->find(Variant(action));
        // An invalid stored binding is passed over and the dual-stick one stays, so a damaged
        // entry costs the player one custom binding and not the action. The dereference below
        // depends on this check, which proves that the value is a dictionary.
        if (it != map->end() && is_valid_controller_binding(it->second))
            merged[std::string(action)] = *it->second.get_if<VariantDictionary>();
    }
    return merged;
}

// ---- setters ----

void GameSettings::_persist(bool persist) {
    // With `persist` false the change lives in memory and listeners still hear of it. Any later
    // save writes it too, because save_settings writes all members.
    if (persist) save_settings();
}

void GameSettings::set_language(std::string_view value, bool persist) {
    const std::string code = LanguageCatalog::normalize_locale(value);
    engine::TranslationServer &server = engine::TranslationServer::process();
    // Both the stored language and the server's locale must match before the call is skipped; if
    // something else changed the server's locale, it is set again here.
    if (_language == code && LanguageCatalog::normalize_locale(server.get_locale()) == code) return;
    _language = code;
    // The locale changes before the signal goes out, so listeners that fetch their texts again get
    // the new language.
    server.set_locale(code);
    _persist(persist);
    language_changed.emit();
}

void GameSettings::confirm_language(std::string_view value) {
    // Saving is left to the call below, so the language and the completed flag reach the file in
    // one write. That write also happens when the language did not change.
    set_language(value, false);
    _language_selection_completed = true;
    save_settings();
}

void GameSettings::set_music_enabled(bool enabled) {
    if (_music_enabled == enabled) return;
    // The member is set before the signal, because AudioManager reads the new value back through
    // the getters when it is told of a change.
    _music_enabled = enabled;
    save_settings();
    audio_settings_changed.emit();
}

void GameSettings::set_sfx_enabled(bool enabled) {
    if (_sfx_enabled == enabled) return;
    _sfx_enabled = enabled;
    save_settings();
    audio_settings_changed.emit();
}

void GameSettings::set_music_volume(double value) {
    // NaN has to be refused before the clamp, which would let it through, and the equality test
    // would then not stop it either.
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0, 1.0);
    // Compared after clamping, so asking for 1.5 when the volume is already 1.0 causes neither a
    // file write nor a signal.
    if (approximately_equal(_music_volume, value)) return;
    _music_volume = value;
    save_settings();
    audio_settings_changed.emit();
}

void GameSettings::set_sfx_volume(double value) {
    // Same order as for the music volume: refuse NaN, clamp, then compare.
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0, 1.0);
    if (approximately_equal(_sfx_volume, value)) return;
    _sfx_volume = value;
    save_settings();
    audio_settings_changed.emit();
}

void GameSettings::reset_audio() {
    // All four values are set first, so there is one write and one signal for the whole reset,
    // even when nothing differed.
    _music_enabled = true;
    _sfx_enabled = true;
    _music_volume = DEFAULT_MUSIC_VOLUME;
    _sfx_volume = DEFAULT_SFX_VOLUME;
    save_settings();
    audio_settings_changed.emit();
}

void GameSettings::set_touch_mode(std::string_view value, bool persist) {
    // The value is validated before the comparison, so an unknown name acts as a request for the
    // default mode.
    const std::string mode = valid_touch_mode(value);
    if (mode == _touch_mode) return;
    _touch_mode = mode;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_camera_mode(std::string_view value, bool persist) {
    const std::string mode = valid_camera_mode(value);
    if (mode == _touch_camera_mode) return;
    _touch_camera_mode = mode;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_scale(double value, bool persist) {
    if (std::isnan(value)) return;
    value = std::clamp(value, MIN_TOUCH_SCALE, MAX_TOUCH_SCALE);
    // Small differences are dropped, which spares a write and a layout update when a control
    // reports practically the same value again.
    if (approximately_equal(_touch_scale, value)) return;
    _touch_scale = value;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_spacing(double value, bool persist) {
    if (std::isnan(value)) return;
    value = std::clamp(value, MIN_TOUCH_SPACING, MAX_TOUCH_SPACING);
    if (approximately_equal(_touch_spacing, value)) return;
    _touch_spacing = value;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_opacity(double value, bool persist) {
    if (std::isnan(value)) return;
    value = std::clamp(value, MIN_TOUCH_OPACITY, MAX_TOUCH_OPACITY);
    if (approximately_equal(_touch_opacity, value)) return;
    _touch_opacity = value;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_haptics_enabled(bool enabled, bool persist) {
    if (_touch_haptics_enabled == enabled) return;
    _touch_haptics_enabled = enabled;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_always_visible(bool enabled, bool persist) {
    if (_touch_always_visible == enabled) return;
    _touch_always_visible = enabled;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_hidden(bool hidden, bool persist) {
    if (_touch_hidden == hidden) return;
    _touch_hidden = hidden;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_anchor(std::string_view group_name, Vector2 position, bool persist) {
    // The position is limited here, so both set_touch_position and direct callers store an anchor
    // inside the allowed area. Unlike the other touch setters there is no comparison with the old
    // value, so each call emits the signal.
    const Vector2 anchor = clamp_anchor(position);
    if (group_name == "camera")
        _touch_camera_anchor = anchor;
    else
        _touch_move_anchor = anchor;
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_touch_position(std::string_view action_name, Vector2 position,
                                      bool persist) {
    // The group's anchor moves so that this button's centre lands on the point; names that are no
    // touch button move the movement group's anchor to the point itself.
    Vector2 offset;
    if (!touch_button_offset(action_name, offset)) offset = Vector2();
    // The inverse of touch_position: placing "up" at (0.20, 0.60) with its offset (0, -0.105) asks
    // for the anchor (0.20, 0.705). The clamp in set_touch_anchor may still move it, and the
    // button then lands elsewhere than the given point.
    const Vector2 anchor(position.x - offset.x, position.y - offset.y);
    set_touch_anchor(action_name.starts_with("camera_") ? "camera" : "move", anchor, persist);
}

void GameSettings::_reset_touch_values() {
    // Sets members only, without saving or emitting, so that _read_file can use it while loading.
    // Callers do the rest.
    _touch_mode = std::string(TOUCH_MODE_DPAD_8);
    _touch_camera_mode = std::string(CAMERA_MODE_BUTTONS);
    _touch_scale = DEFAULT_TOUCH_SCALE;
    _touch_spacing = DEFAULT_TOUCH_SPACING;
    _touch_opacity = DEFAULT_TOUCH_OPACITY;
    _touch_move_anchor = DEFAULT_MOVE_ANCHOR;
    _touch_camera_anchor = DEFAULT_CAMERA_ANCHOR;
    _touch_always_visible = false;
    _touch_hidden = false;
    _touch_haptics_enabled = true;
}

void GameSettings::reset_touch_layout(bool persist) {
    _reset_touch_values();
    _persist(persist);
    touch_settings_changed.emit();
}

void GameSettings::set_camera_speed(double value, bool persist) {
    // Unlike the touch setters, a value that is not finite is not ignored here but sets the
    // default speed.
    value = valid_camera_speed(value);
    if (approximately_equal(_camera_speed, value)) return;
    _camera_speed = value;
    _persist(persist);
    input_settings_changed.emit();
}

void GameSettings::set_camera_inverted(bool enabled, bool persist) {
    if (_camera_inverted == enabled) return;
    _camera_inverted = enabled;
    // A change of the general setting overrides what was chosen per device, so both entries follow
    // it.
    _device_camera_inverted["keyboard"] = enabled;
    _device_camera_inverted["controller"] = enabled;
    _persist(persist);
    input_settings_changed.emit();
}

void GameSettings::set_device_camera_inverted(std::string_view device_type, bool enabled,
                                              bool persist) {
    // Unknown device types are ignored; save_settings writes the entries of these two devices
    // only.
    if (device_type != "keyboard" && device_type != "controller") return;
    _device_camera_inverted[std::string(device_type)] = enabled;
    _persist(persist);
    input_settings_changed.emit();
}

void GameSettings::complete_controls_onboarding() {
    _controls_onboarding_completed = true;
    save_settings();
}

void GameSettings::complete_device_setup(std::string_view device_type, bool persist) {
    // No signal is emitted for the setup flags. An unknown device type returns before the save, so
    // it causes no write.
    if (device_type == "keyboard")
        _keyboard_setup_completed = true;
    else if (device_type == "controller")
        _controller_setup_completed = true;
    else
        return;
    _persist(persist);
}

void GameSettings::complete_play_games_offer() {
    _play_games_offer_completed = true;
    save_settings();
}

// ---- bindings ----

void GameSettings::_after_binding_change(bool persist) {
    // The input map is rebuilt before the signal, so listeners find the new bindings already in
    // effect.
    apply_input_map();
    _persist(persist);
    input_settings_changed.emit();
}

void GameSettings::set_keyboard_binding(std::string_view action_name, std::int64_t keycode) {
    // Key code 0 stands for unbound and is refused, so this call cannot clear a binding.
    if (!is_action(action_name) || keycode == 0) return;
    _keyboard_bindings[std::string(action_name)] = keycode;
    // The name is worked out from the keys after every change, so rebinding the last differing key
    // by hand shows the preset's name again instead of "custom".
    _keyboard_profile = derive_keyboard_profile(_keyboard_bindings);
    _after_binding_change(true);
}

void GameSettings::reset_keyboard_bindings() {
    _keyboard_bindings = KEYBOARD_PRESETS.at("arrows");
    _keyboard_profile = "arrows";
    _after_binding_change(true);
}

void GameSettings::set_keyboard_profile(std::string_view profile_name, bool persist) {
    auto preset = KEYBOARD_PRESETS.find(profile_name);
    // "custom" has no preset and is ignored like an unknown name; that profile comes about through
    // set_keyboard_binding.
    if (preset == KEYBOARD_PRESETS.end()) return;
    _keyboard_profile = preset->first;
    _keyboard_bindings = preset->second;
    _after_binding_change(persist);
}

void GameSettings::set_controller_profile(std::string_view profile_name, bool persist) {
    if (!CONTROLLER_PROFILE_LABELS.contains(profile_name)) return;
    _controller_profile = std::string(profile_name);
    auto preset = CONTROLLER_PRESETS.find(profile_name);
    // "custom" passes the label check but has no preset: the profile name changes and the current
    // bindings stay as the starting point.
    if (preset != CONTROLLER_PRESETS.end()) _controller_bindings = preset->second;
    _after_binding_change(persist);
}

void GameSettings::set_controller_binding(std::string_view action_name,
                                          const ControllerBinding &binding) {
    if (!is_action(action_name) || !is_valid_controller_binding(binding)) return;
    // Any binding set by hand makes the profile "custom", even when the result equals a preset;
    // controller bindings are not compared with the presets as keys are. This also ends the extra
    // D-pad movement that apply_input_map adds for "dual_stick".
    _controller_profile = "custom";
    _controller_bindings[std::string(action_name)] = binding;
    _after_binding_change(true);
}

void GameSettings::reset_controller_bindings() {
    _controller_profile = "dual_stick";
    _controller_bindings = CONTROLLER_PRESETS.at("dual_stick");
    _after_binding_change(true);
}

std::string GameSettings::keyboard_binding_text(std::string_view action_name) const {
    auto it = _keyboard_bindings.find(action_name);
    // A missing entry and key code 0 both mean that no key is bound.
    if (it == _keyboard_bindings.end() || it->second == 0) return engine::tr("UNBOUND");
    const std::string name = engine::keys::keycode_name(static_cast<std::int32_t>(it->second));
    return engine::tr(name);
}

std::string GameSettings::controller_binding_text(std::string_view action_name) const {
    auto it = _controller_bindings.find(action_name);
    if (it == _controller_bindings.end() || it->second.empty()) return engine::tr("UNBOUND");
    const ControllerBinding &binding = it->second;
    const std::int64_t index = binding_index(binding);
    // Button 0 gives "A / CROSS", while axis 2 with value 1.0 gives "RIGHT STICK X +". What is not
    // a button is shown as an axis, and the sign at the end tells its two directions apart.
    if (binding_type(binding) == "button") {
        auto name = button_names().find(static_cast<int>(index));
        if (name != button_names().end()) return engine::tr(name->second);
        // The number is inserted after translation, so translators handle one text with a %d
        // placeholder.
        return engine::safe_format(engine::tr("BUTTON %d"), {static_cast<long long>(index)});
    }
    auto name = axis_names().find(static_cast<int>(index));
    const std::string axis_text =
        name != axis_names().end()
            ? engine::tr(name->second)
            : engine::safe_format(engine::tr("AXIS %d"), {static_cast<long long>(index)});
    return axis_text + (binding_value(binding) > 0.0 ? " +" : " -");
}

void GameSettings::apply_input_map() {
    engine::InputMap &map = *_input_map;
    for (std::string_view action_view : INPUT_ACTIONS) {
        const std::string action(action_view);
        // An existing action is kept and only has its deadzone set, so this method can run again
        // after each binding change.
        if (map.has_action(action))
            map.action_set_deadzone(action, ACTION_DEADZONE);
        else
            map.add_action(action, ACTION_DEADZONE);
        // The old events must go before new ones are added; otherwise a key that was replaced
        // would still trigger the action.
        map.action_erase_events(action);
        // at() throws for a missing action. The presets and merge_keyboard_bindings both supply
        // all the actions, which keeps this lookup valid.
        const std::int64_t keycode = _keyboard_bindings.at(action);
        if (keycode != 0) map.action_add_event(action, *key_event(keycode));
        auto binding = _controller_bindings.find(action);
        // Without a usable controller binding the action keeps its keyboard event, if it has one,
        // and the loop goes on.
        if (binding == _controller_bindings.end() || !is_valid_controller_binding(binding->second))
            continue;
        const int index = static_cast<int>(binding_index(binding->second));
        if (binding_type(binding->second) == "button") {
            map.action_add_event(action, *button_event(index));
        } else {
            const double value = binding_value(binding->second);
            // Reduces the stored value to its direction: 0.4 becomes 1.0 and -0.2 becomes -1.0.
            // The strength of a push is no part of the binding.
            const float direction = value > 0.0 ? 1.0f : (value < 0.0 ? -1.0f : 0.0f);
            map.action_add_event(action, *axis_event(index, direction));
        }
    }
    if (_controller_profile == "dual_stick") {
        // The D-pad moves the ball beside the left stick; adding an event the action already
        // holds changes nothing, so a D-pad bound by hand is not doubled.
        const std::pair<std::string_view, int> dpad[] = {{ACTION_MOVE_LEFT, 13},
                                                         {ACTION_MOVE_RIGHT, 14},
                                                         {ACTION_MOVE_FORWARD, 11},
                                                         {ACTION_MOVE_BACK, 12}};
        for (auto [action, index] : dpad)
            map.action_add_event(std::string(action), *button_event(index));
    }
    // Unlike the game's actions, these are not cleared first, so events that the interface actions
    // already hold stay. Since this table is constant and adding a held event changes nothing,
    // repeated calls leave no duplicates.
    for (const InterfaceEvents &entry : interface_events()) {
        const std::string action(entry.action);
        if (map.has_action(action))
            map.action_set_deadzone(action, INTERFACE_DEADZONE);
        else
            map.add_action(action, INTERFACE_DEADZONE);
        for (std::int32_t keycode : entry.keys) map.action_add_event(action, *key_event(keycode));
        for (int index : entry.buttons) map.action_add_event(action, *button_event(index));
        if (entry.axis >= 0) map.action_add_event(action, *axis_event(entry.axis, entry.direction));
    }
}

// ---- file ----

void GameSettings::load_settings() {
    engine::ConfigFile file;
    const engine::Error error = file.load(SAVE_PATH);
    if (error != engine::OK) {
        // A file that exists but cannot be read is kept aside first, so the next write cannot
        // destroy settings that are still on disk.
        if (error != engine::ERR_FILE_NOT_FOUND) engine::quarantine_file(SAVE_PATH);
        // The other members keep the defaults they were constructed with. The language is guessed
        // from the system, and the selection counts as not done, so the guess is not taken for the
        // player's own choice.
        _language = LanguageCatalog::normalize_locale(system_locale());
        _language_selection_completed = false;
        return;
    }
    _read_file(file);
}

void GameSettings::_read_file(const engine::ConfigFile &file) {
    // A file without a language key gets the fixed LANGUAGE_WITHOUT_KEY and not the system's
    // language, which is used when the file could not be loaded at all.
    _language = LanguageCatalog::normalize_locale(
        read_text(file, "interface", "language", std::string(LANGUAGE_WITHOUT_KEY)));
    _language_selection_completed =
        read_bool(file, "interface", "language_selection_completed", false);

    _music_enabled = read_bool(file, "audio", "music_enabled", true);
    _sfx_enabled = read_bool(file, "audio", "sfx_enabled", true);
    // The range check follows the typed read, since a stored number can be anything: 3.0 becomes
    // 1.0, and NaN becomes 0.0 through clamp_real.
    _music_volume =
        clamp_real(read_real(file, "audio", "music_volume", DEFAULT_MUSIC_VOLUME), 0.0, 1.0);
    _sfx_volume = clamp_real(read_real(file, "audio", "sfx_volume", DEFAULT_SFX_VOLUME), 0.0, 1.0);

    // Modes, sizes and anchors stored under an older layout version, or with no version at all,
    // are dropped for the defaults.
    if (read_int(file, "touch", "layout_version", 0) >= TOUCH_LAYOUT_VERSION) {
        _touch_mode =
            valid_touch_mode(read_text(file, "touch", "mode", std::string(TOUCH_MODE_DPAD_8)));
        _touch_scale = clamp_real(read_real(file, "touch", "scale", DEFAULT_TOUCH_SCALE),
                                  MIN_TOUCH_SCALE, MAX_TOUCH_SCALE);
        _touch_spacing = clamp_real(read_real(file, "touch", "spacing", DEFAULT_TOUCH_SPACING),
                                    MIN_TOUCH_SPACING, MAX_TOUCH_SPACING);
        _touch_opacity = clamp_real(read_real(file, "touch", "opacity", DEFAULT_TOUCH_OPACITY),
                                    MIN_TOUCH_OPACITY, MAX_TOUCH_OPACITY);
        // An anchor is taken over only when it is stored as a Vector2. Otherwise the member keeps
        // its present value.
        if (const Variant *anchor = file.find_value("touch", "move_anchor");
            anchor && anchor->is<Vector2>())
            _touch_move_anchor = clamp_anchor(*anchor->get_if<Vector2>());
        if (const Variant *anchor = file.find_value("touch", "camera_anchor");
            anchor && anchor->is<Vector2>())
            _touch_camera_anchor = clamp_anchor(*anchor->get_if<Vector2>());
    } else {
        _reset_touch_values();
    }
    // These settings do not depend on the layout version and survive an old layout. They must be
    // read after the branch above, because _reset_touch_values sets them too.
    _touch_always_visible = read_bool(file, "touch", "always_visible", false);
    _touch_hidden = read_bool(file, "touch", "hidden", false);
    _touch_haptics_enabled = read_bool(file, "touch", "haptics_enabled", true);
    _touch_camera_mode = valid_camera_mode(
        read_text(file, "touch", "camera_mode", std::string(CAMERA_MODE_BUTTONS)));

    // Must be read before the two device entries below, which use it as their fallback. A file
    // that has just the general flag thus applies it to keyboard and controller alike.
    _camera_inverted = read_bool(file, "input", "camera_inverted", false);
    _camera_speed =
        valid_camera_speed(read_real(file, "input", "camera_speed", DEFAULT_CAMERA_SPEED));

    _controls_onboarding_completed = read_bool(file, "onboarding", "controls_completed", false);
    _play_games_offer_completed =
        read_bool(file, "onboarding", "play_games_offer_completed", false);
    _keyboard_setup_completed = read_bool(file, "onboarding", "keyboard_completed", false);
    _controller_setup_completed = read_bool(file, "onboarding", "controller_completed", false);

    _device_camera_inverted["keyboard"] =
        read_bool(file, "input", "keyboard_camera_inverted", _camera_inverted);
    _device_camera_inverted["controller"] =
        read_bool(file, "input", "controller_camera_inverted", _camera_inverted);

    _keyboard_bindings = merge_keyboard_bindings(file.get_value("input", "keyboard_bindings"));
    // The stored "keyboard_profile" is not read; deriving the name from the keys keeps the two
    // from disagreeing when the file was edited.
    _keyboard_profile = derive_keyboard_profile(_keyboard_bindings);

    _controller_profile = read_text(file, "input", "controller_profile", "dual_stick");
    // An unknown profile name is replaced here, so the preset lookup below fails for "custom"
    // only.
    if (!CONTROLLER_PROFILE_LABELS.contains(_controller_profile))
        _controller_profile = "dual_stick";

    const Variant stored_controller = file.get_value("input", "controller_bindings");
    const VariantDictionary *stored_map = stored_controller.get_if<VariantDictionary>();
    // Stored bindings win over the profile's preset, with gaps filled from "dual_stick". Without
    // any stored bindings the profile decides, and "custom", which has no preset, falls back to
    // "dual_stick".
    if (stored_map && !stored_map->empty()) {
        _controller_bindings = merge_controller_bindings(stored_controller);
    } else if (auto preset = CONTROLLER_PRESETS.find(_controller_profile);
               preset != CONTROLLER_PRESETS.end()) {
        _controller_bindings = preset->second;
    } else {
        _controller_bindings = CONTROLLER_PRESETS.at("dual_stick");
    }
}

bool GameSettings::save_settings() {
    // Starts from an empty file and writes every setting, so keys that are not set below disappear
    // from the file on disk at the next save.
    engine::ConfigFile file;
    file.set_value("interface", "language", _language);
    file.set_value("interface", "language_selection_completed", _language_selection_completed);
    file.set_value("audio", "music_enabled", _music_enabled);
    file.set_value("audio", "sfx_enabled", _sfx_enabled);
    file.set_value("audio", "music_volume", _music_volume);
    file.set_value("audio", "sfx_volume", _sfx_volume);
    // The current version is written along with the current values, so the next load accepts the
    // touch layout instead of resetting it.
    file.set_value("touch", "layout_version", TOUCH_LAYOUT_VERSION);
    file.set_value("touch", "mode", _touch_mode);
    file.set_value("touch", "camera_mode", _touch_camera_mode);
    file.set_value("touch", "scale", _touch_scale);
    file.set_value("touch", "spacing", _touch_spacing);
    file.set_value("touch", "opacity", _touch_opacity);
    file.set_value("touch", "move_anchor", _touch_move_anchor);
    file.set_value("touch", "camera_anchor", _touch_camera_anchor);
    file.set_value("touch", "always_visible", _touch_always_visible);
    file.set_value("touch", "hidden", _touch_hidden);
    file.set_value("touch", "haptics_enabled", _touch_haptics_enabled);
    file.set_value("input", "camera_inverted", _camera_inverted);
    file.set_value("input", "camera_speed", _camera_speed);
    // Writes the value in effect for the device, so an entry that so far followed the general flag
    // is stored as a value of its own.
    file.set_value("input", "keyboard_camera_inverted", camera_inverted_for_device("keyboard"));
    file.set_value("input", "controller_camera_inverted", camera_inverted_for_device("controller"));
    // Actions become dictionary keys, the form merge_keyboard_bindings looks them up in. An
    // unbound key is written as 0 and loads as unbound again.
    VariantDictionary keyboard;
    for (const auto &[action, keycode] : _keyboard_bindings)
        keyboard[Variant(action)] = Variant(static_cast<long long>(keycode));
    file.set_value("input", "keyboard_bindings", Variant(std::move(keyboard)));
    file.set_value("input", "keyboard_profile", _keyboard_profile);
    file.set_value("input", "controller_profile", _controller_profile);
    VariantDictionary controller;
    for (const auto &[action, binding] : _controller_bindings)
        controller[Variant(action)] = Variant(binding);
    file.set_value("input", "controller_bindings", Variant(std::move(controller)));
    file.set_value("onboarding", "controls_completed", _controls_onboarding_completed);
    file.set_value("onboarding", "play_games_offer_completed", _play_games_offer_completed);
    file.set_value("onboarding", "keyboard_completed", _keyboard_setup_completed);
    file.set_value("onboarding", "controller_completed", _controller_setup_completed);
    const engine::Error error = file.save(SAVE_PATH);
    if (error != engine::OK) {
        // A failed save is logged and reported, but the members keep their new values, so the
        // change holds for this session and a later save can still write it.
        engine::log_error("Unable to save game settings: %s", engine::error_text(error));
        return false;
    }
    return true;
}

}  // namespace velmora
