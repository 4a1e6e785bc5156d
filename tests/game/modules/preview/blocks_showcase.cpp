// Shows the blocks, the fragile tile, the tilting platform and the unfolding bridge live in one
// lit course scene, in a real window, for a look or a screenshot under Xvfb: a ball shatters a
// destructible block, one shoves a movable block, one cracks a fragile tile, one balances on
// the tilting deck and one rolls over the bridge as its panels unfold ahead of it.
//
//   velmora_blocks_showcase [--seconds N] [--view all|blocks|tile|tilt|bridge] [--shatter
//   SECONDS_PER_SHOT]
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
#include "game/modules/special_module.h"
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
    if (classes.has_method(*module, "set_preview_mode"))
        classes.call(*module, "set_preview_mode", {engine::Variant(false)});
    for (const auto &[key, value] : settings) classes.set(*module, key, value);
    module->set_transform(at);
    course->add_child(module);
    return module;
}

engine::Transform3D yawed(float yaw, const Vector3 &at, const Vector3 &scale = {1, 1, 1}) {
    return {engine::Basis::from_axis_angle(Vector3::up(), yaw) * engine::Basis::from_scale(scale),
            at};
}

velmora::Ball *ball(engine::Node *course, const Vector3 &at, const Vector3 &velocity = {}) {
    auto *b = new velmora::Ball();
    b->build_children();
    b->set_position(at);
    course->add_child(b);
    b->set_linear_velocity(velocity);
    return b;
}

struct View {
    const char *name;
    Vector3 eye, target;
};

const View VIEWS[] = {
    {"all", {5.0f, 19.0f, 29.0f}, {5.0f, 0.5f, -1.0f}},
    {"blocks", {-11.0f, 4.2f, 11.0f}, {-11.5f, 0.8f, 2.0f}},
    {"tile", {-1.0f, 5.0f, 9.5f}, {-1.0f, 0.0f, 1.5f}},
    {"tilt", {8.0f, 5.0f, 14.0f}, {8.0f, 0.2f, 0.0f}},
    {"bridge", {19.0f, 8.0f, 16.0f}, {23.0f, 1.0f, 0.0f}},
};

}  // namespace

int main(int argc, char **argv) {
    double seconds = 10.0;
    double shatter = 1.5;
    const View *view = &VIEWS[0];
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--shatter") == 0 && i + 1 < argc) shatter = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--view") == 0 && i + 1 < argc) {
            ++i;
            for (const View &v : VIEWS)
                if (std::strcmp(argv[i], v.name) == 0) view = &v;
        }
    }

    std::string error;
    engine::RenderContextOptions window_options;
    window_options.title = "Velmora blocks";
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
    course->set_name("BlocksShowcase");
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

    // The deck: everything but the bridge, which spans a gap to its right.
    auto *deck = course->create_child<engine::StaticBody3D>("Deck");
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size({34, 1, 30});
    deck->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
    deck->set_position({-2, -0.5f, 0});
    velmora::WorkshopVisuals::box(deck, "Planks", {}, {34, 1, 30},
                                  velmora::WorkshopVisuals::wood());

    // Blocks: a destructible wall, a plain wooden block, a destructible cube that a ball
    // shatters, and a movable block the ball shoves.
    place(course, "Module/Special/destructible_block",
          yawed(0.3f, {-14.5f, 1.5f, 0}, {2, 2, 0.6f}));
    place(course, "Module/Special/simple_cube", yawed(-0.2f, {-9.0f, 0.75f, -1.0f}, {1.6f, 1, 1}));
    auto *target = dynamic_cast<velmora::SpecialModule *>(
        place(course, "Module/Special/destructible_block", yawed(0.0f, {-12.5f, 0.75f, 4.0f})));
    place(course, "Module/Special/pushable_cube", yawed(0.4f, {-8.5f, 0.75f, 4.0f}));
    ball(course, {-8.5f - 4.0f, 0.56f, 4.0f + 4.0f}, {2.5f, 0, -2.5f});

    // Fragile tiles sunk in the deck, top flush: one at rest, one cracking under a ball.
    place(course, "Module/Special/fragile_tile", yawed(0.0f, {-3.5f, 0.01f, 1.0f}));
    place(course, "Module/Special/fragile_tile", yawed(0.0f, {1.5f, 0.01f, 1.0f}),
          {{"break_delay", engine::Variant(5.0)}});
    ball(course, {1.5f, 2.0f, 1.5f});

    // The tilting platform on its joint, a ball near its +x, +z corner.
    auto *tilt = place(course, "Module/Special/tilting_maze", yawed(0.0f, {8.0f, 1.35f, 0}),
                       {{"width", engine::Variant(9.0)},
                        {"depth", engine::Variant(11.0)},
                        {"max_tilt_degrees", engine::Variant(12.0)}});
    (void)tilt;
    ball(course, {8.0f + 2.6f, 1.35f + 0.6f, 3.2f});

    // The bridge over the gap to the right of the deck, its span along +x; a ball rolls on.
    const float bridge_yaw = -1.5707964f;
    place(course, "Module/Special/unfolding_bridge", yawed(bridge_yaw, {17.0f, 2.0f, 0.0f}),
          {{"panel_count", engine::Variant(8.0)}});
    ball(course, {14.6f, 2.56f, 0.0f}, {2.2f, 0, 0});

    auto *camera = course->create_child<engine::Camera3D>("Camera");
    camera->set_perspective(52.0f, 0.1f, 200.0f);
    camera->set_position(view->eye);
    camera->look_at(view->target);
    camera->make_current();

    // Every cycle a fast ball shatters the destructible cube, which is then made whole again,
    // so that a screenshot taken at any moment most likely shows its fragments.
    const auto cycle = std::chrono::milliseconds(static_cast<long long>(shatter * 1000));
    auto next_shot = std::chrono::steady_clock::now() + cycle;
    velmora::Ball *shot = nullptr;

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
        camera->make_current();  // each ball brings its own follow camera
        if (std::chrono::steady_clock::now() >= next_shot) {
            next_shot += cycle;
            if (shot) shot->queue_free();
            target->set_preview_mode(false);  // whole again, as at a new build of the course
            shot = ball(course, {-12.5f, 0.56f, 4.0f + 1.3f}, {0, 0, -9.0f});
        }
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
