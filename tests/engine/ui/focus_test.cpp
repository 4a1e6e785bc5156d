// Keyboard and controller focus: explicit neighbours, rings, the spatial search, deferred grabs
// and the focus coming back when a modal closes.
#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::TestTree;

namespace {

// Slots in these tests capture the fixture and write to seen. Members are destroyed in reverse
// order of declaration, so seen has to stay above t: below it, a signal sent during teardown would
// write to a vector that is already gone.
struct FocusTest : ::testing::Test {
    std::vector<std::string> seen;  // outlives the tree, whose teardown still signals
    TestTree t;
    GuiViewport *viewport = nullptr;
    void SetUp() override {
        viewport = t.root()->create_child<GuiViewport>("Gui");
        viewport->set_size(Vector2(1000, 1000));
    }
    // Adds a control that both clicks and keys can focus. The rectangle is relative to the parent,
    // and the parent takes the control into the tree, so tests only keep plain pointers.
    Control *focusable(Node *parent, const Rect2 &rect, const std::string &name = "") {
        auto *c = new Control();
        c->set_name(name.empty() ? "C" : name);
        parent->add_child(c);
        c->set_rect(rect);
        c->set_focus_mode(Control::FocusMode::All);
        return c;
    }
    // Sends the press without a matching release, which is enough because navigation acts on the
    // press.
    void press(const char *action) {
        InputEventAction a;
        a.action = action;
        a.pressed = true;
        t.tree().dispatch_input(a);
    }
    // Sends a raw key where press() sends a finished action, so the Tab tests also cover the step
    // from key to focus movement.
    void key(int32_t keycode, bool shift = false) {
        InputEventKey k;
        k.keycode = k.physical_keycode = keycode;
        k.pressed = true;
        k.shift_pressed = shift;
        t.tree().dispatch_input(k);
    }
};

}  // namespace

TEST_F(FocusTest, ExplicitNeighboursWinOverGeometry) {
    auto *a = focusable(viewport, Rect2(0, 0, 50, 50));
    auto *near_right = focusable(viewport, Rect2(60, 0, 50, 50));
    auto *far_below = focusable(viewport, Rect2(0, 500, 50, 50));
    // By position alone near_right would win, being 10 pixels away on the same row. The explicit
    // link leads to a control that does not even lie to the right.
    a->set_focus_neighbor(Side::Right, far_below);
    a->grab_focus();
    press(InputMap::UI_RIGHT);
    EXPECT_EQ(viewport->focus_owner(), far_below);
    far_below->grab_focus();
    // No neighbour was set on far_below, so this step goes by position: a is straight above it,
    // while near_right is above but off to the side.
    press(InputMap::UI_UP);
    EXPECT_EQ(viewport->focus_owner(), a);
    (void)near_right;
}

TEST_F(FocusTest, SpatialSearchPicksTheNearestControlInTheDirection) {
    // A 3 x 3 grid of 100 px cells with 20 px gaps.
    Control *cells[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            cells[row][col] =
                focusable(viewport, Rect2(float(col) * 120, float(row) * 120, 100, 100));
    cells[1][1]->grab_focus();
    struct Case {
        const char *action;
        int row, col;
    };
    // The steps form one path, each starting where the last ended: from the centre right to (1,
    // 2), back to (1, 1), up to (0, 1), left to (0, 0) and down to (1, 0). Changing one entry
    // changes the start of those after it.
    for (auto [action, row, col] : std::initializer_list<Case>{{InputMap::UI_RIGHT, 1, 2},
                                                               {InputMap::UI_LEFT, 1, 1},
                                                               {InputMap::UI_UP, 0, 1},
                                                               {InputMap::UI_LEFT, 0, 0},
                                                               {InputMap::UI_DOWN, 1, 0}}) {
        press(action);
        EXPECT_EQ(viewport->focus_owner(), cells[row][col]) << action;
    }
    // Nothing further left: the focus stays.
    press(InputMap::UI_LEFT);
    EXPECT_EQ(viewport->focus_owner(), cells[1][0]);
}

TEST_F(FocusTest, TabOrderFollowsTheTreeAndWrapsAround) {
    auto *first = focusable(viewport, Rect2(0, 0, 10, 10), "First");
    // The group takes no focus itself, but its children come at its place in the tree, giving the
    // order First, Second, Third.
    auto *group = viewport->create_child<Control>("Group");
    auto *second = focusable(group, Rect2(0, 20, 10, 10), "Second");
    auto *skipped = focusable(group, Rect2(0, 40, 10, 10), "Skipped");
    skipped->set_focus_mode(Control::FocusMode::Click);  // not reached by keys
    auto *third = focusable(viewport, Rect2(0, 60, 10, 10), "Third");
    first->grab_focus();
    constexpr int32_t TAB = '\t';
    key(TAB);
    EXPECT_EQ(viewport->focus_owner(), second);
    key(TAB);
    EXPECT_EQ(viewport->focus_owner(), third);
    key(TAB);
    EXPECT_EQ(viewport->focus_owner(), first);
    // Shift reverses the direction, and going back from the first control wraps to the last.
    key(TAB, true);
    EXPECT_EQ(viewport->focus_owner(), third);
    // An explicit ring overrides the tree order.
    third->set_focus_next(second);
    // Without the link set above, Tab on the third control would wrap to the first, as it did
    // earlier.
    key(TAB);
    EXPECT_EQ(viewport->focus_owner(), second);
}

TEST_F(FocusTest, HiddenAndFocuslessControlsAreSkippedAndLoseFocus) {
    auto *a = focusable(viewport, Rect2(0, 0, 10, 10));
    auto *b = focusable(viewport, Rect2(20, 0, 10, 10));
    auto *c = focusable(viewport, Rect2(40, 0, 10, 10));
    b->hide();
    a->grab_focus();
    press(InputMap::UI_FOCUS_NEXT);
    EXPECT_EQ(viewport->focus_owner(), c);
    int exited = 0;
    c->focus_exited.connect([&] { ++exited; });
    // Hiding the focused control drops the focus at once, with one exit signal, and does not pass
    // it on to another control.
    c->hide();
    EXPECT_EQ(viewport->focus_owner(), nullptr);
    EXPECT_EQ(exited, 1);
    b->show();
    // The control is visible again, so only its focus mode can be the reason why the grab has no
    // effect.
    b->set_focus_mode(Control::FocusMode::None);
    b->grab_focus();
    EXPECT_EQ(viewport->focus_owner(), nullptr);
}

TEST_F(FocusTest, NavigationWithNothingFocusedFocusesTheFirstControl) {
    auto *a = focusable(viewport, Rect2(0, 0, 10, 10));
    focusable(viewport, Rect2(0, 20, 10, 10));
    // With no focus owner there is no place to measure a direction from, so the key goes to the
    // first control in the tree and not to the one below it.
    press(InputMap::UI_DOWN);
    EXPECT_EQ(viewport->focus_owner(), a);
}

TEST_F(FocusTest, DeferredGrabTakesEffectAtTheEndOfTheFrame) {
    auto *a = focusable(viewport, Rect2(0, 0, 10, 10));
    auto *b = focusable(viewport, Rect2(0, 20, 10, 10));
    a->grab_focus();
    b->grab_focus_deferred();
    EXPECT_EQ(viewport->focus_owner(), a);
    // Until this frame has run, the old owner keeps the focus.
    t.step();
    EXPECT_EQ(viewport->focus_owner(), b);
}

TEST_F(FocusTest, FocusReturnsToItsOwnerWhenAModalCloses) {
    auto *button = focusable(viewport, Rect2(0, 0, 10, 10));
    auto *dialog = viewport->create_child<Control>("Dialog");
    dialog->set_rect(Rect2(100, 100, 200, 200));
    auto *ok = focusable(dialog, Rect2(10, 10, 50, 20));
    auto *cancel = focusable(dialog, Rect2(70, 10, 50, 20));
    button->grab_focus();
    // The button has to hold the focus before the modal is pushed, or there would be no owner to
    // return to at the end.
    viewport->push_modal(dialog);
    ok->grab_focus();
    // Navigation stays inside the modal: the ring is ok -> cancel -> ok.
    press(InputMap::UI_FOCUS_NEXT);
    EXPECT_EQ(viewport->focus_owner(), cancel);
    // The button comes before the dialog in the tree and can take focus, so a ring over the whole
    // tree would go there next. Inside the modal it wraps to ok.
    press(InputMap::UI_FOCUS_NEXT);
    EXPECT_EQ(viewport->focus_owner(), ok);
    viewport->remove_modal(dialog);
    EXPECT_EQ(viewport->focus_owner(), button);
}

TEST_F(FocusTest, FocusSignalsAndTheViewportNoticeFireInOrder) {
    auto *a = focusable(viewport, Rect2(0, 0, 10, 10));
    auto *b = focusable(viewport, Rect2(0, 20, 10, 10));
    a->focus_entered.connect([this] { seen.push_back("a+"); });
    a->focus_exited.connect([this] { seen.push_back("a-"); });
    b->focus_entered.connect([this] { seen.push_back("b+"); });
    viewport->gui_focus_changed.connect(
        [this, b](Control *c) { seen.push_back(c == b ? "vb" : "va"); });
    a->grab_focus();
    b->grab_focus();
    // The first grab has no exit, since nothing was focused before. On the change to b the old
    // owner is told first, then the new one, and the viewport's own signal comes last, when both
    // controls have been told.
    EXPECT_EQ(seen, (std::vector<std::string>{"a+", "va", "a-", "b+", "vb"}));
}
