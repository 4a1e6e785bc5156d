#include "engine/physics/collision_shape_3d.h"

#include <gtest/gtest.h>

#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/static_body_3d.h"
#include "physics_nodes.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::box;

namespace {

class CollisionShapeTest : public velmora::test::TreeTest {
protected:
    // What a downward ray at (x, z) hits first, or null.
    CollisionObject3D *hit_below(PhysicsWorld3D *world, float x, float z = 0.0f) {
        PhysicsRayQuery q;
        q.from = {x, 20, z};
        q.to = {x, -20, z};
        PhysicsRayResult r = world->space().intersect_ray(q);
        return r.hit ? world->object_of(r.collider) : nullptr;
    }
    float hit_height(PhysicsWorld3D *world, float x) {
        PhysicsRayQuery q;
        q.from = {x, 20, 0};
        q.to = {x, -20, 0};
        return world->space().intersect_ray(q).position.y;
    }
};

}  // namespace

TEST_F(CollisionShapeTest, NestedShapesMoveWithTheirBodyAndTheirOwnParents) {
    // A trap piece: its collision sits below plain 3D nodes of the piece's scene.
    auto *trap = root()->create_child<AnimatableBody3D>("Trap");
    trap->set_sync_to_physics(false);
    auto *piece = trap->create_child<Node3D>("Piece");
    piece->set_position({2, 0, 0});
    auto *shape = piece->create_child<CollisionShape3D>("Collision");
    shape->set_shape(box({1, 1, 1}));
    EXPECT_EQ(shape->collision_object(), trap);
    PhysicsWorld3D *world = trap->get_world_3d();
    EXPECT_EQ(hit_below(world, 2.0f), trap);
    EXPECT_EQ(hit_below(world, 0.0f), nullptr);

    trap->set_position({0, 0, 5});
    EXPECT_EQ(hit_below(world, 2.0f, 5.0f), trap);
    piece->set_position({-2, 0, 0});
    EXPECT_EQ(hit_below(world, -2.0f, 5.0f), trap);
    EXPECT_EQ(hit_below(world, 2.0f, 5.0f), nullptr);
    // Scale on the way down scales the shape.
    piece->set_scale({1, 4, 1});
    EXPECT_NEAR(world->space().body_get_aabb(trap->get_rid()).size.y, 4.0f, 0.1f);
}

TEST_F(CollisionShapeTest, DisabledReplacedAndRemovedShapesTakeEffect) {
    auto *body = root()->create_child<StaticBody3D>("Body");
    auto *low = body->create_child<CollisionShape3D>("Low");
    low->set_shape(box({1, 1, 1}));
    auto *high = body->create_child<CollisionShape3D>("High");
    high->set_shape(box({1, 1, 1}));
    high->set_position({0, 3, 0});
    PhysicsWorld3D *world = body->get_world_3d();
    EXPECT_EQ(body->shape_owners().size(), 2u);
    EXPECT_NEAR(hit_height(world, 0), 3.5f, 1e-3f);

    high->set_disabled(true);
    EXPECT_NEAR(hit_height(world, 0), 0.5f, 1e-3f);
    high->set_disabled(false);
    high->set_shape(box({1, 3, 1}));
    EXPECT_NEAR(hit_height(world, 0), 4.5f, 1e-3f);
    // A change to the shared shape data reaches the body too.
    std::static_pointer_cast<BoxShape3D>(high->shape())->set_size({1, 5, 1});
    EXPECT_NEAR(hit_height(world, 0), 5.5f, 1e-3f);

    // Removing the first shape keeps the second one right.
    low->free();
    EXPECT_EQ(body->shape_owners(), std::vector<CollisionShape3D *>{high});
    high->set_disabled(true);
    EXPECT_EQ(hit_below(world, 0), nullptr);
    high->set_disabled(false);
    EXPECT_NEAR(hit_height(world, 0), 5.5f, 1e-3f);
    // A duplicated shape is a private copy.
    auto copy = std::static_pointer_cast<BoxShape3D>(high->shape()->duplicate());
    copy->set_size({1, 1, 1});
    EXPECT_NEAR(hit_height(world, 0), 5.5f, 1e-3f);
}
