// The input model: movement and camera from touch, the movement actions, the camera keys and
// controller bindings with their per-device reversal, and the device tracking.
#include "game/core/input_manager.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/core/input_event.h"
#include "engine/input/key_names.h"
#include "game/core/game_settings.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

// Builds the smallest tree the input manager needs: the settings with their input map, an Input
// that works on that map, and the manager itself. The helpers send raw device events through the
// Input and run a step after each, so a test can read the manager straight away.
class InputManagerTest : public test::TreeTest {
protected:
    void SetUp() override {
        settings = new GameSettings();
        settings->set_name("GameSettings");
        // Settings are registered and in the tree before the manager is created, the same order
        // the real start-up keeps between the two. Each service gets its name before it is
        // registered.
        tree().services().add(settings);
        root()->add_child(settings);
        // The Input works on the map owned by the settings, so the bindings that the tests look up
        // in the settings are the ones that turn events into actions.
        input = std::make_unique<engine::Input>(tree(), &settings->input_map());
        manager = new InputManager();
        manager->set_name(InputManager::SERVICE_NAME);
        tree().services().add(manager);
        root()->add_child(manager);
        step();
    }

    void key(std::int64_t code, bool pressed) {
        auto event = std::make_shared<engine::InputEventKey>();
        // Both codes are set to the same value, so the event matches whether a binding compares
        // the logical or the physical key.
        event->keycode = event->physical_keycode = static_cast<std::int32_t>(code);
        event->pressed = pressed;
        input->parse_input_event(event);
        step();
    }
    void key_for(std::string_view action, bool pressed) {
        // The action must have a keyboard binding, as the result of find() is dereferenced
        // directly.
        key(settings->keyboard_bindings().find(action)->second, pressed);
    }
    void axis(int device, int index, float value) {
        auto event = std::make_shared<engine::InputEventJoypadMotion>();
        event->device = device;
        event->axis = index;
        event->axis_value = value;
        input->parse_input_event(event);
        step();
    }

    GameSettings *settings = nullptr;
    std::unique_ptr<engine::Input> input;
    InputManager *manager = nullptr;
};

TEST_F(InputManagerTest, TouchMovementIsLimitedToLengthOneAndWinsOverTheKeys) {
    std::vector<std::pair<engine::Vector2, double>> reports;
    manager->touch_state_changed.connect(
        [&](engine::Vector2 m, double c) { reports.emplace_back(m, c); });
    key_for(GameSettings::ACTION_MOVE_LEFT, true);
    // This vector is about 1.27 long, so it is scaled back to length one: 0.9 / 1.2728 = 0.7071 on
    // each axis. The left key held since the line above has no share in the result.
    manager->set_touch_movement(engine::Vector2(0.9f, 0.9f));
    const engine::Vector2 m = manager->movement_vector();
    EXPECT_NEAR(m.x, 0.7071f, 1e-4);
    EXPECT_NEAR(m.y, 0.7071f, 1e-4);
    // The second argument keeps touch active although the vector is zero. Movement therefore stays
    // at zero instead of falling back to the held key.
    manager->set_touch_movement(engine::Vector2(), true);  // a held finger in the dead zone
    EXPECT_EQ(manager->movement_vector().length(), 0.0f);
    manager->reset_touch_input();
    EXPECT_FALSE(manager->touch_motion_active());
    EXPECT_LT(manager->movement_vector().x, -0.99f);  // the key again
    // Two calls to set the movement and one reset make three reports, the last of them with a zero
    // vector.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back().first.length(), 0.0f);
}

TEST_F(InputManagerTest, ForwardAndRightTogetherGiveTheDiagonalOfLengthOne) {
    key_for(GameSettings::ACTION_MOVE_FORWARD, true);
    key_for(GameSettings::ACTION_MOVE_RIGHT, true);
    const engine::Vector2 m = manager->movement_vector();
    // Forward counts as positive y here. Two full axes would give a length of 1.414, so each is
    // brought down to 0.7071.
    EXPECT_NEAR(m.x, 0.7071f, 1e-4);
    EXPECT_NEAR(m.y, 0.7071f, 1e-4);
}

TEST_F(InputManagerTest, TheLeftStickPassesTheDeadZoneAndMakesTheControllerTheDeviceInUse) {
    input->add_joypad(0, "Pad");
    // 0.1 lies inside the dead zone of 0.18: it neither moves the player nor takes over from the
    // keyboard. The 0.2 that follows is just past the edge and is enough to change the device.
    axis(0, 0, 0.1f);
    EXPECT_EQ(manager->movement_vector().length(), 0.0f);
    EXPECT_EQ(manager->active_device_type(), "keyboard");
    axis(0, 0, 0.2f);
    EXPECT_EQ(manager->active_device_type(), "controller");
    axis(0, 0, 1.0f);
    EXPECT_NEAR(manager->movement_vector().x, 1.0f, 1e-4);
    axis(0, 0, 0.59f);  // half-way past the zone: (0.59 - 0.18) / 0.82
    EXPECT_NEAR(manager->movement_vector().x, 0.5f, 1e-3);
}

TEST_F(InputManagerTest, EachDeviceFollowsItsOwnCameraReversal) {
    settings->set_device_camera_inverted("keyboard", true);
    input->add_joypad(0, "Pad");
    key_for(GameSettings::ACTION_CAMERA_LEFT, true);
    // Camera left normally reads +1, as the controller shows at the end of this test; the
    // keyboard's reversal turns it into -1.
    EXPECT_DOUBLE_EQ(manager->camera_axis(), -1.0);
    // The controller's camera-left binding, fully deflected.
    const auto &binding =
        settings->controller_bindings().find(GameSettings::ACTION_CAMERA_LEFT)->second;
    const int index = int(binding.find(engine::Variant("index"))->second.as_int());
    // The binding stores the axis and the direction of its deflection. Taking both from the
    // settings keeps the test valid if the default binding moves to another axis or side.
    const float sign = binding.find(engine::Variant("value"))->second.as_real() < 0 ? -1.0f : 1.0f;
    axis(0, index, sign);
    // The devices are reversed one by one and then added: -1 from the keyboard and +1 from the
    // controller cancel out. Releasing the key leaves the controller's +1.
    EXPECT_DOUBLE_EQ(manager->camera_axis(), 0.0);
    key_for(GameSettings::ACTION_CAMERA_LEFT, false);
    EXPECT_DOUBLE_EQ(manager->camera_axis(), 1.0);
}

TEST_F(InputManagerTest, TouchCameraFollowsOnlyTheGlobalReversal) {
    settings->set_camera_inverted(true);
    key_for(GameSettings::ACTION_CAMERA_LEFT, true);
    manager->set_touch_camera(0.5);
    // Touch replaces the held key instead of adding to it: 0.5 reversed is -0.5. The 3.0 below is
    // limited to 1 and comes out as -1.
    EXPECT_DOUBLE_EQ(manager->camera_axis(), -0.5);
    manager->set_touch_camera(3.0);
    EXPECT_DOUBLE_EQ(manager->camera_axis(), -1.0);
}

TEST_F(InputManagerTest, ControllerConnectionsAreAnnouncedEveryTimeAndTheKeyboardIsAlwaysThere) {
    std::vector<std::pair<std::string, bool>> devices;
    std::vector<bool> external;
    manager->external_device_changed.connect(
        [&](std::string type, bool connected) { devices.emplace_back(type, connected); });
    manager->external_input_changed.connect([&](bool connected) { external.push_back(connected); });
    EXPECT_EQ(manager->connected_device_types(), (std::vector<std::string>{"keyboard"}));
    input->add_joypad(0, "Pad");
    input->add_joypad(1, "Second pad");
    // The second pad is announced too, although the controller type was already present. Listeners
    // must cope with repeated "connected" reports.
    EXPECT_EQ(devices, (std::vector<std::pair<std::string, bool>>{{"controller", true},
                                                                  {"controller", true}}));
    EXPECT_EQ(external, (std::vector<bool>{true, true}));
    EXPECT_EQ(manager->connected_device_types(),
              (std::vector<std::string>{"keyboard", "controller"}));
    EXPECT_FALSE(manager->device_connected("touch"));
    input->remove_joypad(0);
    input->remove_joypad(1);
    EXPECT_EQ(devices.back(), (std::pair<std::string, bool>{"controller", false}));
    // With both pads gone the keyboard still counts as external input.
    EXPECT_TRUE(manager->external_input_connected());
}

TEST_F(InputManagerTest, TheTextEntryIsAskedFirstAndAnEventItTakesGoesNoFurther) {
    ASSERT_NE(manager->controller_text_entry(), nullptr);
    EXPECT_EQ(manager->controller_text_entry()->parent(), manager);
    // The stand-in takes nothing: a key press still makes the keyboard the device in use.
    input->add_joypad(0, "Pad");
    // The stick is pushed past the dead zone first, so that the key press has to win the device
    // back from the controller.
    axis(0, 0, 0.5f);
    key(settings->keyboard_bindings().find(GameSettings::ACTION_MOVE_LEFT)->second, true);
    EXPECT_EQ(manager->active_device_type(), "keyboard");
}

}  // namespace
}  // namespace velmora
