/*
 * Sets up the world a showcase runs in and drives its loop. Stage::open comes first: it makes the
 * window and the course node, under which light, deck and camera hang their children. The free
 * functions place and ball add pieces to whatever course they are given. Stage::run comes last and
 * blocks in the window's loop with the camera and the parsed Options.
 */
#include "showcase_stage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/math/basis.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/world_environment.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_registration.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora::showcase {

// `seconds` is the showcase's own default and replaces the 8.0 of the struct. Every word is
// compared, so unknown words are passed over and a repeated flag takes its last value.
Options read_options(int argc, char **argv, double seconds) {
    Options options;
    options.seconds = seconds;
    for (int i = 1; i < argc; ++i) {
        // A flag that is the last word has no value and leaves the default standing. Text that is
        // no number reads as 0 through atof.
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            options.seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) options.set = argv[i + 1];
        if (std::strcmp(argv[i], "--close") == 0) options.close = true;
        // With the flag at i the sixth number is at i + 6, so that index must exist; with fewer
        // words after it the look stays empty. "--look 0 3 8 0 1 0" puts the eye at (0, 3, 8) and
        // the target at (0, 1, 0).
        if (std::strcmp(argv[i], "--look") == 0 && i + 6 < argc) {
            float v[6];
            for (int k = 0; k < 6; ++k) v[k] = static_cast<float>(std::atof(argv[i + 1 + k]));
            options.look = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
        }
    }
    return options;
}

// Here the first match wins, where read_options keeps the last. The loop stops one word early so
// that argv[i + 1] exists, hence a name in last place also gives "".
std::string option_value(int argc, char **argv, const char *name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return "";
}

std::unique_ptr<Stage> Stage::open(const char *title, const char *page_name, Entry entry) {
    std::unique_ptr<PreviewWindow> window = PreviewWindow::open({.title = title});
    if (!window) return nullptr;
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<Stage> stage(new Stage(std::move(window)));
    register_game_resources();

    stage->_course = new engine::Node3D();
    stage->_course->set_name(page_name);
    // With AtOnce the course is in the tree before open returns, so whatever is added to it later
    // enters the tree immediately.
    if (entry == Entry::AtOnce) {
        stage->tree().root()->add_child(stage->_course);
        stage->tree().set_current_scene(stage->_course);
    } else {
        stage->tree().change_scene_to_node(stage->_course);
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
    // The right factor acts first: a tilt of 0.95 rad (about 54 degrees) about x, then a turn of
    // 0.7 rad (about 40 degrees) about the vertical. Swapping them would tilt the turned sun
    // sideways.
    sun->set_transform(
        engine::Transform3D(engine::Basis::from_axis_angle(Vector3::up(), 0.7f) *
                                engine::Basis::from_axis_angle(Vector3::right(), -0.95f),
                            {}));
}

// The collision box and the drawn planks have separate sizes but share a centre. A body 1 m thick
// centred at y = -0.5 has its top at y = 0.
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
    // The world alone: a ball's HUD has no run to show here.
    _window->run({.seconds = options.seconds,
                  .before_frame =
                      [&] {
                          // Once before the loop is not enough, as a ball added later can take the
                          // view. An empty each_frame is skipped because calling an empty
                          // std::function throws.
                          camera->make_current();
                          if (each_frame) each_frame();
                      },
                  .with_canvas = false});
    return 0;
}

// A scene that cannot be loaded ends the whole process with status 1, so callers need not check
// for a missing path.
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
    // Applied in the order given and before add_child, so the module enters the tree with its
    // settings and transform already in place.
    for (const auto &[key, value] : settings) classes.set(*module, key, value);
    module->set_transform(at);
    course->add_child(module);
    return module;
}

// The scale acts first, along the piece's own axes: a scale of {2, 1, 1} with a quarter turn
// stretches the piece along the world's z.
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
