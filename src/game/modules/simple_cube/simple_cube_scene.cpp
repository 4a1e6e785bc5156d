/*
 * Builds a fixed wooden block with iron trim out of plain engine nodes.
 */
#include "game/modules/simple_cube/simple_cube_scene.h"

#include "engine/core/node_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

engine::Node *build_simple_cube_scene() {
    using Kit = WorkshopVisuals;
    // One size feeds the collision box, the wood and the trim, so what is seen and what is touched
    // agree.
    constexpr float SIZE = BoxGeometry::DEFAULT_SIZE;
    auto *root = new engine::Node3D();
    root->set_name("SimpleCube");
    auto *body = root->create_child<engine::StaticBody3D>("Body");
    SceneParts::box_shape(body, "Shape", {}, {SIZE, SIZE, SIZE});
    Kit::box(body, "Wood", {}, {SIZE, SIZE, SIZE}, Kit::wood());
    // The trim is made here, at build time; the movable block instead leaves its holder empty and
    // fills it when refreshed.
    BoxGeometry::update_straps(*body->create_child<engine::Node3D>("Trim"), {SIZE, SIZE, SIZE},
                               Kit::material(Kit::DARK_IRON, 0.65f));
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
