// Labels as screens use them: translated text refreshed on a locale change, ellipsis at the
// label's width, shrink-to-fit, wrapping height in a column, right-to-left alignment.
#include "engine/ui/label.h"
#include "engine/io/translation.h"
#include "engine/io/translation_server.h"
#include "engine/ui/box_container.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

struct LabelTest : ui_test::GuiTest {
    std::shared_ptr<Translation> german;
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
    const float english_width = label->combined_minimum_size().x;
    TranslationServer::process().set_locale("de");
    EXPECT_EQ(label->displayed_text(), "Einstellungen");
    EXPECT_EQ(raw->displayed_text(), "Settings");
    EXPECT_GT(label->combined_minimum_size().x, english_width);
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
    EXPECT_GT(layout->width(), 90.0f);               // it uses the room it has
    EXPECT_EQ(label->combined_minimum_size().x, 0);  // a cut text asks for no width
}

TEST_F(LabelTest, ShrinkToFitEndsAtTheLargestSizeThatFits) {
    auto *label = add<Label>(viewport, "Geschwindigkeitsbegrenzungsüberschreitung");
    const Vector2 box(300, 40);
    const int size = label->fit_font_size(box, 40, 10);
    EXPECT_LT(size, 40);
    EXPECT_GT(size, 10);
    EXPECT_LE(label->measure(size, box.x).x, box.x);
    EXPECT_GT(label->measure(size + 1, box.x).x, box.x);
}

TEST_F(LabelTest, AWrappingLabelGivesItsColumnTheHeightOfItsLines) {
    auto *column = add<VBoxContainer>(viewport);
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
    label->set_layout_direction(Control::LayoutDirection::RightToLeft);
    auto layout = label->layout();
    ASSERT_EQ(layout->line_count(), 1);
    EXPECT_TRUE(layout->lines()[0].rtl);
    EXPECT_NEAR(layout->lines()[0].x + layout->lines()[0].width, 300, 1.0f);
}
