// Pixel checks of the 3D renderer through the offscreen driver: sampled points with a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/box_mesh.h"
#include "engine/render/plane_mesh.h"
#include "engine/render/shader_material.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "gl_test_context.h"

using namespace engine;
using namespace render_test;

namespace {

// Unshaded materials give pixels equal to the albedo times 255, which permits tolerances of 2 or
// 3. Lit ones depend on light and ambient, so the tests give them loose bounds.
std::shared_ptr<StandardMaterial> material(Color albedo, bool unshaded = false) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = albedo;
    m->unshaded = unshaded;
    return m;
}

// The size is the full edge length, so a face lies half of it from the centre: a box of 1.2 has
// its front at z 0.6.
std::shared_ptr<BoxMesh> box(Vector3 size) {
    auto b = std::make_shared<BoxMesh>();
    b->set_size(size);
    return b;
}

// A viewport with a flat black background, looking from `eye` at `target`.
struct Scene {
    // The world inside this viewport receives plain pointers to the objects owned below. Members
    // are destroyed in reverse order, so the instances and lights go before the viewport.
    Viewport viewport;
    // Held through unique_ptr so that each object keeps its address when the vector grows. Both
    // the world's pointers and the references returned by `add` rely on that. The order is the
    // order of adding, which lets a test reach an object by index.
    std::vector<std::unique_ptr<RenderInstance>> instances;
    std::vector<std::unique_ptr<RenderLight>> lights;
    std::shared_ptr<Environment> environment = std::make_shared<Environment>();

    // The view is square, so the aspect is 1. Eye and target must differ, since together they give
    // the view direction.
    explicit Scene(int size = 64, Vector3 eye = {0, 0, 5}, Vector3 target = {0, 0, 0}) {
        viewport.set_size(size, size);
        viewport.set_update_mode(Viewport::UpdateMode::Always);
        viewport.camera.transform = Transform3D::looking_at_from(eye, target);
        environment->background_color = Color(0, 0, 0, 1);
        viewport.get_world()->set_environment(environment);
    }

    // The pointer is registered before ownership moves into the vector; the move changes the
    // owner, not the object's address. The mesh may be null when the caller sets a multimesh on
    // the returned instance instead.
    RenderInstance &add(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                        Vector3 at = {}) {
        auto inst = std::make_unique<RenderInstance>();
        inst->mesh = std::move(mesh);
        inst->material_override = std::move(mat);
        inst->transform = Transform3D::from_origin(at);
        viewport.get_world()->add_instance(inst.get());
        instances.push_back(std::move(inst));
        return *instances.back();
    }

    // Takes a direction of any length except zero. Looking along the up vector gives no sideways
    // axis, so steep directions use -z as up: {0, -1, 0} has |y| = 1 and switches, while {1, -1,
    // 0} normalizes to |y| of about 0.71 and keeps y.
    RenderLight &light(Vector3 shines_toward, float energy = 1.0f) {
        auto l = std::make_unique<RenderLight>();
        l->transform = Transform3D::looking_at_from(
            Vector3(), shines_toward.normalized(),
            std::abs(shines_toward.normalized().y) > 0.9f ? Vector3(0, 0, -1) : Vector3(0, 1, 0));
        l->energy = energy;
        viewport.get_world()->add_light(l.get());
        lights.push_back(std::move(l));
        return *lights.back();
    }
};

class SceneRender : public ::testing::TestWithParam<GlKind> {
protected:
    // When the context is missing, the skip keeps the body from running, so the tests dereference
    // `ctx` without a check.
    void SetUp() override {
        ctx = context(GetParam());
        if (!ctx) GTEST_SKIP() << "no GL context of this kind";
    }
    RenderContext *ctx = nullptr;
};

// Compares red, green and blue only; the fourth number in the expected values is never looked at.
// The checks do not stop at the first miss, so one run reports each channel that is off.
void expect_near(const Rgba &got, const Rgba &want, int tolerance, const char *what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what << " " << describe(got);
    EXPECT_NEAR(got.g, want.g, tolerance) << what << " " << describe(got);
    EXPECT_NEAR(got.b, want.b, tolerance) << what << " " << describe(got);
}

}  // namespace

// The camera is level at height 1, which puts the horizon across the middle of the picture. The
// two objects stand left and right of the centre, leaving the left corners to sky and ground.
TEST_P(SceneRender, LitBoxSphereAndSkyShowTheirColoursAtChosenPoints) {
    Scene s(96, {0, 1.0f, 6}, {0, 1.0f, 0});
    s.environment->background_mode = Environment::Background::Sky;
    // One colour above the horizon and another below, so any sky pixel has a known value.
    s.environment->sky_top_color = s.environment->sky_horizon_color = Color(0.2f, 0.4f, 0.8f);
    s.environment->ground_horizon_color = s.environment->ground_bottom_color =
        Color(0.3f, 0.25f, 0.1f);
    s.environment->ambient_light_color = Color(1, 1, 1);
    s.environment->ambient_light_energy = 0.1f;
    s.light({0, 0, -1});  // straight into the scene: front faces fully lit
    s.add(box({1.2f, 1.2f, 1.2f}), material(Color(0.9f, 0.1f, 0.1f)), {-1.3f, 0.8f, 0});
    s.add(std::make_shared<SphereMesh>(), material(Color(0.1f, 0.8f, 0.1f)), {1.3f, 0.8f, 0});
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());

    Vector2 size(96, 96);
    // Finds the pixel that shows a given world point, so the checks stay right if the camera or
    // the objects are moved. The point has to be on a visible surface and inside the picture, as
    // the result is not clamped.
    auto at = [&](Vector3 p) {
        Vector2 px = s.viewport.camera.unproject_position(p, size);
        return pixel(img, static_cast<int>(px.x), static_cast<int>(px.y));
    };
    // A point on the front face: centre z 0 plus half of 1.2. Red only has to dominate, because
    // the exact value depends on light and ambient together.
    Rgba box_front = at({-1.3f, 0.8f, 0.6f});
    EXPECT_GT(box_front.r, 180) << describe(box_front);
    EXPECT_LT(box_front.g, 110) << describe(box_front);
    Rgba sphere_front = at({1.3f, 0.8f, 0.5f});
    EXPECT_GT(sphere_front.g, 170) << describe(sphere_front);
    EXPECT_LT(sphere_front.r, 110) << describe(sphere_front);
    // Top corner looks up into the sky, bottom corner down at the ground.
    expect_near(pixel(img, 2, 2), {51, 102, 204, 255}, 3, "sky");
    // The ground colour times 255 is 76.5, 63.75 and 25.5, which rounds to 77, 64 and 26.
    expect_near(pixel(img, 2, 93), {77, 64, 26, 255}, 3, "ground");
}

TEST_P(SceneRender, ShadowOfAFloatingBoxDarkensTheFloorWhereItFalls) {
    // Looking straight down at a floor; the light comes in at 45 degrees from -x, so the box
    // floating 2 units up at the origin throws its shadow 2 units toward +x.
    Scene s(64, {0, 8, 0.001f}, {0, 0, 0});
    // A parallel view 6 units high over 64 pixels gives about 10.7 pixels a unit. The floor point
    // at x 2 lands near column 53, while the floating box covers only columns 27 to 37 and hides
    // neither point that is sampled.
    s.viewport.camera.projection = CameraView::Projection::Orthogonal;
    s.viewport.camera.size = 6;
    s.environment->ambient_light_color = Color(1, 1, 1);
    s.environment->ambient_light_energy = 0.05f;
    // The direction drops one unit for each unit it moves along x. From the box at height 2 it
    // reaches the floor at x 2.
    RenderLight &sun = s.light({1, -1, 0});
    sun.shadow_enabled = true;
    auto floor = std::make_shared<PlaneMesh>();
    floor->set_size({20, 20});
    s.add(floor, material(Color(0.8f, 0.8f, 0.8f)));
    s.add(box({1, 1, 1}), material(Color(0.8f, 0.8f, 0.8f)), {0, 2, 0});
    Vector2 size(64, 64);
    auto at = [&](const Image &img, Vector3 p) {
        Vector2 px = s.viewport.camera.unproject_position(p, size);
        return pixel(img, static_cast<int>(px.x), static_cast<int>(px.y));
    };

    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    // The two points mirror each other about the centre, so without a shadow they get the same
    // light.
    Rgba shaded = at(img, {2, 0, 0}), open = at(img, {-2, 0, 0});
    EXPECT_GT(luminance(open), 120) << describe(open);
    // Asks for less than half the brightness and not for black, since ambient light still reaches
    // the shadow. An open floor at 200 needs a shaded value below 100.
    EXPECT_LT(luminance(shaded) * 2, luminance(open))
        << "shadow " << describe(shaded) << " open " << describe(open);
    EXPECT_TRUE(s.viewport.last_stats().shadow_drawn);

    // A box that casts no shadow, or a light without shadows, leaves the floor evenly lit.
    s.instances[1]->cast_shadow = false;
    img = render(*ctx, s.viewport);
    EXPECT_NEAR(luminance(at(img, {2, 0, 0})), luminance(at(img, {-2, 0, 0})), 3);
    // Casting is switched back on first, so that the next picture depends on the light's own
    // switch alone.
    s.instances[1]->cast_shadow = true;
    sun.shadow_enabled = false;
    img = render(*ctx, s.viewport);
    EXPECT_NEAR(luminance(at(img, {2, 0, 0})), luminance(at(img, {-2, 0, 0})), 3);
    EXPECT_FALSE(s.viewport.last_stats().shadow_drawn);
}

// Three pictures of the same front face: lit from the front, lit from behind, and with the light
// hidden. The last two must match, which shows that light from behind adds nothing to the face.
TEST_P(SceneRender, AFaceTurnedFromTheLightGetsOnlyAmbient) {
    Scene s(64, {0, 0, 5});
    s.environment->ambient_light_color = Color(1, 1, 1);
    s.environment->ambient_light_energy = 0.1f;
    RenderLight &sun = s.light({0, 0, -1});
    s.add(box({2, 2, 2}), material(Color(0.8f, 0.8f, 0.8f)));
    Image lit = render(*ctx, s.viewport);
    ASSERT_FALSE(lit.empty());
    sun.transform = Transform3D::looking_at_from({}, {0, 0, 1});  // now from behind the box
    Image back = render(*ctx, s.viewport);
    sun.visible = false;
    Image ambient_only = render(*ctx, s.viewport);
    EXPECT_GT(luminance(pixel(lit, 32, 32)), luminance(pixel(back, 32, 32)) + 80);
    EXPECT_NEAR(luminance(pixel(back, 32, 32)), luminance(pixel(ambient_only, 32, 32)), 2);
    // Stored without any encoding, 0.1 times 0.8 would be about 20 of 255. Passing 40 therefore
    // also needs dark values to be lifted on output, as sRGB encoding does.
    EXPECT_GT(luminance(pixel(ambient_only, 32, 32)), 40);  // ambient 0.1 of a light grey
}

// The spheres share mesh, albedo and distance and differ only in emission. No light is added, so
// the plain one shows ambient alone.
TEST_P(SceneRender, EmissionIsBrighterThanItsUnlitTwin) {
    Scene s(64, {0, 0, 6});
    s.environment->ambient_light_color = Color(1, 1, 1);
    s.environment->ambient_light_energy = 0.2f;
    auto plain = material(Color(0.3f, 0.3f, 0.6f));
    auto glowing = material(Color(0.3f, 0.3f, 0.6f));
    glowing->emission_enabled = true;
    glowing->emission = Color(0.3f, 0.3f, 0.6f);
    // The multiplier scales the emission colour: 0.3 times 2 is 0.6 in red and green, and 0.6
    // times 2 is 1.2 in blue, all added to what the plain twin shows.
    glowing->emission_energy_multiplier = 2.0f;
    auto sphere = std::make_shared<SphereMesh>();
    s.add(sphere, plain, {-1.2f, 0, 0});
    s.add(sphere, glowing, {1.2f, 0, 0});
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    Vector2 size(64, 64);
    Vector2 a = s.viewport.camera.unproject_position({-1.2f, 0, 0.5f}, size);
    Vector2 b = s.viewport.camera.unproject_position({1.2f, 0, 0.5f}, size);
    Rgba dim = pixel(img, int(a.x), int(a.y)), bright = pixel(img, int(b.x), int(b.y));
    EXPECT_GT(luminance(bright), luminance(dim) + 40) << describe(dim) << " " << describe(bright);
}

// Runs the same scene with the flag off and on, so the wall is shown to hide the marker in the
// ordinary case. A new Scene each time keeps the two runs apart.
TEST_P(SceneRender, NoDepthTestMaterialShowsThroughAWall) {
    for (bool through : {false, true}) {
        Scene s(64, {0, 0, 6});
        s.add(box({4, 4, 0.2f}), material(Color(0.5f, 0.5f, 0.5f), true), {0, 0, 0});
        auto marker = material(Color(1, 0, 0), true);
        // Ignoring depth is not enough by itself: the marker must also be drawn after the wall.
        // The wall is nearer, so if it came later it would pass the depth test and paint over the
        // marker.
        marker->no_depth_test = through;
        s.add(box({0.5f, 0.5f, 0.5f}), marker, {0, 0, -2});
        Image img = render(*ctx, s.viewport);
        ASSERT_FALSE(img.empty());
        Rgba c = pixel(img, 32, 32);
        if (through)
            expect_near(c, {255, 0, 0, 255}, 2, "marker over the wall");
        else
            expect_near(c, {128, 128, 128, 255}, 2, "wall hides the marker");
    }
}

TEST_P(SceneRender, FarRangeKeepsDepthOrderMillionsOfUnitsAway) {
    // Two planes 1000 units apart at 3,000,000 units: a 24-bit buffer with the usual mapping
    // cannot tell them apart, reversed float or logarithmic depth can.
    Scene s(32, {0, 0, 0}, {0, 0, -1});
    // The range from 0.05 to 4,000,000 is a ratio of 80 million, and depth order has to hold at
    // both ends of it in one picture.
    s.viewport.camera.near = 0.05f;
    s.viewport.camera.far = 4000000.0f;
    // The wall is so wide that it fills the view even at 3,000,000 units: its edge lies 2,000,000
    // to the side. The corner pixel therefore shows a wall and not the background.
    auto wall = box({4000000, 4000000, 10});
    s.add(wall, material(Color(1, 0, 0), true), {0, 0, -3000000.0f});
    s.add(wall, material(Color(0, 1, 0), true), {0, 0, -2999000.0f});
    // And two small quads close to the near plane.
    auto tile = box({0.02f, 0.02f, 0.001f});
    s.add(tile, material(Color(0, 0, 1), true), {0, 0, -0.08f});
    // The yellow tile is added after the blue one but lies 0.005 farther away, so the order of
    // adding would leave yellow on top and only depth gives blue. Both tiles are small enough to
    // leave the corner to the walls.
    s.add(tile, material(Color(1, 1, 0), true), {0, 0, -0.085f});
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    // The corner is used for the walls and the centre for the tiles, because the tiles cover the
    // middle of the picture.
    expect_near(pixel(img, 2, 2), {0, 255, 0, 255}, 2, "nearer far wall");
    expect_near(pixel(img, 16, 16), {0, 0, 255, 255}, 2, "nearer tile");
}

// Two routes to the same result: the left square is half transparent through its material, the
// right one through its instance. Both must give the same colour over the blue wall.
TEST_P(SceneRender, AlphaBlendAndPerInstanceTransparencyMixWithWhatIsBehind) {
    Scene s(32, {0, 0, 5});
    s.add(box({10, 10, 0.1f}), material(Color(0, 0, 1), true), {0, 0, -1});
    auto white = material(Color(1, 1, 1, 0.5f), true);
    white->transparency = StandardMaterial::Transparency::Alpha;
    s.add(box({1, 1, 0.1f}), white, {-1, 0, 0});
    // This material keeps its alpha at 1 and sets no transparency mode, so the instance's value
    // alone has to make the surface blend.
    RenderInstance &faded = s.add(box({1, 1, 0.1f}), material(Color(1, 1, 1), true), {1, 0, 0});
    faded.transparency = 0.5f;
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    Vector2 size(32, 32);
    for (float x : {-1.0f, 1.0f}) {
        Vector2 px = s.viewport.camera.unproject_position({x, 0, 0.05f}, size);
        // Half white over blue, blended in the stored (sRGB) values.
        expect_near(pixel(img, int(px.x), int(px.y)), {128, 128, 255, 255}, 3, "half white");
    }
}

// Both surfaces let the one behind show through, so the colour on top tells which was drawn last.
TEST_P(SceneRender, HigherRenderPriorityDrawsLaterAmongTransparentSurfaces) {
    Scene s(32, {0, 0, 5});
    auto red = material(Color(1, 0, 0, 0.8f), true);
    red->transparency = StandardMaterial::Transparency::Alpha;
    auto green = material(Color(0, 1, 0, 0.8f), true);
    green->transparency = StandardMaterial::Transparency::Alpha;
    // Green is nearer, so depth order alone would draw it last; priority puts red on top.
    s.add(box({2, 2, 0.01f}), red, {0, 0, 0});
    s.add(box({2, 2, 0.01f}), green, {0, 0, 0.5f});
    // Set after the instance was added, so the renderer has to use the value the material holds at
    // the time of drawing.
    red->set_render_priority(1);
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    Rgba c = pixel(img, 16, 16);
    // Red drawn last gives 0.8 red and 0.8 times 0.2 = 0.16 green, about 204 against 41. The
    // opposite order swaps the two numbers.
    EXPECT_GT(c.r, c.g * 2) << describe(c);
}

// The camera is under the plane and sees its back. When that is culled, the black background
// shows; otherwise the plane's yellow does.
TEST_P(SceneRender, BackFacesAreCulledUnlessTheMaterialDrawsBothFaces) {
    for (CullMode cull : {CullMode::Back, CullMode::Disabled}) {
        Scene s(32, {0, -3, 0.01f}, {0, 0, 0});  // under a plane that faces up
        auto m = material(Color(1, 1, 0), true);
        m->cull = cull;
        auto plane = std::make_shared<PlaneMesh>();
        s.add(plane, m);
        Image img = render(*ctx, s.viewport);
        ASSERT_FALSE(img.empty());
        Rgba c = pixel(img, 16, 16);
        if (cull == CullMode::Back)
            expect_near(c, {0, 0, 0, 255}, 2, "culled");
        else
            expect_near(c, {255, 255, 0, 255}, 2, "both faces");
    }
}

// A black wall in white fog puts the two outcomes at opposite ends of the range. The wall is
// unshaded, so fog has to apply to surfaces that take no light as well.
TEST_P(SceneRender, FogFadesDistantSurfacesToTheFogColour) {
    Scene s(32, {0, 0, 0}, {0, 0, -1});
    s.environment->fog_enabled = true;
    s.environment->fog_light_color = Color(1, 1, 1);
    s.environment->fog_density = 0.05f;
    // Its near face is 199.5 units away, and times the density 0.05 that is about 10. Under an
    // exponential falloff only e^-10, about 0.00005, of the wall's own colour would remain.
    s.add(box({1000, 1000, 1}), material(Color(0, 0, 0), true), {0, 0, -200});
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    expect_near(pixel(img, 16, 16), {255, 255, 255, 255}, 3, "fogged far wall");
    s.environment->fog_enabled = false;
    // The same scene drawn again with only the flag changed, so the white of the first picture
    // must have come from the fog.
    img = render(*ctx, s.viewport);
    expect_near(pixel(img, 16, 16), {0, 0, 0, 255}, 3, "clear far wall");
}

// Maps one texture by the plane's own coordinates and then by world position. The plane is placed
// so that both give the same picture, and one set of expected colours serves both runs.
TEST_P(SceneRender, AlbedoTexturePlainAndTriplanar) {
    // Two texels side by side: red on the left, blue on the right.
    auto tex = Texture::from_rgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    ASSERT_TRUE(tex);
    // With filtering off a sample takes one texel's colour unmixed, so pure red and pure blue can
    // be expected.
    tex->set_filter(false);
    for (bool triplanar : {false, true}) {
        Scene s(32, {0, 5, 0.001f}, {0, 0, 0});
        s.viewport.camera.projection = CameraView::Projection::Orthogonal;
        // The view is 1 unit high and wide, exactly the plane's size, so the 32 columns span world
        // x from 0 to 1. Column 8 lies near 0.27, in the red half, and column 24 near 0.77, in the
        // blue.
        s.viewport.camera.size = 1;
        auto m = material(Color(1, 1, 1), true);
        m->albedo_texture = tex;
        m->uv1_world_triplanar = triplanar;
        auto plane = std::make_shared<PlaneMesh>();
        plane->set_size({1, 1});
        // Centred on x 0.5 so world x runs 0..1 across it, as the plane's own u does.
        s.add(plane, m, {0.5f, 0, 0});
        // The scene was made looking at the origin, so the camera is moved over the plane's
        // centre. The tiny z offset keeps the view from being exactly vertical, where an up vector
        // along y would give no sideways axis.
        s.viewport.camera.transform = Transform3D::looking_at_from({0.5f, 5, 0.001f}, {0.5f, 0, 0});
        Image img = render(*ctx, s.viewport);
        ASSERT_FALSE(img.empty());
        expect_near(pixel(img, 8, 16), {255, 0, 0, 255}, 2, triplanar ? "triplanar left" : "left");
        expect_near(pixel(img, 24, 16), {0, 0, 255, 255}, 2,
                    triplanar ? "triplanar right" : "right");
    }
}

// Draws once with the defaults written in the shader and once with values set from outside. The
// default charge of 0 makes the first picture black although the default colour is red.
TEST_P(SceneRender, ShaderMaterialTakesNamedParameters) {
    std::string error;
    auto shader = Shader::from_code(R"(
render_mode unshaded;
uniform vec4 portal_color = vec4(1.0, 0.0, 0.0, 1.0);
uniform float charge = 0.0;
void fragment() { ALBEDO = portal_color.rgb * charge; }
)",
                                    &error);
    ASSERT_TRUE(shader) << error;
    auto m = std::make_shared<ShaderMaterial>(shader);
    Scene s(32);
    s.add(box({3, 3, 0.1f}), m);
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    expect_near(pixel(img, 16, 16), {0, 0, 0, 255}, 2, "charge 0");
    // The return value is asserted, so a name or type that is refused stops the test here and not
    // at a puzzling colour later. The scene shares this material and shows the new values on the
    // next render.
    ASSERT_TRUE(m->set_shader_parameter("portal_color", Color(0, 1, 0.5f, 1)));
    ASSERT_TRUE(m->set_shader_parameter("charge", 1));  // an int is taken as a float
    img = render(*ctx, s.viewport);
    // With a charge of 1 the colour passes unchanged: 0.5 times 255 rounds to 128.
    expect_near(pixel(img, 16, 16), {0, 255, 128, 255}, 2, "charged");
}

TEST_P(SceneRender, ShaderThatFailsToCompileDrawsMagentaAndReportsWhy) {
    auto shader = Shader::from_code("void fragment() { ALBEDO = undefined_name; }");
    // Creating the shader succeeds although its body uses an unknown name. The error comes up only
    // when the material is drawn, and is then read from the renderer.
    ASSERT_TRUE(shader);
    Scene s(32);
    s.add(box({3, 3, 0.1f}), std::make_shared<ShaderMaterial>(shader));
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    // The box must still be drawn, in magenta, so a broken shader is visible in the scene instead
    // of leaving a hole.
    expect_near(pixel(img, 16, 16), {255, 0, 255, 255}, 2, "error material");
    EXPECT_NE(ctx->renderer().last_shader_error().find("undefined_name"), std::string::npos)
        << ctx->renderer().last_shader_error();
}

// Three boxes stand at x -2, 0 and 2, and each must show its own colour although they share one
// mesh and one material.
TEST_P(SceneRender, MultiMeshDrawsEachInstanceWithItsColour) {
    Scene s(48, {0, 0, 8});
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(box({0.8f, 0.8f, 0.8f}));
    // The count comes first because the setters below address instances by index, here 0 to 2.
    mm->set_instance_count(3);
    const Color colors[3] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        mm->set_instance_transform(i, Transform3D::from_origin({(i - 1) * 2.0f, 0, 0}));
        mm->set_instance_color(i, colors[i]);
    }
    // No mesh of its own is given; the multimesh supplies it. The white albedo leaves the instance
    // colours unchanged when the two are multiplied.
    RenderInstance &inst = s.add(nullptr, material(Color(1, 1, 1), true));
    inst.multimesh = mm;
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    Vector2 size(48, 48);
    for (int i = 0; i < 3; ++i) {
        Vector2 px = s.viewport.camera.unproject_position({(i - 1) * 2.0f, 0, 0.4f}, size);
        Rgba c = pixel(img, int(px.x), int(px.y));
        expect_near(c,
                    {int(colors[i].r * 255), int(colors[i].g * 255), int(colors[i].b * 255), 255},
                    2, "instance");
    }
    // One call for three boxes shows that they were drawn as instances and not one after another.
    EXPECT_EQ(s.viewport.last_stats().draw_calls, 1);
}

TEST_P(SceneRender, VertexColouredLinesDrawUnshaded) {
    auto lines = std::make_shared<Mesh>();
    MeshArrays a;
    // Each pair of vertices is one line: the first pair runs along x, the second along y. Both
    // ends of a line share a colour, so there is no gradient along it.
    a.vertices = {{-2, 0, 0}, {2, 0, 0}, {0, -2, 0}, {0, 2, 0}};
    a.colors = {Color(1, 0, 0), Color(1, 0, 0), Color(0, 1, 0), Color(0, 1, 0)};
    ASSERT_TRUE(lines->add_surface_from_arrays(PrimitiveType::Lines, a));
    auto m = material(Color(1, 1, 1), true);
    // Makes the colours stored in the mesh count; the material's white then leaves them as they
    // are.
    m->vertex_color_use_as_albedo = true;
    // An odd size puts the centre of the view in the middle of pixel 16, so each line falls on a
    // row or column and not on the border between two.
    Scene s(33, {0, 0, 5});
    s.add(lines, m);
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    // Somewhere along the horizontal line's row there is a red pixel, and green in the column.
    bool red = false, green = false;
    for (int i = 0; i < 33; ++i) {
        // Looks one pixel to either side as well, since rules for drawing thin lines may shift
        // them by one.
        for (int d = -1; d <= 1; ++d) {
            // The index runs from 4 to 4 + 32 / 4 = 12, so the search stays clear of the crossing
            // at 16, where the other line's colour could be found. One hit on each line is enough.
            Rgba h = pixel(img, 4 + i / 4, 16 + d), v = pixel(img, 16 + d, 4 + i / 4);
            red |= h.r > 200 && h.g < 40;
            green |= v.g > 200 && v.r < 40;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
}

// The picture is 8 by 4 with its first two rows red and the last two blue, so the horizon should
// fall on the border between them.
TEST_P(SceneRender, PanoramaSkyMapsItsTopHalfAboveTheHorizon) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            bool top = y < 2;
            px.insert(px.end(), {uint8_t(top ? 255 : 0), 0, uint8_t(top ? 0 : 255), 255});
        }
    Scene s(32, {0, 0, 0}, {0, 0, -1});
    s.environment->background_mode = Environment::Background::Sky;
    s.environment->sky_mode = Environment::SkyMode::Panorama;
    s.environment->sky_panorama = Texture::from_rgba(8, 4, px);
    // Filtering would mix red and blue near that border; without it each direction gives one pure
    // colour.
    s.environment->sky_panorama->set_filter(false);
    Image img = render(*ctx, s.viewport);
    ASSERT_FALSE(img.empty());
    // The camera is level, which puts the horizon at row 16 of 32. Row 4 is well above it and row
    // 28 as far below.
    expect_near(pixel(img, 16, 4), {255, 0, 0, 255}, 2, "upper sky");
    expect_near(pixel(img, 16, 28), {0, 0, 255, 255}, 2, "lower sky");
}

INSTANTIATE_TEST_SUITE_P(Contexts, SceneRender,
                         ::testing::Values(GlKind::Desktop, GlKind::Gles, GlKind::LogDepth),
                         [](const auto &info) {
                             // Each listed kind needs a name of its own here, made of letters,
                             // digits or underscores, because it becomes part of the test's name.
                             switch (info.param) {
                                 case GlKind::Desktop:
                                     return std::string("Desktop");
                                 case GlKind::Gles:
                                     return std::string("Gles");
                                 default:
                                     return std::string("LogDepth");
                             }
                         });
