// Range-based widgets and pictures: value snapping, sliders by pointer and keys, progress fill,
// texture placement.
#include "engine/ui/progress_bar.h"
#include "engine/ui/slider.h"
#include "engine/ui/texture_rect.h"
#include "gui_fixture.h"

using namespace engine;

using RangeTest = ui_test::GuiTest;

TEST_F(RangeTest, ValuesSnapToTheStepAndStayInsideUnlessAllowed) {
    auto *r = add<HSlider>(viewport);
    r->set_min(0);
    r->set_max(10);
    r->set_step(0.5);
    struct Case {
        double in, out;
    };
    // With a step of 0.5, 3.2 is 6.4 steps and goes down to 6 (3.0), while 3.3 is 6.6 steps and
    // goes up to 7 (3.5). The values -4 and 12 are held at the two ends.
    for (auto [in, out] : std::initializer_list<Case>{{3.2, 3.0}, {3.3, 3.5}, {-4, 0}, {12, 10}}) {
        r->set_value(in);
        EXPECT_DOUBLE_EQ(r->value(), out) << in;
    }
    // This lifts the upper limit only for values set from now on, so the same 12 that was cut to
    // 10 above is now kept.
    r->set_allow_greater(true);
    r->set_value(12);
    EXPECT_DOUBLE_EQ(r->value(), 12);
    int signals = 0;
    r->value_changed.connect([&](double) { ++signals; });
    // The value changes while the handler is connected, so a count of 0 shows that this setter is
    // the quiet one.
    r->set_value_no_signal(4);
    EXPECT_DOUBLE_EQ(r->value(), 4);
    EXPECT_EQ(signals, 0);
    r->set_value(5);
    EXPECT_EQ(signals, 1);
    r->value_changed.disconnect_all();
}

TEST_F(RangeTest, SliderFollowsThePointerAndTheArrowKeys) {
    auto *s = add<HSlider>(viewport);
    s->set_rect(Rect2(100, 0, 216, 20));  // radius 8: a 200 px track from x 108
    s->set_max(100);
    int started = 0;
    std::vector<bool> ended;
    s->drag_started.connect([&] { ++started; });
    s->drag_ended.connect([&](bool changed) { ended.push_back(changed); });
    // A press on the track moves the value there at once: (208 - 108) / 200 of 100 is 50. The move
    // to 258 gives 150 / 200, or 75.
    mouse({208, 10}, true);
    EXPECT_DOUBLE_EQ(s->value(), 50);
    move({258, 10});
    EXPECT_DOUBLE_EQ(s->value(), 75);
    mouse({258, 10}, false);
    EXPECT_EQ(started, 1);
    // The flag passed at the end of a drag tells whether the value changed during it.
    EXPECT_EQ(ended, (std::vector<bool>{true}));
    s->grab_focus();
    tap_action(InputMap::UI_RIGHT);
    EXPECT_DOUBLE_EQ(s->value(), 76);
    // Up and down stay free for moving between controls.
    tap_action(InputMap::UI_UP);
    EXPECT_DOUBLE_EQ(s->value(), 76);
    // In a right-to-left layout the low end is on the right, so the same key now takes one step
    // off the value.
    s->set_layout_direction(Control::LayoutDirection::RightToLeft);
    tap_action(InputMap::UI_RIGHT);
    EXPECT_DOUBLE_EQ(s->value(), 75);
    s->drag_started.disconnect_all();
    s->drag_ended.disconnect_all();
}

TEST_F(RangeTest, ProgressFillsFromTheStartOfTheReadingDirection) {
    auto *p = add<ProgressBar>(viewport);
    p->set_show_percentage(false);
    p->set_rect(Rect2(0, 0, 200, 10));
    p->set_value(25);
    // 25 of the default 100 fills a quarter of the 200 px width, which is 50.
    EXPECT_EQ(p->fill_rect(), Rect2(0, 0, 50, 10));
    p->set_layout_direction(Control::LayoutDirection::RightToLeft);
    // The fill keeps its width but starts from the right edge, so its left side is at 200 - 50 =
    // 150.
    EXPECT_EQ(p->fill_rect(), Rect2(150, 0, 50, 10));
    p->set_fill_mode(ProgressBar::FillMode::BottomToTop);
    EXPECT_EQ(p->fill_rect(), Rect2(0, 7.0f, 200, 3.0f));  // 2.5 rounds to 3
    p->set_show_percentage(true);
    // The command list is rebuilt here so that it reflects the percentage just switched on.
    p->update_draw();
    bool text = false;
    for (auto &c : p->draw_commands()) text |= c.kind == CanvasCommand::Kind::Text;
    EXPECT_TRUE(text);
}

TEST_F(RangeTest, TextureRectPlacesThePictureByItsStretchMode) {
    auto tex = Texture::from_rgba(200, 100, std::vector<uint8_t>(200 * 100 * 4, 255));
    auto *r = add<TextureRect>(viewport);
    r->set_texture(tex);
    // With the texture's size ignored the minimum is zero, so the box can be narrower than the 200
    // px picture.
    r->set_expand_mode(TextureRect::ExpandMode::IgnoreSize);
    r->set_rect(Rect2(0, 0, 100, 100));
    EXPECT_EQ(r->combined_minimum_size(), Vector2());
    struct Case {
        TextureRect::StretchMode mode;
        Rect2 rect, source;
    };
    using M = TextureRect::StretchMode;
    // The picture is 2:1 and the box square. Centred, it is halved to 100 x 50 with (100 - 50) / 2
    // = 25 above it. Covering, it keeps its height and shows the middle 100 of its 200 columns,
    // from x 50. Unscaled, it starts at (100 - 200) / 2 = -50 and sticks out on both sides.
    for (auto [mode, rect, source] : std::initializer_list<Case>{
             {M::Scale, {0, 0, 100, 100}, {0, 0, 200, 100}},
             {M::KeepAspectCentered, {0, 25, 100, 50}, {0, 0, 200, 100}},
             {M::KeepAspectCovered, {0, 0, 100, 100}, {50, 0, 100, 100}},
             {M::KeepCentered, {-50, 0, 200, 100}, {0, 0, 200, 100}},
         }) {
        r->set_stretch_mode(mode);
        EXPECT_EQ(r->placement().rect, rect) << int(mode);
        EXPECT_EQ(r->placement().source, source) << int(mode);
    }
    r->set_expand_mode(TextureRect::ExpandMode::KeepSize);
    EXPECT_EQ(r->combined_minimum_size(), Vector2(200, 100));
}
