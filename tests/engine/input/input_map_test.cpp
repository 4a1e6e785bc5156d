/*
 * Checks how an action map decides whether an event presses, releases or misses a named action.
 * The helpers build single events, which serve both as bindings handed to action_add_event and as
 * incoming events matched against them. Tests use is_action_pressed where a yes or no is enough,
 * and event_match where the matched flag, the strength and the raw strength have to be told apart.
 * Each test builds its own map, so none depends on what another one bound.
 */
#include "engine/input/input_map.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

// The defaults give a plain press, so the simplest binding and the event that triggers it are the
// same call.
InputEventKey key(int32_t code, bool pressed = true, bool ctrl = false, bool shift = false) {
    InputEventKey e;
    e.keycode = code;
    e.pressed = pressed;
    e.ctrl_pressed = ctrl;
    e.shift_pressed = shift;
    return e;
}

// In a binding the sign of value selects the direction: -1.0 on axis 0 binds only the negative
// half of that axis.
InputEventJoypadMotion axis(int device, int index, float value) {
    InputEventJoypadMotion e;
    e.device = device;
    e.axis = index;
    e.axis_value = value;
    return e;
}

InputEventJoypadButton button(int device, int index, bool pressed = true) {
    InputEventJoypadButton e;
    e.device = device;
    e.button_index = index;
    e.pressed = pressed;
    return e;
}

TEST(InputMap, KeyBoundWithoutModifiersMatchesWhateverModifiersAreHeld) {
    InputMap map;
    map.add_action("jump");
    map.action_add_event("jump", key(SDLK_SPACE));
    EXPECT_TRUE(map.is_action_pressed(key(SDLK_SPACE, true, true), "jump"));
    EXPECT_TRUE(map.is_action_pressed(key(SDLK_SPACE, true, false, true), "jump"));
    // The third argument admits echoes and the fourth asks for an exact modifier match. With the
    // latter, Ctrl+Space no longer counts as the plain Space binding.
    EXPECT_FALSE(map.is_action_pressed(key(SDLK_SPACE, true, true), "jump", false, true));
    EXPECT_FALSE(map.is_action_pressed(key(SDLK_a), "jump"));
    // The binding was stored as a press, yet the release of the same key still finds it: the
    // pressed state is not part of what identifies a binding.
    EXPECT_TRUE(map.is_action_released(key(SDLK_SPACE, false), "jump"));
}

// The rule runs one way: a modifier named in the binding must be held, while an extra one in the
// event is ignored unless an exact match is asked for.
TEST(InputMap, BoundModifierMustBeHeld) {
    InputMap map;
    map.add_default_interface_actions();
    EXPECT_FALSE(map.is_action_pressed(key(SDLK_TAB), InputMap::UI_FOCUS_PREV));
    EXPECT_TRUE(map.is_action_pressed(key(SDLK_TAB, true, false, true), InputMap::UI_FOCUS_PREV));
    // Shift+Tab is not "focus next" when asked exactly.
    EXPECT_FALSE(map.is_action_pressed(key(SDLK_TAB, true, false, true), InputMap::UI_FOCUS_NEXT,
                                       false, true));
}

TEST(InputMap, EchoIsNotAPressUnlessAllowed) {
    InputMap map;
    map.add_action("a");
    map.action_add_event("a", key(SDLK_a));
    auto e = key(SDLK_a);
    e.echo = true;
    EXPECT_FALSE(map.is_action_pressed(e, "a"));
    EXPECT_TRUE(map.is_action_pressed(e, "a", true));
}

TEST(InputMap, AxisStrengthFollowsTheDeadZone) {
    InputMap map;
    map.add_action("left", 0.2f);
    map.action_add_event("left", axis(InputEvent::DEVICE_ID_ALL, 0, -1.0f));
    struct Case {
        float value;
        bool pressed;
        float strength;
        float raw;
    };
    // Past the dead zone the strength is rescaled to start from 0 at the edge: -0.6 gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5. The raw strength skips that step and is the travel in the bound
    // direction, so it is 0 on the opposite side.
    for (auto c : std::initializer_list<Case>{
             {0.0f, false, 0.0f, 0.0f},
             {-0.1f, false, 0.0f, 0.1f},  // inside the dead zone
             {-0.2f, false, 0.0f, 0.2f},  // at its edge
             {-0.6f, true, 0.5f, 0.6f},
             {-1.0f, true, 1.0f, 1.0f},  // full travel
             {0.8f, false, 0.0f, 0.0f},  // the other direction releases
         }) {
        auto m = map.event_match(axis(3, 0, c.value), "left");
        // Matched stays true at rest and on the opposite side too, because the event still
        // concerns the bound axis. That is how a caller learns that the action was let go, as
        // opposed to an event that has nothing to do with it.
        EXPECT_TRUE(m.matched) << c.value;
        EXPECT_EQ(m.pressed, c.pressed) << c.value;
        EXPECT_NEAR(m.strength, c.strength, 1e-5) << c.value;
        EXPECT_NEAR(m.raw_strength, c.raw, 1e-5) << c.value;
    }
    EXPECT_FALSE(map.event_match(axis(3, 1, -1.0f), "left").matched);
}

TEST(InputMap, ControllerEventsMatchTheirDeviceOrAll) {
    InputMap map;
    map.add_action("any");
    map.action_add_event("any", button(InputEvent::DEVICE_ID_ALL, 6));
    map.add_action("second");
    // Bound to device 1 alone, so the same button on device 0 must not reach this action.
    map.action_add_event("second", button(1, 6));
    EXPECT_TRUE(map.is_action_pressed(button(0, 6), "any"));
    EXPECT_TRUE(map.is_action_pressed(button(1, 6), "any"));
    EXPECT_FALSE(map.is_action_pressed(button(0, 6), "second"));
    EXPECT_TRUE(map.is_action_pressed(button(1, 6), "second"));
    EXPECT_FALSE(map.is_action_pressed(button(1, 7), "second"));
}

TEST(InputMap, RebuildingAddsNothingTwiceAndKeepsOrder) {
    InputMap map;
    map.add_default_interface_actions();
    // The second call must recognise the bindings of the first; if it added them again, accept
    // would hold 8 events instead of 4.
    map.add_default_interface_actions();
    const auto &accept = map.action_get_events(InputMap::UI_ACCEPT);
    ASSERT_EQ(accept.size(), 4u);
    EXPECT_EQ(accept[0]->as<InputEventKey>()->keycode, SDLK_RETURN);
    EXPECT_EQ(accept[1]->as<InputEventKey>()->keycode, SDLK_KP_ENTER);
    EXPECT_EQ(accept[2]->as<InputEventKey>()->keycode, SDLK_SPACE);
    EXPECT_EQ(accept[3]->as<InputEventJoypadButton>()->button_index, 0);
    // Both directions of one axis are different bindings.
    EXPECT_EQ(map.action_get_events(InputMap::UI_UP).size(), 3u);
    // UI_UP already holds axis 1 in the negative direction, so only the sign sets this event
    // apart. A comparison by axis index alone would drop it and leave the size at 3.
    map.action_add_event(InputMap::UI_UP, axis(InputEvent::DEVICE_ID_ALL, 1, 1.0f));
    EXPECT_EQ(map.action_get_events(InputMap::UI_UP).size(), 4u);
    EXPECT_EQ(map.get_actions().front(), InputMap::UI_ACCEPT);
}

TEST(InputMap, DefaultInterfaceBindings) {
    InputMap map;
    map.add_default_interface_actions();
    struct Case {
        const char *action;
        std::shared_ptr<InputEvent> event;
    };
    auto k = [](int32_t code) { return std::make_shared<InputEventKey>(key(code)); };
    auto b = [](int index) { return std::make_shared<InputEventJoypadButton>(button(0, index)); };
    auto a = [](int index, float v) {
        return std::make_shared<InputEventJoypadMotion>(axis(0, index, v));
    };
    for (const auto &c : std::initializer_list<Case>{
             {InputMap::UI_ACCEPT, k(SDLK_RETURN)},
             {InputMap::UI_ACCEPT, k(SDLK_KP_ENTER)},
             {InputMap::UI_ACCEPT, k(SDLK_SPACE)},
             {InputMap::UI_ACCEPT, b(0)},
             {InputMap::UI_CANCEL, k(SDLK_ESCAPE)},
             {InputMap::UI_CANCEL, b(1)},
             {InputMap::UI_UP, k(SDLK_UP)},
             {InputMap::UI_UP, b(11)},
             {InputMap::UI_UP, a(1, -1.0f)},
             {InputMap::UI_DOWN, b(12)},
             {InputMap::UI_DOWN, a(1, 1.0f)},
             {InputMap::UI_LEFT, b(13)},
             {InputMap::UI_LEFT, a(0, -1.0f)},
             {InputMap::UI_RIGHT, k(SDLK_RIGHT)},
             {InputMap::UI_RIGHT, b(14)},
             {InputMap::UI_FOCUS_NEXT, k(SDLK_TAB)},
         }) {
        EXPECT_TRUE(map.is_action_pressed(*c.event, c.action)) << c.action;
        int pressed = 0;
        // Counts the event against all actions, each hit adding 1. An event that also pressed a
        // neighbour, such as an axis moving both UI_UP and UI_DOWN, would give 2.
        for (const auto &name : map.get_actions()) pressed += map.is_action_pressed(*c.event, name);
        EXPECT_EQ(pressed, 1) << c.action;
    }
}

TEST(InputMap, EraseAndIntrospect) {
    InputMap map;
    map.add_action("x", 0.3f);
    EXPECT_FLOAT_EQ(map.action_get_deadzone("x"), 0.3f);
    map.add_action("x", 0.9f);  // already there: unchanged
    EXPECT_FLOAT_EQ(map.action_get_deadzone("x"), 0.3f);
    map.action_add_event("x", key(SDLK_x));
    map.action_add_event("x", key(SDLK_y));
    // A release of the key removes the binding that was added as a press, by the same comparison
    // that matching uses for keys.
    map.action_erase_event("x", key(SDLK_x, false));
    ASSERT_EQ(map.action_get_events("x").size(), 1u);
    EXPECT_TRUE(map.action_has_event("x", key(SDLK_y)));
    // Adding to an unknown action is refused and does not create it.
    EXPECT_FALSE(map.action_add_event("missing", key(SDLK_x)));
    map.erase_action("x");
    EXPECT_FALSE(map.has_action("x"));
    // An erased action reads as an empty list, so asking for its events needs no has_action check
    // first.
    EXPECT_TRUE(map.action_get_events("x").empty());
    EXPECT_TRUE(map.get_actions().empty());
}

TEST(InputMap, ActionEventNamesItsActionWithItsStrength) {
    InputMap map;
    map.add_action("boost");
    InputEventAction e;
    e.action = "boost";
    e.pressed = true;
    e.strength = 0.4f;
    // No event is bound to "boost": the action event matches by name alone and brings its own
    // strength, which comes back as the 0.4 that was set.
    auto m = map.event_match(e, "boost");
    EXPECT_TRUE(m.pressed);
    EXPECT_FLOAT_EQ(m.strength, 0.4f);
    EXPECT_FALSE(map.event_is_action(e, "other"));
}

}  // namespace
}  // namespace engine
