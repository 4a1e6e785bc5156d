// Labels as screens use them: translated text refreshed on a locale change, ellipsis at the
// label's width, shrink-to-fit, wrapping height in a column, right-to-left alignment.
#include "engine/ui/label.h"
#include "engine/io/translation.h"
#include "engine/io/translation_server.h"
#include "engine/text/system_fonts.h"
#include "engine/ui/box_container.h"
#include "engine/ui/theme.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// Fixture for tests that may switch the locale. One that registers the German table keeps it in
// the member, so that the clean-up can find it.
struct LabelTest : ui_test::GuiTest {
    std::shared_ptr<Translation> german;
    // Table and locale live in a server shared between tests, so both are put back whatever the
    // result. The pointer is null in tests without a translation.
    void TearDown() override {
        if (german) TranslationServer::process().remove_translation(german);
        TranslationServer::process().set_locale("en");
    }
};

}  // namespace

TEST_F(LabelTest, ShownTextFollowsTheLocaleAndCanOptOut) {
    german = std::make_shared<Translation>("de");
    german->add_message("Settings", "Einstellungen");
    TranslationServer::process().add_translation(german);
    auto *label = add<Label>(viewport, "Settings");
    auto *raw = add<Label>(viewport, "Settings");
    raw->set_auto_translate(false);
    // Taken before the switch, to show below that the label's minimum follows the longer German
    // word.
    const float english_width = label->combined_minimum_size().x;
    TranslationServer::process().set_locale("de");
    EXPECT_EQ(label->displayed_text(), "Einstellungen");
    EXPECT_EQ(raw->displayed_text(), "Settings");
    EXPECT_GT(label->combined_minimum_size().x, english_width);
    // Runs the label's drawing, so that the commands read below belong to the new text.
    label->update_draw();
    bool drew = false;
    for (auto &c : label->draw_commands()) drew |= c.kind == CanvasCommand::Kind::Text;
    EXPECT_TRUE(drew);
}

TEST_F(LabelTest, EllipsisCutsAtTheLabelsWidth) {
    auto *label = add<Label>(viewport, "A title far too long for the little box it sits in");
    label->set_text_overrun_behavior(TextOverrun::Ellipsis);
    label->set_rect(Rect2(0, 0, 120, 30));
    auto layout = label->layout();
    ASSERT_EQ(layout->line_count(), 1);
    EXPECT_TRUE(layout->lines()[0].ellipsis);
    EXPECT_LE(layout->width(), 120.0f);
    // Together with the line above, this places the cut in the last quarter of the 120 px box: an
    // ellipsis set far too early fails as well.
    EXPECT_GT(layout->width(), 90.0f);               // it uses the room it has
    EXPECT_EQ(label->combined_minimum_size().x, 0);  // a cut text asks for no width
}

TEST_F(LabelTest, ShrinkToFitEndsAtTheLargestSizeThatFits) {
    auto *label = add<Label>(viewport, "Geschwindigkeitsbegrenzungsüberschreitung");
    const Vector2 box(300, 40);
    // Tries sizes between 40 and 10. The text is one long word, so it has no space at which it
    // could break to fit 300 px.
    const int size = label->fit_font_size(box, 40, 10);
    // Strictly between the two limits, so the result comes from the fitting and is not just one of
    // its bounds.
    EXPECT_LT(size, 40);
    EXPECT_GT(size, 10);
    EXPECT_LE(label->measure(size, box.x).x, box.x);
    // One size larger is already too wide, which makes the result the largest that fits.
    EXPECT_GT(label->measure(size + 1, box.x).x, box.x);
}

TEST_F(LabelTest, AWrappingLabelGivesItsColumnTheHeightOfItsLines) {
    auto *column = add<VBoxContainer>(viewport);
    // The height of 10 px is too small on purpose: the column has to grow to hold the wrapped
    // lines.
    column->set_rect(Rect2(0, 0, 150, 10));
    auto *label = add<Label>(column, "Words that wrap onto several lines in a narrow column");
    label->set_autowrap_mode(TextBreakMode::WordSmart);
    viewport->update_layout();
    EXPECT_GT(label->line_count(), 2);
    EXPECT_EQ(label->size().x, 150);
    EXPECT_GE(column->size().y, label->layout()->height());
}

TEST_F(LabelTest, RightToLeftLabelsAlignToTheRight) {
    auto *label = add<Label>(viewport, "مرحبا");
    label->set_rect(Rect2(0, 0, 300, 30));
    // Set on the label itself, so the result does not hang on the current locale.
    label->set_layout_direction(Control::LayoutDirection::RightToLeft);
    auto layout = label->layout();
    ASSERT_EQ(layout->line_count(), 1);
    EXPECT_TRUE(layout->lines()[0].rtl);
    // Start plus width is the line's right end, which must meet the label's edge at 300 to within
    // a pixel.
    EXPECT_NEAR(layout->lines()[0].x + layout->lines()[0].width, 300, 1.0f);
}

TEST_F(LabelTest, ShownLabelsTakeAFontChainChangedWhileTheyShow) {
    // The interface font is installed or completed after a screen is up: the labels on it are
    // measured, laid out and drawn again on the next frame, with no call of their own.
    auto base = SystemFonts::default_font();
    auto cjk = SystemFonts::family_font("Noto Sans CJK SC");
    ASSERT_TRUE(base && cjk);
    // The fallback font is shared by all controls, so it is kept here and put back at the end.
    const auto previous = Theme::fallback_font();
    struct Case {
        const char *what;
        std::function<void(const std::shared_ptr<Font> &)> change;
    };
    // Both cases start from the same incomplete font. The first completes that very object; the
    // second leaves it alone and installs another in its place.
    for (const Case &c : std::initializer_list<Case>{
             {"fallback added to the installed font",
              [&](const std::shared_ptr<Font> &bare) { bare->set_fallbacks({cjk}); }},
             {"installed font replaced",
              [&](const std::shared_ptr<Font> &) { Theme::set_fallback_font(base); }},
         }) {
        SCOPED_TRACE(c.what);
        // A new Font on the same face, with no fallbacks of its own, so the chain of the system's
        // default font is left untouched.
        auto bare = std::make_shared<Font>(base->face());  // Latin only: CJK is missing
        Theme::set_fallback_font(bare);
        auto *row = add<HBoxContainer>(viewport);
        auto *label = add<Label>(row, "日本語のテキスト");
        label->set_auto_translate(false);
        // A neighbour in the row, there to show that the container moves it when the label's width
        // changes.
        auto *after = add<Label>(row, "x");
        t.step();
        // The Japanese text must lack glyphs at first, or the change below would have nothing to
        // repair.
        ASSERT_TRUE(label->layout()->shaped()->has_missing_glyphs());
        const Vector2 before = label->combined_minimum_size();
        // Drawing clears the pending redraw, so the one found after the change can only come from
        // the change.
        label->update_draw();
        ASSERT_FALSE(label->is_redraw_queued());

        c.change(bare);
        t.step();
        EXPECT_FALSE(label->layout()->shaped()->has_missing_glyphs());
        EXPECT_NE(label->combined_minimum_size(), before);
        EXPECT_EQ(label->size(), label->combined_minimum_size());
        // The neighbour starts where the label ends plus the row's gap, so the row itself was laid
        // out again.
        EXPECT_EQ(after->position().x, label->size().x + row->get_theme_constant("separation"));
        EXPECT_TRUE(label->is_redraw_queued());
        // The row is freed during the next step, so the second case begins with an empty viewport.
        row->queue_free();
        t.step();
    }
    Theme::set_fallback_font(previous);
}
