// Frame time of a course-sized 3D scene (2,000 objects: boxes, cylinders, tori and spheres in a
// few materials, one shadowed sun, sky and fog) drawn off-screen through SDL's offscreen driver:
// straight through the renderer, paired with bare GL drawing the same meshes into a target of
// the same size and sampling, and as scene nodes drawn by the tree's main loop. Frames are
// measured warmed (shaders compiled, buffers made) and read back, so each is finished.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "bare_gl.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/render/box_mesh.h"
#include "engine/render/camera_3d.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/render_context.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/torus_mesh.h"
#include "engine/render/viewport.h"
#include "engine/render/world_environment.h"
#include "paired.h"

using namespace engine;

namespace {

constexpr int WIDTH = 960, HEIGHT = 540;

// Many entries point to the same few meshes and materials; only the transform belongs to the
// entry.
struct Placed {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    Transform3D transform;
};

// Rows of 50 objects 4 units apart, running away from the camera.
std::vector<Placed> course_objects(int objects) {
    auto box = std::make_shared<BoxMesh>();
    box->set_size({2, 0.4f, 2});
    auto cyl = std::make_shared<CylinderMesh>();
    cyl->set_radial_segments(32);
    auto torus = std::make_shared<TorusMesh>();
    torus->set_rings(48);
    torus->set_ring_segments(8);
    auto sphere = std::make_shared<SphereMesh>();
    sphere->set_radial_segments(20);
    sphere->set_rings(10);
    std::vector<std::shared_ptr<Mesh>> meshes = {box, cyl, torus, sphere};
    std::vector<std::shared_ptr<Material>> materials;
    // Odd materials are metallic and the last is translucent, so the scene has both opaque and
    // blended draws. Red rises and blue falls with i, from (0.2, 0.5, 0.8) to (0.7, 0.5, 0.3).
    for (int i = 0; i < 6; ++i) {
        auto m = std::make_shared<StandardMaterial>();
        m->albedo_color = Color(0.2f + 0.1f * i, 0.5f, 0.8f - 0.1f * i);
        m->metallic = i % 2 ? 0.75f : 0.0f;
        m->roughness = 0.38f;
        if (i == 5) {
            m->transparency = StandardMaterial::Transparency::Alpha;
            m->albedo_color.a = 0.6f;
        }
        materials.push_back(m);
    }
    // Reseeding on every call gives the same heights each time. The paired benchmark calls this
    // once for each side and relies on getting identical scenes.
    std::srand(7);
    std::vector<Placed> out;
    // The mesh changes with every object and the material with every fourth, so the combinations
    // repeat after 24. Object 57 is at x = -72, z = -4, a cylinder in material 2. With 2,000
    // objects there are 40 rows, reaching z = -156, and 332 objects are translucent.
    for (int i = 0; i < objects; ++i) {
        float x = static_cast<float>(i % 50) * 4.0f - 100.0f;
        float z = -static_cast<float>(i / 50) * 4.0f;
        out.push_back({meshes[i % meshes.size()], materials[(i / 4) % materials.size()],
                       Transform3D::from_origin({x, static_cast<float>(std::rand() % 5), z})});
    }
    return out;
}

std::shared_ptr<Environment> course_environment() {
    auto env = std::make_shared<Environment>();
    env->background_mode = Environment::Background::Sky;
    env->ambient_light_color = Color(0.9f, 0.95f, 1.0f);
    env->ambient_light_energy = 0.5f;
    env->fog_enabled = true;
    env->fog_density = 0.002f;
    return env;
}

const Transform3D CAMERA = Transform3D::looking_at_from({0, 30, 60}, {0, 0, -40});
const Transform3D SUN = Transform3D::looking_at_from({}, Vector3(-0.4f, -1, -0.3f).normalized());

// Returns null after marking the benchmark as skipped, so callers must return at once, before any
// GL call. Vsync is off so that frame times aren't rounded up to the display's refresh.
std::unique_ptr<RenderContext> open_context(benchmark::State &state) {
    RenderContextOptions options;
    options.hidden = true;
    options.vsync = false;
    options.width = WIDTH;
    options.height = HEIGHT;
    std::string error;
    auto ctx = RenderContext::create(options, &error);
    if (!ctx) state.SkipWithError(error.c_str());
    return ctx;
}

// The world is given the addresses of the sun and of each instance. The instances are allocated
// one by one so that their addresses hold while the vector grows, and the scene itself must not be
// moved once built.
struct CourseScene {
    Viewport viewport;
    std::vector<std::unique_ptr<RenderInstance>> instances;
    RenderLight sun;

    CourseScene(int objects, bool shadowed) {
        viewport.set_size(WIDTH, HEIGHT);
        // Two samples per pixel, as in BareCourse's buffers; change both together or the ratio
        // compares different work.
        viewport.set_msaa(Viewport::Msaa::X2);
        viewport.set_update_mode(Viewport::UpdateMode::Always);
        viewport.camera.far = 200000.0f;
        viewport.camera.transform = CAMERA;
        viewport.get_world()->set_environment(course_environment());
        sun.transform = SUN;
        sun.energy = 1.3f;
        sun.shadow_enabled = shadowed;
        viewport.get_world()->add_light(&sun);
        for (const Placed &p : course_objects(objects)) {
            auto inst = std::make_unique<RenderInstance>();
            inst->mesh = p.mesh;
            inst->material_override = p.material;
            inst->transform = p.transform;
            viewport.get_world()->add_instance(inst.get());
            instances.push_back(std::move(inst));
        }
    }
};

// Run before timing starts, by the paired benchmark on both of its sides and by the node benchmark
// on its whole loop.
constexpr int WARM_FRAMES = 3;

// The same meshes drawn with plain GL: one lit program, one draw per object, into a 2x
// multisampled target that is resolved and read back like the viewport's.
class BareCourse {
public:
    BareCourse(const std::vector<Placed> &objects, bool gles) : _gl(gles) {
        for (const Placed &p : objects) _gl.add(*p.mesh, 0, p.transform.to_glm(), p.material.get());
        // Two framebuffers are needed because glReadPixels can't read a multisampled one: the
        // first holds the 2x colour and depth that are drawn into, the second a plain texture the
        // colour is resolved to.
        glGenRenderbuffers(2, _buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, _buffers[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 2, GL_RGBA8, WIDTH, HEIGHT);
        glBindRenderbuffer(GL_RENDERBUFFER, _buffers[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 2, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
        glGenFramebuffers(2, _fbos);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbos[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  _buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  _buffers[1]);
        glGenTextures(1, &_resolved);
        glBindTexture(GL_TEXTURE_2D, _resolved);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, WIDTH, HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbos[1]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _resolved, 0);
        ok = _gl.linked() && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Four bytes per pixel, 2,073,600 in all. Rows are a multiple of four bytes, so GL's
        // default packing adds no padding that would overrun this.
        _pixels.resize(std::size_t(WIDTH) * HEIGHT * 4);
    }

    // Needs the GL context still current, so a BareCourse must be destroyed before its context.
    ~BareCourse() {
        glDeleteFramebuffers(2, _fbos);
        glDeleteRenderbuffers(2, _buffers);
        glDeleteTextures(1, &_resolved);
    }

    void draw(const glm::mat4 &view_projection, const Vector3 &to_light) {
        glBindFramebuffer(GL_FRAMEBUFFER, _fbos[0]);
        glViewport(0, 0, WIDTH, HEIGHT);
        _gl.draw(view_projection, to_light);
        // Resolves the samples. The source and target rectangles have the same size, as a blit
        // from a multisampled buffer requires. Depth isn't copied because only the colour is read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbos[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _fbos[1]);
        glBlitFramebuffer(0, 0, WIDTH, HEIGHT, 0, 0, WIDTH, HEIGHT, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbos[1]);
        // Reading into client memory blocks until the GPU has finished the frame, so its work
        // falls within the time measured, as get_image() does for the project's side.
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        benchmark::DoNotOptimize(_pixels.data());
    }

    // To be checked after construction and before draw(); the benchmark skips itself when this is
    // false.
    bool ok = false;

private:
    velmora_bench::BareGl _gl;
    GLuint _buffers[2] = {}, _fbos[2] = {}, _resolved = 0;
    std::vector<unsigned char> _pixels;
};

void BM_CourseSceneFrameVsBareGl(benchmark::State &state) {
    // Declared first so that it is destroyed last, after the scene and the bare course have
    // released their GL objects.
    auto ctx = open_context(state);
    if (!ctx) return;
    const int objects = static_cast<int>(state.range(0));
    CourseScene scene(objects, state.range(1) != 0);
    BareCourse bare(course_objects(objects), ctx->is_gles());
    if (!bare.ok) {
        state.SkipWithError("the bare GL program or target could not be made");
        return;
    }
    const CameraView &camera = scene.viewport.camera;
    // Computed once, from the viewport's own camera, since nothing moves: both sides draw the same
    // view.
    glm::mat4 view_projection =
        camera.projection_matrix(float(WIDTH) / float(HEIGHT), false) * camera.view_matrix();
    // The sun shines along its negative z axis, so positive z points back towards it, which is the
    // direction the bare program is given.
    Vector3 to_light = SUN.basis.z.normalized();
    // Simulated time, moved on by a sixtieth per frame however long the frame really took.
    double time = 0.0;
    auto project_frame = [&] {
        scene.viewport.draw(ctx->renderer(), time);
        time += 1.0 / 60.0;
        // Reading the picture back waits for the frame to finish before the clock stops.
        auto image = scene.viewport.get_image();
        benchmark::DoNotOptimize(image);
    };
    for (int i = 0; i < WARM_FRAMES; ++i) {
        project_frame();
        bare.draw(view_projection, to_light);
    }
    // Created after the warm-up, so those slower first frames enter neither total.
    velmora_bench::Paired paired;
    for (auto _ : state) {
        // The benchmark's own time covers the project's frame alone; the bare frame counts only in
        // the paired figures.
        state.SetIterationTime(paired.project(project_frame));
        paired.baseline([&] { bare.draw(view_projection, to_light); });
    }
    // Here the ratio is project over baseline: 1.5 means a frame takes one and a half times as
    // long as in bare GL.
    paired.report(state, "x_bare_gl", false);
    state.counters["draw_calls"] = scene.viewport.last_stats().draw_calls;
    state.counters["instances"] = scene.viewport.last_stats().instances;
}

// The same course as nodes: a whole main-loop iteration, the draw phase included.
void BM_CourseSceneNodesFrame(benchmark::State &state) {
    auto ctx = open_context(state);
    if (!ctx) return;
    ManualClock clock;
    SceneTree tree(clock);
    auto *view = tree.root()->create_child<SubViewport>("Course");
    view->set_size(WIDTH, HEIGHT);
    view->set_msaa(SubViewport::Msaa::X2);
    view->set_update_mode(SubViewport::UpdateMode::Always);
    view->create_child<WorldEnvironment>("Environment")->set_environment(course_environment());
    auto *camera = view->create_child<Camera3D>("Camera");
    camera->set_far(200000.0f);
    camera->set_transform(CAMERA);
    auto *sun = view->create_child<DirectionalLight3D>("Sun");
    sun->set_transform(SUN);
    sun->set_energy(1.3f);
    // Shadows are always on here, so the figures compare with the paired benchmark's run whose
    // second argument is 1.
    sun->set_shadow_enabled(true);
    auto *course = view->create_child<Node3D>("Objects");
    for (const Placed &p : course_objects(static_cast<int>(state.range(0)))) {
        auto *mesh = new MeshInstance3D();
        mesh->set_mesh(p.mesh);
        mesh->set_material_override(p.material);
        mesh->set_transform(p.transform);
        course->add_child(mesh);
    }
    // The picture is read back inside the timed loop, so an iteration includes waiting for the GPU
    // as well as the tree's own work.
    auto frame = [&] {
        clock.advance(1.0 / 60.0);
        tree.iterate(1.0 / 60.0);
        auto image = view->get_image();
        benchmark::DoNotOptimize(image);
    };
    for (int i = 0; i < WARM_FRAMES; ++i) frame();
    for (auto _ : state) frame();
    state.counters["draw_calls"] = view->viewport().last_stats().draw_calls;
    state.counters["frames"] = view->frames_drawn();
}

}  // namespace

// Objects, and whether the sun casts shadows (the goal is set with them).
BENCHMARK(BM_CourseSceneFrameVsBareGl)
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5);
// Wall-clock time, because waiting for a frame to finish doesn't show up fully as CPU time of this
// thread.
BENCHMARK(BM_CourseSceneNodesFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
