// Multi-line fields, colour pickers and sub-viewport containers.
#include <SDL_keycode.h>

#include "engine/render/sub_viewport.h"
#include "engine/ui/color_picker_button.h"
#include "engine/ui/item_list.h"
#include "engine/ui/sub_viewport_container.h"
#include "engine/ui/text_edit.h"
#include "gui_fixture.h"

using namespace engine;

using WidgetTest = ui_test::GuiTest;

TEST_F(WidgetTest, TextEditWrapsMovesByLinesAndFollowsTheCaret) {
    auto *e = add<TextEdit>(viewport);
    e->set_rect(Rect2(0, 0, 160, 60));
    int changes = 0;
    // The handler is connected before set_text, yet only the Return below counts as a change, so
    // assigning text from code must stay silent.
    e->text_changed.connect([&] { ++changes; });
    e->grab_focus();
    e->set_text("one two three four five six seven eight nine ten");
    EXPECT_GT(e->line_count(), 2);  // wrapped at the width
    // Down is counted from the first wrapped line, so the caret is put at the start of the text
    // before the key is sent.
    e->set_caret_column(0);
    key(SDLK_DOWN);
    EXPECT_EQ(e->caret_line(), 1);
    key(SDLK_END);
    key(SDLK_RETURN);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(e->text().find('\n'), std::string::npos);
    // Ten presses are more than the lines left below the caret, so this checks that it stops on
    // the last line and doesn't run past the end.
    for (int i = 0; i < 10; ++i) key(SDLK_DOWN);
    EXPECT_EQ(e->caret_line(), e->line_count() - 1);
    EXPECT_GT(e->v_scroll(), 0);  // the last line is in view
    e->set_editable(false);
    // A read-only field must drop the typed character, which leaves the count at 1.
    key('x', 'x');
    EXPECT_EQ(changes, 1);
    e->set_wrap_enabled(false);
    // With wrapping off only real newlines split the text. The single one typed with Return gives
    // two lines.
    EXPECT_EQ(e->line_count(), 2);
    // The lambda refers to a local that dies with the test body, while the fixture is torn down
    // afterwards. Disconnecting here keeps a late signal from reaching it.
    e->text_changed.disconnect_all();
}

TEST_F(WidgetTest, ColourPickerChoosesPresetsAndSlidersWithoutAlpha) {
    auto *p = add<ColorPickerButton>(viewport);
    p->set_rect(Rect2(10, 10, 60, 30));
    p->set_edit_alpha(false);
    // The second preset is half transparent, so choosing it later shows that alpha is forced to 1
    // for presets too.
    p->set_presets({Color(1, 0, 0), Color(0, 1, 0, 0.5f)});
    std::vector<Color> seen;
    int closed = 0;
    p->color_changed.connect([&](const Color &c) { seen.push_back(c); });
    p->popup_closed.connect([&] { ++closed; });
    p->set_pick_color(Color(0, 0, 1, 0.3f));
    EXPECT_EQ(p->pick_color(), Color(0, 0, 1, 1));  // no alpha editing: opaque
    EXPECT_TRUE(seen.empty());
    click({20, 20});
    ASSERT_TRUE(p->picker()->is_open());
    // The swatch rectangles are used below to aim a click, so the opened picker is laid out first.
    viewport->update_layout();
    auto swatches = p->preset_buttons();
    ASSERT_EQ(swatches.size(), 2u);
    EXPECT_EQ(viewport->focus_owner(), swatches[0]);
    click(swatches[1]->global_rect().center());
    EXPECT_EQ(seen, (std::vector<Color>{Color(0, 1, 0, 1)}));
    // Channels are numbered from red and run from 0 to 255, so slider 1 shows the preset's full
    // green as 255.
    EXPECT_DOUBLE_EQ(p->channel_slider(1)->value(), 255);
    // 51 / 255 = 0.2 for red. Green keeps the 1 from the preset, since moving one slider leaves
    // the other channels alone.
    p->channel_slider(0)->set_value(51);
    EXPECT_EQ(seen.back(), Color(0.2f, 1, 0, 1));
    tap_action(InputMap::UI_CANCEL);
    EXPECT_FALSE(p->picker()->is_open());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(viewport->focus_owner(), p);
    p->color_changed.disconnect_all();
    p->popup_closed.disconnect_all();
}

TEST_F(WidgetTest, SubViewportContainerStretchesItsViewportAndForwardsPointers) {
    auto *box = add<SubViewportContainer>(viewport);
    box->set_stretch(true);
    // A shrink of 2 halves the container's 200 x 100, so the viewport must come out as 100 x 50.
    box->set_stretch_shrink(2);
    box->set_rect(Rect2(100, 100, 200, 100));
    auto *sub = add<SubViewport>(box);
    auto *inner = add<GuiViewport>(sub);
    auto *target = add<Control>(inner);
    target->set_rect(Rect2(50, 25, 10, 10));
    std::vector<Vector2> clicks;
    target->gui_input.connect([&](const InputEvent *e) {
        // Only presses are recorded, so the release that ends a click adds no second entry.
        if (auto *mb = e->as<InputEventMouseButton>(); mb && mb->pressed)
            clicks.push_back(mb->position);
    });
    viewport->update_layout();
    EXPECT_EQ(sub->get_width(), 100);
    EXPECT_EQ(sub->get_height(), 50);
    // (210, 160) in the window is (110, 60) in the container, (55, 30) in the viewport.
    click({210, 160});
    // The position arrives relative to the control: (55, 30) less its corner (50, 25) is (5, 5).
    EXPECT_EQ(clicks, (std::vector<Vector2>{{5, 5}}));
    target->gui_input.disconnect_all();
}

TEST_F(WidgetTest, ItemListSelectsByClickAndKeysAndKeepsTheCurrentItemInView) {
    auto *list = add<ItemList>(viewport);
    list->set_rect(Rect2(0, 0, 200, 100));
    for (int i = 0; i < 20; ++i) list->add_item("Course " + std::to_string(i + 1));
    // Indices start at 0, so this is the item labelled "Course 3".
    list->set_item_disabled(2, true);
    std::vector<int> selected, activated;
    list->item_selected.connect([&](int i) { selected.push_back(i); });
    list->item_activated.connect([&](int i) { activated.push_back(i); });
    EXPECT_TRUE(list->v_scroll_bar()->is_visible());
    // The list sits at the origin, so its own coordinates match the viewport's and the centre can
    // be clicked without an offset.
    click(list->item_rect(1).center());
    EXPECT_EQ(list->selected_items(), (std::vector<int>{1}));
    EXPECT_EQ(viewport->focus_owner(), list);
    tap_action(InputMap::UI_DOWN);  // over the disabled item
    EXPECT_EQ(list->current(), 3);
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    // Ten steps from item 3 end on 13. Each reports a selection, which makes 12 with the click and
    // the first step.
    for (int i = 0; i < 10; ++i) tap_action(InputMap::UI_DOWN);
    EXPECT_EQ(list->current(), 13);
    // The current row is inside the list's box.
    Rect2 row = list->item_rect(13);
    EXPECT_GE(row.position.y, 0);
    EXPECT_LE(row.end().y, 100);
    tap_action(InputMap::UI_ACCEPT);
    EXPECT_EQ(activated, (std::vector<int>{13}));
    list->select(0);  // no signal
    EXPECT_EQ(selected.size(), 12u);
    list->item_selected.disconnect_all();
    list->item_activated.disconnect_all();
}
