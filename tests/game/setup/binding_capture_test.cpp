/*
 * Feeds single input events to a BindingCapture and checks what each one does to the capture.
 * begin() names the device and the action; handle() then reports whether the event was used,
 * whether the capture ended, and which key or controller binding came of it. An event that is not
 * consumed leaves the capture running, so several can be tried in turn.
 */
#include "game/setup/binding_capture.h"

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"
#include "gtest/gtest.h"

namespace velmora {
namespace {

// Sets the logical and the physical code to the same key, so the result does not depend on which
// of the two the capture reads.
engine::InputEventKey key(std::int32_t code, bool pressed = true, bool echo = false) {
    engine::InputEventKey event;
    event.keycode = event.physical_keycode = code;
    event.pressed = pressed;
    event.echo = echo;
    return event;
}

engine::InputEventJoypadButton button(int index, bool pressed = true) {
    engine::InputEventJoypadButton event;
    event.button_index = index;
    event.pressed = pressed;
    return event;
}

engine::InputEventJoypadMotion axis(int index, float value) {
    engine::InputEventJoypadMotion event;
    event.axis = index;
    event.axis_value = value;
    return event;
}

struct BindingCaptureTest : ::testing::Test {
    void SetUp() override { map.add_default_interface_actions(); }
    engine::InputMap map;
    BindingCapture capture;
};

TEST_F(BindingCaptureTest, AKeyboardCaptureTakesTheNextKeyButNeverEscape) {
    capture.begin("keyboard", "ball_move_forward");
    // Neither a repeat nor a release may bind. Otherwise the key that was still held when the
    // capture began would be taken as the player's choice.
    auto outcome = capture.handle(key(engine::keys::W, true, true), map);  // a repeat
    EXPECT_FALSE(outcome.consumed);
    outcome = capture.handle(key(engine::keys::W, false), map);
    EXPECT_FALSE(outcome.consumed);
    outcome = capture.handle(key(engine::keys::W), map);
    EXPECT_TRUE(outcome.consumed && outcome.ended && outcome.bind_key);
    EXPECT_EQ(outcome.keycode, engine::keys::W);
    EXPECT_FALSE(capture.active());

    capture.begin("keyboard", "ball_menu");
    outcome = capture.handle(key(engine::keys::ESCAPE), map);
    // Escape ends the capture without a binding, so the action keeps the key it had.
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.bind_key);
}

TEST_F(BindingCaptureTest, DuringAKeyboardCaptureViewCancelsAndOtherControllerInputPassesBy) {
    capture.begin("keyboard", "ball_move_left");
    // Controller button 0 and a full push of axis 0 are ignored while a key is awaited; active()
    // confirms that neither of them ended the capture.
    EXPECT_FALSE(capture.handle(button(0), map).consumed);
    EXPECT_FALSE(capture.handle(axis(0, -1.0f), map).consumed);
    EXPECT_TRUE(capture.active());
    const auto outcome = capture.handle(button(BindingCapture::BUTTON_VIEW), map);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.bind_key || outcome.bind_controller);
}

TEST_F(BindingCaptureTest, AControllerCaptureTakesButtonsButNotView) {
    struct Case {
        int button;
        bool binds;
    };
    for (auto [index, binds] : std::initializer_list<Case>{
             {0, true}, {1, true}, {9, true}, {10, true}, {BindingCapture::BUTTON_VIEW, false}}) {
        // Each case begins anew, because a button ends the capture whether it binds or cancels.
        capture.begin("controller", "ball_menu");
        const auto outcome = capture.handle(button(index), map);
        EXPECT_TRUE(outcome.ended) << index;
        EXPECT_EQ(outcome.bind_controller, binds) << index;
        // The binding is a dictionary with Variant keys. It is read only when something was bound,
        // since at() needs the key to exist.
        if (binds) EXPECT_EQ(outcome.binding.at(engine::Variant("index")).as_int(), index) << index;
    }
}

TEST_F(BindingCaptureTest, AxesBindPastTheirThresholdWithTheirSign) {
    capture.begin("controller", "ball_move_left");
    // On axis 0 a push of 0.5 is too weak and leaves the capture running, so the stronger push of
    // 0.7 below is handled by the same capture.
    EXPECT_FALSE(capture.handle(axis(0, -0.5f), map).consumed);
    auto outcome = capture.handle(axis(0, -0.7f), map);
    ASSERT_TRUE(outcome.bind_controller);
    EXPECT_EQ(outcome.binding.at(engine::Variant("type")).as_string(), "axis");
    EXPECT_EQ(outcome.binding.at(engine::Variant("index")).as_int(), 0);
    // The direction is stored, not the measured push: -0.7 becomes -1.0, and 0.63 on axis 5 below
    // becomes 1.0.
    EXPECT_EQ(outcome.binding.at(engine::Variant("value")).as_real(), -1.0);

    capture.begin("controller", "ball_camera_right");
    outcome = capture.handle(axis(5, 0.63f), map);
    ASSERT_TRUE(outcome.bind_controller);
    EXPECT_EQ(outcome.binding.at(engine::Variant("value")).as_real(), 1.0);
}

TEST_F(BindingCaptureTest, TheCancelActionAndEscapeEndAControllerCapture) {
    capture.begin("controller", "ball_menu");
    engine::InputEventAction cancel;
    cancel.action = engine::InputMap::UI_CANCEL;
    cancel.pressed = true;
    // The capture also ends on the interface's cancel action, not only on a raw key or button.
    EXPECT_TRUE(capture.handle(cancel, map).ended);
    capture.begin("controller", "ball_menu");
    // An ordinary key is passed over during a controller capture, while Escape still ends it.
    EXPECT_FALSE(capture.handle(key(engine::keys::W), map).consumed);
    EXPECT_TRUE(capture.handle(key(engine::keys::ESCAPE), map).ended);
}

}  // namespace
}  // namespace velmora
