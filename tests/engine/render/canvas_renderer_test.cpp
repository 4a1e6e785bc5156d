// The GL canvas pass: recorded 2D commands played back into a target and read back.
#include "engine/render/canvas_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/box_mesh.h"
#include "engine/render/canvas_command_list.h"
#include "engine/render/render_target.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/render/viewport.h"
#include "engine/text/system_fonts.h"
#include "gl_test_context.h"

using namespace engine;
using namespace render_test;

namespace {

// Each test runs once per GL kind. The context is cached by context() and shared between tests,
// while googletest builds a new fixture, and so a new target, for each one.
class CanvasPass : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        ctx = context(GetParam());
        // A skip in SetUp keeps the test body from running, so the bodies can use ctx without a
        // null check. The ASSERT on the target below works the same way.
        if (!ctx) GTEST_SKIP() << "no GL context of this kind";
        ASSERT_TRUE(target.configure(64, 64, 0, false));
    }

    // Plays the items into the fixture's target and reads the whole picture back. The default
    // clear is opaque blue, so uncovered pixels read as 0, 0, 255; std::nullopt keeps what the
    // previous draw left there. The read is checked with EXPECT because ASSERT needs a function
    // returning void.
    Image draw(const std::vector<CanvasRenderer::Item> &items,
               std::optional<Color> clear = Color(0, 0, 1, 1)) {
        ctx->canvas().render(items, target, clear);
        Image image(target.width(), target.height());
        EXPECT_TRUE(target.read_rgba(image.pixels()));
        return image;
    }

    // The item holds a pointer to the list's commands, not a copy, so the list has to outlive the
    // draw call.
    static CanvasRenderer::Item item(const CanvasCommandList &list) {
        CanvasRenderer::Item i;
        i.commands = &list.commands();
        return i;
    }

    RenderContext *ctx = nullptr;
    RenderTarget target;
};

// Allows 2 steps of 255 per channel for rounding in blending. Alpha is not compared, though a
// failure message prints it.
void expect_rgb(const Rgba &got, int r, int g, int b, const char *what) {
    EXPECT_NEAR(got.r, r, 2) << what << " " << describe(got);
    EXPECT_NEAR(got.g, g, 2) << what << " " << describe(got);
    EXPECT_NEAR(got.b, b, 2) << what << " " << describe(got);
}

}  // namespace

TEST_P(CanvasPass, RectsLandOnTheirPixelsWithTransformAndModulate) {
    CanvasCommandList list;
    list.draw_rect(Rect2({8, 8}, {16, 16}), Color(1, 0, 0, 1));
    CanvasRenderer::Item moved = item(list);
    // The rect covers pixels 8 to 23, so the moved copy covers 40 to 55 and the two do not
    // overlap. At half alpha over blue, red and blue both come to about 127.5, hence the 128
    // expected at (48, 48).
    moved.transform = Transform2D::translation({32, 32});
    moved.modulate = Color(1, 1, 1, 0.5f);  // half over the blue background
    Image img = draw({item(list), moved});
    expect_rgb(pixel(img, 8, 8), 255, 0, 0, "top-left pixel of the rect");
    expect_rgb(pixel(img, 23, 23), 255, 0, 0, "bottom-right pixel of the rect");
    expect_rgb(pixel(img, 24, 24), 0, 0, 255, "just outside");
    expect_rgb(pixel(img, 48, 48), 128, 0, 128, "the moved, half-transparent copy");
    // Two rects at two triangles each.
    EXPECT_EQ(ctx->canvas().last_stats().triangles, 4);
}

TEST_P(CanvasPass, ClipRectangleKeepsDrawingInsideAndLaterItemsDrawOver) {
    CanvasCommandList full, spot;
    full.draw_rect(Rect2({0, 0}, {64, 64}), Color(0, 1, 0, 1));
    spot.draw_circle({48, 48}, 6, Color(1, 1, 1, 1));
    CanvasRenderer::Item clipped = item(full);
    clipped.clipped = true;
    // The clip ends at x = 32, exclusive: column 31 is painted and column 32 keeps the clear
    // colour. The circle spans x 42 to 54, wholly outside this clip, so it shows up only if the
    // clip ends with its own item.
    clipped.clip = Rect2({0, 0}, {32, 64});
    Image img = draw({clipped, item(spot)});
    expect_rgb(pixel(img, 31, 10), 0, 255, 0, "inside the clip");
    expect_rgb(pixel(img, 32, 10), 0, 0, 255, "outside the clip");
    expect_rgb(pixel(img, 48, 48), 255, 255, 255, "the later item");
}

TEST_P(CanvasPass, TextDrawsItsGlyphsInsideItsLine) {
    auto font = SystemFonts::default_font();
    if (!font) GTEST_SKIP() << "no system font";
    CanvasCommandList list;
    // The y given is the baseline. A 28 pixel font standing on row 40 should stay within rows 12
    // to 40, which is the band counted as inside.
    list.draw_string(font, {4, 40}, "HH", 28, Color(1, 1, 1, 1));
    // Black behind white text lets luminance alone pick out glyph pixels; the threshold of 200
    // leaves out the dim antialiased edges.
    Image img = draw({item(list)}, Color(0, 0, 0, 1));
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (luminance(pixel(img, x, y)) > 200) (y > 40 || y < 12 ? outside : inside)++;
    EXPECT_GT(inside, 40) << "the two H stems";
    EXPECT_EQ(outside, 0) << "nothing below the baseline or above the cap height";
}

TEST_P(CanvasPass, ViewportTextureShowsUprightAndItsTransparentPartsShowWhatIsBehind) {
    // A white box in the top half of a transparent viewport, drawn over the blue background.
    Viewport view;
    view.set_size(64, 64);
    view.set_transparent_background(true);
    view.camera.transform = Transform3D::looking_at_from({0, 0, 5}, {0, 0, 0});
    RenderInstance box;
    box.mesh = std::make_shared<BoxMesh>();
    auto white = std::make_shared<StandardMaterial>();
    // The world has no lights, so the box must be unshaded to read back as pure white.
    white->unshaded = true;
    box.material_override = white;
    box.transform = Transform3D::from_origin({0, 1.5f, 0});
    view.get_world()->add_instance(&box);
    CanvasCommandList list;
    // Recorded once, before the viewport has drawn anything, and played back twice. The same
    // recorded texture must therefore draw nothing at first and show the picture after
    // view.draw().
    list.draw_texture_rect(view.get_texture(), Rect2({0, 0}, {64, 64}));
    expect_rgb(pixel(draw({item(list)}), 32, 32), 0, 0, 255, "nothing before the first frame");
    ASSERT_TRUE(view.draw(ctx->renderer(), 0.0));
    Image img = draw({item(list)});
    // Projects the centre of the box's front face, at z = 0.5 for a box one unit deep. A picture
    // shown upside down would put the white in the lower half and miss this pixel.
    Vector2 top = view.camera.unproject_position({0, 1.5f, 0.5f}, {64, 64});
    expect_rgb(pixel(img, int(top.x), int(top.y)), 255, 255, 255, "the box, where it was drawn");
    expect_rgb(pixel(img, 32, 60), 0, 0, 255, "transparent part: the background, not black");
}

TEST_P(CanvasPass, WithoutAClearTheCanvasGoesOverThe3DPicture) {
    CanvasCommandList first, second;
    first.draw_rect(Rect2({0, 0}, {64, 64}), Color(1, 0, 0, 1));
    second.draw_rect(Rect2({0, 0}, {16, 16}), Color(0, 1, 0, 1));
    // Clears to blue and then fills the target with red, so red at (40, 40) afterwards proves that
    // the second draw did not clear.
    draw({item(first)});
    Image img = draw({item(second)}, std::nullopt);
    expect_rgb(pixel(img, 4, 4), 0, 255, 0, "new");
    expect_rgb(pixel(img, 40, 40), 255, 0, 0, "kept");
}

INSTANTIATE_TEST_SUITE_P(Gl, CanvasPass, ::testing::Values(GlKind::Desktop, GlKind::Gles),
                         [](const auto &info) {
                             // The returned text becomes the end of each test's name, so it must
                             // be unique and made of characters googletest accepts there.
                             return info.param == GlKind::Desktop ? "Desktop" : "Gles";
                         });
