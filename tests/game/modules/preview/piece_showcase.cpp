// Shows the course pieces live in a real window, for a look or a screenshot under Xvfb: a
// chained run of track pieces in the sky (decks, turns, slopes, a jump, rails, a beam and
// half-pipes) with a ball rolling on it, or with `--set traps` a row of trap pieces side by side,
// each moving on its own clock.
//
// `--look EX EY EZ TX TY TZ` puts the camera at E looking at T, for a closer look.
//
//   velmora_piece_showcase [--seconds N] [--set traps] [--look EX EY EZ TX TY TZ]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/math/basis.h"
#include "engine/render/camera_3d.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/window_root.h"
#include "game/core/game_registration.h"
#include "game/play/ball.h"
#include "game/play/play_scenes.h"

namespace {

using engine::Transform3D;
using engine::Vector3;

engine::Node3D *instance(const std::string &name) {
    auto scene = engine::ResourceLoader::instance().load_scene("Module/" + name);
    if (!scene) {
        std::fprintf(stderr, "No piece %s\n", name.c_str());
        std::exit(1);
    }
    return dynamic_cast<engine::Node3D *>(scene->instantiate());
}

Transform3D marker(engine::Node3D &piece, const char *name) {
    return dynamic_cast<engine::Node3D *>(piece.get_node(name))->transform();
}

// Places the pieces one after the other, each Entry on the Exit before it; returns the last Exit.
Transform3D chain(engine::Node *course, const Transform3D &start,
                  const std::vector<std::string> &names) {
    Transform3D exit = start;
    for (const std::string &name : names) {
        engine::Node3D *piece = instance(name);
        const Transform3D at = exit * marker(*piece, "Entry").affine_inverse();
        piece->set_transform(at);
        exit = at * marker(*piece, "Exit");
        course->add_child(piece);
    }
    return exit;
}

void ball(engine::Node *course, const Vector3 &at, const Vector3 &velocity = {}) {
    auto *b = new velmora::Ball();
    b->build_children();
    b->set_position(at);
    course->add_child(b);
    b->set_linear_velocity(velocity);
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 8.0;
    bool traps = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--set") == 0) traps = std::strcmp(argv[i + 1], "traps") == 0;
    }
    std::optional<std::pair<Vector3, Vector3>> look;
    for (int i = 1; i + 6 < argc; ++i)
        if (std::strcmp(argv[i], "--look") == 0) {
            float v[6];
            for (int k = 0; k < 6; ++k) v[k] = static_cast<float>(std::atof(argv[i + 1 + k]));
            look = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
        }

    std::string error;
    engine::RenderContextOptions window_options;
    window_options.title = "Velmora course pieces";
    std::unique_ptr<engine::RenderContext> context =
        engine::RenderContext::create(window_options, &error);
    if (!context) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return 1;
    }
    engine::SystemClock clock;
    auto window_root = std::make_unique<engine::WindowRoot>();
    engine::WindowRoot &root = *window_root;
    engine::SceneTree tree(clock, std::move(window_root));
    engine::use_resource_loader_for_scenes(tree);
    velmora::register_game_resources();

    auto *course = new engine::Node3D();
    course->set_name("Showcase");
    tree.change_scene_to_node(course);
    course->add_child(velmora::PlayScenes::build_world_environment());

    auto *camera = course->create_child<engine::Camera3D>("Camera");
    camera->set_perspective(55.0f, 0.1f, 400.0f);
    if (traps) {
        const char *names[] = {"arm1",        "arm2",         "arm_sweeper", "arm_slider",
                               "arm_piston",  "arm_pendulum", "arm_dropper", "arm_flipper",
                               "arm_wobbler", "arm_orbiter",  "arm_spinner"};
        float x = -30.0f;
        for (const char *name : names) {
            engine::Node3D *piece = instance(name);
            piece->set_position({x, 0, 0});
            course->add_child(piece);
            x += 6.0f;
        }
        camera->set_position({0, 11.0f, 24.0f});
        camera->look_at({0, 0.5f, -2.0f});
    } else {
        const Transform3D end =
            chain(course, {},
                  {"module_clean_deck", "module_clean_turn_90_right", "module_clean_slope_down",
                   "module_clean_curve_s", "module_clean_jump_5", "module_clean_landing",
                   "module_clean_turn_45_left", "module_clean_rail", "module_clean_island",
                   "module_clean_beam", "module_clean_turn_90_left", "module_clean_drop_2",
                   "module_clean_halfpipe", "module_clean_halfpipe_turn_90_left",
                   "module_clean_halfpipe_drop", "module_clean_narrow"});
        (void)end;
        ball(course, {0, 0.6f, 3.0f}, {0, 0, 3.0f});
        camera->set_position({-26.0f, 22.0f, -14.0f});
        camera->look_at({-8.0f, -2.0f, 22.0f});
    }
    camera->make_current();
    if (look) {
        camera->set_position(look->first);
        camera->look_at(look->second);
    }

    engine::RenderTarget screen;
    const auto frame_length =
        std::chrono::microseconds(1000000 / engine::SceneTree::PHYSICS_TICKS_PER_SECOND);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    auto next_frame = std::chrono::steady_clock::now();
    while (!tree.quit_requested() && std::chrono::steady_clock::now() < end) {
        const int width = context->drawable_width();
        const int height = context->drawable_height();
        if (width > 0 && height > 0 && (root.get_width() != width || root.get_height() != height))
            root.set_size(width, height);
        root.set_update_mode(engine::SubViewport::UpdateMode::Always);
        // Each ball brings its own follow camera; the showcase keeps its overview.
        camera->make_current();
        tree.run_frame();
        if (width > 0 && height > 0 && screen.configure(width, height, 0, false)) {
            context->make_current();
            std::vector<engine::CanvasCommand> picture(1);
            picture[0].kind = engine::CanvasCommand::Kind::Texture;
            picture[0].texture = root.get_texture();
            picture[0].rect = engine::Rect2(0, 0, float(width), float(height));
            std::vector<engine::CanvasRenderer::Item> items(1);
            items[0].commands = &picture;
            context->canvas().render(items, screen, engine::Color(0, 0, 0, 1));
            context->present(screen);
            context->swap_buffers();
        }
        next_frame += frame_length;
        const auto now = std::chrono::steady_clock::now();
        if (next_frame < now) next_frame = now;
        std::this_thread::sleep_until(next_frame);
    }
    return 0;
}
