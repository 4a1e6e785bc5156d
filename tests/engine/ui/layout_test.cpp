// Placement by anchors and offsets and by the containers, checked against worked numbers.
#include <gtest/gtest.h>

#include "engine/io/translation_server.h"
#include "engine/ui/box_container.h"
#include "engine/ui/center_container.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/theme.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::TestTree;

namespace {

// Fixture with a 1280 x 720 viewport, the size the worked numbers below start from.
struct UiTest : ::testing::Test {
    TestTree t;
    GuiViewport *viewport = nullptr;
    void SetUp() override {
        viewport = t.root()->create_child<GuiViewport>("Gui");
        viewport->set_size(Vector2(1280, 720));
    }
    // Adds a new node and gives it a minimum size, zero if none is named. The cast skips that step
    // for a node that is not a Control.
    template <class T>
    T *add(Node *parent, Vector2 min = {}) {
        auto *c = new T();
        parent->add_child(c);
        if (auto *control = dynamic_cast<Control *>(c)) control->set_custom_minimum_size(min);
        return c;
    }
};

}  // namespace

TEST_F(UiTest, AnchorPresetsPlaceAgainstTheViewportAndFollowItsSize) {
    auto *full = add<Control>(viewport);
    full->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    EXPECT_EQ(full->rect(), Rect2(0, 0, 1280, 720));

    // Anchored to the top-right corner, 98 px in from the right edge and 20 px down.
    auto *corner = add<Control>(viewport);
    corner->set_anchors_preset(Control::PRESET_TOP_RIGHT);
    // Offsets count from the anchor, here the right edge: left is 1280 - 98 = 1182 and right 1280
    // - 10 = 1270, so the width is 88. Top and bottom at 20 and 60 give a height of 40.
    corner->set_offset(Side::Left, -98);
    corner->set_offset(Side::Top, 20);
    corner->set_offset(Side::Right, -10);
    corner->set_offset(Side::Bottom, 60);
    EXPECT_EQ(corner->rect(), Rect2(1182, 20, 88, 40));

    auto *centre = add<Control>(viewport, Vector2(100, 50));
    // Centred by its minimum size: (1280 - 100) / 2 = 590 and (720 - 50) / 2 = 335.
    centre->set_anchors_and_offsets_preset(Control::PRESET_CENTER);
    EXPECT_EQ(centre->rect(), Rect2(590, 335, 100, 50));

    // No control is touched after this. The corner keeps its distance from the new right edge, 800
    // - 98 = 702, and the centre moves to (800 - 100) / 2 = 350 and (600 - 50) / 2 = 275.
    viewport->set_size(Vector2(800, 600));
    EXPECT_EQ(full->rect(), Rect2(0, 0, 800, 600));
    EXPECT_EQ(corner->rect(), Rect2(702, 20, 88, 40));
    EXPECT_EQ(centre->rect(), Rect2(350, 275, 100, 50));
}

TEST_F(UiTest, AControlNeverShrinksBelowItsMinimumAndGrowsByItsDirection) {
    auto *c = add<Control>(viewport);
    c->set_rect(Rect2(100, 100, 20, 20));
    // The first argument is true for the horizontal axis and false for the vertical one.
    c->set_grow_direction(true, Control::GrowDirection::Begin);
    c->set_grow_direction(false, Control::GrowDirection::Both);
    // Both axes are now too small. Growing towards the beginning keeps the right edge at 120, so x
    // = 120 - 60 = 60. Growing both ways splits the missing 20 px in height, so y = 100 - 10 = 90.
    c->set_custom_minimum_size(Vector2(60, 40));
    EXPECT_EQ(c->rect(), Rect2(60, 90, 60, 40));
}

TEST_F(UiTest, PivotScalesAndRotatesAboutItsPoint) {
    auto *c = add<Control>(viewport);
    c->set_rect(Rect2(100, 100, 40, 20));
    c->set_pivot_offset(Vector2(20, 10));
    c->set_scale(Vector2(2, 2));
    // The pivot stays put; the corner moves out by the pivot offset.
    EXPECT_TRUE(c->get_transform().xform(Vector2(20, 10)).is_equal_approx(Vector2(120, 110)));
    // The pivot lies at (120, 110) in the parent. The corner is (20, 10) away from it, doubled to
    // (40, 20), so it lands on (80, 90).
    EXPECT_TRUE(c->get_transform().xform(Vector2()).is_equal_approx(Vector2(80, 90)));
    EXPECT_TRUE(c->global_rect().is_equal_approx(Rect2(80, 90, 80, 40)));
}

TEST_F(UiTest, BoxSharesTheRestByStretchRatioInWholePixels) {
    auto *box = add<HBoxContainer>(viewport);
    box->set_separation(10);
    box->set_rect(Rect2(0, 0, 300, 40));
    auto *fixed = add<Control>(box, Vector2(50, 10));
    auto *one = add<Control>(box);
    auto *two = add<Control>(box);
    one->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    two->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    two->set_stretch_ratio(2);
    // Two gaps of 10 and the fixed 50 leave 300 - 70 = 230 to share by 1 : 2. The first share is
    // cut to whole pixels, and the last child takes the remainder: 60 + 76 + 10 = 146, and 300 -
    // 146 = 154.
    viewport->update_layout();
    EXPECT_EQ(fixed->rect(), Rect2(0, 0, 50, 40));
    EXPECT_EQ(one->rect(), Rect2(60, 0, 76, 40));    // 230 * 1/3 = 76.67
    EXPECT_EQ(two->rect(), Rect2(146, 0, 154, 40));  // ends on the box's edge
    // The expanding children ask for nothing themselves, so the minimum is 50 plus two gaps.
    EXPECT_EQ(box->combined_minimum_size(), Vector2(70, 10));
}

TEST_F(UiTest, AnExpandingChildKeepsItsMinimumWhenItsShareIsSmaller) {
    auto *box = add<HBoxContainer>(viewport);
    box->set_separation(10);
    box->set_rect(Rect2(0, 0, 300, 40));
    add<Control>(box, Vector2(50, 0));
    auto *big = add<Control>(box, Vector2(200, 0));
    auto *rest = add<Control>(box);
    big->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    rest->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    // Equal shares of the 230 px would be 115 each, less than big's minimum of 200. It keeps its
    // 200, and the other gets the 30 that are left.
    viewport->update_layout();
    EXPECT_EQ(big->rect(), Rect2(60, 0, 200, 40));
    EXPECT_EQ(rest->rect(), Rect2(270, 0, 30, 40));
}

TEST_F(UiTest, ShrinkFlagsAndAlignmentPlaceChildrenInTheirSlot) {
    auto *box = add<VBoxContainer>(viewport);
    box->set_separation(0);
    box->set_rect(Rect2(0, 0, 100, 200));
    box->set_alignment(BoxContainer::Alignment::Center);
    auto *a = add<Control>(box, Vector2(20, 30));
    auto *b = add<Control>(box, Vector2(40, 50));
    a->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    b->set_h_size_flags(Control::SIZE_SHRINK_END);
    // Across the column each child is placed by its own flag: a at (100 - 20) / 2 = 40, b at 100 -
    // 40 = 60. Down the column they follow each other, b at 60 + 30 = 90.
    viewport->update_layout();
    EXPECT_EQ(a->rect(), Rect2(40, 60, 20, 30));  // (200 - 80) / 2 = 60 down
    EXPECT_EQ(b->rect(), Rect2(60, 90, 40, 50));
}

TEST_F(UiTest, RightToLeftMirrorsABoxButNotAForcedLeftToRightRow) {
    // The locale is shared with other tests and this fixture does not reset it, so the test has to
    // return to "en" itself. The checks before that are EXPECTs, which do not end the test when
    // they fail.
    TranslationServer::process().set_locale("ar");
    auto *box = add<HBoxContainer>(viewport);
    box->set_separation(10);
    box->set_rect(Rect2(0, 0, 300, 40));
    auto *a = add<Control>(box, Vector2(50, 0));
    auto *b = add<Control>(box, Vector2(100, 0));
    auto *row = add<HBoxContainer>(viewport);
    row->set_layout_direction(Control::LayoutDirection::LeftToRight);
    row->set_separation(10);
    row->set_rect(Rect2(0, 100, 300, 40));
    auto *c = add<Control>(row, Vector2(50, 0));
    auto *d = add<Control>(row, Vector2(100, 0));
    viewport->update_layout();
    EXPECT_TRUE(box->is_layout_rtl());
    EXPECT_FALSE(c->is_layout_rtl());  // inherits the forced row
    // Mirrored, the first child ends at the right edge, 300 - 50 = 250, and the next stands to its
    // left past the gap: 250 - 10 - 100 = 140.
    EXPECT_EQ(a->rect(), Rect2(250, 0, 50, 40));
    EXPECT_EQ(b->rect(), Rect2(140, 0, 100, 40));
    EXPECT_EQ(c->rect(), Rect2(0, 0, 50, 40));
    EXPECT_EQ(d->rect(), Rect2(60, 0, 100, 40));
    // Back to a left-to-right language: the box lays out from the left again.
    TranslationServer::process().set_locale("en");
    viewport->update_layout();
    EXPECT_EQ(a->rect(), Rect2(0, 0, 50, 40));
}

TEST_F(UiTest, FlowWrapsToANewLineWhenTheNextChildPassesTheEdge) {
    auto *flow = add<HFlowContainer>(viewport);
    flow->add_theme_constant_override("h_separation", 4);
    flow->add_theme_constant_override("v_separation", 6);
    flow->set_rect(Rect2(0, 0, 100, 10));
    std::vector<Control *> items;
    // Two items take 40 + 4 + 40 = 84 of the 100 px; a third would need 128. Five items therefore
    // make lines of two, two and one, starting at 0, 26 and 52.
    for (int i = 0; i < 5; ++i) items.push_back(add<Control>(flow, Vector2(40, 20)));
    viewport->update_layout();
    EXPECT_EQ(flow->line_count(), 3);
    EXPECT_EQ(items[0]->rect(), Rect2(0, 0, 40, 20));
    EXPECT_EQ(items[1]->rect(), Rect2(44, 0, 40, 20));
    EXPECT_EQ(items[2]->rect(), Rect2(0, 26, 40, 20));
    EXPECT_EQ(items[4]->rect(), Rect2(0, 52, 40, 20));
    // Three lines of 20 with two gaps of 6: the flow grew to hold them.
    EXPECT_EQ(flow->size().y, 72);
}

TEST_F(UiTest, GridColumnsTakeTheirWidestChildAndMirrorInRightToLeft) {
    auto *grid = add<GridContainer>(viewport);
    grid->set_columns(2);
    grid->add_theme_constant_override("h_separation", 5);
    grid->add_theme_constant_override("v_separation", 5);
    grid->set_position(Vector2(10, 10));
    auto *a = add<Control>(grid, Vector2(30, 10));
    auto *b = add<Control>(grid, Vector2(20, 15));
    auto *c = add<Control>(grid, Vector2(50, 10));
    // Columns are 50 and 20 wide, from c and b; rows are 15 and 10 high, from b and c. With gaps
    // of 5 the grid is 50 + 5 + 20 = 75 by 15 + 5 + 10 = 30. The children's rectangles do not
    // include the grid's own position of (10, 10).
    viewport->update_layout();
    EXPECT_EQ(grid->size(), Vector2(75, 30));
    EXPECT_EQ(a->rect(), Rect2(0, 0, 50, 15));
    EXPECT_EQ(b->rect(), Rect2(55, 0, 20, 15));
    EXPECT_EQ(c->rect(), Rect2(0, 20, 50, 10));
    // The columns change sides but keep their widths: b's comes first at 0, a's starts at 20 + 5 =
    // 25.
    grid->set_layout_direction(Control::LayoutDirection::RightToLeft);
    viewport->update_layout();
    EXPECT_EQ(a->rect(), Rect2(25, 0, 50, 15));
    EXPECT_EQ(b->rect(), Rect2(0, 0, 20, 15));
}

TEST_F(UiTest, MinimumSizePropagatesUpNestedContainers) {
    auto *margin = add<MarginContainer>(viewport);
    margin->set_margin_all(8);
    auto *panel = add<PanelContainer>(margin);
    auto *column = add<VBoxContainer>(panel);
    column->set_separation(4);
    auto *a = add<Control>(column, Vector2(100, 20));
    add<Control>(column, Vector2(60, 30));
    // Read from the theme and not written as numbers, so a change to the panel's style does not
    // break the test.
    const Vector2 panel_margins = panel->get_theme_stylebox("panel")->minimum_size();
    viewport->update_layout();
    // Width: 100 for the widest child plus 8 on each side is 116. Height: 20 + 4 + 30 + 16 = 70.
    EXPECT_EQ(margin->combined_minimum_size(), Vector2(116, 70) + panel_margins);
    EXPECT_EQ(margin->size(), Vector2(116, 70) + panel_margins);
    a->set_custom_minimum_size(Vector2(200, 20));
    viewport->update_layout();
    EXPECT_EQ(margin->size(), Vector2(216, 70) + panel_margins);
    a->hide();
    // A hidden child drops out together with its gap, leaving b's size alone. The minimum is right
    // at once, with no layout pass between.
    EXPECT_EQ(column->combined_minimum_size(), Vector2(60, 30));
}

TEST_F(UiTest, CenterContainerCentresItsChildOnWholePixels) {
    auto *centre = add<CenterContainer>(viewport);
    centre->set_rect(Rect2(0, 0, 101, 51));
    auto *child = add<Control>(centre, Vector2(20, 10));
    // Half the free space is 40.5 by 20.5, and both are rounded down.
    viewport->update_layout();
    EXPECT_EQ(child->rect(), Rect2(40, 20, 20, 10));
}

TEST_F(UiTest, ThemeLookupPrefersOverridesThenThemesUpTheTreeThenTheDefault) {
    auto screen = std::make_shared<Theme>();
    // The constant is tied to the type name, so the VBoxContainer under the same root does not
    // take it and falls through to the default theme.
    screen->set_constant("separation", "HBoxContainer", 12);
    screen->set_default_font_size(22);
    auto *root = add<Control>(viewport);
    root->set_theme(screen);
    auto *box = add<HBoxContainer>(root);
    auto *other = add<VBoxContainer>(root);
    EXPECT_EQ(box->get_theme_constant("separation"), 12);
    EXPECT_EQ(other->get_theme_constant("separation"),
              Theme::default_theme()->constant("separation", "VBoxContainer").value_or(-1));
    EXPECT_EQ(box->get_theme_default_font_size(), 22);
    // An override on the control itself beats the theme above it; once it is removed, the theme's
    // 12 counts again.
    box->add_theme_constant_override("separation", 3);
    EXPECT_EQ(box->get_theme_constant("separation"), 3);
    box->remove_theme_constant_override("separation");
    EXPECT_EQ(box->get_theme_constant("separation"), 12);
    // A minimum size that depends on the theme follows it.
    add<Control>(box)->set_custom_minimum_size(Vector2(10, 10));
    add<Control>(box)->set_custom_minimum_size(Vector2(10, 10));
    // Two children of 10 and one gap of 12 make 32.
    EXPECT_EQ(box->combined_minimum_size().x, 32);
    auto tighter = std::make_shared<Theme>();
    tighter->set_constant("separation", "HBoxContainer", 0);
    // Swapping the ancestor's theme reaches the box's minimum without a call on the box: the gap
    // is now 0, which leaves 20.
    root->set_theme(tighter);
    EXPECT_EQ(box->combined_minimum_size().x, 20);
}
