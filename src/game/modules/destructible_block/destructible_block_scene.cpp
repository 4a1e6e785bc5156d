/*
 * Builds the block at its default size as a solid body with its visual, plus a larger sensor
 * around it. The node names form the paths that DestructibleBlock::_ready() looks up, so renaming
 * one here breaks that lookup.
 */
#include "game/modules/destructible_block/destructible_block_scene.h"

#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/modules/destructible_block/destructible_block.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

engine::Node *build_destructible_block_scene() {
    using Kit = WorkshopVisuals;
    constexpr float SIZE = BoxGeometry::DEFAULT_SIZE;
    auto *root = new DestructibleBlock();
    root->set_name("DestructibleBlock");

    auto *body = root->create_child<engine::StaticBody3D>("Body");
    SceneParts::box_shape(body, "Shape", {}, {SIZE, SIZE, SIZE});
    auto *visual = body->create_child<engine::Node3D>("Visual");
    Kit::box(visual, "Wood", {}, {SIZE, SIZE, SIZE}, Kit::wood());
    // Left empty; _refresh_geometry() has the straps made to fit the current size.
    visual->create_child<engine::Node3D>("Bands");

    const float reach = SIZE + 2 * DestructibleBlock::SENSOR_REACH;
    SceneParts::box_sensor(root, "Candidates", {}, {reach, reach, reach});
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
