#include "showcase_stage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/render_target.h"
#include "engine/render/world_environment.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_registration.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora::showcase {

Options read_options(int argc, char **argv, double seconds) {
    Options options;
    options.seconds = seconds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            options.seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) options.set = argv[i + 1];
        if (std::strcmp(argv[i], "--close") == 0) options.close = true;
        if (std::strcmp(argv[i], "--look") == 0 && i + 6 < argc) {
            float v[6];
            for (int k = 0; k < 6; ++k) v[k] = static_cast<float>(std::atof(argv[i + 1 + k]));
            options.look = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
        }
    }
    return options;
}

std::string option_value(int argc, char **argv, const char *name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return "";
}

Stage::Stage(std::unique_ptr<engine::RenderContext> context,
             std::unique_ptr<engine::WindowRoot> window_root)
    : _context(std::move(context)),
      _root(window_root.get()),
      _tree(_clock, std::move(window_root)) {}

std::unique_ptr<Stage> Stage::open(const char *title, const char *page_name, Entry entry) {
    std::string error;
    engine::RenderContextOptions window_options;
    window_options.title = title;
    std::unique_ptr<engine::RenderContext> context =
        engine::RenderContext::create(window_options, &error);
    if (!context) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return nullptr;
    }
    std::unique_ptr<Stage> stage(
        new Stage(std::move(context), std::make_unique<engine::WindowRoot>()));
    engine::use_resource_loader_for_scenes(stage->_tree);
    register_game_resources();

    stage->_course = new engine::Node3D();
    stage->_course->set_name(page_name);
    if (entry == Entry::AtOnce) {
        stage->_tree.root()->add_child(stage->_course);
        stage->_tree.set_current_scene(stage->_course);
    } else {
        stage->_tree.change_scene_to_node(stage->_course);
    }
    return stage;
}

void Stage::light(float shadow_distance) {
    auto environment = std::make_shared<engine::Environment>();
    environment->background_mode = engine::Environment::Background::Sky;
    environment->sky_top_color = engine::Color(0.22f, 0.42f, 0.72f);
    environment->sky_horizon_color = engine::Color(0.78f, 0.84f, 0.9f);
    environment->ambient_light_color = engine::Color(0.55f, 0.6f, 0.7f);
    environment->ambient_light_energy = 0.55f;
    environment->ground_horizon_color = engine::Color(0.62f, 0.7f, 0.6f);
    environment->ground_bottom_color = engine::Color(0.32f, 0.42f, 0.3f);
    _course->create_child<engine::WorldEnvironment>("Environment")->set_environment(environment);
    auto *sun = _course->create_child<engine::DirectionalLight3D>("Sun");
    sun->set_energy(1.15f);
    sun->set_color(engine::Color(1.0f, 0.95f, 0.86f));
    sun->set_shadow_enabled(true);
    sun->set_shadow_max_distance(shadow_distance);
    sun->set_transform(
        engine::Transform3D(engine::Basis::from_axis_angle(Vector3::up(), 0.7f) *
                                engine::Basis::from_axis_angle(Vector3::right(), -0.95f),
                            {}));
}

void Stage::deck(const Vector3 &size, const Vector3 &planks, const Vector3 &centre) {
    auto *deck = _course->create_child<engine::StaticBody3D>("Deck");
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size(size);
    deck->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    deck->set_position(centre);
    WorkshopVisuals::box(deck, "Planks", {}, planks, WorkshopVisuals::wood());
}

engine::Camera3D *Stage::camera(float fov_degrees, float far) {
    auto *camera = _course->create_child<engine::Camera3D>("Camera");
    camera->set_perspective(fov_degrees, 0.1f, far);
    return camera;
}

int Stage::run(engine::Camera3D *camera, const Options &options,
               const std::function<void()> &each_frame) {
    if (options.look) {
        camera->set_position(options.look->first);
        camera->look_at(options.look->second);
    }
    camera->make_current();
    engine::RenderTarget screen;
    const auto frame_length =
        std::chrono::microseconds(1000000 / engine::SceneTree::PHYSICS_TICKS_PER_SECOND);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
    auto next_frame = std::chrono::steady_clock::now();
    while (!_tree.quit_requested() && std::chrono::steady_clock::now() < end) {
        const int width = _context->drawable_width();
        const int height = _context->drawable_height();
        if (width > 0 && height > 0 &&
            (_root->get_width() != width || _root->get_height() != height))
            _root->set_size(width, height);
        _root->set_update_mode(engine::SubViewport::UpdateMode::Always);
        camera->make_current();
        if (each_frame) each_frame();
        _tree.run_frame();
        if (width > 0 && height > 0 && screen.configure(width, height, 0, false)) {
            _context->make_current();
            std::vector<engine::CanvasCommand> picture(1);
            picture[0].kind = engine::CanvasCommand::Kind::Texture;
            picture[0].texture = _root->get_texture();
            picture[0].rect = engine::Rect2(0, 0, float(width), float(height));
            std::vector<engine::CanvasRenderer::Item> items(1);
            items[0].commands = &picture;
            _context->canvas().render(items, screen, engine::Color(0, 0, 0, 1));
            _context->present(screen);
            _context->swap_buffers();
        }
        next_frame += frame_length;
        const auto now = std::chrono::steady_clock::now();
        if (next_frame < now) next_frame = now;
        std::this_thread::sleep_until(next_frame);
    }
    return 0;
}

engine::Node3D *place(engine::Node *course, const char *path, const engine::Transform3D &at,
                      std::initializer_list<std::pair<const char *, engine::Variant>> settings) {
    auto scene = engine::ResourceLoader::instance().load_scene(path);
    if (!scene) {
        std::fprintf(stderr, "No scene at %s\n", path);
        std::exit(1);
    }
    auto *module = dynamic_cast<engine::Node3D *>(scene->instantiate());
    engine::ClassDB &classes = engine::ClassDB::instance();
    if (classes.has_method(*module, "set_preview_mode"))
        classes.call(*module, "set_preview_mode", {engine::Variant(false)});
    for (const auto &[key, value] : settings) classes.set(*module, key, value);
    module->set_transform(at);
    course->add_child(module);
    return module;
}

engine::Transform3D yawed(float yaw, const Vector3 &at, const Vector3 &scale) {
    return {engine::Basis::from_axis_angle(Vector3::up(), yaw) * engine::Basis::from_scale(scale),
            at};
}

Ball *ball(engine::Node *course, const Vector3 &at, const Vector3 &velocity) {
    auto *b = new Ball();
    b->build_children();
    b->set_position(at);
    course->add_child(b);
    b->set_linear_velocity(velocity);
    return b;
}

}  // namespace velmora::showcase
