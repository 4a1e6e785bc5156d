// Controls drawn through the GL canvas pass off-screen and read back: colours land where the
// layout put them, layers draw in their order, text leaves ink, clipping holds.

#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_flat.h"
#include "gl_test_context.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// May return null where no context can be had. Each test checks this first and skips, so a machine
// without GL does not report failures.
RenderContext *gl() {
    return render_test::context(render_test::GlKind::Desktop);
}

using render_test::Rgba;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Pixels are stored row by row with four bytes each: in a picture 100 wide, (15, 15) starts at
    // byte (15 * 100 + 15) * 4 = 6060. There is no range check, so x and y must lie inside a
    // picture that was really drawn.
    Rgba at(int x, int y) const {
        const uint8_t *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

struct ReadbackTest : ui_test::GuiTest {
    // Runs one whole frame: size, layout, collecting the items, drawing, reading back. Layout
    // comes before collecting so that the items carry their final places. Without a context or a
    // usable target the picture comes back empty, which is why callers assert on pixels before
    // they call at(). The clear colour is opaque black, so untouched pixels read as 0, 0, 0.
    Picture draw(int w, int h) {
        Picture pic;
        RenderContext *ctx = gl();
        if (!ctx) return pic;
        viewport->set_size(Vector2(float(w), float(h)));
        viewport->update_layout();
        RenderTarget target;
        if (!target.configure(w, h, 0, false)) return pic;
        auto items = CanvasFrame::render_items(CanvasFrame::collect(viewport));
        ctx->canvas().render(items, target, Color(0, 0, 0, 1));
        pic.width = w;
        pic.height = h;
        target.read_rgba(pic.pixels);
        return pic;
    }
};

}  // namespace

TEST_F(ReadbackTest, ColourRectsLandWhereTheLayoutPutThemAndLayersDrawInOrder) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    auto *red = add<ColorRect>(viewport, Color(1, 0, 0));
    red->set_rect(Rect2(10, 10, 40, 30));
    auto *top_layer = add<CanvasLayer>(viewport);
    top_layer->set_layer(250);
    auto *blue = add<ColorRect>(top_layer, Color(0, 0, 1));
    // Blue spans x 30 to 70 and y 20 to 50. It overlaps red around (40, 30) and green around (65,
    // 45), while (75, 55) lies in green alone.
    blue->set_rect(Rect2(30, 20, 40, 30));
    // Earlier in the tree but on a lower layer than the blue one: drawn under it.
    auto *low_layer = add<CanvasLayer>(viewport);
    low_layer->set_layer(200);
    auto *green = add<ColorRect>(low_layer, Color(0, 1, 0));
    green->set_rect(Rect2(60, 40, 20, 20));
    Picture pic = draw(100, 80);
    ASSERT_FALSE(pic.pixels.empty());
    // Each channel may be off by up to 7 of 255, which leaves room for rounding without confusing
    // the colours used here.
    auto is = [](Rgba c, int r, int g, int b) {
        return std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 && std::abs(c.b - b) < 8;
    };
    EXPECT_TRUE(is(pic.at(15, 15), 255, 0, 0));
    EXPECT_TRUE(is(pic.at(40, 30), 0, 0, 255));  // blue over red
    EXPECT_TRUE(is(pic.at(65, 45), 0, 0, 255));  // blue (250) over green (200)
    EXPECT_TRUE(is(pic.at(75, 55), 0, 255, 0));
    EXPECT_TRUE(is(pic.at(5, 5), 0, 0, 0));
    EXPECT_TRUE(is(pic.at(90, 70), 0, 0, 0));
}

TEST_F(ReadbackTest, AButtonDrawsItsBoxAndCaptionInsideItsRectangle) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    auto *b = add<Button>(viewport, "Play");
    auto box = std::make_shared<StyleBoxFlat>();
    box->bg_color = Color(0.2f, 0.4f, 0.8f);
    box->set_content_margin_all(6);
    b->add_theme_stylebox_override("normal", box);
    b->add_theme_color_override("font_color", Color(1, 1, 1));
    b->add_theme_font_size_override("font_size", 24);
    b->set_rect(Rect2(20, 20, 120, 50));
    Picture pic = draw(160, 100);
    ASSERT_FALSE(pic.pixels.empty());
    // The box colour at a corner inside the button, the black clear outside.
    Rgba corner = pic.at(24, 24);
    // The expected bytes come from the box colour: 0.8 * 255 = 204 for blue and 0.2 * 255 = 51 for
    // red.
    EXPECT_NEAR(corner.b, 204, 8);
    EXPECT_NEAR(corner.r, 51, 8);
    EXPECT_LT(pic.at(10, 10).b, 8);
    // White ink of the caption inside the text rectangle, and nowhere outside the button.
    Rect2 text = b->text_rect();
    int ink = 0, stray = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            Rgba c = pic.at(x, y);
            // The box itself has red 51 and green 102, so it never passes this threshold. Only
            // pixels mostly covered by the white caption count as ink.
            if (c.r < 200 || c.g < 200) continue;
            // text_rect() is relative to the button, so the button's position is added to compare
            // with picture coordinates. Growing by 2 pixels allows for glyph edges that reach
            // slightly past the rectangle.
            bool inside = Rect2(text.position + b->position(), text.size)
                              .grow(2)
                              .has_point(Vector2(float(x), float(y)));
            (inside ? ink : stray)++;
        }
    EXPECT_GT(ink, 30);
    EXPECT_EQ(stray, 0);
}

TEST_F(ReadbackTest, AClippingControlCutsItsChildren) {
    if (!gl()) GTEST_SKIP() << "no GL context";
    auto *clip = add<Control>(viewport);
    clip->set_rect(Rect2(10, 10, 30, 30));
    clip->set_clip_contents(true);
    auto *wide = add<ColorRect>(clip, Color(1, 1, 0));
    // In the picture this child would reach from 10 to 90, but the parent ends at 40. The point
    // (35, 35) is inside both, and (45, 45) is inside the child only, so it must stay black.
    wide->set_rect(Rect2(0, 0, 80, 80));
    Picture pic = draw(100, 100);
    ASSERT_FALSE(pic.pixels.empty());
    EXPECT_GT(pic.at(35, 35).r, 240);
    EXPECT_LT(pic.at(45, 45).r, 8);
}
