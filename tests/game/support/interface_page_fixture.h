// A tree for the interface pages: an interface viewport at the 1280 x 720 design size, the
// settings service on a map of its own, a current page under the viewport, and helpers that send
// key, controller and action events through the tree's input stages as the window would. The
// front page and setup screen fixtures build on it.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/io_faults.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/game_settings.h"
#include "support/test_tree.h"

namespace velmora::test {

class InterfacePageTest : public TreeTest {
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
