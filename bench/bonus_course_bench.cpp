// Frame time of the bonus course, the largest fixed course, at 1280 x 720 off-screen through
// SDL's offscreen driver: the game's whole frame (the baked scene loaded and instanced as the
// current page under the services the ball uses, physics, processing and the draw, read back)
// paired with bare GL drawing the same meshes, one draw per surface of every visible instance
// of the course's 3D world, from the same camera into a target of the same size, also read back.
// Two views: the player's camera at the Start, and one above the course that sees all of it.
// Needs the baked course (the default build target makes it).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "bare_gl.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/render/camera_3d.h"
#include "engine/render/render_context.h"
#include "engine/render/render_instance.h"
#include "engine/render/render_light.h"
#include "engine/render/standard_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_registration.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "paired.h"

namespace {

using namespace velmora;
using engine::Vector3;

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int BONUS_COURSE = 37;
constexpr int WARM_FRAMES = 90;

// The course as the game shows it: the baked scene as the current page of a tree whose root
// is the off-screen view, with a fresh user folder and the services the ball looks up.
struct BonusRig {
    engine::ManualClock clock;
    std::string folder;
    std::unique_ptr<engine::SceneTree> tree;
    engine::SubViewport *view = nullptr;
    std::unique_ptr<engine::Input> input;
    std::string error;

    BonusRig() {
        folder = (std::filesystem::temp_directory_path() / "velmora_bonus_bench_XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        setenv("VELMORA_USER_DIR", folder.c_str(), 1);
        register_game_resources();
        auto root = std::make_unique<engine::SubViewport>();
        view = root.get();
        view->set_size(WIDTH, HEIGHT);
        view->set_update_mode(engine::SubViewport::UpdateMode::Always);
        tree = std::make_unique<engine::SceneTree>(clock, std::move(root));
        auto add = [&](const std::string &name, engine::Node *service) {
            service->set_name(name);
            tree->services().add(name, service);
            tree->root()->add_child(service);
        };
        auto *settings = new GameSettings();
        add("GameSettings", settings);
        input = std::make_unique<engine::Input>(*tree, &settings->input_map());
        add(InputManager::SERVICE_NAME, new InputManager());
        add("LevelManager", new LevelManager());
        const std::string path(LevelManager::LEVEL_SCENE_PATHS[BONUS_COURSE]);
        auto packed = engine::ResourceLoader::instance().load_scene(path);
        engine::Node *course = packed ? packed->instantiate() : nullptr;
        if (!course) {
            error = "the bonus course is not baked: " + path;
            return;
        }
        tree->root()->add_child(course);
        tree->set_current_scene(course);
    }
    ~BonusRig() {
        input.reset();
        tree.reset();
        std::filesystem::remove_all(folder);
    }

    void frame() {
        clock.advance(engine::SceneTree::PHYSICS_STEP);
        tree->iterate(engine::SceneTree::PHYSICS_STEP);
    }
};

// A camera above the course, looking down at its middle from the side, far enough back that
// the whole course is in the picture.
engine::Camera3D *overview_camera(engine::SubViewport &view) {
    engine::AABB bounds;
    bool first = true;
    for (const engine::RenderInstance *instance : view.get_world()->instances()) {
        if (!instance->visible || !instance->mesh) continue;
        const engine::AABB box = instance->get_world_aabb();
        bounds = first ? box : bounds.merge(box);
        first = false;
    }
    const Vector3 centre = bounds.position + bounds.size * 0.5f;
    const float reach = std::max(bounds.size.length(), 1.0f);
    auto *camera = view.create_child<engine::Camera3D>("OverviewCamera");
    camera->set_perspective(60.0f, 0.5f, reach * 4.0f);
    camera->set_transform(engine::Transform3D::looking_at_from(
        centre + Vector3(0.0f, reach * 0.45f, reach * 0.75f), centre));
    camera->make_current();
    return camera;
}

// The instances' meshes drawn with plain GL: one lit program, one draw per surface, into a
// single-sampled target (as the game's window draws) that is read back like the viewport's.
class BareCourse {
public:
    BareCourse(const engine::World3D &world, bool gles) : _gl(gles) {
        for (const engine::RenderInstance *instance : world.instances()) {
            if (!instance->visible || !instance->mesh) continue;
            const engine::Mesh &mesh = *instance->mesh;
            for (int s = 0; s < mesh.get_surface_count(); ++s) {
                const engine::MeshSurface *surface = mesh.surface(s);
                if (!surface || surface->primitive != engine::PrimitiveType::Triangles ||
                    surface->arrays.vertices.empty())
                    continue;
                _gl.add(mesh, s, instance->transform.to_glm(), instance->material_for(s).get());
            }
        }
        glGenRenderbuffers(2, _buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, _buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
        glBindRenderbuffer(GL_RENDERBUFFER, _buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  _buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  _buffers[1]);
        ok = _gl.linked() && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _pixels.resize(std::size_t(WIDTH) * HEIGHT * 4);
    }

    ~BareCourse() {
        glDeleteFramebuffers(1, &_fbo);
        glDeleteRenderbuffers(2, _buffers);
    }

    int draws() const { return _gl.draws(); }

    void draw(const glm::mat4 &view_projection, const Vector3 &to_light) {
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glViewport(0, 0, WIDTH, HEIGHT);
        _gl.draw(view_projection, to_light);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        benchmark::DoNotOptimize(_pixels.data());
    }

    bool ok = false;

private:
    velmora_bench::BareGl _gl;
    GLuint _buffers[2] = {}, _fbo = 0;
    std::vector<unsigned char> _pixels;
};

// Towards the first visible light of the world (lights shine along their -z), or from above
// when there is none.
Vector3 to_light(const engine::World3D &world) {
    for (const engine::RenderLight *light : world.lights())
        if (light->visible) return light->transform.basis.z.normalized();
    return Vector3(0, 1, 0);
}

// range(0): 0 looks through the player's camera at the Start, 1 from above the whole course.
void BM_BonusCourseFrameVsBareGl(benchmark::State &state) {
    engine::RenderContextOptions options;
    options.hidden = true;
    options.vsync = false;
    options.width = WIDTH;
    options.height = HEIGHT;
    std::string error;
    auto context = engine::RenderContext::create(options, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    BonusRig rig;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    // Past the ball's appearing hold, with the page's cameras settled.
    for (int i = 0; i < WARM_FRAMES; ++i) rig.frame();
    if (state.range(0) == 1) overview_camera(*rig.view);
    rig.frame();
    engine::Camera3D *camera = rig.view->get_camera();
    if (!camera) {
        state.SkipWithError("the course has no camera");
        return;
    }
    const engine::World3D &world = *rig.view->get_world();
    BareCourse bare(world, context->is_gles());
    if (!bare.ok) {
        state.SkipWithError("the bare GL program or target could not be made");
        return;
    }
    auto project_frame = [&] {
        rig.frame();
        // Reading the picture back waits for the frame to finish before the clock stops.
        auto image = rig.view->get_image();
        benchmark::DoNotOptimize(image);
    };
    auto bare_frame = [&] {
        // The camera follows the ball, so the matrix is taken each frame as the renderer does.
        const engine::CameraView view = camera->get_camera_view();
        const glm::mat4 view_projection =
            view.projection_matrix(float(WIDTH) / float(HEIGHT), false) * view.view_matrix();
        bare.draw(view_projection, to_light(world));
    };
    for (int i = 0; i < 3; ++i) {
        project_frame();
        bare_frame();
    }
    velmora_bench::Paired paired;
    for (auto _ : state) {
        state.SetIterationTime(paired.project(project_frame));
        paired.baseline(bare_frame);
    }
    paired.report(state, "x_bare_gl", false);
    const auto &stats = rig.view->viewport().last_stats();
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["instances"] = stats.instances;
    state.counters["culled"] = stats.culled;
    state.counters["bare_draws"] = bare.draws();
}

}  // namespace

BENCHMARK(BM_BonusCourseFrameVsBareGl)
    ->ArgName("overview")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5);
