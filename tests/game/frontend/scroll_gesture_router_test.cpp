// The drag-to-scroll router on a small page of nested lists, driven by synthetic pointer events
// through the window's own input stages, one frame at a time.
#include "game/frontend/scroll/scroll_gesture_router.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/variant.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/window_root.h"
#include "support/test_tree.h"

namespace {

using namespace engine;
using velmora::ScrollGestureRouter;

// A vertical page 400 x 300 at (0, 0) holding a 300 x 120 vertical list of ten 60 px buttons,
// then six more 60 px buttons on the page itself, so both scroll vertically; and a horizontal
// strip that scrolls only sideways.
struct RouterTest : ::testing::Test {
    // Declared before the tree because members are initialised in order and the tree takes
    // ownership of this pointer. It is kept here only to reach the window's own interface.
    WindowRoot *window = new WindowRoot();
    velmora::test::TestTree t{std::unique_ptr<Node>(window)};
    ScrollGestureRouter *router = nullptr;
    ScrollContainer *page = nullptr;
    ScrollContainer *list = nullptr;
    ScrollContainer *strip = nullptr;
    // Filled by row in order of creation, so an index is also the number a click reports: 0 to 9
    // in the list, 10 to 15 on the page, 16 to 21 in the strip.
    std::vector<Button *> rows;
    // Numbers of the rows pressed, in order. Tests clear it between cases.
    std::vector<int> clicks;
    // Count the signals of the two vertical views, to show that a gesture starts and ends each
    // view it moves exactly once.
    int page_started = 0, page_ended = 0, list_started = 0, list_ended = 0;

    void SetUp() override {
        router = new ScrollGestureRouter();
        t.root()->add_child(router);
        auto *screen = new Control();
        screen->set_anchors_preset(Control::PRESET_FULL_RECT);
        t.root()->add_child(screen);

        page = new ScrollContainer();
        page->set_name("Page");
        page->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::Disabled);
        page->set_rect({{0, 0}, {400, 300}});
        screen->add_child(page);
        auto *column = new VBoxContainer();
        column->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        page->add_child(column);

        list = new ScrollContainer();
        list->set_name("List");
        list->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::Disabled);
        list->set_custom_minimum_size({300, 120});
        column->add_child(list);
        auto *items = new VBoxContainer();
        // Without gaps, row i of the list starts at y = 60 * i, which the pointer positions in the
        // tests rely on: y = 30 is row 0 and y = 100 is row 1.
        items->add_theme_constant_override("separation", 0);
        items->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        list->add_child(items);
        for (int i = 0; i < 10; ++i) items->add_child(row(i));
        // The list's 120 px and these six rows make at least 480 px of content in a page 300 high,
        // so the page has a range of its own to scroll.
        for (int i = 10; i < 16; ++i) column->add_child(row(i));

        strip = new ScrollContainer();
        strip->set_name("Strip");
        strip->set_vertical_scroll_mode(ScrollContainer::ScrollMode::Disabled);
        // Lies to the right of the page and outside it, so a drag here has no outer view to fall
        // back on.
        strip->set_rect({{500, 0}, {200, 80}});
        screen->add_child(strip);
        auto *cells = new HBoxContainer();
        strip->add_child(cells);
        for (int i = 16; i < 22; ++i) {
            Button *cell = row(i);
            // Replaces the size given by row. Six cells of 100 px in a strip 200 wide leave it
            // plenty to scroll.
            cell->set_custom_minimum_size({100, 60});
            cells->add_child(cell);
        }

        page->scroll_started.connect([this] { ++page_started; });
        page->scroll_ended.connect([this] { ++page_ended; });
        list->scroll_started.connect([this] { ++list_started; });
        list->scroll_ended.connect([this] { ++list_ended; });
        // Frames must pass before the first event: controls are hooked at the end of a frame, and
        // positions mean nothing until the containers have been laid out.
        t.step();
        t.step();
    }

    // Makes a button that reports its number when pressed, but leaves it without a parent, so the
    // caller has to add it to the tree.
    Button *row(int i) {
        auto *button = new Button("Row");
        button->set_custom_minimum_size({280, 60});
        button->pressed.connect([this, i] { clicks.push_back(i); });
        rows.push_back(button);
        return button;
    }

    // The event is dispatched within this call, so scrolling can be checked right after it. A
    // click waits for the end of the frame and needs t.step().
    void send(std::shared_ptr<InputEvent> event) { t.tree().dispatch_input(*event); }

    void mouse_button(Vector2 at, bool pressed, MouseButton which = MouseButton::Left,
                      bool shift = false) {
        auto e = std::make_shared<InputEventMouseButton>();
        e->button_index = which;
        e->pressed = pressed;
        e->shift_pressed = shift;
        e->position = e->global_position = at;
        // The mask gives the buttons held after the event: the left bit on a left press, nothing
        // on a release or a wheel step.
        e->button_mask = pressed && which == MouseButton::Left ? 1 : 0;
        send(e);
    }
    // The relative movement is not worked out from the last position, so the caller has to pass
    // values that agree.
    void mouse_motion(Vector2 to, Vector2 relative, bool held = true, int device = 0) {
        auto e = std::make_shared<InputEventMouseMotion>();
        e->device = device;
        e->position = e->global_position = to;
        e->relative = relative;
        e->button_mask = held ? 1 : 0;
        send(e);
    }
    void touch(int finger, Vector2 at, bool pressed, bool canceled = false) {
        auto e = std::make_shared<InputEventScreenTouch>();
        e->index = finger;
        e->position = at;
        e->pressed = pressed;
        e->canceled = canceled;
        send(e);
    }
    void drag(int finger, Vector2 to, Vector2 relative) {
        auto e = std::make_shared<InputEventScreenDrag>();
        e->index = finger;
        e->position = to;
        e->relative = relative;
        send(e);
    }
    // Press, move in steps of at most 1 px to `start + travel`, release there; one frame each.
    void mouse_drag(Vector2 start, Vector2 travel) {
        mouse_button(start, true);
        t.step();
        Vector2 at = start;
        // Rounded up so that no step exceeds 1 px: a travel of (3, 4) is 5 px long and takes five
        // steps. A zero travel gives no steps, so the division in the loop is not reached.
        const int steps = int(std::ceil(travel.length()));
        for (int i = 1; i <= steps; ++i) {
            // Taken from the start each time and not added up, so the last step lands on start +
            // travel without gathered rounding.
            const Vector2 next = start + travel * (float(i) / float(steps));
            mouse_motion(next, next - at);
            at = next;
            t.step();
        }
        // No frame follows the release, which lets the caller look at the state before the click
        // is replayed.
        mouse_button(at, false);
    }
};

TEST_F(RouterTest, HooksOnlyControlsInsideScrollViews) {
    EXPECT_TRUE(rows[0]->has_meta(ScrollGestureRouter::CONNECTED_META));
    EXPECT_TRUE(list->has_meta(ScrollGestureRouter::CONNECTED_META));
    // The page's parent encloses the scroll views but lies in none of them, so it gets no hook.
    // The list gets one because it is itself inside the page.
    EXPECT_FALSE(page->parent_control()->has_meta(ScrollGestureRouter::CONNECTED_META));
}

TEST_F(RouterTest, ATapOfUnderSixPixelsClicksOnceAtTheEndOfTheFrameAndSixPixelsScrolls) {
    struct Case {
        Vector2 travel;
        std::size_t clicks;
        bool scrolled;
    };
    // The limit is 6 px. (3, 4) is 5 px long and still a tap, although its parts add up to 7. (6,
    // 0) is long enough to stop the click, yet nothing under the pointer scrolls sideways, so it
    // does neither.
    for (auto [travel, expected, scrolled] : std::initializer_list<Case>{
             {{0, 5}, 1, false}, {{3, 4}, 1, false}, {{0, 6}, 0, true}, {{6, 0}, 0, false}}) {
        clicks.clear();
        list->set_v_scroll(0);
        page->set_v_scroll(0);
        t.step();
        bool pressed_while_down = false;
        rows[0]->button_down.connect([&] { pressed_while_down = true; }, CONNECT_ONE_SHOT);
        // The travel is negated because the content follows the pointer: dragging up is what
        // raises v_scroll from 0.
        mouse_drag({100, 30}, {-travel.x, -travel.y});
        EXPECT_TRUE(clicks.empty()) << "no click before the end of the frame";
        EXPECT_FALSE(pressed_while_down) << "the press is held back while the button is down";
        t.step();
        EXPECT_EQ(clicks.size(), expected) << travel.x << "," << travel.y;
        if (expected == 1) {
            EXPECT_EQ(clicks[0], 0);
        }
        EXPECT_EQ(list->v_scroll() > 0, scrolled) << travel.x << "," << travel.y;
    }
}

TEST_F(RouterTest, ScrollingStartsWithTheIncrementOfTheMoveThatCrossesTheThreshold) {
    mouse_button({100, 100}, true);
    t.step();
    mouse_motion({100, 95}, {0, -5});
    EXPECT_EQ(list->v_scroll(), 0.0f);
    mouse_motion({100, 90}, {0, -5});
    EXPECT_TRUE(router->is_dragging(ScrollGestureRouter::MOUSE_POINTER));
    EXPECT_EQ(router->locked_axis(ScrollGestureRouter::MOUSE_POINTER), 1);
    // The pointer has gone 10 px, but only the 5 px of the crossing move are applied. The distance
    // used up in reaching the threshold is dropped, so the content does not jump.
    EXPECT_FLOAT_EQ(list->v_scroll(), 5.0f);
    mouse_button({100, 90}, false);
    t.step();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(list_started, 1);
    EXPECT_EQ(list_ended, 1);
}

TEST_F(RouterTest, AnExactDiagonalLocksVerticalAndTheOtherAxisIsDropped) {
    mouse_button({100, 100}, true);
    // About 5.7 px along the diagonal, still short of the threshold, so no axis is locked yet.
    mouse_motion({96, 96}, {-4, -4});
    mouse_motion({90, 90}, {-6, -6});
    EXPECT_EQ(router->locked_axis(ScrollGestureRouter::MOUSE_POINTER), 1);
    // Both axes stand at 10 px and the tie goes to the vertical one. Only the 6 px of the crossing
    // move count, and its 6 px sideways are lost.
    EXPECT_FLOAT_EQ(list->v_scroll(), 6.0f);
    mouse_button({90, 90}, false);
}

TEST_F(RouterTest, TheInnerListHandsWhatItCannotTakeToThePageInTheSameMove) {
    // The furthest the list can scroll, its content less its visible part: ten rows of 60 in a
    // view of 120 give 480.
    const float inner_range = float(list->v_scroll_bar()->max() - list->v_scroll_bar()->page());
    ASSERT_GT(inner_range, 400.0f);
    list->set_v_scroll(inner_range - 10);
    mouse_button({100, 100}, true);
    mouse_motion({100, 94}, {0, -6});  // crosses the threshold: 6 px into the list's last 10
    EXPECT_FLOAT_EQ(list->v_scroll(), inner_range - 4);
    EXPECT_EQ(page->v_scroll(), 0.0f);
    mouse_motion({100, 74}, {0, -20});  // 4 px the list can take, 16 go to the page
    EXPECT_FLOAT_EQ(list->v_scroll(), inner_range);
    EXPECT_FLOAT_EQ(page->v_scroll(), 16.0f);
    EXPECT_EQ(page_started, 1);
    mouse_button({100, 74}, false);
    // Every view that the gesture moved ends with the release, without waiting for the frame, and
    // not just the one where the press began.
    EXPECT_EQ(page_ended, 1);
    EXPECT_EQ(list_ended, 1);
}

TEST_F(RouterTest, AVerticalDragOnASidewaysStripScrollsTheNearestViewThatCan) {
    // The strip is outside the page, so nothing moves; inside the page the page moves.
    mouse_button({550, 30}, true);
    mouse_motion({550, 10}, {0, -20});
    EXPECT_EQ(strip->h_scroll(), 0.0f);
    mouse_button({550, 10}, false);
    mouse_button({550, 30}, true);
    mouse_motion({520, 30}, {-30, 0});
    // A single move that crosses the threshold at once is applied whole: 30 px to the left scrolls
    // the strip by 30.
    EXPECT_FLOAT_EQ(strip->h_scroll(), 30.0f);
    mouse_button({520, 30}, false);
    t.step();
    // Covers both gestures. The first scrolled nothing, but its 20 px were enough to rule out a
    // click.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RouterTest, ASecondFingerCancelsBothTapsButStillDrags) {
    touch(0, {100, 30}, true);
    touch(1, {100, 100}, true);
    // Released where it was pressed, which would be a tap if the second finger had not come down.
    touch(0, {100, 30}, false);
    drag(1, {100, 80}, {0, -20});
    EXPECT_GT(list->v_scroll(), 0.0f);
    touch(1, {100, 80}, false);
    t.step();
    t.step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RouterTest, ATouchTapIsReplayedAsAClickAndTheCanceledTouchIsNot) {
    touch(0, {100, 30}, true);
    // Lifted about 1.4 px from the press, within the limit, so it still counts as a tap.
    touch(0, {101, 31}, false);
    t.step();
    EXPECT_EQ(clicks, std::vector<int>{0});
    clicks.clear();
    touch(0, {100, 30}, true);
    touch(0, {100, 30}, false, true);
    t.step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RouterTest, NoClickWhenTheReleaseLeavesTheControlOrAnotherControlCoversThePress) {
    // Row 0 ends at y = 60, so the press and the release fall on different rows. At 4 px the
    // distance alone would still allow a click.
    mouse_button({100, 58}, true);
    mouse_button({100, 62}, false);  // 4 px, onto the next row
    t.step();
    EXPECT_TRUE(clicks.empty());

    mouse_button({100, 30}, true);
    mouse_button({100, 30}, false);
    auto *cover = new Control();
    cover->set_rect({{0, 0}, {400, 300}});
    // The cover arrives after the release but before the frame ends. The replay therefore has to
    // look at what lies under the pointer at that moment, not at what was there when the button
    // went down.
    t.root()->add_child(cover);
    t.step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RouterTest, WheelStepsAreAnEighthOfThePageWithinTheirBoundsAndPassOutwardAtTheEnd) {
    struct Case {
        float page_height;
        float step;
    };
    // An eighth of 100 is 12.5 and is raised to 24, an eighth of 400 is 50 and is used as it is,
    // and an eighth of 1000 is 125 and is cut to 96.
    for (auto [height, step] : std::initializer_list<Case>{{100, 24}, {400, 50}, {1000, 96}}) {
        auto *view = new ScrollContainer();
        view->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::Disabled);
        // Placed below the page, which ends at y = 300, so the wheel at y = 410 meets this view
        // alone.
        view->set_rect({{0, 400}, {200, height}});
        auto *tall = new Button("Tall");
        // Four times the view's height, so two steps stay well inside the range and the end of the
        // content can't hide a wrong step.
        tall->set_custom_minimum_size({180, height * 4});
        view->add_child(tall);
        t.root()->add_child(view);
        t.step();
        t.step();
        mouse_button({50, 410}, true, MouseButton::WheelDown);
        // The release half of a wheel step must not scroll again: the offset checked next is one
        // step, not two.
        mouse_button({50, 410}, false, MouseButton::WheelDown);
        EXPECT_FLOAT_EQ(view->v_scroll(), step) << height;
        // Shift turns the wheel sideways, but a view that scrolls only vertically still moves.
        mouse_button({50, 410}, true, MouseButton::WheelDown, true);
        EXPECT_FLOAT_EQ(view->v_scroll(), 2 * step) << height;
        // Freed at once so that the next case finds the same spot empty.
        view->free();
    }
    const float inner_range = float(list->v_scroll_bar()->max() - list->v_scroll_bar()->page());
    list->set_v_scroll(inner_range);
    mouse_button({100, 30}, true, MouseButton::WheelDown);
    EXPECT_FLOAT_EQ(list->v_scroll(), inner_range);
    // The list is already at its end, so the step goes to the page around it.
    EXPECT_GT(page->v_scroll(), 0.0f);
    t.step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RouterTest, ViewsThatKeepTheirOwnScrollingAreLeftAlone) {
    // Either mark is enough to opt out, the name or the metadata, and each is set before the view
    // enters the tree.
    for (bool by_name : {true, false}) {
        auto *view = new ScrollContainer();
        if (by_name)
            view->set_name(ScrollGestureRouter::NATIVE_VIEW_NAME);
        else
            view->set_meta(ScrollGestureRouter::NATIVE_META, Variant(true));
        view->set_rect({{0, 400}, {200, 100}});
        auto *inside = new Button("Inside");
        inside->set_custom_minimum_size({180, 300});
        view->add_child(inside);
        t.root()->add_child(view);
        t.step();
        EXPECT_FALSE(inside->has_meta(ScrollGestureRouter::CONNECTED_META)) << by_name;
        int pressed = 0;
        inside->button_down.connect([&] { ++pressed; });
        mouse_button({50, 410}, true);
        // A hooked button would have its press held back until the tap is decided. Here nothing
        // stands between the event and the button.
        EXPECT_EQ(pressed, 1) << "the press reaches the button at once";
        mouse_button({50, 410}, false);
        view->free();
    }
}

TEST_F(RouterTest, TheRealMouseSelectsTextInAFieldAndATouchOnItIsRoutedAsATap) {
    auto *field = new LineEdit();
    field->set_custom_minimum_size({280, 40});
    rows[0]->parent()->add_child(field);
    // Moved to the top of the list so that the point (100, 20) falls on the field and not on row
    // 0.
    rows[0]->parent()->move_child(field, 0);
    t.step();
    t.step();
    ASSERT_TRUE(field->has_meta(ScrollGestureRouter::CONNECTED_META));
    mouse_button({100, 20}, true);
    // The field is hooked, yet a real mouse press on it opens no gesture, which leaves dragging
    // free for selecting text.
    EXPECT_EQ(router->gesture_count(), 0u);
    mouse_button({100, 20}, false);
    // Clears any focus left by the mouse, so that the checks below see only what the touch does.
    field->release_focus();
    touch(0, {100, 20}, true);
    EXPECT_EQ(router->gesture_count(), 1u);
    // The focus waits until the touch has proved to be a tap, so touching a field does not focus
    // it straight away.
    EXPECT_FALSE(field->has_focus());
    touch(0, {100, 20}, false);
    t.step();
    EXPECT_TRUE(field->has_focus());
}

TEST_F(RouterTest, ASliderInAListDragsTheSliderNotTheList) {
    auto *slider = new HSlider();
    slider->set_custom_minimum_size({280, 40});
    rows[0]->parent()->add_child(slider);
    rows[0]->parent()->move_child(slider, 0);
    t.step();
    t.step();
    mouse_button({20, 20}, true);
    EXPECT_EQ(router->gesture_count(), 0u);
    // 15 px upwards, which from a plain row would scroll the list.
    mouse_motion({20, 5}, {0, -15});
    mouse_button({20, 5}, false);
    EXPECT_EQ(list->v_scroll(), 0.0f);
}

TEST_F(RouterTest, LosingTheApplicationFocusMidDragEndsTheScrollWithoutAClick) {
    mouse_button({100, 100}, true);
    mouse_motion({100, 80}, {0, -20});
    ASSERT_EQ(list_started, 1);
    // Sent down from the root so that the router receives it as a node in the tree, with the
    // button still held.
    t.tree().root()->propagate_notification(NOTIFICATION_APPLICATION_FOCUS_OUT);
    EXPECT_EQ(list_ended, 1);
    EXPECT_EQ(router->gesture_count(), 0u);
    // The late release belongs to a gesture that has already ended and must not turn into a click.
    mouse_button({100, 80}, false);
    t.step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RouterTest, SynthesisedMouseNearTheLastTouchIsSwallowedForACooldown) {
    touch(0, {100, 30}, true);
    drag(0, {100, 28}, {0, -2});
    touch(0, {100, 28}, false);
    t.step();
    // Whether the platform's copy of the touch reached the interface at all.
    auto reaches_interface = [&](Vector2 at) {
        auto e = std::make_shared<InputEventMouseMotion>();
        e->device = InputEvent::DEVICE_ID_EMULATION;
        e->position = e->global_position = at;
        t.tree().dispatch_input(*e);
        // The interface's own mouse position is the witness: a swallowed event leaves it
        // unchanged, so it differs from the point sent.
        return window->gui()->mouse_position() == at;
    };
    // The touch ended at (100, 28). This point is about 1.4 px away and is taken for a copy of the
    // touch, while (103, 28), at 3 px, is let through.
    EXPECT_FALSE(reaches_interface({101, 29}));
    EXPECT_TRUE(reaches_interface({103, 28}));
    // Once the cooldown has run out, the very point that was swallowed before gets through.
    t.clock().advance(0.4);
    EXPECT_TRUE(reaches_interface({101, 29}));
}

TEST_F(RouterTest, AControlAddedWhileRunningIsHookedFromTheEndOfThatFrame) {
    auto *late = row(99);
    rows[0]->parent()->add_child(late);
    // Adding the control does not hook it at once. Until the frame ends it is still an ordinary
    // button to the router.
    EXPECT_FALSE(late->has_meta(ScrollGestureRouter::CONNECTED_META));
    t.step();
    EXPECT_TRUE(late->has_meta(ScrollGestureRouter::CONNECTED_META));
}

}  // namespace
