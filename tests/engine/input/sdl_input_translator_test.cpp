/*
 * Feeds hand-built SDL events to the translator and checks the engine events that come out. One
 * SDL event may give none, one or several of them, so translate returns a list. The translator
 * keeps state between calls, namely the mapped controllers, the fingers that are down, the last
 * tap and the window size. For that reason map_controller and set_window_size come before the
 * events that rely on them, and the touch tests depend on the order of their calls.
 */
#include "engine/input/sdl_input_translator.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace engine {
namespace {

// Here which is the SDL instance id and not the engine's device number; map_controller ties the
// two together.
SDL_Event controller_button(int32_t which, uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = button;
    return e;
}

SDL_Event controller_axis(int32_t which, uint8_t axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// SDL gives touch positions as fractions of the window, from 0 to 1, and timestamps in
// milliseconds.
SDL_Event finger(uint32_t type, int64_t id, float x, float y, uint32_t time) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.timestamp = time;
    return e;
}

TEST(SdlInputTranslator, ControllerNumberingIsTheGameControllerLayout) {
    SdlInputTranslator t;
    // The two numbers differ on purpose, so a translator that passed the instance id through as
    // the device would fail the check below.
    t.map_controller(42, 0);
    struct Case {
        SDL_GameControllerButton sdl;
        int index;
    };
    for (auto c : std::initializer_list<Case>{{SDL_CONTROLLER_BUTTON_A, 0},
                                              {SDL_CONTROLLER_BUTTON_B, 1},
                                              {SDL_CONTROLLER_BUTTON_BACK, 4},
                                              {SDL_CONTROLLER_BUTTON_START, 6},
                                              {SDL_CONTROLLER_BUTTON_DPAD_UP, 11},
                                              {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 12},
                                              {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 13},
                                              {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 14}}) {
        auto out = t.translate(controller_button(42, c.sdl, true));
        ASSERT_EQ(out.size(), 1u);
        auto *b = out[0]->as<InputEventJoypadButton>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->button_index, c.index);
        EXPECT_EQ(b->device, 0);
        EXPECT_TRUE(b->pressed);
    }
    // Full travel must give exactly 1.0 and -1.0 although the raw range is lopsided, from -32768
    // to 32767. Dividing by 32768 would leave the positive end at 0.99997, and dividing by 32767
    // takes the negative end slightly past -1.
    auto trigger = t.translate(controller_axis(42, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_EQ(trigger[0]->as<InputEventJoypadMotion>()->axis, 5);
    EXPECT_FLOAT_EQ(trigger[0]->as<InputEventJoypadMotion>()->axis_value, 1.0f);
    auto left = t.translate(controller_axis(42, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
    EXPECT_EQ(left[0]->as<InputEventJoypadMotion>()->axis, 4);
    auto stick = t.translate(controller_axis(42, SDL_CONTROLLER_AXIS_LEFTX, -32768));
    EXPECT_FLOAT_EQ(stick[0]->as<InputEventJoypadMotion>()->axis_value, -1.0f);
    // An instance nobody opened gives nothing.
    EXPECT_TRUE(t.translate(controller_button(7, 0, true)).empty());
}

TEST(SdlInputTranslator, MouseEmulatedFromTouchIsMarked) {
    SdlInputTranslator t;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // SDL puts this id on mouse events that it makes up from touches, which lets them be told from
    // a real mouse.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    e.button.clicks = 2;
    auto out = t.translate(e);
    ASSERT_EQ(out.size(), 1u);
    auto *mb = out[0]->as<InputEventMouseButton>();
    EXPECT_TRUE(mb->is_emulated());
    EXPECT_TRUE(mb->double_click);
    EXPECT_EQ(mb->button_index, MouseButton::Left);
    EXPECT_EQ(mb->position, Vector2(10, 20));
    // The mask already includes the button that this event presses.
    EXPECT_EQ(mb->button_mask, mouse_button_bit(MouseButton::Left));
    // The same event with an ordinary mouse id: the mark depends on which alone.
    e.button.which = 0;
    EXPECT_FALSE(t.translate(e)[0]->is_emulated());
}

TEST(SdlInputTranslator, WheelStepIsPressThenReleaseWithFactor) {
    SdlInputTranslator t;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The sign picks the button and the size becomes the factor, so -2 gives one WheelDown pair
    // with factor 2 and not two pairs.
    e.wheel.y = -2;
    e.wheel.preciseY = -2.0f;
    e.wheel.mouseX = 5;
    e.wheel.mouseY = 6;
    auto out = t.translate(e);
    ASSERT_EQ(out.size(), 2u);
    auto *down = out[0]->as<InputEventMouseButton>();
    EXPECT_EQ(down->button_index, MouseButton::WheelDown);
    EXPECT_TRUE(down->pressed);
    EXPECT_FLOAT_EQ(down->factor, 2.0f);
    EXPECT_FALSE(out[1]->as<InputEventMouseButton>()->pressed);
}

TEST(SdlInputTranslator, FingersGetLowestFreeIndexInPixels) {
    SdlInputTranslator t;
    // Finger positions are scaled by this size: 0.5 of 1280 x 720 is (640, 360).
    t.set_window_size({1280, 720});
    auto a = t.translate(finger(SDL_FINGERDOWN, 100, 0.5f, 0.5f, 1000));
    auto b = t.translate(finger(SDL_FINGERDOWN, 200, 0.25f, 0.5f, 1010));
    EXPECT_EQ(a[0]->as<InputEventScreenTouch>()->index, 0);
    EXPECT_EQ(b[0]->as<InputEventScreenTouch>()->index, 1);
    EXPECT_EQ(a[0]->as<InputEventScreenTouch>()->position, Vector2(640, 360));
    // The index stays with the finger id, so finger 200 keeps index 1 while it moves.
    auto drag = t.translate(finger(SDL_FINGERMOTION, 200, 0.3f, 0.5f, 1020));
    EXPECT_EQ(drag[0]->as<InputEventScreenDrag>()->index, 1);
    t.translate(finger(SDL_FINGERUP, 100, 0.5f, 0.5f, 1030));
    // Finger 100 has gone up, so index 0 is free and finger 300 takes it while finger 200 still
    // holds 1. Handing out rising numbers would give 2 here.
    auto c = t.translate(finger(SDL_FINGERDOWN, 300, 0.9f, 0.9f, 5000));
    EXPECT_EQ(c[0]->as<InputEventScreenTouch>()->index, 0);
    // Fingers 200 and 300 are still down, which makes two events. They are releases marked as
    // canceled, so a receiver can end the touch without taking it for a tap.
    auto cancelled = t.cancel_touches();
    ASSERT_EQ(cancelled.size(), 2u);
    EXPECT_TRUE(cancelled[0]->as<InputEventScreenTouch>()->canceled);
    EXPECT_FALSE(cancelled[0]->is_pressed());
    // A cancelled finger is forgotten, so when SDL reports it lifting later there is no second
    // release.
    EXPECT_TRUE(t.translate(finger(SDL_FINGERUP, 300, 0.9f, 0.9f, 5100)).empty());
}

TEST(SdlInputTranslator, DoubleTapNeedsTimeAndPlace) {
    struct Case {
        uint32_t second_time;
        float second_x;
        bool double_tap;
    };
    // The first tap goes down at 1000. The second follows 200 ms later in the case that passes and
    // 400 ms later in the late one, while 0.8 against 0.5 puts it 300 pixels away in this window.
    // The limits lie somewhere between and are not pinned down here.
    for (auto c : std::initializer_list<Case>{{1200, 0.5f, true},      // quick, same place
                                              {1400, 0.5f, false},     // too late
                                              {1200, 0.8f, false}}) {  // too far
        // A new translator for each case, since a tap remembered from the previous case could pair
        // with the first one here.
        SdlInputTranslator t;
        t.set_window_size({1000, 1000});
        t.translate(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, 1000));
        t.translate(finger(SDL_FINGERUP, 1, 0.5f, 0.5f, 1050));
        // The second tap has a different finger id: pairing goes by time and place, not by the
        // finger.
        auto second = t.translate(finger(SDL_FINGERDOWN, 2, c.second_x, 0.5f, c.second_time));
        EXPECT_EQ(second[0]->as<InputEventScreenTouch>()->double_tap, c.double_tap)
            << c.second_time << " " << c.second_x;
    }
}

TEST(SdlInputTranslator, KeysAndTypedText) {
    SdlInputTranslator t;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // The symbol follows the layout and the scancode follows the position of the key. Setting them
    // to different letters shows that keycode and physical_keycode are not mixed up.
    e.key.keysym.sym = SDLK_q;
    e.key.keysym.scancode = SDL_SCANCODE_A;  // an AZERTY layout
    e.key.keysym.mod = KMOD_LCTRL;
    // SDL sets repeat on the events of a key that is being held, and it arrives as echo.
    e.key.repeat = 1;
    auto out = t.translate(e);
    auto *k = out[0]->as<InputEventKey>();
    EXPECT_EQ(k->keycode, SDLK_q);
    EXPECT_EQ(k->physical_keycode, SDL_SCANCODE_A);
    EXPECT_TRUE(k->ctrl_pressed);
    EXPECT_FALSE(k->shift_pressed);
    EXPECT_TRUE(k->echo);

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The three characters take 1, 2 and 3 bytes in UTF-8, so one text event has to give three key
    // events and not six.
    std::strcpy(text.text.text, "a\xc3\xa9\xe2\x82\xac");  // a, e acute, euro sign
    auto typed = t.translate(text);
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[0]->as<InputEventKey>()->unicode, U'a');
    EXPECT_EQ(typed[1]->as<InputEventKey>()->unicode, U'\u00e9');
    EXPECT_EQ(typed[2]->as<InputEventKey>()->unicode, U'\u20ac');
    // Typed characters carry no keycode, which keeps them apart from presses of a key.
    EXPECT_EQ(typed[2]->as<InputEventKey>()->keycode, 0);
}

TEST(InputEvent, XformMapsPositionsAndScalesMovement) {
    InputEventScreenDrag drag;
    drag.position = {100, 50};
    drag.relative = {4, 2};
    // A position is scaled and then shifted: 100 * 0.5 - 10 = 40 and 50 * 0.5 - 5 = 20. Movement
    // is a difference between positions, so only the scale applies: 4 * 0.5 = 2, where adding the
    // offset would give -8.
    auto local = drag.xformed_by({0.5f, 0.5f}, {-10, -5});
    auto *d = local->as<InputEventScreenDrag>();
    EXPECT_EQ(d->position, Vector2(40, 20));
    EXPECT_EQ(d->relative, Vector2(2, 1));
    InputEventKey key;
    key.keycode = SDLK_KP_ENTER;
    EXPECT_TRUE(key.is_keypad());
    key.keycode = SDLK_RETURN;
    EXPECT_FALSE(key.is_keypad());
}

}  // namespace
}  // namespace engine
