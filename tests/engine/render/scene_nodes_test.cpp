// The 3D scene nodes: how they join the world of their viewport and follow the tree, and what
// the camera, particle and text nodes give. The last cases draw through the tree's draw phase.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/box_mesh.h"
#include "engine/render/camera_3d.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_3d.h"
#include "engine/render/world_environment.h"
#include "engine/text/system_fonts.h"
#include "engine/ui/theme.h"
#include "gl_test_context.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::TestTree;

namespace {

// Matches by address, since the world's list holds pointers: a second instance with the same mesh
// and transform would not count. An empty list gives false.
bool in_world(const World3D &world, const RenderInstance &instance) {
    for (const RenderInstance *i : world.instances())
        if (i == &instance) return true;
    return false;
}

// Built without lighting so that a drawn pixel equals the albedo. Color(0, 1, 0, 1) must come out
// as exactly 255 green in the draw tests, with no light in the scene.
std::shared_ptr<StandardMaterial> unshaded(Color c) {
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->albedo_color = c;
    return m;
}

}  // namespace

// Walks one mesh through the tree: into a viewport under a parent, out of the tree, under the root
// outside any viewport, and back in. `inst` is a reference into the node, so it stays valid while
// the node is alive, whatever its parent is.
TEST(SceneNodes, MeshNodeJoinsItsViewportsWorldAndFollowsMovesVisibilityAndExit) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *holder = view->create_child<Node3D>("Holder");
    holder->set_position({1, 0, 0});
    // Made with new and placed before it has a parent, so its first global position has to be
    // worked out on entering the tree: holder {1, 0, 0} plus local {0, 2, 0} gives {1, 2, 0}.
    auto *mesh = new MeshInstance3D();
    mesh->set_mesh(std::make_shared<BoxMesh>());
    mesh->set_position({0, 2, 0});
    holder->add_child(mesh);
    const RenderInstance &inst = mesh->render_instance();
    World3D &world = *view->get_world();
    ASSERT_TRUE(in_world(world, inst));
    EXPECT_TRUE(inst.transform.origin.is_equal_approx({1, 2, 0}));

    // Only the parent moves here. The child's render transform is read straight afterwards with no
    // step of the tree between, so the change has to reach it at once.
    holder->set_position({5, 0, 0});
    EXPECT_TRUE(inst.transform.origin.is_equal_approx({5, 2, 0})) << "a parent's move carries";
    holder->hide();
    EXPECT_FALSE(inst.visible);
    holder->show();
    EXPECT_TRUE(inst.visible);
    // The box is one unit wide and centred on its node, so its lowest corner is {5, 2, 0} minus
    // 0.5 on each axis.
    EXPECT_TRUE(mesh->get_global_aabb().position.is_equal_approx({4.5f, 1.5f, -0.5f}));

    // Removing a child does not free it. The test holds the only claim to the mesh until the root
    // adopts it two lines on.
    holder->remove_child(mesh);
    EXPECT_FALSE(in_world(world, inst)) << "leaving the tree leaves the world";
    t.root()->add_child(mesh);  // outside any viewport: drawn nowhere
    EXPECT_EQ(inst.world(), nullptr);
    EXPECT_EQ(mesh->get_world_3d(), nullptr);
    mesh->reparent(view);
    EXPECT_TRUE(in_world(world, inst));
}

// The node tree stays as it is while the viewport's world is swapped. The mesh, the light and the
// environment must each leave the old world and register with the new one.
TEST(SceneNodes, ReplacingTheWorldMovesMeshesLightsAndEnvironmentOver) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *mesh = view->create_child<MeshInstance3D>("Mesh");
    auto *sun = view->create_child<DirectionalLight3D>("Sun");
    auto *env_node = view->create_child<WorldEnvironment>("Env");
    auto env = std::make_shared<Environment>();
    env_node->set_environment(env);
    // A shared pointer keeps the old world alive after the viewport lets go of it, so that its
    // emptied lists can still be read.
    std::shared_ptr<World3D> old = view->get_world();
    EXPECT_EQ(old->get_environment(), env);
    ASSERT_EQ(old->lights().size(), 1u);

    auto other = std::make_shared<World3D>();
    view->set_world(other);
    EXPECT_TRUE(old->instances().empty());
    EXPECT_TRUE(old->lights().empty());
    EXPECT_EQ(old->get_environment(), nullptr);
    EXPECT_TRUE(in_world(*other, mesh->render_instance()));
    EXPECT_EQ(sun->render_light().world(), other.get());
    EXPECT_EQ(other->get_environment(), env);

    // The check follows with no step between, so freeing the node must clear the world's
    // environment immediately. `env` itself lives on, held by the test.
    env_node->free();
    EXPECT_EQ(other->get_environment(), nullptr) << "the environment leaves with its node";
}

// The render light is a separate object from the node, so rotation, energy and visibility each
// have to be carried over. The basis is compared with the node's own global basis rather than with
// a worked-out matrix.
TEST(SceneNodes, LightFollowsItsNodeAndShinesAlongMinusZ) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *sun = view->create_child<DirectionalLight3D>("Sun");
    sun->set_rotation({-0.5f, 0, 0});
    sun->set_energy(1.4f);
    EXPECT_TRUE(sun->render_light().transform.basis.is_equal_approx(sun->global_transform().basis));
    EXPECT_FLOAT_EQ(sun->render_light().energy, 1.4f);
    sun->hide();
    EXPECT_FALSE(sun->render_light().visible);
}

// Goes through the ways the current camera can change: first to enter, explicit request, giving up
// the role, and being freed. With no camera left, the viewport reports null.
TEST(SceneNodes, FirstCameraIsCurrentUntilAnotherIsMadeCurrentAndHandsOverWhenItLeaves) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *a = view->create_child<Camera3D>("A");
    auto *b = view->create_child<Camera3D>("B");
    EXPECT_EQ(view->get_camera(), a);
    EXPECT_TRUE(a->is_current());
    b->make_current();
    EXPECT_EQ(view->get_camera(), b);
    EXPECT_FALSE(a->is_current());
    // Giving up the role does not leave the viewport without a camera: `a`, which is still in it,
    // is picked again.
    b->clear_current();
    EXPECT_EQ(view->get_camera(), a);
    b->make_current();
    b->free();
    EXPECT_EQ(view->get_camera(), a) << "the remaining camera takes over";
    a->free();
    EXPECT_EQ(view->get_camera(), nullptr);

    // `c` enters first and would become current by the first-camera rule. That `d` wins shows that
    // a request made outside the tree is remembered until the camera enters.
    auto *c = new Camera3D();
    auto *d = new Camera3D();
    d->make_current();  // asked before it entered a viewport
    view->add_child(c);
    view->add_child(d);
    EXPECT_EQ(view->get_camera(), d);
}

// The viewport is 200 by 100, so pixel {100, 50} is its centre and its ray runs straight along the
// view axis, toward -z. The point {0, 3, 0} lies on that axis and must map back to the same pixel.
TEST(SceneNodes, CameraRaysUseTheNodesPlacementAndTheViewportsSize) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    view->set_size(200, 100);
    auto *cam = view->create_child<Camera3D>("Cam");
    cam->set_position({0, 3, 10});
    cam->look_at({0, 3, 0});
    EXPECT_TRUE(cam->project_ray_normal({100, 50}).is_equal_approx({0, 0, -1}));
    EXPECT_TRUE(cam->project_ray_origin({100, 50}).is_equal_approx({0, 3, 10}));
    Vector2 px = cam->unproject_position({0, 3, 0});
    EXPECT_NEAR(px.x, 100.0f, 1e-3f);
    EXPECT_NEAR(px.y, 50.0f, 1e-3f);
    // The camera stands at z 10 looking toward -z, so z 20 is behind it.
    EXPECT_TRUE(cam->is_position_behind({0, 3, 20}));
    // The size 4 is the height of the view. With an aspect of 200 / 100 the width is 8, so the
    // right edge, pixel x 200, lies 4 units from the centre.
    cam->set_orthogonal(4.0f, 0.05f, 100.0f);
    // Orthographic rays are parallel: a point off-centre starts off-centre.
    EXPECT_NEAR(cam->project_ray_origin({200, 50}).x, 4.0f, 1e-3f);
}

// Steps a one-shot emitter past the end of its life and compares three views of it: the emitter's
// own count, the instances shown in the multimesh, and the finished signal.
TEST(SceneNodes, OneShotParticlesEmitTheirAmountSignalFinishedAndFillTheMultiMesh) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *p = new CPUParticles3D();
    // A reference to the emitter inside the node. It is set up before the node enters the tree, so
    // the first step already runs with these values.
    ParticleEmitter &e = p->emitter();
    e.amount = 7;
    e.lifetime = 0.62f;
    e.one_shot = true;
    e.explosiveness = 0.9f;
    e.randomness = 0.42f;
    e.local_coords = false;
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    p->set_visibility_aabb(AABB({-2, -1, -2}, {4, 3, 4}));
    p->set_position({10, 0, 0});
    view->add_child(p);
    // The count falls back to 0 once the particles die, so the peak is recorded on the way. It
    // reaches 7 only if all seven are alive in the same step.
    int most_drawn = 0;
    for (int i = 0; i < 90; ++i) {
        t.step();
        most_drawn = std::max(most_drawn, p->multimesh().visible_instance_count());
    }
    EXPECT_EQ(e.emitted_total(), 7);
    EXPECT_EQ(most_drawn, 7);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(p->multimesh().visible_instance_count(), 0);
    // World coordinates: drawn at the origin, the visibility box moved to where the node is.
    EXPECT_TRUE(p->render_instance().transform.origin.is_equal_approx({}));
    // The box's corner {-2, -1, -2} plus the node's position {10, 0, 0} gives {8, -1, -2},
    // although the instance's transform stays at the origin.
    EXPECT_TRUE(p->render_instance().get_world_aabb().position.is_equal_approx({8, -1, -2}));
}

// The counterpart to world coordinates: local_coords is left at its default, and the render
// instance must take the node's position. The node is moved between two steps, so the particles
// already exist when it happens.
TEST(SceneNodes, LocalParticlesMoveWithTheirNode) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *p = view->create_child<CPUParticles3D>("Sparks");
    p->emitter().amount = 3;
    p->emitter().gravity = Vector3();
    t.step();
    p->set_position({0, 4, 0});
    t.step();
    EXPECT_TRUE(p->render_instance().transform.origin.is_equal_approx({0, 4, 0}));
}

// Compares text widths to tell which font a label used. It needs a default system font that
// measures this text differently from the same face used alone.
TEST(SceneNodes, LabelWithoutAFontDrawsWithTheInstalledInterfaceFont) {
    auto system = SystemFonts::default_font();
    ASSERT_TRUE(system);
    // Latin only, so the width of CJK text tells which font drew it.
    auto installed = std::make_shared<Font>(system->face());
    const auto previous = Theme::fallback_font();
    // The fallback font is global and would leak into other tests. The statements from here on use
    // EXPECT, which does not return early, so the restoring call at the end is reached even when a
    // check fails.
    Theme::set_fallback_font(installed);
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    // A new label for each measurement keeps one font's layout from affecting the next, and
    // freeing it leaves the viewport empty again.
    auto width_with = [&](std::shared_ptr<const Font> font) {
        auto *label = view->create_child<Label3D>("Text");
        label->set_font(std::move(font));
        label->set_text("日本語");
        const float width = label->get_aabb().size.x;
        label->free();
        return width;
    };
    const float unset = width_with(nullptr);
    EXPECT_FLOAT_EQ(unset, width_with(installed));
    EXPECT_GT(std::fabs(unset - width_with(system)), 0.01f);
    // With no fallback installed either, the label has to go one step further and use the system's
    // default font.
    Theme::set_fallback_font(nullptr);
    EXPECT_FLOAT_EQ(width_with(nullptr), width_with(system));
    Theme::set_fallback_font(previous);
}

// Checks size through bounds rather than pixels, so no drawing context is involved. The text and
// its outline are told apart by counting the mesh's surfaces.
TEST(SceneNodes, LabelBoundsScaleWithPixelSizeAndTextAndTheOutlineIsItsOwnSurface) {
    TestTree t;
    auto *view = t.root()->create_child<SubViewport>("View");
    auto *label = view->create_child<Label3D>("Text");
    label->set_font_size(80);
    label->set_pixel_size(0.012f);
    label->set_outline_size(10);
    EXPECT_EQ(label->get_mesh()->get_surface_count(), 0) << "no text, nothing drawn";
    label->set_text("Hi");
    // At least two: one for the letters and one for the outline. Stopping here on failure protects
    // the later reads of the surfaces.
    ASSERT_GE(label->get_mesh()->get_surface_count(), 2);
    AABB box = label->get_aabb();
    // About one line high: a line of an 80 px font, 0.012 m a pixel.
    EXPECT_GT(box.size.y, 0.8f);
    // 80 px times 0.012 m is 0.96 m. The range from 0.8 to 1.6 leaves room for a font's own line
    // spacing.
    EXPECT_LT(box.size.y, 1.6f);
    EXPECT_NEAR(box.get_center().x, 0.0f, 0.05f) << "centred on the node";
    label->set_pixel_size(0.024f);
    EXPECT_NEAR(label->get_aabb().size.y, box.size.y * 2, 0.02f);
    float two = label->get_aabb().size.x;
    label->set_text("Hi Hi Hi");
    // Three words and two spaces are more than three words' width, so 2.5 times the single word is
    // a cautious lower bound.
    EXPECT_GT(label->get_aabb().size.x, two * 2.5f);

    label->set_outline_size(0);
    EXPECT_EQ(label->get_mesh()->get_surface_count(), 1);
    // This pointer owns nothing; the label's mesh keeps the material alive. The checks after the
    // next two setters read through it, so those setters have to change this same material in
    // place and not swap in another.
    auto *m = dynamic_cast<StandardMaterial *>(label->get_mesh()->surface_get_material(0).get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->cull, CullMode::Disabled) << "double-sided by default";
    label->set_double_sided(false);
    label->set_modulate(Color(1, 0, 0, 1));
    EXPECT_EQ(m->cull, CullMode::Back);
    EXPECT_TRUE(m->albedo_color.is_equal_approx(Color(1, 0, 0, 1)));
}

// ---- drawn through the tree ----

namespace {

// A small viewport in a tree, with a black background and a camera at z 5. The tree owns the
// nodes, so the two raw pointers are valid as long as `t` is.
struct DrawnScene {
    TestTree t;
    SubViewport *view = nullptr;
    Camera3D *camera = nullptr;

    DrawnScene() {
        view = t.root()->create_child<SubViewport>("View");
        view->set_size(64, 64);
        // Redraws on each step, so that a change made between two steps shows in the next picture.
        view->set_update_mode(SubViewport::UpdateMode::Always);
        auto env = std::make_shared<Environment>();
        env->background_color = Color(0, 0, 0, 1);
        view->create_child<WorldEnvironment>("Env")->set_environment(env);
        camera = view->create_child<Camera3D>("Camera");
        camera->set_position({0, 0, 5});
    }

    // When there is no image each channel is -1, a value no real pixel has. An equality check then
    // fails with a readable number instead of dereferencing null.
    render_test::Rgba at(int x, int y) {
        auto image = view->get_image();
        return image ? render_test::pixel(*image, x, y) : render_test::Rgba{-1, -1, -1, -1};
    }
};

// The draw phase uses the context made current last, so each kind is made current first.
class SceneNodesDrawn : public ::testing::TestWithParam<render_test::GlKind> {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the bodies can draw without
    // asking whether a context exists.
    void SetUp() override {
        if (!render_test::context(GetParam())) GTEST_SKIP() << "no GL context of this kind";
    }
};

// Counts over the whole image, so a test need not know where the letters land. The limit itself
// counts as bright.
int bright_pixels(const Image &image, int min_luminance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (render_test::luminance(render_test::pixel(image, x, y)) >= min_luminance) ++n;
    return n;
}

}  // namespace

// The unit box seen from 5 units away covers the centre but not the corner, so pixel {32, 32}
// shows the box and {2, 2} the background.
TEST_P(SceneNodesDrawn, TheDrawPhaseDrawsTheViewportThroughItsCurrentCamera) {
    DrawnScene s;
    auto *mesh = s.view->create_child<MeshInstance3D>("Box");
    mesh->set_mesh(std::make_shared<BoxMesh>());
    mesh->set_material_override(unshaded(Color(0, 1, 0, 1)));
    int drawn = 0;
    s.view->frame_drawn.connect([&] { ++drawn; });
    s.t.step();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(s.at(32, 32).g, 255);
    EXPECT_EQ(s.at(2, 2).g, 0);
    // Turning the camera away leaves only the background.
    s.camera->set_rotation({0, 3.14159f, 0});
    // After half a turn about y the camera looks toward +z and the box is behind it. A second step
    // is needed because the picture changes only in the draw phase.
    s.t.step();
    EXPECT_EQ(s.at(32, 32).g, 0);
}

// The mode is switched before the first step, so the single draw it allows already contains the
// box.
TEST_P(SceneNodesDrawn, ViewportDrawnOnceKeepsItsPicture) {
    DrawnScene s;
    s.view->set_update_mode(SubViewport::UpdateMode::Once);
    auto *mesh = s.view->create_child<MeshInstance3D>("Box");
    mesh->set_mesh(std::make_shared<BoxMesh>());
    mesh->set_material_override(unshaded(Color(1, 1, 1, 1)));
    s.t.step();
    auto first = s.view->get_image();
    ASSERT_TRUE(first);
    mesh->set_position({3, 0, 0});
    // The box has moved by now, so any redraw would change the picture. The frame count checked at
    // the end confirms that equal pixels come from not drawing again.
    s.t.advance(0.1);
    auto second = s.view->get_image();
    ASSERT_TRUE(second);
    EXPECT_EQ(first->pixels(), second->pixels());
    EXPECT_EQ(s.view->frames_drawn(), 1);
}

TEST_P(SceneNodesDrawn, LabelShowsTextAndOutlineAndABillboardFacesTheCamera) {
    DrawnScene s;
    s.view->set_size(128, 64);
    // The mid-grey background, about 128, lies between the two limits used below, under 30 for the
    // outline and 240 or more for the letters, so it is counted as neither.
    s.view->get_world()->get_environment()->background_color = Color(0.5f, 0.5f, 0.5f, 1);
    auto *label = s.view->create_child<Label3D>("Text");
    label->set_font_size(48);
    label->set_pixel_size(0.06f);
    label->set_outline_size(6);
    label->set_text("WW");
    s.t.step();
    Image front = *s.view->get_image();
    int white = bright_pixels(front, 240);
    int dark = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (render_test::luminance(render_test::pixel(front, x, y)) < 30) ++dark;
    EXPECT_GT(white, 30) << "the text";
    EXPECT_GT(dark, 50) << "its outline";

    // Seen from behind, single-sided text vanishes, unless it turns to face the camera.
    label->set_double_sided(false);
    label->set_rotation({0, 3.14159f, 0});
    s.t.step();
    EXPECT_EQ(bright_pixels(*s.view->get_image(), 240), 0);
    label->set_billboard_mode(Label3D::BillboardMode::Enabled);
    s.t.step();
    // The tolerance grows with the count: for 200 white pixels it is 200 / 10 + 2 = 22. That
    // allows small differences along the letters' edges.
    EXPECT_NEAR(bright_pixels(*s.view->get_image(), 240), white, white / 10 + 2);
}

INSTANTIATE_TEST_SUITE_P(Contexts, SceneNodesDrawn,
                         ::testing::Values(render_test::GlKind::Desktop, render_test::GlKind::Gles,
                                           render_test::GlKind::LogDepth),
                         [](const auto &info) {
                             // These names become the suffix of each test's name and must be
                             // unique. A further kind added to the list without its own case would
                             // fall into the default and repeat "LogDepth", which GoogleTest
                             // rejects.
                             switch (info.param) {
                                 case render_test::GlKind::Desktop:
                                     return "Desktop";
                                 case render_test::GlKind::Gles:
                                     return "Gles";
                                 default:
                                     return "LogDepth";
                             }
                         });
