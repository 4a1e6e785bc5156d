// Scroll areas (bars, wheel, touch drag with glide, bringing controls into view, following the
// focus) and tab containers.
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/tab_container.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// The pointers stay null until a test calls build(), which also runs the layout so that sizes and
// scroll limits can be read straight away. Row i starts at i * 60 in the content and ends 50
// further down; the expected offsets in the tests follow from that.
struct ScrollTest : ui_test::GuiTest {
    ScrollContainer *scroll = nullptr;
    VBoxContainer *list = nullptr;
    std::vector<Button *> rows;
    // A 200 x 300 area over a column of 20 rows of 50 px with 10 px gaps: 1190 px of content.
    void build() {
        scroll = add<ScrollContainer>(viewport);
        scroll->set_rect(Rect2(100, 50, 200, 300));
        // With sideways scrolling off, the column is fitted to the width of the area instead of
        // keeping its own.
        scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::Disabled);
        list = add<VBoxContainer>(scroll);
        list->set_separation(10);
        for (int i = 0; i < 20; ++i) {
            auto *b = add<Button>(list, "Row");
            b->set_custom_minimum_size(Vector2(0, 50));
            rows.push_back(b);
        }
        viewport->update_layout();
    }
};

}  // namespace

TEST_F(ScrollTest, BarsShowWhenNeededAndTheContentFillsTheRestOfTheWidth) {
    build();
    EXPECT_TRUE(scroll->v_scroll_bar()->is_visible());
    EXPECT_FALSE(scroll->h_scroll_bar()->is_visible());
    // The bar's width is read from the widget, so the check holds for whatever width the bar has.
    const float bar = scroll->v_scroll_bar()->size().x;
    EXPECT_EQ(list->size(), Vector2(200 - bar, 1190));
    EXPECT_DOUBLE_EQ(scroll->v_scroll_bar()->max(), 1190);
    EXPECT_DOUBLE_EQ(scroll->v_scroll_bar()->page(), 300);
    // The request is far past the end and is held at content less page: 1190 - 300 = 890. The
    // content then moves up by the same amount.
    scroll->set_v_scroll(5000);
    EXPECT_EQ(scroll->v_scroll(), 890);
    EXPECT_EQ(list->position().y, -890);
}

TEST_F(ScrollTest, EnsureVisibleScrollsTheLeastNeeded) {
    build();
    // Row 7 spans 420..470: it must end at the bottom edge, 300.
    scroll->ensure_control_visible(rows[7]);
    // 470 - 300 = 170 is the smallest offset that shows the whole row.
    EXPECT_EQ(scroll->v_scroll(), 170);
    // Row 2 (120..170) sits above the view now: it goes to the top edge.
    scroll->ensure_control_visible(rows[2]);
    EXPECT_EQ(scroll->v_scroll(), 120);
    // Already visible: nothing moves.
    scroll->ensure_control_visible(rows[3]);
    // The view now covers 120 to 420, and row 3 spans 180 to 230.
    EXPECT_EQ(scroll->v_scroll(), 120);
}

TEST_F(ScrollTest, FollowFocusBringsTheFocusedRowIntoView) {
    build();
    scroll->set_follow_focus(true);
    rows[0]->grab_focus();
    // Nine steps from row 0 reach row 9. Scrolling follows from the focus change alone, as the
    // test never sets an offset.
    for (int i = 0; i < 9; ++i) tap_action(InputMap::UI_DOWN);
    EXPECT_EQ(viewport->focus_owner(), rows[9]);
    // Its lower edge meets the bottom of the view: 590 - 300 = 290.
    EXPECT_EQ(scroll->v_scroll(), 290);  // row 9 ends at 590
}

TEST_F(ScrollTest, TheWheelScrollsAndTurnsSidewaysForAHorizontalStrip) {
    build();
    wheel({150, 100}, MouseButton::WheelDown);
    EXPECT_EQ(scroll->v_scroll(), 60);  // a fifth of the page
    wheel({150, 100}, MouseButton::WheelUp);
    EXPECT_EQ(scroll->v_scroll(), 0);

    auto *strip = add<ScrollContainer>(viewport);
    strip->set_rect(Rect2(400, 0, 300, 100));
    // With vertical scrolling off, a wheel turn has only the horizontal axis to act on. The page
    // is 300 wide here, so one notch again gives 60.
    strip->set_vertical_scroll_mode(ScrollContainer::ScrollMode::Disabled);
    auto *row = add<HBoxContainer>(strip);
    for (int i = 0; i < 10; ++i) add<Control>(row)->set_custom_minimum_size(Vector2(100, 50));
    viewport->update_layout();
    wheel({450, 50}, MouseButton::WheelDown);
    EXPECT_EQ(strip->h_scroll(), 60);
}

TEST_F(ScrollTest, ATouchDragScrollsCancelsThePressAndGlidesToAStop) {
    build();
    int pressed = 0, started = 0, ended = 0;
    rows[1]->pressed.connect([&] { ++pressed; });
    scroll->scroll_started.connect([&] { ++started; });
    scroll->scroll_ended.connect([&] { ++ended; });
    // The emulated mouse press that comes with the touch.
    touch({150, 100}, true);
    mouse({150, 100}, true);
    drag({150, 80}, {0, -20}, {0, -600});
    drag({150, 60}, {0, -20}, {0, -600});
    // Two moves of 20 px upwards add up to 40, so none of the drag's distance is lost before
    // scrolling begins.
    EXPECT_EQ(scroll->v_scroll(), 40);
    EXPECT_TRUE(scroll->is_dragging());
    EXPECT_EQ(started, 1);
    touch({150, 60}, false);
    mouse({150, 60}, false);
    EXPECT_EQ(pressed, 0);  // the drag took the press away from the row
    EXPECT_TRUE(scroll->is_gliding());
    // The offset at release is kept so that the distance covered by the glide can be told apart
    // from the 40 px of the drag.
    const float released_at = scroll->v_scroll();
    // The glide advances with the stepped frames. The limit of 600 makes the test fail instead of
    // hanging if it never stops.
    ASSERT_TRUE(t.step_until([&] { return !scroll->is_gliding(); }, 600));
    EXPECT_GT(scroll->v_scroll(), released_at + 50);
    // One drag together with its glide makes one started and one ended signal.
    EXPECT_EQ(ended, 1);
    rows[1]->pressed.disconnect_all();
    scroll->scroll_started.disconnect_all();
    scroll->scroll_ended.disconnect_all();
}

TEST_F(ScrollTest, ATapWithoutMovementStillPressesTheRow) {
    build();
    int pressed = 0;
    rows[0]->pressed.connect([&] { ++pressed; });
    // The area starts at y 50, so this point is 10 px into row 0. Touch and mouse events are
    // paired as in the drag test, but without a move between press and release.
    touch({150, 60}, true);
    mouse({150, 60}, true);
    touch({150, 60}, false);
    mouse({150, 60}, false);
    EXPECT_EQ(pressed, 1);
    rows[0]->pressed.disconnect_all();
}

using TabTest = ui_test::GuiTest;

TEST_F(TabTest, OnlyTheCurrentPageShowsAndTheBarMovesByKeys) {
    auto *tabs = add<TabContainer>(viewport);
    tabs->set_rect(Rect2(0, 0, 400, 300));
    auto *audio = add<Control>(tabs);
    // The names matter: a tab takes its title from the name of its page.
    audio->set_name("Audio");
    auto *video = add<Control>(tabs);
    video->set_name("Video");
    auto *controls = add<Control>(tabs);
    controls->set_name("Controls");
    viewport->update_layout();
    EXPECT_EQ(tabs->tab_count(), 3);
    EXPECT_EQ(tabs->tab_title(1), "Video");
    EXPECT_TRUE(audio->is_visible());
    EXPECT_FALSE(video->is_visible());
    EXPECT_GT(audio->position().y, 0);  // below the bar
    std::vector<int> changes;
    tabs->tab_changed.connect([&](int i) { changes.push_back(i); });
    // The arrow keys reach the bar only while it has the focus.
    tabs->tab_bar()->grab_focus();
    tap_action(InputMap::UI_RIGHT);
    tap_action(InputMap::UI_RIGHT);
    EXPECT_EQ(tabs->current_tab(), 2);
    EXPECT_TRUE(controls->is_visible());
    EXPECT_FALSE(audio->is_visible());
    // Past the last tab the key is left to focus navigation.
    tap_action(InputMap::UI_RIGHT);
    EXPECT_EQ(tabs->current_tab(), 2);
    tabs->set_tab_disabled(1, true);
    // Tab 1 is disabled, so one step left from 2 lands on 0.
    tap_action(InputMap::UI_LEFT);
    EXPECT_EQ(tabs->current_tab(), 0);
    // Three real changes are listed. The press past the last tab and the disabling of tab 1 added
    // nothing.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
    // Clicking a tab selects it.
    Rect2 third = tabs->tab_bar()->tab_rect(2);
    click(third.center());
    EXPECT_EQ(tabs->current_tab(), 2);
    tabs->tab_changed.disconnect_all();
}
