/*
 * Tests the animated device picture, which either plays a demonstration of the actions or lights
 * up the controls the player is using. A test picks a device and profile through configure(),
 * feeds events straight into observe_input() and moves the clock with step(). It then reads the
 * caption, the footer and the lit controls. An accepted event switches the picture to live input,
 * and a quiet spell of three seconds brings the demonstration back.
 */
#include "game/setup/device_setup_art.h"

#include <string>
#include <vector>

#include "engine/input/key_names.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

// The helpers build each event by hand and pass it directly to the element, so no input service is
// involved and nothing but the test decides what is held down.
class DeviceSetupArtTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        art = new DeviceSetupArt();
        art->set_size(engine::Vector2(640, 405));
        // Driven by the test, one step at a time.
        page->add_child(art);
        art->set_process(false);
    }
    // Only the bindings of the chosen device are filled in; those of the other are passed empty.
    // controller() mirrors this.
    void keyboard(const std::string &profile, bool reversed = false) {
        art->configure("keyboard", GameSettings::KEYBOARD_PRESETS.at(profile), {}, reversed,
                       profile);
    }
    void controller(const std::string &profile) {
        art->configure("controller", {}, GameSettings::CONTROLLER_PRESETS.at(profile), false,
                       profile);
    }
    void press_key(std::int32_t code, bool pressed = true) {
        engine::InputEventKey event;
        event.keycode = event.physical_keycode = code;
        event.pressed = pressed;
        art->observe_input(event);
    }
    void press_button(int button, bool pressed = true) {
        engine::InputEventJoypadButton event;
        event.button_index = button;
        event.pressed = pressed;
        art->observe_input(event);
    }
    void move_axis(int axis, float value) {
        engine::InputEventJoypadMotion event;
        event.axis = axis;
        event.axis_value = value;
        art->observe_input(event);
    }

    DeviceSetupArt *art = nullptr;
};

// The caption is read before each step, so the first reading is the state right after configure().
// Seven readings over six actions show the cycle starting again.
TEST_F(DeviceSetupArtTest, WithoutInputItDemonstratesTheSixActionsInTurn) {
    keyboard("arrows");
    EXPECT_EQ(art->footer(), "ANIMATED GUIDE  /  Press a control to light it up");
    std::vector<std::string> seen;
    for (int i = 0; i < 7; ++i) {
        seen.push_back(art->caption());
        art->step(DeviceSetupArt::DEMO_STEP);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"MOVE FORWARD", "MOVE RIGHT", "MOVE BACK", "MOVE LEFT",
                                        "TURN CAMERA LEFT", "TURN CAMERA RIGHT", "MOVE FORWARD"}));
}

// After the release the picture stays live with nothing active, which is why the caption turns
// into a prompt. At 2.9 seconds it is still waiting, and 0.2 more make 3.1, past the limit, so one
// demonstrated action is active again.
TEST_F(DeviceSetupArtTest, AHeldKeyLightsUntilReleasedAndTheDemoReturnsAfterThreeSeconds) {
    keyboard("wasd");
    press_key(engine::keys::W);
    EXPECT_TRUE(art->is_key_lit(engine::keys::W));
    EXPECT_EQ(art->caption(), "MOVE FORWARD");
    EXPECT_EQ(art->footer(), "LIVE INPUT  /  Your device, your selected profile");
    press_key(engine::keys::W, false);
    EXPECT_EQ(art->caption(), "PRESS YOUR CONTROLS TO TRY");
    art->step(2.9);
    EXPECT_TRUE(art->active_actions().empty());
    art->step(0.2);
    EXPECT_EQ(art->active_actions().size(), 1u);
    EXPECT_EQ(art->footer(), "ANIMATED GUIDE  /  Press a control to light it up");
}

// Q normally turns the camera left, and with the reversal on, its caption must name the turn the
// player will see. Escape is captioned and lit as well, though it moves neither the ball nor the
// camera.
TEST_F(DeviceSetupArtTest, CaptionsFollowTheReversalAndTheMenuKey) {
    keyboard("arrows", true);
    press_key(engine::keys::Q);
    EXPECT_EQ(art->caption(), "TURN CAMERA RIGHT");
    press_key(engine::keys::Q, false);
    press_key(engine::keys::ESCAPE);
    EXPECT_EQ(art->caption(), "PAUSE");
    EXPECT_TRUE(art->is_key_lit(engine::keys::ESCAPE));
}

// A small deflection such as 0.18 must not end the demonstration, or a stick resting slightly off
// centre would keep the picture live. At 0.3 it counts, and only the direction pushed is lit: -1
// for left, not 1.
TEST_F(DeviceSetupArtTest, StickMovesCountOnlyBeyondTheThreshold) {
    controller("dual_stick");
    art->step(5.0);  // in the demonstration
    move_axis(0, -0.18f);
    EXPECT_FALSE(art->is_live());
    move_axis(0, -0.3f);
    EXPECT_TRUE(art->is_live());
    EXPECT_EQ(art->caption(), "MOVE LEFT");
    EXPECT_TRUE(art->is_control_lit("axis", 0, -1));
    EXPECT_FALSE(art->is_control_lit("axis", 0, 1));
}

// The drawn stick of axes 0 and 1 follows the D-pad as well, with a negative y for up.
TEST_F(DeviceSetupArtTest, TheDpadMovesTheBallInTheTwoStickProfileOnly) {
    controller("dual_stick");
    press_button(11);  // D-pad up
    EXPECT_TRUE(art->is_control_lit("button", 11));
    EXPECT_EQ(art->caption(), "MOVE FORWARD");
    EXPECT_LT(art->stick_offset(0, 1).y, 0.0f);
    press_button(11, false);
    press_button(0);  // A is held and lit, yet no action of the ball
    EXPECT_TRUE(art->is_control_lit("button", 0));
    EXPECT_EQ(art->caption(), "PRESS YOUR CONTROLS TO TRY");

    // Button 0 was never released, so it is the change of profile that has to clear what was held.
    controller("dpad_triggers");
    EXPECT_FALSE(art->is_control_lit("button", 0));
}

TEST_F(DeviceSetupArtTest, TriggersLightPastTheThreshold) {
    controller("stick_triggers");
    move_axis(4, 0.7f);
    EXPECT_EQ(art->caption(), "TURN CAMERA LEFT");
    EXPECT_TRUE(art->is_control_lit("axis", 4));
}

// The letter rows follow the profile: "zqsd" shows an AZERTY board and "arrows" a QWERTY one. The
// mapping line lists movement as forward, right, back, left, the same order as the demonstration,
// hence Z / D / S / Q. A profile named "custom" gets a general sentence instead of a list,
// whatever its bindings are.
TEST_F(DeviceSetupArtTest, TheLayoutFollowsTheProfileAndDevice) {
    keyboard("zqsd");
    EXPECT_EQ(art->letter_rows(), (std::vector<std::string>{"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"}));
    press_key(engine::keys::Z);
    EXPECT_EQ(art->caption(), "MOVE FORWARD");
    EXPECT_EQ(art->mapping_line(), "MOVE  Z / D / S / Q     CAMERA  A / E");
    keyboard("arrows");
    EXPECT_EQ(art->letter_rows()[0], "QWERTYUIOP");
    controller("dual_stick");
    EXPECT_EQ(art->mapping_line(), "MOVE  LEFT STICK + D-PAD     CAMERA  RIGHT STICK");
    controller("dpad_triggers");
    EXPECT_EQ(art->mapping_line(), "MOVE  D-PAD     CAMERA  TRIGGERS");
    art->configure("controller", {}, settings->controller_bindings(), false, "custom");
    EXPECT_EQ(art->mapping_line(), "CUSTOM PROFILE  /  Your configured controls light up above");
}

// Up and button 11 would both be movement on their own device. Here each arrives while the other
// device is shown, and must not interrupt the demonstration.
TEST_F(DeviceSetupArtTest, EventsOfTheOtherDeviceAreIgnored) {
    controller("dual_stick");
    art->step(5.0);
    press_key(engine::keys::UP);
    EXPECT_FALSE(art->is_live());
    keyboard("arrows");
    art->step(5.0);
    press_button(11);
    EXPECT_FALSE(art->is_live());
}

// A key let go while the application is in the background may never send its release, so held keys
// are dropped when the focus goes. The short step stays far below three seconds, so the key goes
// dark because of the focus and not because the demonstration returned.
TEST_F(DeviceSetupArtTest, LosingTheFocusForgetsHeldKeys) {
    keyboard("arrows");
    press_key(engine::keys::UP);
    EXPECT_TRUE(art->is_key_lit(engine::keys::UP));
    tree().notify_application(engine::NOTIFICATION_APPLICATION_FOCUS_OUT);
    art->step(0.1);
    EXPECT_FALSE(art->is_key_lit(engine::keys::UP));
}

// Zero width must give an empty command list, and restoring the size must bring the drawing back,
// so an empty box leaves no lasting state behind.
TEST_F(DeviceSetupArtTest, AnEmptyElementDrawsNothing) {
    keyboard("arrows");
    art->set_size(engine::Vector2(0, 200));
    art->queue_redraw();
    art->update_draw();
    EXPECT_TRUE(art->draw_commands().empty());
    art->set_size(engine::Vector2(640, 405));
    art->queue_redraw();
    art->update_draw();
    EXPECT_FALSE(art->draw_commands().empty());
}

}  // namespace
}  // namespace velmora
