// Buttons, check boxes and groups: what counts as a press, toggling, disabled buttons and the
// accept action on the focused button.
#include "engine/ui/button.h"

#include "engine/ui/button_group.h"
#include "engine/ui/check_box.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// GoogleTest builds a new fixture for each test, so both records start empty. They are shared by
// the buttons made through button(), which means a test with two buttons sees one total and cannot
// tell from it which button fired.
struct ButtonTest : ui_test::GuiTest {
    int presses = 0;
    std::vector<bool> toggles;
    // The new button goes straight into the viewport, so its rectangle is in viewport coordinates
    // and the tests can aim the mouse with the same numbers. Toggle values are kept in the order
    // they arrive, so tests can check the sequence as well as the count.
    Button *button(const std::string &text, const Rect2 &rect) {
        auto *b = add<Button>(viewport, text);
        b->set_rect(rect);
        b->pressed.connect([this] { ++presses; });
        b->toggled.connect([this](bool on) { toggles.push_back(on); });
        return b;
    }
};

}  // namespace

TEST_F(ButtonTest, AClickPressesOnReleaseOverTheButtonOnly) {
    auto *b = button("OK", Rect2(10, 10, 100, 40));
    mouse({20, 20}, true);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(b->draw_mode(), BaseButton::DrawMode::Pressed);
    mouse({20, 20}, false);
    EXPECT_EQ(presses, 1);
    // Pressed, dragged off and released outside: no press.
    mouse({20, 20}, true);
    // Leaving the rectangle returns the look to Normal while the mouse button is still held. The
    // release at (300, 300) then leaves the count at 1.
    move({300, 300});
    EXPECT_EQ(b->draw_mode(), BaseButton::DrawMode::Normal);
    mouse({300, 300}, false);
    EXPECT_EQ(presses, 1);
    // In Press mode the count rises on the way down, from 1 to 2. The release must not add a
    // second press for the same click.
    b->set_action_mode(BaseButton::ActionMode::Press);
    mouse({20, 20}, true);
    EXPECT_EQ(presses, 2);
    mouse({20, 20}, false);
    EXPECT_EQ(presses, 2);
}

TEST_F(ButtonTest, ToggleButtonsFlipAndSetPressedNoSignalStaysQuiet) {
    auto *b = button("Sound", Rect2(10, 10, 100, 40));
    b->set_toggle_mode(true);
    click({20, 20});
    EXPECT_TRUE(b->is_pressed());
    click({20, 20});
    EXPECT_FALSE(b->is_pressed());
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    // A press is counted for both clicks, whichever state the click leads to: two clicks give two
    // presses and the toggles true, false.
    EXPECT_EQ(presses, 2);
    // The state changes but the list stays at two entries. The later set_pressed(false) is a real
    // change from on to off, so it does signal and adds the third entry.
    b->set_pressed_no_signal(true);
    EXPECT_TRUE(b->is_pressed());
    EXPECT_EQ(toggles.size(), 2u);
    b->set_pressed(false);
    EXPECT_EQ(toggles, (std::vector<bool>{true, false, false}));
}

TEST_F(ButtonTest, ADisabledButtonIgnoresClicksAndKeepsThemFromWhatIsBelow) {
    // This button covers the point (20, 20) too and feeds the same counter. A total of 0 therefore
    // shows both that the disabled button ignored the click and that it did not let it through.
    auto *under = button("Under", Rect2(0, 0, 200, 200));
    auto *b = button("Off", Rect2(10, 10, 100, 40));
    b->set_disabled(true);
    click({20, 20});
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(b->draw_mode(), BaseButton::DrawMode::Disabled);
    EXPECT_FALSE(b->can_take_focus());
    (void)under;
}

TEST_F(ButtonTest, AcceptOnTheFocusedButtonPressesItOnRelease) {
    auto *b = button("Play", Rect2(10, 10, 100, 40));
    b->grab_focus();
    action(InputMap::UI_ACCEPT, true);
    EXPECT_EQ(presses, 0);
    // While accept is held, even a button without toggle mode reports itself as pressed. The press
    // signal waits for the release.
    EXPECT_TRUE(b->is_pressed());
    action(InputMap::UI_ACCEPT, false);
    EXPECT_EQ(presses, 1);
    // Focus moved away while held: no press.
    auto *other = button("Other", Rect2(10, 100, 100, 40));
    action(InputMap::UI_ACCEPT, true);
    // Both buttons share the counter, so a total that stays at 1 also shows that the release does
    // not press the button that has just received the focus.
    other->grab_focus();
    action(InputMap::UI_ACCEPT, false);
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonTest, AGroupKeepsOnePressed) {
    auto group = std::make_shared<ButtonGroup>();
    std::vector<CheckBox *> boxes;
    for (int i = 0; i < 3; ++i) {
        auto *c = add<CheckBox>(viewport, "Choice");
        // The boxes start at y = 0, 50 and 100 and are 40 high, so a click at y = 10 hits the
        // first and one at y = 110 hits the third.
        c->set_rect(Rect2(0, float(i) * 50, 200, 40));
        c->set_button_group(group);
        boxes.push_back(c);
    }
    BaseButton *reported = nullptr;
    group->pressed.connect([&](BaseButton *b) { reported = b; });
    click({10, 10});
    click({10, 110});
    EXPECT_FALSE(boxes[0]->is_pressed());
    EXPECT_TRUE(boxes[2]->is_pressed());
    EXPECT_EQ(group->pressed_button(), boxes[2]);
    EXPECT_EQ(reported, boxes[2]);
    click({10, 110});  // the pressed member cannot be turned off directly
    EXPECT_TRUE(boxes[2]->is_pressed());
    // The slot writes to a local that ends with this test body, while the check boxes live on in
    // the fixture's tree. Disconnecting here keeps a later signal from reaching the dead variable.
    group->pressed.disconnect_all();
}

TEST_F(ButtonTest, IconIsCappedByMaxWidthAndSitsAtTheStartInReadingOrder) {
    auto icon = Texture::from_rgba(44, 44, std::vector<uint8_t>(44 * 44 * 4, 255));
    auto *b = button("Settings", Rect2(0, 0, 300, 40));
    b->set_icon(icon);
    b->add_theme_constant_override("icon_max_width", 22);
    b->add_theme_constant_override("h_separation", 8);
    b->set_text_alignment(HorizontalAlignment::Left);
    const float margin = b->get_theme_stylebox("normal")->margin(Side::Left);
    // The cap applies to the width, and the height follows to keep the proportions: 44 x 44
    // becomes 22 x 22.
    EXPECT_EQ(b->icon_rect().size, Vector2(22, 22));
    EXPECT_EQ(b->icon_rect().position.x, margin);
    EXPECT_EQ(b->text_rect().position.x, margin + 22 + 8);
    b->set_layout_direction(Control::LayoutDirection::RightToLeft);
    // Right to left mirrors the layout: the icon now ends at the right margin of the 300 wide
    // button and the caption lies to its left.
    EXPECT_EQ(b->icon_rect().end().x, 300 - b->get_theme_stylebox("normal")->margin(Side::Right));
    EXPECT_LT(b->text_rect().end().x, b->icon_rect().position.x);
    // Minimum width: margins, icon, gap and caption.
    const float text_w = b->text_layout()->width();
    EXPECT_NEAR(b->combined_minimum_size().x,
                std::ceil(text_w + 22 + 8 + b->get_theme_stylebox("normal")->minimum_size().x),
                1.0f);
}

TEST_F(ButtonTest, ClipTextKeepsTheCaptionFromWideningTheButton) {
    auto *b = button("A rather long caption for a button", Rect2(0, 0, 10, 10));
    // The natural width has to be measured before clipping is switched on, as it is the value to
    // compare with.
    const float natural = b->combined_minimum_size().x;
    b->set_clip_text(true);
    EXPECT_LT(b->combined_minimum_size().x, natural);
    b->set_size(Vector2(60, 30));
    EXPECT_LE(b->text_rect().size.x, 60);
}

TEST_F(ButtonTest, CheckBoxTogglesAndDrawsItsTickOnlyWhenOn) {
    auto *c = add<CheckBox>(viewport, "Vibration");
    c->set_rect(Rect2(0, 0, 200, 30));
    // The command list is refreshed by hand before it is read, here and again after the click.
    c->update_draw();
    auto count_polylines = [&] {
        int n = 0;
        // The comparison yields a bool, which adds 1 for a polyline and 0 for other commands.
        for (auto &cmd : c->draw_commands()) n += cmd.kind == CanvasCommand::Kind::Polyline;
        return n;
    };
    EXPECT_EQ(count_polylines(), 0);
    click({5, 15});
    EXPECT_TRUE(c->is_pressed());
    c->update_draw();
    EXPECT_EQ(count_polylines(), 1);
    // The caption starts after the box.
    EXPECT_GE(c->text_rect().position.x, c->indicator_rect().end().x);
}
