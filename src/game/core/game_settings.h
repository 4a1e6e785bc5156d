// Keeps every choice the player makes outside a course (language, audio, touch controls, camera,
// keyboard and controller bindings, first-run flags), validates every value that comes in,
// writes game_settings.cfg on change and announces changes by four signals. Also owns the
// gameplay input map: the seven actions, their presets, merging and the binding texts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/math/vector2.h"
#include "game/core/language_catalog.h"

namespace engine {
class ConfigFile;
class InputMap;
}  // namespace engine

namespace velmora {

class GameSettings final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "GameSettings";
    // ---- values ----
    static constexpr std::string_view SAVE_PATH = "userdata://game_settings.cfg";
    static constexpr std::string_view DEFAULT_LANGUAGE = "en";
    // What a file without a language key was written by: the game's first, French-only release.
    static constexpr std::string_view LANGUAGE_WITHOUT_KEY = "fr";

    static constexpr std::string_view TOUCH_MODE_DPAD_4 = "dpad_4";
    static constexpr std::string_view TOUCH_MODE_DPAD_8 = "dpad_8";
    static constexpr std::string_view TOUCH_MODE_JOYSTICK = "joystick";
    static constexpr std::string_view CAMERA_MODE_BUTTONS = "buttons";
    static constexpr std::string_view CAMERA_MODE_JOYSTICK = "joystick";

    static constexpr double DEFAULT_MUSIC_VOLUME = 0.68;
    static constexpr double DEFAULT_SFX_VOLUME = 0.95;
    static constexpr int TOUCH_LAYOUT_VERSION = 6;
    static constexpr double DEFAULT_TOUCH_SCALE = 1.15;
    static constexpr double MIN_TOUCH_SCALE = 0.75;
    static constexpr double MAX_TOUCH_SCALE = 1.55;
    static constexpr double DEFAULT_TOUCH_SPACING = 0.16;
    static constexpr double MIN_TOUCH_SPACING = 0.0;
    static constexpr double MAX_TOUCH_SPACING = 0.42;
    static constexpr double DEFAULT_TOUCH_OPACITY = 0.78;
    static constexpr double MIN_TOUCH_OPACITY = 0.3;
    static constexpr double MAX_TOUCH_OPACITY = 1.0;
    static constexpr engine::Vector2 DEFAULT_MOVE_ANCHOR{0.835f, 0.765f};
    static constexpr engine::Vector2 DEFAULT_CAMERA_ANCHOR{0.145f, 0.805f};
    static constexpr engine::Vector2 MIN_ANCHOR{0.08f, 0.16f};
    static constexpr engine::Vector2 MAX_ANCHOR{0.92f, 0.87f};
    static constexpr double DEFAULT_CAMERA_SPEED = 1.0;
    static constexpr double MIN_CAMERA_SPEED = 0.4;
    static constexpr double MAX_CAMERA_SPEED = 2.0;
    // The interface languages; the settings overlay asks it for the autonym of `language`.
    using LanguageCatalog = velmora::LanguageCatalog;

    // ---- input map ----
    static constexpr std::string_view ACTION_MOVE_LEFT = "ball_move_left";
    static constexpr std::string_view ACTION_MOVE_RIGHT = "ball_move_right";
    static constexpr std::string_view ACTION_MOVE_FORWARD = "ball_move_forward";
    static constexpr std::string_view ACTION_MOVE_BACK = "ball_move_back";
    static constexpr std::string_view ACTION_CAMERA_LEFT = "ball_camera_left";
    static constexpr std::string_view ACTION_CAMERA_RIGHT = "ball_camera_right";
    static constexpr std::string_view ACTION_MENU = "ball_menu";
    // The order in which screens list the actions and the PC input description numbers them.
    static const std::array<std::string_view, 7> INPUT_ACTIONS;
    // English source texts, translated where shown.
    static const std::map<std::string, std::string, std::less<>> ACTION_LABELS;
    static constexpr float ACTION_DEADZONE = 0.18f;
    static constexpr float INTERFACE_DEADZONE = 0.5f;

    // Action name -> logical key code (0 unbound); always holds the seven actions.
    using KeyBindings = std::map<std::string, std::int64_t, std::less<>>;
    // {"type": "button" | "axis", "index": n, "value": +-1.0 for an axis}; any further fields of
    // a stored binding are carried along.
    using ControllerBinding = engine::VariantDictionary;
    using ControllerBindings = std::map<std::string, ControllerBinding, std::less<>>;

    static const std::map<std::string, KeyBindings, std::less<>> KEYBOARD_PRESETS;
    static const std::map<std::string, std::string, std::less<>> KEYBOARD_PROFILE_LABELS;
    static const std::map<std::string, ControllerBindings, std::less<>> CONTROLLER_PRESETS;
    // Its four keys are the valid controller profile ids.
    static const std::map<std::string, std::string, std::less<>> CONTROLLER_PROFILE_LABELS;
    static const KeyBindings &DEFAULT_KEYBOARD_BINDINGS;

    // ---- signals (no arguments) ----
    engine::Signal<> audio_settings_changed;
    engine::Signal<> touch_settings_changed;
    engine::Signal<> input_settings_changed;
    engine::Signal<> language_changed;

    // `input_map` is the map the gameplay actions are rebuilt into; without one the service keeps
    // its own (tests, tools).
    explicit GameSettings(engine::InputMap *input_map = nullptr);
    ~GameSettings() override;

    // ---- readers ----
    const std::string &language() const { return _language; }
    bool language_selection_completed() const { return _language_selection_completed; }
    bool music_enabled() const { return _music_enabled; }
    bool sfx_enabled() const { return _sfx_enabled; }
    double music_volume() const { return _music_volume; }
    double sfx_volume() const { return _sfx_volume; }
    const std::string &touch_mode() const { return _touch_mode; }
    const std::string &touch_camera_mode() const { return _touch_camera_mode; }
    double touch_scale() const { return _touch_scale; }
    double touch_spacing() const { return _touch_spacing; }
    double touch_opacity() const { return _touch_opacity; }
    engine::Vector2 touch_move_anchor() const { return _touch_move_anchor; }
    engine::Vector2 touch_camera_anchor() const { return _touch_camera_anchor; }
    bool touch_always_visible() const { return _touch_always_visible; }
    bool touch_hidden() const { return _touch_hidden; }
    bool touch_haptics_enabled() const { return _touch_haptics_enabled; }
    bool camera_inverted() const { return _camera_inverted; }
    double camera_speed() const { return _camera_speed; }
    const std::map<std::string, bool, std::less<>> &device_camera_inverted() const {
        return _device_camera_inverted;
    }
    const KeyBindings &keyboard_bindings() const { return _keyboard_bindings; }
    const std::string &keyboard_profile() const { return _keyboard_profile; }
    const std::string &controller_profile() const { return _controller_profile; }
    const ControllerBindings &controller_bindings() const { return _controller_bindings; }
    bool controls_onboarding_completed() const { return _controls_onboarding_completed; }
    bool play_games_offer_completed() const { return _play_games_offer_completed; }
    bool keyboard_setup_completed() const { return _keyboard_setup_completed; }
    bool controller_setup_completed() const { return _controller_setup_completed; }

    // "camera" gives the camera group's anchor, any other name the movement group's.
    engine::Vector2 touch_anchor(std::string_view group_name) const;
    // The centre of one touch button; false for a name that is no touch button.
    bool touch_position(std::string_view action_name, engine::Vector2 &out) const;
    bool camera_inverted_for_device(std::string_view device_type) const;
    // True for any type but "keyboard" and "controller", so "touch" always counts as done.
    bool device_setup_completed(std::string_view device_type) const;

    // ---- setters: validate, no-op when equal, write when `persist`, then signal ----
    void set_language(std::string_view value, bool persist = true);
    void confirm_language(std::string_view value);
    void set_music_enabled(bool enabled);
    void set_sfx_enabled(bool enabled);
    void set_music_volume(double value);
    void set_sfx_volume(double value);
    void reset_audio();
    void set_touch_mode(std::string_view value, bool persist = true);
    void set_touch_camera_mode(std::string_view value, bool persist = true);
    void set_touch_scale(double value, bool persist = true);
    void set_touch_spacing(double value, bool persist = true);
    void set_touch_opacity(double value, bool persist = true);
    void set_touch_haptics_enabled(bool enabled, bool persist = true);
    void set_touch_always_visible(bool enabled, bool persist = true);
    void set_touch_hidden(bool hidden, bool persist = true);
    void set_touch_anchor(std::string_view group_name, engine::Vector2 position,
                          bool persist = true);
    // Moves the group that owns the button so that the button's centre lands on `position`.
    void set_touch_position(std::string_view action_name, engine::Vector2 position,
                            bool persist = true);
    void reset_touch_layout(bool persist = true);
    void set_camera_speed(double value, bool persist = true);
    void set_camera_inverted(bool enabled, bool persist = true);
    void set_device_camera_inverted(std::string_view device_type, bool enabled,
                                    bool persist = true);
    void complete_controls_onboarding();
    void complete_device_setup(std::string_view device_type, bool persist = true);
    void complete_play_games_offer();

    // ---- bindings (no equality test: each accepted call rebuilds, writes and signals) ----
    void set_keyboard_binding(std::string_view action_name, std::int64_t keycode);
    void reset_keyboard_bindings();
    void set_keyboard_profile(std::string_view profile_name, bool persist = true);
    void set_controller_profile(std::string_view profile_name, bool persist = true);
    void set_controller_binding(std::string_view action_name, const ControllerBinding &binding);
    void reset_controller_bindings();

    std::string keyboard_binding_text(std::string_view action_name) const;
    std::string controller_binding_text(std::string_view action_name) const;

    // Rebuilds the gameplay actions and adds the game's keys and buttons to the interface ones.
    void apply_input_map();
    engine::InputMap &input_map() const { return *_input_map; }

    // ---- file ----
    void load_settings();
    // False when the write failed (logged); the values in memory stay.
    bool save_settings();
    // Where `load_settings` takes the language from when there is no readable file: the
    // platform's preferred locale, else the POSIX locale variables.
    static std::string system_locale();

    // ---- helpers the screens and tests share ----
    static bool is_valid_controller_binding(const engine::Variant &binding);
    static bool is_valid_controller_binding(const ControllerBinding &binding);
    // The preset whose bindings equal these, in the order arrows, wasd, zqsd; else "custom".
    static std::string derive_keyboard_profile(const KeyBindings &bindings);
    static KeyBindings merge_keyboard_bindings(const engine::Variant &stored);
    static ControllerBindings merge_controller_bindings(const engine::Variant &stored);
    static engine::Vector2 clamp_anchor(engine::Vector2 position);
    // Equal when identical, within 0.00001, or within 0.00001 of the current value's magnitude
    // when that exceeds 1.
    static bool approximately_equal(double current, double value);

    const char *class_name() const override { return "GameSettings"; }

protected:
    void _enter_tree() override;

private:
    void _reset_touch_values();
    void _read_file(const engine::ConfigFile &file);
    void _after_binding_change(bool persist);
    void _persist(bool persist);

    engine::InputMap *_input_map = nullptr;
    std::unique_ptr<engine::InputMap> _own_input_map;

    std::string _language{DEFAULT_LANGUAGE};
    bool _language_selection_completed = false;
    bool _music_enabled = true;
    bool _sfx_enabled = true;
    double _music_volume = DEFAULT_MUSIC_VOLUME;
    double _sfx_volume = DEFAULT_SFX_VOLUME;
    std::string _touch_mode{TOUCH_MODE_DPAD_8};
    std::string _touch_camera_mode{CAMERA_MODE_BUTTONS};
    double _touch_scale = DEFAULT_TOUCH_SCALE;
    double _touch_spacing = DEFAULT_TOUCH_SPACING;
    double _touch_opacity = DEFAULT_TOUCH_OPACITY;
    engine::Vector2 _touch_move_anchor = DEFAULT_MOVE_ANCHOR;
    engine::Vector2 _touch_camera_anchor = DEFAULT_CAMERA_ANCHOR;
    bool _touch_always_visible = false;
    bool _touch_hidden = false;
    bool _touch_haptics_enabled = true;
    bool _camera_inverted = false;
    double _camera_speed = DEFAULT_CAMERA_SPEED;
    std::map<std::string, bool, std::less<>> _device_camera_inverted{{"keyboard", false},
                                                                     {"controller", false}};
    KeyBindings _keyboard_bindings;
    std::string _keyboard_profile = "arrows";
    std::string _controller_profile = "dual_stick";
    ControllerBindings _controller_bindings;
    bool _controls_onboarding_completed = false;
    bool _play_games_offer_completed = false;
    bool _keyboard_setup_completed = false;
    bool _controller_setup_completed = false;
    bool _started = false;
};

}  // namespace velmora
