// Shows the built special modules side by side in one lit course scene, live, in a real window,
// for a look or a screenshot under Xvfb: a ball is fired from the cannon, one bounces on the
// trampoline, one rides the fan's column, one rolls over the accelerator and one rests on the
// full-stop zone. With `--set linked` it shows the linked modules instead: a pressure switch
// held down by a ball with its door open beside a closed pair, a teleporter pair with a ball on
// its way in, and the three size gates with a shrunk and a grown ball.
//
// `--look EX EY EZ TX TY TZ` puts the camera at E looking at T, for a closer look.
//
//   velmora_module_showcase [--seconds N] [--set linked] [--look EX EY EZ TX TY TZ]
#include <chrono>
#include <cmath>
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
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/render/world_environment.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/window_root.h"
#include "game/core/game_registration.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/play/ball.h"

namespace {

using engine::Vector3;

engine::Node3D *place(engine::Node *course, const char *path, const Vector3 &at, float yaw,
                      std::initializer_list<std::pair<const char *, double>> settings = {}) {
    auto scene = engine::ResourceLoader::instance().load_scene(path);
    if (!scene) {
        std::fprintf(stderr, "No scene at %s\n", path);
        std::exit(1);
    }
    auto *module = dynamic_cast<engine::Node3D *>(scene->instantiate());
    engine::ClassDB &classes = engine::ClassDB::instance();
    classes.call(*module, "set_preview_mode", {engine::Variant(false)});
    for (const auto &[key, value] : settings) classes.set(*module, key, engine::Variant(value));
    module->set_transform(
        engine::Transform3D(engine::Basis::from_axis_angle(Vector3::up(), yaw), at));
    course->add_child(module);
    return module;
}

velmora::Ball *ball(engine::Node *course, const Vector3 &at, const Vector3 &velocity = {}) {
    auto *b = new velmora::Ball();
    b->build_children();
    b->set_position(at);
    course->add_child(b);
    b->set_linear_velocity(velocity);
    return b;
}

void place_linked_modules(engine::Node *course, engine::Camera3D *camera) {
    auto text = [](const char *value) { return engine::Variant(std::string(value)); };
    auto set_text = [&](engine::Node3D *module, const char *key, const char *value) {
        engine::ClassDB::instance().set(*module, key, text(value));
    };
    // A switch held down with its door up, and a pair of another name at rest.
    place(course, "Module/Special/pressure_switch", {-14.0f, 0, 4.0f}, 0.0f);
    place(course, "Module/Special/switch_door", {-14.0f, 0, -3.5f}, 0.25f);
    set_text(place(course, "Module/Special/pressure_switch", {-8.5f, 0, 5.0f}, 0.0f), "link_id",
             "door-b");
    set_text(place(course, "Module/Special/switch_door", {-8.0f, 0, -3.0f}, 0.1f), "link_id",
             "door-b");
    ball(course, {-14.0f, 0.6f, 4.0f});
    // A teleporter pair, a ball rolling into the first.
    place(course, "Module/Special/teleporter", {-1.5f, 0, -1.5f}, 0.2f);
    place(course, "Module/Special/teleporter", {5.0f, 0, -4.0f}, -0.45f);
    ball(course, {-0.6f, 0.56f, 5.0f}, {-0.2f, 0, -4.0f});
    // The three size gates, a shrunk ball in the miniature one and a grown one in the giant.
    place(course, "Module/Special/size_gate_miniature", {-7.0f, 0, -11.0f}, 0.0f);
    place(course, "Module/Special/size_gate_normal", {1.5f, 0, -11.0f}, 0.0f);
    place(course, "Module/Special/size_gate_giant", {10.0f, 0, -11.0f}, 0.0f,
          {{"target_size", 2.0}});
    ball(course, {-7.0f, 0.56f, -11.0f});
    ball(course, {10.0f, 0.56f, -11.0f});
    camera->set_perspective(58.0f, 0.1f, 200.0f);
    camera->set_position({-1.0f, 9.5f, 17.0f});
    camera->look_at({-1.0f, 2.2f, -4.5f});
    camera->make_current();
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 8.0;
    bool linked = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--set") == 0) linked = std::strcmp(argv[i + 1], "linked") == 0;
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
    window_options.title = "Velmora modules";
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

    auto environment = std::make_shared<engine::Environment>();
    environment->background_mode = engine::Environment::Background::Sky;
    environment->sky_top_color = engine::Color(0.22f, 0.42f, 0.72f);
    environment->sky_horizon_color = engine::Color(0.78f, 0.84f, 0.9f);
    environment->ambient_light_color = engine::Color(0.55f, 0.6f, 0.7f);
    environment->ambient_light_energy = 0.55f;
    environment->ground_horizon_color = engine::Color(0.62f, 0.7f, 0.6f);
    environment->ground_bottom_color = engine::Color(0.32f, 0.42f, 0.3f);
    auto *world = course->create_child<engine::WorldEnvironment>("Environment");
    world->set_environment(environment);
    auto *sun = course->create_child<engine::DirectionalLight3D>("Sun");
    sun->set_energy(1.15f);
    sun->set_color(engine::Color(1.0f, 0.95f, 0.86f));
    sun->set_shadow_enabled(true);
    sun->set_shadow_max_distance(60.0f);
    sun->set_transform(
        engine::Transform3D(engine::Basis::from_axis_angle(Vector3::up(), 0.7f) *
                                engine::Basis::from_axis_angle(Vector3::right(), -0.95f),
                            {}));

    // A wooden deck to stand the modules on.
    auto *deck = course->create_child<engine::StaticBody3D>("Deck");
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size({48, 1, 30});
    deck->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    deck->set_position({0, -0.5f, 0});
    velmora::WorkshopVisuals::box(deck, "Planks", {}, {44, 1, 26},
                                  velmora::WorkshopVisuals::wood());

    auto *camera = course->create_child<engine::Camera3D>("Camera");
    if (linked) {
        place_linked_modules(course, camera);
    } else {
        // Seen from its side, firing to the right over the row.
        const float cannon_yaw = -1.5707964f;
        place(course, "Module/Special/cannon", {-13.0f, 0, 1.0f}, cannon_yaw,
              {{"elevation_degrees", 35.0}, {"launch_speed", 14.0}});
        place(course, "Module/Special/trampoline", {-6.0f, 0, -1.5f}, 0.2f);
        place(course, "Module/Special/fan", {1.0f, 0.45f, -3.5f}, 0.0f);
        place(course, "Module/Special/accelerator", {7.0f, 0, 0.5f}, -0.35f);
        place(course, "Module/Special/brake_zone", {13.5f, 0, -1.0f}, 0.15f);
        // The workshop kit beside them: an arch and a trimmed block.
        auto *arch = velmora::WorkshopVisuals::mesh(
            course, "Arch", velmora::WorkshopVisuals::arch_mesh(1.5f, 0.34f, 0.5f, 0.045f),
            {1.0f, 0, -9.0f}, velmora::WorkshopVisuals::wood());
        (void)arch;
        auto *block = course->create_child<engine::Node3D>("Block");
        block->set_position({-2.0f, 0.75f, 5.0f});
        block->set_rotation({0, 0.5f, 0});
        velmora::WorkshopVisuals::box(block, "Wood", {}, {1.5f, 1.5f, 1.5f},
                                      velmora::WorkshopVisuals::wood());
        velmora::BoxGeometry::update_straps(
            *block->create_child<engine::Node3D>("Straps"), {1.5f, 1.5f, 1.5f},
            velmora::WorkshopVisuals::material(velmora::WorkshopVisuals::BRASS, 0.8f), true);

        // Balls at work.
        const engine::Basis cannon_turn = engine::Basis::from_axis_angle(Vector3::up(), cannon_yaw);
        ball(course, Vector3(-13.0f, 0.56f, 1.0f) + cannon_turn.xform({0, 0, 4.5f}),
             cannon_turn.xform({0, 0, -5.0f}));
        ball(course, {-6.0f, 4.5f, -1.5f});
        ball(course, {1.0f, 1.2f, -3.5f});
        ball(course, {7.0f + 2.8f * std::sin(-0.35f), 0.56f, 0.5f + 3.6f * std::cos(-0.35f)});
        ball(course, {13.5f, 3.0f, -1.0f});

        camera->set_perspective(52.0f, 0.1f, 200.0f);
        camera->set_position({0, 8.5f, 17.5f});
        camera->look_at({0, 1.2f, -1.0f});
        camera->make_current();
    }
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
