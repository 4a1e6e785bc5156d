// Popups and option buttons: opening, choosing by pointer and keys, closing by a press beside
// the menu or cancel, and the focus coming back.
#include "engine/ui/option_button.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/scroll_container.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

struct PopupTest : ui_test::GuiTest {
    std::vector<int> selections;
    // The separator takes up index 2, so "High" has index 3 and id 30. The signal carries the
    // index, and the handler stores it in the fixture for the tests to compare.
    OptionButton *options(Node *parent) {
        auto *o = add<OptionButton>(parent);
        o->add_item("Low", 10);
        o->add_item("Medium", 20);
        o->add_separator();
        o->add_item("High", 30);
        // The bottom edge lies at 50 + 36 = 86, which is the height the menu has to open below.
        o->set_rect(Rect2(50, 50, 200, 36));
        o->item_selected.connect([this](int i) { selections.push_back(i); });
        return o;
    }
};

}  // namespace

TEST_F(PopupTest, ChoosingFromTheMenuSelectsAndReportsOnce) {
    auto *o = options(viewport);
    // Nothing has been selected by code yet: the first item added is the current one, and the
    // button shows its text.
    EXPECT_EQ(o->selected(), 0);
    EXPECT_EQ(o->text(), "Low");
    o->select(1);  // no signal
    EXPECT_TRUE(selections.empty());
    click({60, 60});
    ASSERT_TRUE(o->popup()->is_open());
    // The menu opens below the button with the current item highlighted.
    EXPECT_GE(o->popup()->global_rect().position.y, 86);
    EXPECT_EQ(o->popup()->focused_item(), 1);
    Rect2 high = o->popup()->item_rect(3);
    // item_rect is relative to the menu, so the menu's global position is added to get a point
    // that can be clicked.
    click(o->popup()->global_position() + high.center());
    EXPECT_FALSE(o->popup()->is_open());
    EXPECT_EQ(o->selected(), 3);
    EXPECT_EQ(o->selected_id(), 30);
    // The list holds the clicked index alone, so neither the earlier select(1) nor opening the
    // menu left an entry.
    EXPECT_EQ(selections, (std::vector<int>{3}));
    EXPECT_EQ(viewport->focus_owner(), o);
}

TEST_F(PopupTest, KeysMoveOverSeparatorsAndCancelCloses) {
    auto *o = options(viewport);
    o->grab_focus();
    tap_action(InputMap::UI_ACCEPT);
    ASSERT_TRUE(o->popup()->is_open());
    // The open menu takes the focus from the button, which is why the keys below move its
    // highlight.
    EXPECT_EQ(viewport->focus_owner(), o->popup());
    tap_action(InputMap::UI_DOWN);
    tap_action(InputMap::UI_DOWN);  // skips the separator
    EXPECT_EQ(o->popup()->focused_item(), 3);
    tap_action(InputMap::UI_DOWN);  // wraps
    EXPECT_EQ(o->popup()->focused_item(), 0);
    tap_action(InputMap::UI_CANCEL);
    EXPECT_FALSE(o->popup()->is_open());
    EXPECT_EQ(viewport->focus_owner(), o);
    // Moving the highlight isn't a choice: after a cancel nothing has been reported.
    EXPECT_TRUE(selections.empty());
}

TEST_F(PopupTest, APressBesideTheMenuClosesItWithoutReachingWhatIsBelow) {
    auto *o = options(viewport);
    auto *other = add<Button>(viewport, "Other");
    other->set_rect(Rect2(500, 400, 100, 40));
    int pressed = 0;
    other->pressed.connect([&] { ++pressed; });
    click({60, 60});
    ASSERT_TRUE(o->popup()->is_open());
    // The point lies inside the other button, which covers 500 to 600 by 400 to 440. The first
    // click is used up by closing the menu, and only the second one presses the button.
    click({520, 410});
    EXPECT_FALSE(o->popup()->is_open());
    EXPECT_EQ(pressed, 0);
    click({520, 410});
    EXPECT_EQ(pressed, 1);
    other->pressed.disconnect_all();
}

TEST_F(PopupTest, AMenuOpenedInsideAClippingListIsNotClipped) {
    auto *scroll = add<ScrollContainer>(viewport);
    scroll->set_rect(Rect2(0, 0, 300, 100));
    auto *o = options(scroll);
    viewport->update_layout();
    o->show_popup();
    Rect2 item = o->popup()->item_rect(3);
    Vector2 at = o->popup()->global_position() + item.center();
    // A point above 100 would lie inside the list's own box and prove nothing about clipping, so
    // the test stops here if the menu is too short or too high.
    ASSERT_GT(at.y, 100);  // below the list's clip
    EXPECT_EQ(viewport->control_at(at), o->popup());
}

TEST_F(PopupTest, PopupCentredStaysInsideTheViewport) {
    auto *panel = add<PopupPanel>(viewport);
    add<Control>(panel)->set_custom_minimum_size(Vector2(100, 50));
    // The requested width of 2000 is cut to the viewport's 800, which leaves x at 0. The requested
    // height of 10 is raised to at least the child's minimum of 50. The exact y is left open.
    panel->popup_centered(Vector2(2000, 10));
    EXPECT_EQ(panel->global_rect().size.x, 800);
    EXPECT_EQ(panel->global_rect().position, Vector2(0, panel->global_rect().position.y));
    EXPECT_GE(panel->size().y, 50);
}
