// Shows the tube pieces and the floating text live in one lit course scene, in a real window,
// for a look or a screenshot under Xvfb: a route of linked pieces (intake, straight, bends and a
// rising custom curve on its pylons) through which a ball rides slowly, and messages in the four
// fonts hanging over the deck.
//
//   velmora_tube_showcase [--seconds N] [--close]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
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
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/pneumatic_tube/pneumatic_tube.h"
#include "game/play/ball.h"

namespace {

using engine::Vector3;

engine::Node3D *place(
    engine::Node *course, const char *path, const engine::Transform3D &at,
    std::initializer_list<std::pair<const char *, engine::Variant>> settings = {}) {
    auto scene = engine::ResourceLoader::instance().load_scene(path);
    if (!scene) {
        std::fprintf(stderr, "No scene at %s\n", path);
        std::exit(1);
    }
    auto *module = dynamic_cast<engine::Node3D *>(scene->instantiate());
    engine::ClassDB &classes = engine::ClassDB::instance();
    classes.call(*module, "set_preview_mode", {engine::Variant(false)});
    for (const auto &[key, value] : settings) classes.set(*module, key, value);
    module->set_transform(at);
    course->add_child(module);
    return module;
}

engine::Transform3D yawed(float yaw, const Vector3 &at) {
    return {engine::Basis::from_axis_angle(Vector3::up(), yaw), at};
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 10.0;
    bool close = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--close") == 0) close = true;
    }

    std::string error;
    engine::RenderContextOptions window_options;
    window_options.title = "Velmora tubes";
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
    course->set_name("TubeShowcase");
    // In the tree at once, so that each piece is set up and its outlet known before the next is
    // placed against it.
    tree.root()->add_child(course);
    tree.set_current_scene(course);

    auto environment = std::make_shared<engine::Environment>();
    environment->background_mode = engine::Environment::Background::Sky;
    environment->sky_top_color = engine::Color(0.22f, 0.42f, 0.72f);
    environment->sky_horizon_color = engine::Color(0.78f, 0.84f, 0.9f);
    environment->ambient_light_color = engine::Color(0.55f, 0.6f, 0.7f);
    environment->ambient_light_energy = 0.55f;
    environment->ground_horizon_color = engine::Color(0.62f, 0.7f, 0.6f);
    environment->ground_bottom_color = engine::Color(0.32f, 0.42f, 0.3f);
    course->create_child<engine::WorldEnvironment>("Environment")->set_environment(environment);
    auto *sun = course->create_child<engine::DirectionalLight3D>("Sun");
    sun->set_energy(1.15f);
    sun->set_color(engine::Color(1.0f, 0.95f, 0.86f));
    sun->set_shadow_enabled(true);
    sun->set_shadow_max_distance(70.0f);
    sun->set_transform(
        engine::Transform3D(engine::Basis::from_axis_angle(Vector3::up(), 0.7f) *
                                engine::Basis::from_axis_angle(Vector3::right(), -0.95f),
                            {}));

    auto *deck = course->create_child<engine::StaticBody3D>("Deck");
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size({60, 1, 40});
    deck->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    deck->set_position({0, -0.5f, 0});
    velmora::WorkshopVisuals::box(deck, "Planks", {}, {56, 1, 36},
                                  velmora::WorkshopVisuals::wood());

    // A route along +x: the intake, a straight, a bend to the
    // left, a straight away from the camera and a bend that sends the ball out to the right.
    // The pipe rests on the deck; a ball rolling on the deck rolls over the glass lip into it.
    const float axis = 1.12f;
    const engine::Variant slow(4.0);
    auto chain = [&](const char *scene, const engine::Transform3D &at) {
        return dynamic_cast<velmora::PneumaticTube *>(place(
            course, scene, at, {{"transit_speed", slow}, {"exit_speed", engine::Variant(7.0)}}));
    };
    const float east = -1.5707964f;
    auto *intake = chain("Module/Special/pneumatic_intake", yawed(east, {-16, axis, 2}));
    // The next piece starts where the last one ends, upright, facing its flow.
    auto after = [](velmora::PneumaticTube *piece) {
        const engine::Transform3D port = piece->get_output_port();
        return engine::Transform3D(engine::Basis::looking_at(-port.basis.z, Vector3::up()),
                                   port.origin);
    };
    auto *straight = chain("Module/Special/pneumatic_straight", after(intake));
    // The bend turns right; rolled half a turn about its axis it turns left.
    engine::Transform3D turn = after(straight);
    turn.basis = turn.basis * engine::Basis::from_axis_angle({0, 0, 1}, 3.14159265f);
    auto *bend = chain("Module/Special/pneumatic_elbow_90", turn);
    auto *back = chain("Module/Special/pneumatic_straight", after(bend));
    auto *last = chain("Module/Special/pneumatic_elbow_45", after(back));
    // When the ride starts and ends, for timing a screenshot.
    const auto started = std::chrono::steady_clock::now();
    auto note = [started](const char *what) {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started;
        std::printf("%s after %.2f s\n", what, since.count());
        std::fflush(stdout);
    };
    intake->capture_started.connect([note](engine::Node3D *) { note("caught"); });
    last->launched.connect([note](engine::Node3D *, Vector3) { note("launched"); });

    // A free-standing custom route on its pylons, rising to the right.
    auto *custom = dynamic_cast<velmora::PneumaticTube *>(
        place(course, "Module/Special/pneumatic_straight", yawed(0.0f, {8, 0, 6})));
    custom->set_piece_type(velmora::PneumaticTube::CUSTOM);

    // Floating text in the four fonts and colours of the catalog.
    struct Line {
        const char *text, *font, *color;
        Vector3 at;
    };
    for (Line line : {Line{"Roll into the tube!", "sans", "#51e3efff", {-11, 3.4f, -1}},
                      Line{"Serif welcome", "serif", "#ffd27aff", {-3, 4.6f, -6}},
                      Line{"mono: 00:42.117", "mono", "#b28affff", {5, 3.6f, -6}},
                      Line{"DISPLAY", "display", "#ff7a5aff", {12, 2.6f, -3}}}) {
        place(course, "Module/Special/floating_text", yawed(0.0f, line.at),
              {{"text_content", engine::Variant(std::string(line.text))},
               {"font_id", engine::Variant(std::string(line.font))},
               {"text_color", engine::Variant(std::string(line.color))}});
    }

    // A ball rolling into the intake.
    auto *ball = new velmora::Ball();
    ball->build_children();
    ball->set_position({-19.0f, 0.56f, 2.0f});
    course->add_child(ball);
    ball->set_linear_velocity({5.0f, 0, 0});

    auto *camera = course->create_child<engine::Camera3D>("Camera");
    camera->set_perspective(52.0f, 0.1f, 200.0f);
    if (close) {
        camera->set_position({-9.5f, 3.6f, 8.0f});
        camera->look_at({-10.0f, 1.0f, 1.5f});
    } else {
        camera->set_position({-2.0f, 11.0f, 21.0f});
        camera->look_at({-2.0f, 1.2f, -1.0f});
    }
    camera->make_current();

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
        camera->make_current();  // the ball brings its own follow camera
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
