// Pages in the window: a scene set as the current scene of a tree rooted in a window root is
// sized to the window, laid out again when the window changes size, and gets focus and input,
// with overlays on higher canvas layers taking the pointer first.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/core/input_event.h"
#include "engine/render/canvas_layer.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/window_root.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::TestTree;

namespace {

struct Page {
    Control *page = nullptr;
    VBoxContainer *column = nullptr;
    Button *button = nullptr;
};

struct WindowRootTest : ::testing::Test {
    WindowRoot *root = new WindowRoot();
    TestTree t{std::unique_ptr<Node>(root)};

    // A full-window page with one button in a centred column, set as the current scene.
    Page open_page() {
        Page p;
        p.page = new Control();
        p.page->set_name("Page");
        p.page->set_anchors_preset(Control::PRESET_FULL_RECT);
        p.column = new VBoxContainer();
        p.column->set_anchors_preset(Control::PRESET_FULL_RECT);
        p.page->add_child(p.column);
        p.button = new Button("Play");
        p.button->set_custom_minimum_size(Vector2(200, 60));
        p.button->set_focus_mode(Control::FocusMode::All);
        p.button->set_v_size_flags(Control::SIZE_EXPAND | Control::SIZE_SHRINK_CENTER);
        p.button->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
        p.column->add_child(p.button);
        EXPECT_EQ(t.tree().change_scene_to_node(p.page), OK);
        t.step();
        return p;
    }
    void click(Vector2 at) {
        for (bool pressed : {true, false}) {
            InputEventMouseButton mb;
            mb.button_index = MouseButton::Left;
            mb.position = mb.global_position = at;
            mb.pressed = pressed;
            t.tree().dispatch_input(mb);
        }
    }
    void key(int32_t code) {
        for (bool pressed : {true, false}) {
            InputEventKey k;
            k.keycode = k.physical_keycode = code;
            k.pressed = pressed;
            t.tree().dispatch_input(k);
        }
    }
    static Vector2 centre(const Control *c) {
        Rect2 r = c->global_rect();
        return r.position + r.size * 0.5f;
    }
};

TEST_F(WindowRootTest, CurrentPageFillsTheWindowAndFollowsItsSize) {
    Page p = open_page();
    ASSERT_EQ(t.tree().current_scene(), p.page);
    struct Size {
        int width, height;
    };
    for (Size size : {Size{1280, 720}, Size{640, 360}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        root->set_size(size.width, size.height);
        t.step();
        const Vector2 expected(float(size.width), float(size.height));
        EXPECT_EQ(p.page->size(), expected);
        EXPECT_EQ(p.column->size(), expected);
        // The column laid its button out in the middle of the window again.
        EXPECT_EQ(p.button->size(), Vector2(200, 60));
        EXPECT_FLOAT_EQ(centre(p.button).x, expected.x / 2);
        EXPECT_FLOAT_EQ(centre(p.button).y, expected.y / 2);
    }
}

TEST_F(WindowRootTest, FocusedButtonTakesKeyAndClick) {
    Page p = open_page();
    int presses = 0;
    p.button->pressed.connect([&] { ++presses; });
    p.button->grab_focus();
    EXPECT_TRUE(p.button->has_focus());
    EXPECT_EQ(root->gui()->focus_owner(), p.button);
    key(SDLK_RETURN);
    t.step();
    EXPECT_EQ(presses, 1);
    click(centre(p.button));
    t.step();
    EXPECT_EQ(presses, 2);
    // Beside the button the page takes the click and nothing is pressed.
    click(Vector2(10, 10));
    EXPECT_EQ(presses, 2);
}

TEST_F(WindowRootTest, NavigationFocusesTheFirstButtonOfThePage) {
    Page p = open_page();
    InputEventAction down;
    down.action = InputMap::UI_DOWN;
    down.pressed = true;
    t.tree().dispatch_input(down);
    EXPECT_TRUE(p.button->has_focus());
}

TEST_F(WindowRootTest, OverlayAtDrawOrder600TakesTheClickFirst) {
    Page p = open_page();
    int presses = 0;
    p.button->pressed.connect([&] { ++presses; });
    // Added to the root before the page in tree order, as the start-up services are: the draw
    // order decides, not the order of the children.
    auto *cover_layer = new CanvasLayer();
    cover_layer->set_layer(600);
    auto *cover = new Control();
    cover->set_anchors_preset(Control::PRESET_FULL_RECT);
    cover_layer->add_child(cover);
    root->add_child(cover_layer);
    root->move_child(cover_layer, 0);
    t.step();
    EXPECT_EQ(cover->size(), Vector2(1280, 720));
    EXPECT_EQ(root->gui()->control_at(centre(p.button)), cover);
    click(centre(p.button));
    EXPECT_EQ(presses, 0);
    // Once the cover ignores the pointer, the page's button gets it again.
    cover->set_mouse_filter(Control::MouseFilter::Ignore);
    click(centre(p.button));
    EXPECT_EQ(presses, 1);
}

TEST_F(WindowRootTest, ChangingPageFreesTheOldOneAndSizesTheNew) {
    Page first = open_page();
    WeakRef<Control> old(first.page);
    root->set_size(640, 360);
    Page second = open_page();
    EXPECT_FALSE(old.get());
    EXPECT_EQ(second.page->size(), Vector2(640, 360));
}

}  // namespace
