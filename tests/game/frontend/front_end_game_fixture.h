// The whole game on the manual clock, started as the program starts it: the window's root and
// interface, one input map, the input state following the tree's events and every start-up
// service. The language is confirmed and controls onboarding is done, so no first-run screen
// comes between a test and the page it opens. A player's device sends real key or controller
// events through the tree, found from the player's own bindings where the game has them.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"
#include "engine/io/translation_server.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/window_root.h"
#include "game/core/game_settings.h"
#include "game/core/game_startup.h"
#include "game/core/level_manager.h"
#include "game/core/scene_transition.h"
#include "support/test_tree.h"

namespace velmora::test {

class FrontEndGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TranslationServer::process().set_locale("en");
        input_map.add_default_interface_actions();
        window->gui()->set_input_map(&input_map);
        input = std::make_unique<engine::Input>(t.tree(), &input_map);
        GameStartupOptions options;
        options.input_map = &input_map;
        GameStartup::start(t.tree(), options);
        t.step();
        settings = t.tree().services().find<GameSettings>();
        levels = t.tree().services().find<LevelManager>();
        transition = t.tree().services().find<SceneTransition>();
        ASSERT_TRUE(settings && levels && transition);
        settings->confirm_language("en");
        settings->complete_controls_onboarding();
    }
    void TearDown() override {
        engine::ResourceLoader::instance().wait_idle();
        engine::TranslationServer::process().set_locale("en");
    }

    template <class Page>
    Page *page() {
        return dynamic_cast<Page *>(t.tree().current_scene());
    }
    // One frame, once the background loader has done what it had, so that a loaded machine
    // cannot outrun it.
    void frame() {
        engine::ResourceLoader::instance().wait_idle();
        t.step();
    }
    // Frames until `done` holds, for at most `seconds` of game time.
    ::testing::AssertionResult run_until(const std::function<bool()> &done, double seconds) {
        for (double waited = 0.0; waited <= seconds; waited += TestTree::FRAME) {
            if (done()) return ::testing::AssertionSuccess();
            frame();
        }
        return ::testing::AssertionFailure() << "not reached in " << seconds << " s of game time";
    }
    // A page change with nothing running over it any more.
    template <class Page>
    ::testing::AssertionResult settled_on(double seconds = 10.0) {
        return run_until([&] { return page<Page>() && !transition->is_busy(); }, seconds);
    }

    engine::WindowRoot *window = new engine::WindowRoot();
    TestTree t{std::unique_ptr<engine::Node>(window)};
    engine::InputMap input_map;
    std::unique_ptr<engine::Input> input;
    GameSettings *settings = nullptr;
    LevelManager *levels = nullptr;
    SceneTransition *transition = nullptr;
};

// What a player holds in their hands: the keyboard, or a controller in the SDL layout. Interface
// presses use the interface actions' default keys and buttons; the ball's movement and camera
// use the player's own bindings from the settings, so a broken preset shows here.
class PlayerDevice {
public:
    enum class Kind { Keyboard, Controller };
    static constexpr int DEVICE = 0;

    PlayerDevice(engine::SceneTree &tree, engine::Input &input, const GameSettings &settings,
                 Kind kind)
        : _tree(tree), _settings(settings), _kind(kind) {
        if (kind == Kind::Controller) input.add_joypad(DEVICE, "Virtual Controller");
    }

    // A press and release of an interface action: "ui_accept", "ui_left" and so on.
    void tap(const std::string &action) {
        static const std::map<std::string, std::pair<std::int32_t, int>> PHYSICAL = {
            {engine::InputMap::UI_ACCEPT, {engine::keys::ENTER, 0}},
            {engine::InputMap::UI_CANCEL, {engine::keys::ESCAPE, 1}},
            {engine::InputMap::UI_UP, {engine::keys::UP, 11}},
            {engine::InputMap::UI_DOWN, {engine::keys::DOWN, 12}},
            {engine::InputMap::UI_LEFT, {engine::keys::LEFT, 13}},
            {engine::InputMap::UI_RIGHT, {engine::keys::RIGHT, 14}}};
        const auto &[key_code, button] = PHYSICAL.at(action);
        for (bool pressed : {true, false}) {
            if (_kind == Kind::Keyboard)
                _key(key_code, pressed);
            else
                _button(button, pressed);
        }
    }

    // Holds the ball's movement (x right, y forward, length at most 1) and camera turn (positive
    // to the left) for the next frame. A controller deflects its sticks or presses its buttons;
    // the keyboard's keys are on or off, so each is held on the share of frames that its
    // strength asks for, as a player taps a key to steer gently.
    void steer(engine::Vector2 move, double camera) {
        using S = GameSettings;
        const std::map<std::string_view, float> strengths = {
            {S::ACTION_MOVE_RIGHT, std::max(0.0f, move.x)},
            {S::ACTION_MOVE_LEFT, std::max(0.0f, -move.x)},
            {S::ACTION_MOVE_FORWARD, std::max(0.0f, move.y)},
            {S::ACTION_MOVE_BACK, std::max(0.0f, -move.y)},
            {S::ACTION_CAMERA_LEFT, float(std::max(0.0, camera))},
            {S::ACTION_CAMERA_RIGHT, float(std::max(0.0, -camera))}};
        if (_kind == Kind::Keyboard) {
            for (const auto &[action, strength] : strengths) {
                const auto bound = _settings.keyboard_bindings().find(action);
                if (bound == _settings.keyboard_bindings().end() || bound->second == 0) continue;
                // First-order error feedback: over frames the key is held for `strength` of them.
                float &owed = _owed[std::string(action)];
                owed += strength;
                const bool hold = owed >= 0.5f;
                if (hold) owed -= 1.0f;
                _hold_key(std::int32_t(bound->second), hold);
            }
            return;
        }
        std::map<int, float> axes;
        for (const auto &[action, strength] : strengths) {
            const auto bound = _settings.controller_bindings().find(action);
            if (bound == _settings.controller_bindings().end()) continue;
            const engine::VariantDictionary &binding = bound->second;
            const int index = int(field(binding, "index").as_int(-1));
            if (field(binding, "type").as_string("") == "axis") {
                axes[index] += strength * float(field(binding, "value").as_real(1.0));
            } else {
                _hold_button(index, strength > 0.5f);
            }
        }
        for (const auto &[axis, value] : axes) _axis(axis, std::clamp(value, -1.0f, 1.0f));
    }
    void let_go() { steer({}, 0.0); }

private:
    static engine::Variant field(const engine::VariantDictionary &binding, const char *name) {
        const auto it = binding.find(engine::Variant(name));
        return it == binding.end() ? engine::Variant() : it->second;
    }
    void _key(std::int32_t code, bool pressed) {
        engine::InputEventKey event;
        event.keycode = event.physical_keycode = code;
        event.pressed = pressed;
        _tree.dispatch_input(event);
    }
    void _button(int button, bool pressed) {
        engine::InputEventJoypadButton event;
        event.device = DEVICE;
        event.button_index = button;
        event.pressed = pressed;
        _tree.dispatch_input(event);
    }
    void _hold_key(std::int32_t code, bool held) {
        bool &was = _held_keys[code];
        if (was != held) _key(code, held);
        was = held;
    }
    void _hold_button(int button, bool held) {
        bool &was = _held_buttons[button];
        if (was != held) _button(button, held);
        was = held;
    }
    void _axis(int axis, float value) {
        float &was = _axes[axis];
        if (std::fabs(was - value) < 1e-4f) return;
        was = value;
        engine::InputEventJoypadMotion event;
        event.device = DEVICE;
        event.axis = axis;
        event.axis_value = value;
        _tree.dispatch_input(event);
    }

    engine::SceneTree &_tree;
    const GameSettings &_settings;
    Kind _kind;
    std::map<std::string, float> _owed;
    std::map<std::int32_t, bool> _held_keys;
    std::map<int, bool> _held_buttons;
    std::map<int, float> _axes;
};

}  // namespace velmora::test
