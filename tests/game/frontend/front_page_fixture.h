// A tree for the front end's pages: an interface viewport at a chosen size, the settings service
// on a map of its own, the device setup host, a current page under the viewport, and helpers
// that send key, controller and action events through the tree's input stages as the window
// would.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/io_faults.h"
#include "engine/io/translation_server.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/game_settings.h"
#include "support/test_tree.h"

namespace velmora::test {

class FrontPageTest : public TreeTest {
protected:
    void SetUp() override {
        engine::IoFaults::reset();
        engine::TranslationServer::process().set_locale("en");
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
    void TearDown() override {
        engine::IoFaults::reset();
        engine::TranslationServer::process().set_locale("en");
    }

    std::string locale() const { return engine::TranslationServer::process().get_locale(); }

    void key(std::int32_t code, bool pressed = true) {
        engine::InputEventKey event;
        event.keycode = event.physical_keycode = code;
        event.pressed = pressed;
        tree().dispatch_input(event);
    }
    void joy_button(int button, bool pressed = true) {
        engine::InputEventJoypadButton event;
        event.button_index = button;
        event.pressed = pressed;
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
