/*
 * Checks drawing from the recorded commands up to the rendered glyphs, without a window or a scene
 * tree. The style box and canvas tests draw into a CanvasCommandList and compare the commands it
 * recorded, their order, rectangles, radii and transforms, so no pixels are needed. The atlas
 * tests rasterise glyphs of the system's default font, and so mostly compare sizes with bounds or
 * with each other instead of exact values. Each test builds its own box, canvas or atlas, so they
 * can run in any order.
 */
#include "engine/ui/style_box_flat.h"

#include <gtest/gtest.h>

#include "engine/render/canvas_command_list.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/system_fonts.h"

using namespace engine;
using Kind = CanvasCommand::Kind;

TEST(StyleBoxFlat, DrawsShadowFillAndFrameInThatOrder) {
    StyleBoxFlat box;
    box.bg_color = Color(0.2f, 0.3f, 0.4f);
    box.border_color = Color(1, 1, 1);
    box.border_width = {2, 2, 2, 2};
    box.set_corner_radius_all(6);
    // The shadow's rectangle grows by 4 on each side and then moves down by 3: x 10 - 4 = 6, y 20
    // - 4 + 3 = 19, size 108 x 48. Its corner radius grows by the same 4, from 6 to 10.
    box.shadow_size = 4;
    box.shadow_offset = Vector2(0, 3);
    CanvasCommandList canvas;
    box.draw(canvas, Rect2(10, 20, 100, 40));
    const auto &c = canvas.commands();
    // The count is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].kind, Kind::RoundedRect);  // shadow, grown and moved
    EXPECT_EQ(c[0].rect, Rect2(6, 19, 108, 48));
    EXPECT_EQ(c[0].radii[0], 10.0f);
    EXPECT_EQ(c[1].kind, Kind::RoundedRect);  // fill under an opaque border covers the rect
    EXPECT_TRUE(c[1].filled);
    EXPECT_EQ(c[1].rect, Rect2(10, 20, 100, 40));
    EXPECT_EQ(c[2].kind, Kind::RoundedRect);
    EXPECT_FALSE(c[2].filled);
    EXPECT_EQ(c[2].border, (std::array<float, 4>{2, 2, 2, 2}));
}

TEST(StyleBoxFlat, MarginsDefaultToBorderWidthsAndShrinkTheContent) {
    StyleBoxFlat box;
    box.border_width = {1, 2, 3, 4};
    // Only the left margin is set; the other sides fall back to their borders, given as left, top,
    // right, bottom. The minimum is 10 + 3 = 13 wide and 2 + 4 = 6 high, which leaves 87 x 44 of a
    // 100 x 50 box.
    box.set_content_margin(Side::Left, 10);
    EXPECT_EQ(box.minimum_size(), Vector2(13, 6));
    EXPECT_EQ(box.content_rect(Rect2(0, 0, 100, 50)), Rect2(10, 2, 87, 44));
}

TEST(StyleBoxFlat, OversizedRadiiShrinkToFitAndNoCentreDrawsOnlyTheFrame) {
    StyleBoxFlat box;
    box.set_corner_radius_all(40);  // a 30 pixel tall box cannot hold two 40 pixel corners
    box.draw_center = false;
    box.set_border_width_all(1);
    CanvasCommandList canvas;
    box.draw(canvas, Rect2(0, 0, 200, 30));
    ASSERT_EQ(canvas.commands().size(), 1u);
    // Two corners of 40 need 80 px but have 30, so the radius is scaled by 30 / 80 to 15.
    EXPECT_FLOAT_EQ(canvas.commands()[0].radii[0], 15.0f);
    EXPECT_FALSE(canvas.commands()[0].filled);
}

TEST(CanvasCommandList, DrawTransformAppliesToLaterCallsOnly) {
    CanvasCommandList canvas;
    canvas.draw_rect(Rect2(0, 0, 1, 1), Color(1, 0, 0));
    // Each command keeps the transform in force when it was recorded, so the first one stays at
    // identity. For the second, (1, 1) is scaled by 2 and then moved by (5, 6), giving (7, 8).
    canvas.set_transform(Vector2(5, 6), 0.0f, Vector2(2, 2));
    canvas.draw_circle(Vector2(1, 1), 3, Color(0, 1, 0), false, 2.0f, true);
    ASSERT_EQ(canvas.commands().size(), 2u);
    EXPECT_EQ(canvas.commands()[0].transform, Transform2D());
    EXPECT_EQ(canvas.commands()[1].transform.xform(Vector2(1, 1)), Vector2(7, 8));
    EXPECT_FALSE(canvas.commands()[1].filled);
    EXPECT_TRUE(canvas.commands()[1].antialiased);
}

TEST(CanvasCommandList, StringRecordsItsShapedLine) {
    CanvasCommandList canvas;
    canvas.draw_string(SystemFonts::default_font(), Vector2(4, 30), "Play", 20, Color(1, 1, 1),
                       120);
    ASSERT_EQ(canvas.commands().size(), 1u);
    const auto &c = canvas.commands()[0];
    EXPECT_EQ(c.kind, Kind::Text);
    EXPECT_EQ(c.text, "Play");
    EXPECT_EQ(c.font_size, 20);
    EXPECT_EQ(c.max_width, 120);
    // The text is already shaped when it is recorded. The layout must exist before its first line
    // is read, hence the assert.
    ASSERT_TRUE(c.layout);
    EXPECT_EQ(c.layout->lines()[0].glyphs.size(), 4u);
}

TEST(GlyphAtlas, GlyphsAreRenderedOncePerSizeAndPacked) {
    auto font = SystemFonts::default_font();
    GlyphAtlas atlas(256);
    const FontFace &face = *font->face();
    const uint32_t a = face.glyph_index(U'A');
    // The slot is copied, so it can still be compared after more glyphs have been added to the
    // atlas.
    const auto first = atlas.glyph(face, a, 20);
    EXPECT_GE(first.page, 0);
    EXPECT_GT(first.width, 5);
    EXPECT_GT(first.top, 10);  // a capital stands well above the baseline at 20 px
    // The page's version is noted so that the repeated request can be shown to come from the
    // cache: had the glyph been drawn again, the page would have changed.
    const uint64_t version = atlas.pages()[0].version;
    atlas.glyph(face, a, 20);
    EXPECT_EQ(atlas.pages()[0].version, version);
    EXPECT_EQ(atlas.glyph_count(), 1u);
    const auto bigger = atlas.glyph(face, a, 40);
    EXPECT_GT(bigger.height, first.height);
    // The outline width is part of what identifies a glyph, so this gets a slot of its own. An
    // outline of 2 on both sides adds about 4 px, and the check accepts 3 or more.
    const auto outlined = atlas.glyph(face, a, 20, 2);
    EXPECT_GE(outlined.width, first.width + 3);
    // A space has nothing to draw and gets no place on a page, so a slot's page must be checked
    // for -1 before it is used as an index.
    EXPECT_EQ(atlas.glyph(face, face.glyph_index(U' '), 20).page, -1);
    // Slots never overlap on a page.
    auto overlaps = [](const GlyphAtlas::Slot &p, const GlyphAtlas::Slot &q) {
        // Slots on different pages can't collide. The strict comparisons let slots share an edge
        // without counting as an overlap.
        return p.page == q.page && p.x < q.x + q.width && q.x < p.x + p.width &&
               p.y < q.y + q.height && q.y < p.y + p.height;
    };
    EXPECT_FALSE(overlaps(first, bigger));
    EXPECT_FALSE(overlaps(first, outlined));
    EXPECT_FALSE(overlaps(bigger, outlined));
    // Coverage reached the page.
    int lit = 0;
    const auto &page = atlas.pages()[size_t(first.page)];
    // The page is stored row by row with one value per pixel, so a pixel is found at y * width +
    // x, counted from the slot's corner.
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            lit += page.alpha[size_t(first.y + y) * size_t(page.width) + size_t(first.x + x)] > 128;
    EXPECT_GT(lit, 20);
}

TEST(GlyphAtlas, FullPagesOpenNewOnes) {
    auto font = SystemFonts::default_font();
    GlyphAtlas atlas(64);
    const FontFace &face = *font->face();
    // A 64 x 64 page has 4096 pixels, about 157 for each of the 26 letters. Capitals at size 30
    // need more than that, so a second page has to be opened.
    for (char32_t c = U'A'; c <= U'Z'; ++c) atlas.glyph(face, face.glyph_index(c), 30);
    EXPECT_GT(atlas.pages().size(), 1u);
}
