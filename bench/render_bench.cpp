// Frame time of a course-sized 3D scene (2,000 objects: boxes, cylinders, tori and spheres in a
// few materials, one shadowed sun, sky and fog) drawn off-screen through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/render/box_mesh.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/torus_mesh.h"
#include "engine/render/viewport.h"

using namespace engine;

namespace {

struct CourseScene {
    Viewport viewport;
    std::vector<std::unique_ptr<RenderInstance>> instances;
    RenderLight sun;

    explicit CourseScene(int objects) {
        viewport.set_size(960, 540);
        viewport.set_msaa(Viewport::Msaa::X2);
        viewport.set_update_mode(Viewport::UpdateMode::Always);
        viewport.camera.far = 200000.0f;
        viewport.camera.transform = Transform3D::looking_at_from({0, 30, 60}, {0, 0, -40});
        auto env = std::make_shared<Environment>();
        env->background_mode = Environment::Background::Sky;
        env->ambient_light_color = Color(0.9f, 0.95f, 1.0f);
        env->ambient_light_energy = 0.5f;
        env->fog_enabled = true;
        env->fog_density = 0.002f;
        viewport.get_world()->set_environment(env);
        sun.transform = Transform3D::looking_at_from({}, Vector3(-0.4f, -1, -0.3f).normalized());
        sun.energy = 1.3f;
        sun.shadow_enabled = true;
        viewport.get_world()->add_light(&sun);

        std::vector<std::shared_ptr<Mesh>> meshes;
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
        meshes = {box, cyl, torus, sphere};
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
        for (int i = 0; i < objects; ++i) {
            auto inst = std::make_unique<RenderInstance>();
            inst->mesh = meshes[i % meshes.size()];
            inst->material_override = materials[(i / 4) % materials.size()];
            float x = static_cast<float>(i % 50) * 4.0f - 100.0f;
            float z = -static_cast<float>(i / 50) * 4.0f;
            inst->transform = Transform3D::from_origin({x, static_cast<float>(std::rand() % 5), z});
            viewport.get_world()->add_instance(inst.get());
            instances.push_back(std::move(inst));
        }
    }
};

void BM_CourseSceneFrame(benchmark::State &state) {
    RenderContextOptions options;
    options.hidden = true;
    options.vsync = false;
    options.width = 960;
    options.height = 540;
    std::string error;
    auto ctx = RenderContext::create(options, &error);
    if (!ctx) {
        state.SkipWithError(error.c_str());
        return;
    }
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

}  // namespace

BENCHMARK(BM_CourseSceneFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
