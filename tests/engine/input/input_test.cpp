/*
 * Exercises the input state that sits between incoming events and the code that polls it. Events
 * given to parse_input_event are queued, and step() runs a frame that dispatches them, updating
 * keys, buttons, axes and actions and passing events on to nodes in the tree. Just-pressed and
 * just-released answers hold for one frame, so the number and place of the step() calls decide
 * what a test can see. The later tests cover what becomes of held and still queued input when the
 * focus or a pad goes away.
 */
#include "engine/input/input.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "support/test_tree.h"

namespace engine {
namespace {

std::shared_ptr<InputEventKey> key(int32_t code, bool pressed, bool shift = false) {
    auto e = std::make_shared<InputEventKey>();
    e->keycode = code;
    // Return is the one key whose physical state a test asks for; the others leave the scancode at
    // 0.
    e->physical_keycode = code == SDLK_RETURN ? SDL_SCANCODE_RETURN : 0;
    e->pressed = pressed;
    e->shift_pressed = shift;
    return e;
}

std::shared_ptr<InputEventJoypadMotion> axis(int device, int index, float value) {
    auto e = std::make_shared<InputEventJoypadMotion>();
    e->device = device;
    e->axis = index;
    e->axis_value = value;
    return e;
}

std::shared_ptr<InputEventJoypadButton> button(int device, int index, bool pressed) {
    auto e = std::make_shared<InputEventJoypadButton>();
    e->device = device;
    e->button_index = index;
    e->pressed = pressed;
    return e;
}

class InputTest : public velmora::test::TreeTest {
protected:
    // tree() belongs to the base class, which is fully constructed before this member, so it can
    // be used in the initializer. Sharing that tree is what lets dispatched events reach nodes
    // added under root().
    Input input{tree()};
    // Queues all the events and then steps once, so everything in one call lands in the same
    // frame. Changes that must show up in successive frames need separate calls.
    void feed(std::initializer_list<std::shared_ptr<const InputEvent>> events) {
        for (auto &e : events) input.parse_input_event(e);
        step();
    }
};

TEST_F(InputTest, IsTheCurrentInstance) {
    EXPECT_EQ(Input::get(), &input);
    {
        // A new instance becomes the current one and hands the place back when destroyed. The last
        // check would fail if the destructor merely cleared the pointer.
        Input other(tree());
        EXPECT_EQ(Input::get(), &other);
    }
    EXPECT_EQ(Input::get(), &input);
}

TEST_F(InputTest, AxisStrengthAndDeadZone) {
    struct Case {
        float value;
        float strength;
        float raw;
        bool pressed;
    };
    // UI_RIGHT has a dead zone of 0.5 whose edge still counts as inside, hence no press at 0.5.
    // The cases share one Input and run in order, so -1.0 also shows that the press made by the
    // case before it is let go.
    for (auto c : std::initializer_list<Case>{
             {0.3f, 0.0f, 0.3f, false}, {0.5f, 0.0f, 0.5f, false}, {1.0f, 1.0f, 1.0f, true},
             {-1.0f, 0.0f, 0.0f, false}, {0.0f, 0.0f, 0.0f, false}}) {
        feed({axis(0, 0, c.value)});
        EXPECT_FLOAT_EQ(input.get_action_strength(InputMap::UI_RIGHT), c.strength) << c.value;
        EXPECT_FLOAT_EQ(input.get_action_raw_strength(InputMap::UI_RIGHT), c.raw) << c.value;
        EXPECT_EQ(input.is_action_pressed(InputMap::UI_RIGHT), c.pressed) << c.value;
        // The axis value is reported signed and unfiltered, whatever the actions make of it.
        EXPECT_FLOAT_EQ(input.get_joy_axis(0, 0), c.value);
    }
    // Swinging straight across lets go of one side and presses the other.
    feed({axis(0, 0, 1.0f)});
    // No centred position comes in between: this one event has to release UI_RIGHT and press
    // UI_LEFT, since both are bound to the same axis.
    feed({axis(0, 0, -1.0f)});
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_RIGHT));
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_LEFT));
    // The strength of the second action minus that of the first: 0 - 1 = -1.
    EXPECT_FLOAT_EQ(input.get_axis(InputMap::UI_LEFT, InputMap::UI_RIGHT), -1.0f);
}

TEST_F(InputTest, VectorOfFourActionsHasACircularDeadZone) {
    struct Case {
        Vector2 stick;
        Vector2 expected;
    };
    // The zone is applied to the length of the stick vector and the direction is kept. {0, -0.75}
    // has length 0.75, which becomes (0.75 - 0.5) / (1 - 0.5) = 0.5. {0.8, 0.6} has length 1 and
    // passes unchanged, whereas a zone on each axis would shrink it to {0.6, 0.2}.
    for (auto c : std::initializer_list<Case>{
             {{0.3f, 0.3f}, {0.0f, 0.0f}},     // 0.42 from the centre: inside the 0.5 zone
             {{1.0f, 0.0f}, {1.0f, 0.0f}},
             {{0.0f, -0.75f}, {0.0f, -0.5f}},  // halfway between the zone and full travel
             {{0.8f, 0.6f}, {0.8f, 0.6f}},
             {{1.0f, 1.0f}, {0.70710677f, 0.70710677f}},  // never longer than 1
         }) {
        // Both axes go into one frame, so the vector read below does not mix the new x with the y
        // of the previous case.
        feed({axis(0, 0, c.stick.x), axis(0, 1, c.stick.y)});
        Vector2 v = input.get_vector(InputMap::UI_LEFT, InputMap::UI_RIGHT, InputMap::UI_UP,
                                     InputMap::UI_DOWN);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.stick.x << "," << c.stick.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.stick.x << "," << c.stick.y;
    }
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreBothSeen) {
    // Both events are dispatched in a single frame, so the action ends up released. Code that
    // looked only at the final state would miss a tap this short, which is why the two edges are
    // kept separately.
    feed({key(SDLK_RETURN, true), key(SDLK_RETURN, false)});
    EXPECT_TRUE(input.is_action_just_pressed(InputMap::UI_ACCEPT));
    EXPECT_TRUE(input.is_action_just_released(InputMap::UI_ACCEPT));
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_ACCEPT));
    // A frame without events clears both edges.
    step();
    EXPECT_FALSE(input.is_action_just_pressed(InputMap::UI_ACCEPT));
    EXPECT_FALSE(input.is_action_just_released(InputMap::UI_ACCEPT));
}

TEST_F(InputTest, HeldKeysAndTwoSourcesOfOneAction) {
    feed({key(SDLK_RETURN, true)});
    EXPECT_TRUE(input.is_key_pressed(SDLK_RETURN));
    EXPECT_TRUE(input.is_physical_key_pressed(SDL_SCANCODE_RETURN));
    EXPECT_TRUE(input.is_action_just_pressed(InputMap::UI_ACCEPT));
    // Space goes down before Return comes up, so the action has a holder throughout.
    feed({key(SDLK_SPACE, true), key(SDLK_RETURN, false)});
    // Space still holds it: no release, no second press.
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_ACCEPT));
    EXPECT_FALSE(input.is_action_just_pressed(InputMap::UI_ACCEPT));
    EXPECT_FALSE(input.is_action_just_released(InputMap::UI_ACCEPT));
    EXPECT_FALSE(input.is_key_pressed(SDLK_RETURN));
    // The last holder lets go, and only now does the release edge appear.
    feed({key(SDLK_SPACE, false)});
    EXPECT_TRUE(input.is_action_just_released(InputMap::UI_ACCEPT));
}

TEST_F(InputTest, LettingGoOfShiftFirstStillReleasesTheShiftedAction) {
    feed({key(SDLK_TAB, true, true)});
    ASSERT_TRUE(input.is_action_pressed(InputMap::UI_FOCUS_PREV));
    // This release carries no Shift, so by its modifiers it no longer fits the Shift+Tab binding.
    // It must end UI_FOCUS_PREV all the same, or the action would stay held with no key down.
    feed({key(SDLK_TAB, false, false)});
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_FOCUS_PREV));
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_FOCUS_NEXT));
}

TEST_F(InputTest, ControllersInTheGameControllerNumbering) {
    std::vector<std::pair<int, bool>> changes;
    // Records each notice in order, so the comparison at the end also shows that the repeated add
    // gave none.
    input.joy_connection_changed.connect([&](int d, bool c) { changes.push_back({d, c}); });
    input.add_joypad(0, "Pad A");
    input.add_joypad(1, "Pad B");
    input.add_joypad(1, "Pad B");  // known: no second notice
    EXPECT_EQ(input.get_connected_joypads(), (std::vector<int>{0, 1}));
    EXPECT_EQ(input.get_joy_name(1), "Pad B");

    // Pad 1 holds UI_ACCEPT through button 0 and pad 0 holds UI_DOWN through button 12, so the
    // removal below has to tell the holders apart by device.
    feed({button(1, 0, true), button(1, 6, true), button(0, 12, true), axis(1, 5, 1.0f)});
    EXPECT_TRUE(input.is_joy_button_pressed(1, 0));  // A
    EXPECT_TRUE(input.is_joy_button_pressed(1, 6));  // Start
    EXPECT_FALSE(input.is_joy_button_pressed(0, 6));
    EXPECT_FLOAT_EQ(input.get_joy_axis(1, 5), 1.0f);  // right trigger
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_ACCEPT));
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_DOWN));  // D-pad down on pad 0

    // Unplugging a pad lets go of what it held, and only that.
    input.remove_joypad(1);
    // There is no step() before these checks: removal changes the polled state at once.
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_ACCEPT));
    EXPECT_TRUE(input.is_action_just_released(InputMap::UI_ACCEPT));
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_DOWN));
    EXPECT_FALSE(input.is_joy_button_pressed(1, 6));
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {1, false}}));
}

// Records the action events that reach the unhandled stage, in order of arrival. Key and button
// events fail the type check and are skipped, so the list holds only events that name an action.
struct ActionWatcher : Node {
    std::vector<std::pair<std::string, bool>> seen;
    void _ready() override { set_process_unhandled_input(true); }
    void _unhandled_input(const InputEvent &event) override {
        if (auto *a = event.as<InputEventAction>()) seen.push_back({a->action, a->pressed});
    }
};

TEST_F(InputTest, SyntheticActionsReachTheStagesAndTheState) {
    auto *watcher = root()->create_child<ActionWatcher>("Watcher");
    input.action_press(InputMap::UI_CANCEL);
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_CANCEL));  // queued, not yet dispatched
    // The same frame updates the polled state and delivers the event to the watcher.
    step();
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_CANCEL));
    input.action_release(InputMap::UI_CANCEL);
    step();
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_CANCEL));
    EXPECT_EQ(watcher->seen, (std::vector<std::pair<std::string, bool>>{
                                 {InputMap::UI_CANCEL, true}, {InputMap::UI_CANCEL, false}}));
    // An unknown name may be queued and dispatched like a known one, but must not leave a state
    // that reads as pressed.
    input.action_press("no_such_action");
    step();
    EXPECT_FALSE(input.is_action_pressed("no_such_action"));
}

TEST_F(InputTest, FocusLossReleasesEverythingHeld) {
    auto *watcher = root()->create_child<ActionWatcher>("Watcher");
    feed({key(SDLK_LEFT, true), button(0, 0, true)});
    // The effects come at two times: the polled state is cleared immediately, while the release
    // events for the nodes wait for the next step().
    input.release_pressed_events();
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_LEFT));
    EXPECT_FALSE(input.is_key_pressed(SDLK_LEFT));
    EXPECT_FALSE(input.is_joy_button_pressed(0, 0));
    step();
    EXPECT_EQ(watcher->seen.size(), 2u);  // the releases of ui_accept and ui_left
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_ACCEPT));
}

TEST_F(InputTest, PressesQueuedBeforeFocusLossHoldNothingOnceDispatched) {
    // Sent by the devices before the focus went, dispatched only after the release.
    auto mouse = std::make_shared<InputEventMouseButton>();
    mouse->button_index = MouseButton::Left;
    mouse->pressed = true;
    struct Case {
        const char *what;
        std::shared_ptr<const InputEvent> press;
        // Also decides which checks run: a mouse button presses no action here, so its case looks
        // only at the device state.
        const char *action;  // the action it presses, or null
    };
    for (const auto &c : std::initializer_list<Case>{
             {"key", key(SDLK_LEFT, true), InputMap::UI_LEFT},
             {"mouse button", mouse, nullptr},
             {"controller button", button(0, 0, true), InputMap::UI_ACCEPT},
             {"stick", axis(0, 1, 1.0f), InputMap::UI_DOWN},
             {"synthetic action", nullptr, InputMap::UI_CANCEL},
         }) {
        auto *watcher = root()->create_child<ActionWatcher>("Watcher");
        // Either way the press is only queued at this point. A case without an event goes through
        // action_press instead.
        if (c.press)
            input.parse_input_event(c.press);
        else
            input.action_press(c.action);
        input.release_pressed_events();
        step();
        // The device states are checked in every case, since all cases share one Input and a
        // leftover from an earlier one would show up here.
        EXPECT_FALSE(input.is_key_pressed(SDLK_LEFT)) << c.what;
        EXPECT_EQ(input.mouse_button_mask(), 0) << c.what;
        EXPECT_FALSE(input.is_joy_button_pressed(0, 0)) << c.what;
        EXPECT_EQ(input.get_joy_axis(0, 1), 0.0f) << c.what;
        if (c.action) {
            EXPECT_FALSE(input.is_action_pressed(c.action)) << c.what;
            // The press is not dropped. It appears together with its release in one frame, so code
            // that polls for edges still sees the tap, but nothing stays held.
            EXPECT_TRUE(input.is_action_just_pressed(c.action)) << c.what;
            EXPECT_TRUE(input.is_action_just_released(c.action)) << c.what;
            step();
            // Nodes that follow presses themselves get the release as well.
            EXPECT_EQ(watcher->seen.back(), std::make_pair(std::string(c.action), false)) << c.what;
        }
        // What comes after the release holds again.
        feed({key(SDLK_RIGHT, true)});
        EXPECT_TRUE(input.is_action_pressed(InputMap::UI_RIGHT)) << c.what;
        feed({key(SDLK_RIGHT, false)});
        // The step after this carries out the removal, so the next case starts with a new watcher
        // and an empty record.
        watcher->queue_free();
        step();
    }
}

TEST_F(InputTest, EventsStillQueuedFromAnUnpluggedPadHoldNothing) {
    input.add_joypad(0, "Pad A");
    input.add_joypad(1, "Pad B");
    // When pad 1 is removed, two of its events and one from pad 0 are waiting. Emptying the whole
    // queue would stop pad 1 from holding anything, but would also lose the press from pad 0.
    input.parse_input_event(button(1, 0, true));
    input.parse_input_event(axis(1, 0, -1.0f));
    input.parse_input_event(button(0, 12, true));
    input.remove_joypad(1);
    // Dispatch happens only now, after the pad has gone. If its events counted as usual, the
    // button and the stick would stay held with no device left to release them.
    step();
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_ACCEPT));
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_LEFT));
    EXPECT_FALSE(input.is_joy_button_pressed(1, 0));
    EXPECT_EQ(input.get_joy_axis(1, 0), 0.0f);
    EXPECT_TRUE(input.is_action_pressed(InputMap::UI_DOWN));  // the other pad's press stays
    EXPECT_TRUE(input.is_joy_button_pressed(0, 12));
}

TEST_F(InputTest, VibrationIsRecordedAndReachesOnlyARumblingPad) {
    // The handheld duration is in milliseconds and is recorded in seconds under device -1: 18
    // becomes 0.018.
    input.vibrate_handheld(18, 0.25f);
    EXPECT_FALSE(input.start_joy_vibration(0, 0.5f, 1.0f, 0.2));  // no pad, no backend
    std::vector<int> rumbled;
    input.set_rumble_backend([&](int device, float, float, double) {
        rumbled.push_back(device);
        return true;
    });
    input.add_joypad(2, "Pad");
    EXPECT_TRUE(input.start_joy_vibration(2, 0.5f, 2.0f, 0.2));
    EXPECT_FALSE(input.start_joy_vibration(3, 0.5f, 1.0f, 0.2));
    EXPECT_EQ(rumbled, std::vector<int>{2});
    // Four requests were made and all are recorded, including the two start_joy_vibration calls
    // that returned false.
    ASSERT_EQ(input.vibrations().size(), 4u);
    EXPECT_EQ(input.vibrations()[0].device, -1);
    EXPECT_DOUBLE_EQ(input.vibrations()[0].duration, 0.018);
    EXPECT_FLOAT_EQ(input.vibrations()[0].strong, 0.25f);
    // Index 2 is the request for pad 2, after the handheld one and the refused one for pad 0. Its
    // strong value was given as 2.0.
    EXPECT_FLOAT_EQ(input.vibrations()[2].strong, 1.0f);  // clamped
}

TEST_F(InputTest, NoOnScreenKeyboardOnTheDesktop) {
    EXPECT_TRUE(input.has_hardware_keyboard());
    EXPECT_FALSE(input.has_virtual_keyboard());
    Input::VirtualKeyboardRequest request;
    request.text = "Sky run";
    request.max_length = 40;
    // With no on-screen keyboard available the request has no effect; the same request works once
    // availability is switched on below.
    input.show_virtual_keyboard(request);
    EXPECT_FALSE(input.is_virtual_keyboard_shown());
    input.set_virtual_keyboard_available(true);
    input.show_virtual_keyboard(request);
    EXPECT_TRUE(input.is_virtual_keyboard_shown());
    EXPECT_EQ(input.virtual_keyboard_request().max_length, 40);
    // Showing the keyboard does not give it a height by itself.
    EXPECT_EQ(input.virtual_keyboard_height(), 0);
}

}  // namespace
}  // namespace engine
