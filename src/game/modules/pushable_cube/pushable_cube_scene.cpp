/*
 * Assembles the block's node tree at its default size. PushableCube looks up Body, Body/Wood and
 * Body/Straps by these names, so a renamed node would be lost to it.
 */
#include "game/modules/pushable_cube/pushable_cube_scene.h"

#include "engine/physics/rigid_body_3d.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/pushable_cube/pushable_cube.h"

namespace velmora {

namespace {

// Enough for a block resting on a floor with the ball and a switch plate against it.
constexpr int REPORTED_CONTACTS = 12;

}  // namespace

engine::Node *build_pushable_cube_scene() {
    using Kit = WorkshopVisuals;
    constexpr float SIZE = BoxGeometry::DEFAULT_SIZE;
    auto *root = new PushableCube();
    root->set_name("PushableCube");

    auto *body = root->create_child<engine::RigidBody3D>("Body");
    // The group sits on the body, not the root, because the pressure switch tests the body that
    // touches it. Its PUSHABLE_GROUP must stay the same string.
    body->add_to_group(PushableCube::GROUP, true);
    body->set_max_contacts_reported(REPORTED_CONTACTS);
    body->set_mass(static_cast<float>(PushableCube::DEFAULT_BODY_MASS));
    body->set_friction(0.6f);
    SceneParts::box_shape(body, "Shape", {}, {SIZE, SIZE, SIZE});
    Kit::box(body, "Wood", {}, {SIZE, SIZE, SIZE}, Kit::wood());
    body->create_child<engine::Node3D>("Straps");
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
