/*
 * Asks the physics world for course-layer bodies that overlap a box and answers false at the first
 * one that is a rigid body.
 */
#include "game/modules/kit/clearance.h"

#include <memory>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/kit/scene_parts.h"

namespace velmora {

bool Clearance::box_is_clear(const engine::Node &context, const engine::Vector3 &size,
                             const engine::Transform3D &at,
                             const std::vector<engine::PhysicsBodyId> &exclude) {
    engine::PhysicsWorld3D *world = engine::PhysicsWorld3D::find_for(&context);
    // With no physics world there is nothing to collide with, so the space counts as clear.
    if (!world) return true;
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size(size);
    engine::PhysicsShapeQuery query;
    query.shape = box;
    query.transform = at;
    query.collision_mask = SceneParts::COURSE_LAYER;
    query.exclude = exclude;
    query.collide_with_bodies = true;
    query.collide_with_areas = false;
    query.max_results = MAX_HITS;
    // Static geometry shares the queried layer and turns up among the hits too; the cast is what
    // lets it pass.
    for (const engine::PhysicsShapeResult &hit : world->space().intersect_shape(query))
        if (dynamic_cast<engine::RigidBody3D *>(world->object_of(hit.collider))) return false;
    return true;
}

}  // namespace velmora
