// Dialogs, tooltips and pointer shapes.
#include "engine/ui/accept_dialog.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "gui_fixture.h"

using namespace engine;

using DialogTest = ui_test::GuiTest;

TEST_F(DialogTest, AConfirmationIsModalAndReportsItsAnswer) {
    auto *opener = add<Button>(viewport, "Delete");
    opener->set_rect(Rect2(10, 10, 100, 40));
    int opener_presses = 0;
    opener->pressed.connect([&] { ++opener_presses; });
    auto *dialog = add<ConfirmationDialog>(viewport);
    dialog->set_title("Delete course");
    dialog->set_text("The course and its records go for good.");
    int yes = 0, no = 0;
    dialog->confirmed.connect([&] { ++yes; });
    dialog->canceled.connect([&] { ++no; });
    opener->grab_focus();
    dialog->open();
    // The layout is brought up to date before the dialog's rectangle is read for the centring
    // checks below.
    viewport->update_layout();
    EXPECT_TRUE(dialog->is_open());
    EXPECT_EQ(viewport->modals(), (std::vector<std::pair<Control *, bool>>{{dialog, true}}));
    EXPECT_EQ(viewport->focus_owner(), dialog->ok_button());
    // Centred, and a press beside it neither closes it nor reaches the button below.
    const Rect2 r = dialog->global_rect();
    // The screen is 800 x 600, so its middle is (400, 300).
    EXPECT_NEAR(r.center().x, 400, 1);
    EXPECT_NEAR(r.center().y, 300, 1);
    click({20, 20});
    EXPECT_TRUE(dialog->is_open());
    EXPECT_EQ(opener_presses, 0);
    // Focus moves between the two answers only.
    tap_action(InputMap::UI_FOCUS_NEXT);
    EXPECT_EQ(viewport->focus_owner(), dialog->cancel_button());
    tap_action(InputMap::UI_ACCEPT);
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(no, 1);
    // Closing gives the focus back to the control that had it before the dialog opened.
    EXPECT_EQ(viewport->focus_owner(), opener);
    dialog->open();
    // The dialog was last left with the focus on its cancel button. Accept now confirms, so
    // opening it again must have put the focus back on the OK button.
    tap_action(InputMap::UI_ACCEPT);
    EXPECT_EQ(yes, 1);
    dialog->open();
    // The cancel action counts as the same answer as the cancel button, taking the total from 1 to
    // 2.
    tap_action(InputMap::UI_CANCEL);
    EXPECT_EQ(no, 2);
    // The slots refer to counters local to this body, while the nodes stay in the fixture's tree,
    // so they are disconnected before the counters go away.
    opener->pressed.disconnect_all();
    dialog->confirmed.disconnect_all();
    dialog->canceled.disconnect_all();
}

TEST_F(DialogTest, ATooltipShowsAfterTheDelayNearThePointerAndGoesOnLeaving) {
    auto *b = add<Button>(viewport, "Help");
    // The button sits near the lower right corner, so a tooltip placed by the pointer has to be
    // held back to stay on the screen.
    b->set_rect(Rect2(700, 500, 80, 40));
    b->set_tooltip_text("First line\nSecond line");
    move({720, 520});
    t.advance(GuiViewport::TOOLTIP_DELAY * 0.5);
    EXPECT_EQ(viewport->tooltip(), "");
    // The pointer has now rested for 1.5 times the delay; at half the delay nothing was shown.
    t.advance(GuiViewport::TOOLTIP_DELAY);
    EXPECT_EQ(viewport->tooltip(), "First line\nSecond line");
    Control *panel = viewport->tooltip_panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->is_visible());
    // Two lines tall, and kept inside the 800 x 600 screen.
    Rect2 r = panel->global_rect();
    EXPECT_LE(r.end().x, 800);
    EXPECT_LE(r.end().y, 600);
    auto *label = panel->find_child_of_type<Label>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->line_count(), 2);
    move({100, 100});
    t.step();
    EXPECT_EQ(viewport->tooltip(), "");
    EXPECT_FALSE(panel->is_visible());
}

TEST_F(DialogTest, ThePointerTakesTheShapeOfTheControlUnderIt) {
    auto *field = add<LineEdit>(viewport);
    // No cursor shape is set on the field: the text beam is what a LineEdit brings with it.
    field->set_rect(Rect2(0, 0, 200, 30));
    auto *link = add<Button>(viewport, "Open");
    link->set_rect(Rect2(0, 100, 100, 30));
    link->set_default_cursor_shape(Control::CursorShape::PointingHand);
    move({10, 10});
    EXPECT_EQ(viewport->cursor_shape(), int(Control::CursorShape::IBeam));
    move({10, 110});
    EXPECT_EQ(viewport->cursor_shape(), int(Control::CursorShape::PointingHand));
    // No control lies under this point, so the shape must fall back to the arrow and not keep the
    // last one.
    move({500, 500});
    EXPECT_EQ(viewport->cursor_shape(), int(Control::CursorShape::Arrow));
}
