/*
 * Builds the small physics course that module tests run on. The constructor registers the game's
 * classes and hangs a "Course" node under the tree's root; floors, balls and modules then become
 * its children. Modules are loaded as scenes, given their preview flag and settings while still
 * outside the tree, and only then placed and added. Time moves only when a test steps or advances
 * the tree.
 */
#include "module_world.h"

#include <memory>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_registration.h"
#include "game/play/ball.h"

namespace velmora::test {

namespace {

// Called from the constructor and from `instance_module`, which is static and may run before a
// world exists. The flag makes later calls do nothing.
void register_once() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::ClassDB &db = engine::ClassDB::instance();
    register_game_resources();
    db.register_class<ProbeBall, engine::RigidBody3D>("ProbeBall")
        .field("_finishing", &ProbeBall::_finishing, false)
        .field("_awaiting_retry", &ProbeBall::_awaiting_retry, false)
        .method("protect_touch_momentum", [](ProbeBall &ball, const engine::VariantArray &args) {
            // Without an argument the time is 0. Only the latest time is kept, while the counter
            // records every call.
            ball.protected_for = args.empty() ? 0.0 : args[0].as_real();
            ++ball.protections;
        });
}

// Sets a node before its children and goes on below nodes that lack the method.
void set_preview_everywhere(engine::Node &node, bool preview) {
    engine::ClassDB &db = engine::ClassDB::instance();
    if (db.has_method(node, "set_preview_mode"))
        db.call(node, "set_preview_mode", {engine::Variant(preview)});
    for (engine::Node *child : node.children(true)) set_preview_everywhere(*child, preview);
}

}  // namespace

ProbeBall::ProbeBall() {
    set_name("Ball");
    add_to_group("player");
    set_mass(1.0f);
    set_max_contacts_reported(8);
    // A sleeping ball could stop reacting, so it is kept awake even when slow or still.
    set_can_sleep(false);
    auto sphere = std::make_shared<engine::SphereShape3D>();
    sphere->set_radius(0.5f);
    auto *shape = create_child<engine::CollisionShape3D>("Shape");
    shape->set_shape(sphere);
}

ModuleWorld::ModuleWorld() {
    register_once();
    _course = _tree.root()->create_child<engine::Node3D>("Course");
}

engine::StaticBody3D *ModuleWorld::add_floor(float top, float half) {
    auto *floor = _course->create_child<engine::StaticBody3D>("Floor");
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size({half * 2, 1.0f, half * 2});
    auto *shape = floor->create_child<engine::CollisionShape3D>("Shape");
    shape->set_shape(box);
    // The box is 1 m thick and placed by its centre, so half a metre is taken off: a top at 0 puts
    // the centre at -0.5.
    floor->set_position({0, top - 0.5f, 0});
    return floor;
}

Ball *ModuleWorld::add_ball(const engine::Vector3 &at, float mass) {
    auto *ball = new Ball();
    // Needed here because this ball is made without a scene; `ProbeBall` makes its shape in its
    // constructor.
    ball->build_children();
    ball->set_mass(mass);
    ball->set_position(at);
    _course->add_child(ball);
    return ball;
}

ProbeBall *ModuleWorld::add_probe_ball(const engine::Vector3 &at, float mass) {
    auto *ball = new ProbeBall();
    ball->set_mass(mass);
    ball->set_position(at);
    _course->add_child(ball);
    return ball;
}

// Returns null when the scene is missing or its root is not a `Node3D`. The caller owns the result
// until it is added to a tree.
engine::Node3D *ModuleWorld::instance_module(
    const std::string &path, bool preview, const std::map<std::string, engine::Variant> &settings) {
    register_once();
    std::shared_ptr<engine::PackedScene> scene =
        engine::ResourceLoader::instance().load_scene(path);
    if (!scene) return nullptr;
    auto *root = dynamic_cast<engine::Node3D *>(scene->instantiate());
    if (!root) return nullptr;
    set_preview_everywhere(*root, preview);
    // A map runs in key order, so settings are applied alphabetically, not as the test wrote them.
    for (const auto &[key, value] : settings) engine::ClassDB::instance().set(*root, key, value);
    return root;
}

engine::Node3D *ModuleWorld::add_module(const std::string &path, bool preview,
                                        const std::map<std::string, engine::Variant> &settings,
                                        const engine::Transform3D &at) {
    engine::Node3D *root = instance_module(path, preview, settings);
    if (!root) return nullptr;
    // Placed before it is added, so the module is already in position when it enters the tree.
    root->set_transform(at);
    _course->add_child(root);
    return root;
}

void ModuleWorld::step(int frames) {
    for (int i = 0; i < frames; ++i) _tree.step();
}

}  // namespace velmora::test
