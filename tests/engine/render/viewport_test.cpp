/*
 * Draws small scenes through a GL context and reads pixels back to check when a viewport draws,
 * what its picture holds and how that picture looks as a texture. The viewport tests ask for a
 * desktop context, skip when there is none, build a scene and then sample it at chosen pixels.
 * They draw either with Viewport::draw, whose result tells whether a frame was made, or with the
 * render helper, which gives an Image. The context test differs: without a desktop context it
 * fails instead of skipping.
 */
#include "engine/render/viewport.h"

#include <gtest/gtest.h>

#include "engine/render/box_mesh.h"
#include "engine/render/plane_mesh.h"
#include "engine/render/standard_material.h"
#include "gl_test_context.h"

using namespace engine;
using namespace render_test;

namespace {

// A square viewport whose camera looks from z = 5 at a white box in the origin. The world is given
// the address of the box member, and the tests move the box by writing to that member. A OneBox
// must therefore stay where it was built: a copy's world would not follow the copy's own box.
struct OneBox {
    Viewport viewport;
    RenderInstance box;

    explicit OneBox(int size) {
        viewport.set_size(size, size);
        viewport.camera.transform = Transform3D::looking_at_from({0, 0, 5}, {0, 0, 0});
        auto env = std::make_shared<Environment>();
        env->background_color = Color(0, 0, 0, 1);
        viewport.get_world()->set_environment(env);
        auto mesh = std::make_shared<BoxMesh>();
        auto m = std::make_shared<StandardMaterial>();
        // Unlit white comes out as exactly 255 with no light in the world, so the tests can
        // compare red values directly.
        m->unshaded = true;
        m->albedo_color = Color(1, 1, 1, 1);
        box.mesh = mesh;
        box.material_override = m;
        // Turned about the view axis, so its edges run diagonally across pixels.
        box.transform = Transform3D(Basis::from_axis_angle({0, 0, 1}, 0.5f), {});
        viewport.get_world()->add_instance(&box);
    }
};

RenderContext *gl() {
    return context(GlKind::Desktop);
}

}  // namespace

TEST(Viewport, RenderedOnceReadsBackTheSamePictureTwiceAfterTheWorldChanged) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    OneBox s(32);
    s.viewport.set_update_mode(Viewport::UpdateMode::Once);
    EXPECT_FALSE(s.viewport.get_image()) << "no picture before the first drawn frame";
    EXPECT_TRUE(s.viewport.draw(ctx->renderer(), 0.0));
    auto first = s.viewport.get_image();
    ASSERT_TRUE(first);
    // Takes the box away from the middle, so a second frame drawn by mistake would differ from the
    // first picture.
    s.box.transform = Transform3D::from_origin({3, 0, 0});
    EXPECT_FALSE(s.viewport.draw(ctx->renderer(), 1.0));
    auto second = s.viewport.get_image();
    ASSERT_TRUE(second);
    EXPECT_EQ(first->pixels(), second->pixels());
    EXPECT_EQ(s.viewport.frames_drawn(), 1);
    // Once turns into Disabled after its single frame, which fits the false returned by the second
    // draw.
    EXPECT_EQ(s.viewport.get_update_mode(), Viewport::UpdateMode::Disabled);
    EXPECT_EQ(pixel(*second, 16, 16).r, 255);
}

TEST(Viewport, UpdateModesDecideWhichFramesAreDrawn) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    struct Case {
        Viewport::UpdateMode mode;
        bool shown;
        int drawn_of_three;
    };
    // WhenVisible stands here twice because shown decides its result; Always draws although
    // hidden, and Disabled stays idle although shown.
    for (auto [mode, shown, drawn] :
         std::initializer_list<Case>{{Viewport::UpdateMode::Always, false, 3},
                                     {Viewport::UpdateMode::WhenVisible, true, 3},
                                     {Viewport::UpdateMode::WhenVisible, false, 0},
                                     {Viewport::UpdateMode::Once, true, 1},
                                     {Viewport::UpdateMode::Disabled, true, 0}}) {
        // A new viewport for each case starts the frame count at zero and gives Once its single
        // frame again.
        OneBox s(8);
        s.viewport.set_update_mode(mode);
        s.viewport.set_shown(shown);
        for (int i = 0; i < 3; ++i) s.viewport.draw(ctx->renderer(), i);
        EXPECT_EQ(s.viewport.frames_drawn(), drawn) << static_cast<int>(mode) << " " << shown;
    }
}

TEST(Viewport, AlwaysRedrawsSoAMovedBoxShows) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    OneBox s(32);
    s.viewport.set_update_mode(Viewport::UpdateMode::Always);
    Image before = render(*ctx, s.viewport);
    s.box.transform = Transform3D::from_origin({3, 0, 0});
    Image after = render(*ctx, s.viewport);
    EXPECT_EQ(pixel(before, 16, 16).r, 255);
    EXPECT_EQ(pixel(after, 16, 16).r, 0);
}

TEST(Viewport, TransparentBackgroundLeavesAlphaZeroAroundWhatIsDrawn) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    OneBox s(32);
    s.viewport.set_transparent_background(true);
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    // The corner lies outside the box, and its alpha is 0 even though the environment's background
    // colour has alpha 1.
    EXPECT_EQ(pixel(img, 1, 1).a, 0);
    EXPECT_EQ(pixel(img, 16, 16).a, 255);
}

TEST(Viewport, TwoTimesMultisamplingSoftensEdges) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    for (Viewport::Msaa msaa : {Viewport::Msaa::Disabled, Viewport::Msaa::X2}) {
        OneBox s(48);
        s.viewport.set_msaa(msaa);
        Image img = render(*ctx, s.viewport);
        ASSERT_FALSE(img.empty());
        // Counts pixels that are clearly neither black nor white. With one sample a pixel is
        // either box or background, so there are none; with two, a pixel on the tilted edge can
        // have one sample inside and one outside and come out grey.
        int partial = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                int r = pixel(img, x, y).r;
                if (r > 10 && r < 245) ++partial;
            }
        if (msaa == Viewport::Msaa::Disabled)
            EXPECT_EQ(partial, 0);
        else
            EXPECT_GT(partial, 8) << "edge pixels between background and box";
    }
}

TEST(Viewport, TextureFollowsTheDrawnTargetAndSizeIsWholePixelsAtLeastOne) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    OneBox s(16);
    // Zero and negative sizes are both raised to 1, so a target with no pixels never arises from
    // these calls.
    s.viewport.set_size(0, -3);
    EXPECT_EQ(s.viewport.get_width(), 1);
    EXPECT_EQ(s.viewport.get_height(), 1);
    s.viewport.set_size(20, 10);
    Image img = render(*ctx, s.viewport);
    EXPECT_EQ(img.width(), 20);
    EXPECT_EQ(img.height(), 10);
    // Read after the render, when there is a drawn target for the texture to stand for.
    EXPECT_NE(s.viewport.get_texture()->external_gl_texture(), 0u);
    EXPECT_EQ(s.viewport.get_texture()->get_width(), 20);
}

TEST(RenderContext, OpensOnTheOffscreenDriverWithTheRequestedApi) {
    RenderContext *desktop = context(GlKind::Desktop);
    ASSERT_TRUE(desktop) << "the offscreen driver must give a GL 3.3 context";
    EXPECT_FALSE(desktop->is_gles());
    EXPECT_TRUE(desktop->reversed_z());
    // A GLES context is optional here: if none opens, its checks are passed over, while the
    // desktop context above is required.
    if (RenderContext *es = context(GlKind::Gles)) {
        EXPECT_TRUE(es->is_gles());
        EXPECT_FALSE(es->reversed_z()) << "GLES has no clip control: logarithmic depth";
    }
}

TEST(Viewport, ItsPictureOnASurfaceOfAnotherViewportIsUpright) {
    RenderContext *ctx = gl();
    if (!ctx) GTEST_SKIP() << "no GL context";
    // The picture: the white box in the top half of a black view.
    OneBox picture(32);
    picture.box.transform = Transform3D::from_origin({0, 1.5f, 0});
    picture.viewport.set_update_mode(Viewport::UpdateMode::Once);
    // The picture has to be drawn before the wall, because the wall samples its texture.
    ASSERT_TRUE(picture.viewport.draw(ctx->renderer(), 0.0));

    // A square facing the camera that fills the second view, textured with the picture.
    Viewport wall;
    wall.set_size(32, 32);
    wall.camera.projection = CameraView::Projection::Orthogonal;
    // A view 2 units high in a square viewport is filled exactly by the 2 by 2 plane, so pixel (x,
    // y) of the wall shows pixel (x, y) of the 32 by 32 picture.
    wall.camera.size = 2.0f;
    wall.camera.transform = Transform3D::looking_at_from({0, 0, 5}, {0, 0, 0});
    RenderInstance square;
    auto plane = std::make_shared<PlaneMesh>();
    plane->set_size({2, 2});
    square.mesh = plane;
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->albedo_texture = picture.viewport.get_texture();
    square.material_override = m;
    // The plane lies flat facing +y with v growing toward +z; stand it up facing the camera.
    square.transform = Transform3D(Basis::from_axis_angle({1, 0, 0}, 1.5707963f), {});
    wall.get_world()->add_instance(&square);
    Image img = render(*ctx, wall);
    ASSERT_FALSE(img.empty());
    // Row for row the same picture: the box high up, nothing where it would be upside down.
    Vector2 box_at = picture.viewport.camera.unproject_position({0, 1.5f, 0.5f}, {32, 32});
    // Projects the middle of the box's front face with the picture's own camera. The row must be
    // in the top half so that its mirror, 31 - row, falls in the bottom half: row 5, for example,
    // would mirror to row 26, and an upside-down picture would be white there.
    int row = static_cast<int>(box_at.y);
    ASSERT_LT(row, 16);
    EXPECT_GT(luminance(pixel(img, 16, row)), 200) << describe(pixel(img, 16, row));
    EXPECT_LT(luminance(pixel(img, 16, 31 - row)), 40) << describe(pixel(img, 16, 31 - row));
}
