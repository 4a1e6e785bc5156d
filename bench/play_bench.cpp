// Course play on the test course: physics steps per second of the ball rolling under steady
// input (ball, camera, HUD and portals all stepping, nothing drawn), and the frame time of the
// test course drawn at 1280 x 720 off-screen through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/render/render_context.h"
#include "engine/render/sub_viewport.h"
#include "game/core/game_registration.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/play/ball.h"
#include "game/play/test_course.h"
#include "game/play/fixed_course_root.h"

namespace {

using namespace velmora;

// The services the ball and the portals use, and the test course as the current page.
struct CourseRig {
    explicit CourseRig(std::unique_ptr<engine::Node> root = nullptr)
        : tree(clock, std::move(root)) {
        register_game_resources();
        auto add = [&](const std::string &name, engine::Node *service) {
            service->set_name(name);
            tree.services().add(name, service);
            tree.root()->add_child(service);
        };
        settings = new GameSettings();
        add("GameSettings", settings);
        input = std::make_unique<engine::Input>(tree, &settings->input_map());
        add(InputManager::SERVICE_NAME, new InputManager());
        add("LevelManager", new LevelManager());
        course = TestCourse::build();
        tree.root()->add_child(course);
        tree.set_current_scene(course);
        ball = course->find_child_of_type<Ball>();
        input->action_press(std::string(GameSettings::ACTION_MOVE_FORWARD));
    }
    void frame() {
        clock.advance(engine::SceneTree::PHYSICS_STEP);
        tree.iterate(engine::SceneTree::PHYSICS_STEP);
    }

    engine::ManualClock clock;
    engine::SceneTree tree;
    GameSettings *settings = nullptr;
    std::unique_ptr<engine::Input> input;
    FixedCourseRoot *course = nullptr;
    Ball *ball = nullptr;
};

void BM_BallRollingOnTestCourse(benchmark::State &state) {
    CourseRig rig;
    for (int i = 0; i < 60; ++i) rig.frame();  // past the appearing hold
    int steps = 0;
    for (auto _ : state) {
        rig.frame();
        // Back to the start before the ball runs off the first deck, so every step rolls.
        if (++steps % 90 == 0) {
            rig.ball->set_global_position(engine::Vector3(0, 0.55f, 0));
            rig.ball->set_linear_velocity({});
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TestCourseFrame1280x720(benchmark::State &state) {
    engine::RenderContextOptions options;
    options.hidden = true;
    options.vsync = false;
    options.width = 1280;
    options.height = 720;
    std::string error;
    auto context = engine::RenderContext::create(options, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto root = std::make_unique<engine::SubViewport>();
    engine::SubViewport *view = root.get();
    view->set_size(1280, 720);
    view->set_update_mode(engine::SubViewport::UpdateMode::Always);
    CourseRig rig(std::move(root));
    for (int i = 0; i < 90; ++i) rig.frame();
    for (auto _ : state) {
        rig.frame();
        auto image = view->get_image();
        benchmark::DoNotOptimize(image);
    }
    state.counters["draw_calls"] = view->viewport().last_stats().draw_calls;
}

}  // namespace

BENCHMARK(BM_BallRollingOnTestCourse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestCourseFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
