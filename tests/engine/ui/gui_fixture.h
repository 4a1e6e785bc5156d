// A tree with one interface viewport and helpers that push pointer, touch and action events
// through the tree's input stages, as the window would.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "support/test_tree.h"

namespace ui_test {

// Base for interface tests. The helpers go through dispatch_input() and not straight to a control,
// so hit testing, focus and event order take part in every test that uses them.
struct GuiTest : ::testing::Test {
    velmora::test::TestTree t;
    engine::GuiViewport *viewport = nullptr;

    void SetUp() override {
        viewport = t.root()->create_child<engine::GuiViewport>("Gui");
        viewport->set_size(engine::Vector2(800, 600));
    }
    // Makes a node from the given constructor arguments and hands it to the parent. The returned
    // pointer is for use in the test, which does not delete it.
    template <class T, class... A>
    T *add(engine::Node *parent, A &&...args) {
        auto *c = new T(std::forward<A>(args)...);
        parent->add_child(c);
        return c;
    }
    void mouse(engine::Vector2 at, bool pressed,
               engine::MouseButton button = engine::MouseButton::Left, bool shift = false) {
        engine::InputEventMouseButton mb;
        mb.button_index = button;
        // Both positions hold the same viewport point; turning it into a control's own coordinates
        // is left to the dispatch.
        mb.position = mb.global_position = at;
        mb.pressed = pressed;
        mb.shift_pressed = shift;
        t.tree().dispatch_input(mb);
    }
    void move(engine::Vector2 to) {
        engine::InputEventMouseMotion mm;
        mm.position = mm.global_position = to;
        t.tree().dispatch_input(mm);
    }
    // Sends two events, press and release, so a listener that counts events sees two for each
    // click.
    void click(engine::Vector2 at) {
        mouse(at, true);
        mouse(at, false);
    }
    // A wheel notch travels as a button: the direction is the button index, pressed and released
    // at once.
    void wheel(engine::Vector2 at, engine::MouseButton direction, bool shift = false) {
        mouse(at, true, direction, shift);
        mouse(at, false, direction, shift);
    }
    void touch(engine::Vector2 at, bool pressed, int finger = 0) {
        engine::InputEventScreenTouch e;
        e.index = finger;
        e.position = at;
        e.pressed = pressed;
        t.tree().dispatch_input(e);
    }
    // Neither the relative motion nor the velocity is worked out from earlier calls, so the caller
    // has to pass values that agree with the positions.
    void drag(engine::Vector2 to, engine::Vector2 relative, engine::Vector2 velocity,
              int finger = 0) {
        engine::InputEventScreenDrag e;
        e.index = finger;
        e.position = to;
        e.relative = relative;
        e.velocity = velocity;
        t.tree().dispatch_input(e);
    }
    void action(const char *name, bool pressed = true) {
        engine::InputEventAction a;
        a.action = name;
        a.pressed = pressed;
        t.tree().dispatch_input(a);
    }
    void tap_action(const char *name) {
        action(name, true);
        action(name, false);
    }
    // Sends the press and then the release of one key, with the same modifiers on both.
    void key(int32_t code, char32_t unicode = 0, bool ctrl = false, bool shift = false) {
        engine::InputEventKey k;
        k.keycode = k.physical_keycode = code;
        k.unicode = unicode;
        k.pressed = true;
        k.ctrl_pressed = ctrl;
        k.shift_pressed = shift;
        t.tree().dispatch_input(k);
        k.pressed = false;
        // The character belongs to the press; the release carries none, so text is not entered
        // twice.
        k.unicode = 0;
        t.tree().dispatch_input(k);
    }
};

}  // namespace ui_test
