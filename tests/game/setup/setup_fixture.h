// A tree for the setup screens: one interface viewport at the design size, the settings service
// on a map of its own, a current page under the viewport, and helpers that send key, controller
// and action events through the tree's input stages as the window would.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/io/io_faults.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/game_settings.h"
#include "support/test_tree.h"

namespace velmora::test {

class SetupTest : public TreeTest {
protected:
    void SetUp() override {
        engine::IoFaults::reset();
        input_map.add_default_interface_actions();
        gui = root()->create_child<engine::GuiViewport>("Gui");
        gui->set_size(engine::Vector2(1280, 720));
        gui->set_input_map(&input_map);
        settings = new GameSettings(&input_map);
        settings->set_name("GameSettings");
        tree().services().add(settings);
        root()->add_child(settings);
        page = new engine::Control();
        page->set_name("Page");
        page->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
        gui->add_child(page);
        tree().set_current_scene(page);
    }
    void TearDown() override { engine::IoFaults::reset(); }

    std::filesystem::path settings_file() const { return user_dir() / "game_settings.cfg"; }

    // Runs `change` and checks that it wrote the settings file exactly once: a second write in
    // it fails, which the settings service reports in the log.
    ::testing::AssertionResult writes_once(const std::function<void()> &change) {
        std::filesystem::remove(settings_file());
        clear_logs();
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::Write, 2);
        change();
        engine::IoFaults::reset();
        if (!std::filesystem::exists(settings_file()))
            return ::testing::AssertionFailure() << "the settings file was not written";
        if (logged(engine::LogLevel::Error, "Unable to save game settings") ||
            logged(engine::LogLevel::Warning, "Unable to save game settings"))
            return ::testing::AssertionFailure() << "the settings file was written again";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult writes_nothing(const std::function<void()> &change) {
        std::filesystem::remove(settings_file());
        change();
        if (std::filesystem::exists(settings_file()))
            return ::testing::AssertionFailure() << "the settings file was written";
        return ::testing::AssertionSuccess();
    }

    void key(std::int32_t code, bool pressed = true, bool echo = false) {
        engine::InputEventKey event;
        event.keycode = event.physical_keycode = code;
        event.pressed = pressed;
        event.echo = echo;
        tree().dispatch_input(event);
    }
    void tap_key(std::int32_t code) {
        key(code, true);
        key(code, false);
    }
    void joy_button(int button, bool pressed = true) {
        engine::InputEventJoypadButton event;
        event.button_index = button;
        event.pressed = pressed;
        tree().dispatch_input(event);
    }
    void joy_axis(int axis, float value) {
        engine::InputEventJoypadMotion event;
        event.axis = axis;
        event.axis_value = value;
        tree().dispatch_input(event);
    }
    void action(const char *name, bool pressed = true) {
        engine::InputEventAction event;
        event.action = name;
        event.pressed = pressed;
        tree().dispatch_input(event);
    }
    void tap_action(const char *name) {
        action(name, true);
        action(name, false);
    }

    engine::InputMap input_map;
    engine::GuiViewport *gui = nullptr;
    GameSettings *settings = nullptr;
    engine::Control *page = nullptr;
};

}  // namespace velmora::test
