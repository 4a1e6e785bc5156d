// Frame time of a course-sized 3D scene (2,000 objects: boxes, cylinders, tori and spheres in a
// few materials, one shadowed sun, sky and fog) drawn off-screen through SDL's offscreen driver:
// once straight through the renderer, once as scene nodes drawn by the tree's main loop.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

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

using namespace engine;

namespace {

constexpr int WIDTH = 960, HEIGHT = 540;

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
    std::srand(7);
    std::vector<Placed> out;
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

struct CourseScene {
    Viewport viewport;
    std::vector<std::unique_ptr<RenderInstance>> instances;
    RenderLight sun;

    explicit CourseScene(int objects) {
        viewport.set_size(WIDTH, HEIGHT);
        viewport.set_msaa(Viewport::Msaa::X2);
        viewport.set_update_mode(Viewport::UpdateMode::Always);
        viewport.camera.far = 200000.0f;
        viewport.camera.transform = CAMERA;
        viewport.get_world()->set_environment(course_environment());
        sun.transform = SUN;
        sun.energy = 1.3f;
        sun.shadow_enabled = true;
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

void BM_CourseSceneFrame(benchmark::State &state) {
    auto ctx = open_context(state);
    if (!ctx) return;
    CourseScene scene(static_cast<int>(state.range(0)));
    double time = 0.0;
    for (auto _ : state) {
        scene.viewport.draw(ctx->renderer(), time);
        time += 1.0 / 60.0;
        // Reading the picture back waits for the frame to finish before the clock stops.
        auto image = scene.viewport.get_image();
        benchmark::DoNotOptimize(image);
    }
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
    sun->set_shadow_enabled(true);
    auto *course = view->create_child<Node3D>("Objects");
    for (const Placed &p : course_objects(static_cast<int>(state.range(0)))) {
        auto *mesh = new MeshInstance3D();
        mesh->set_mesh(p.mesh);
        mesh->set_material_override(p.material);
        mesh->set_transform(p.transform);
        course->add_child(mesh);
    }
    for (auto _ : state) {
        clock.advance(1.0 / 60.0);
        tree.iterate(1.0 / 60.0);
        auto image = view->get_image();
        benchmark::DoNotOptimize(image);
    }
    state.counters["draw_calls"] = view->viewport().last_stats().draw_calls;
    state.counters["frames"] = view->frames_drawn();
}

}  // namespace

BENCHMARK(BM_CourseSceneFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CourseSceneNodesFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
