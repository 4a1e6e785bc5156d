// Course pieces survive packing: bodies, areas and shape nodes come back with their settings and
// collide again once in a tree.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "physics_nodes.h"
#include "support/test_tree.h"

using namespace engine;

namespace {

// Owner and parent are set separately: the shape nodes below hang under Platform but are owned by
// Piece, the node that is given to pack().
template <class T>
T *owned_child(Node *parent, Node *owner, const char *name) {
    T *node = parent->create_child<T>(name);
    node->set_owner(owner);
    return node;
}

}  // namespace

// Sets up the nodes with particular values, sends them through pack, encode, decode and
// instantiate, and reads each value back from the copy. A ray at the end shows that the copied
// platform also works as a collider.
TEST(PhysicsNodeClasses, BodiesAreasAndShapesRoundTripThroughAPackedScene) {
    auto piece = std::make_unique<Node3D>();
    piece->set_name("Piece");
    auto *platform = owned_child<StaticBody3D>(piece.get(), piece.get(), "Platform");
    platform->set_friction(0.65f);
    platform->set_collision_layer(0b101);
    auto *shape = owned_child<CollisionShape3D>(platform, piece.get(), "Collision");
    shape->set_shape(std::make_shared<BoxShape3D>(Vector3(4, 0.5f, 4)));
    // The box is 0.5 high, so lowering it by 0.25 puts its top face at y = 0, the height the ray
    // at the end expects.
    shape->set_position({0, -0.25f, 0});
    auto *spare = owned_child<CollisionShape3D>(platform, piece.get(), "Spare");
    spare->set_shape(std::make_shared<SphereShape3D>(0.3f));
    // A disabled shape must still be listed among the owners after loading, with its flag kept.
    spare->set_disabled(true);
    auto *deck = owned_child<AnimatableBody3D>(piece.get(), piece.get(), "Deck");
    deck->set_sync_to_physics(false);
    auto *block = owned_child<RigidBody3D>(piece.get(), piece.get(), "Block");
    block->set_mass(2.5f);
    block->set_freeze_enabled(true);
    block->set_freeze_mode(RigidBody3D::FreezeMode::FREEZE_MODE_KINEMATIC);
    block->set_max_contacts_reported(4);
    block->set_use_continuous_collision_detection(true);
    auto *sensor = owned_child<Area3D>(piece.get(), piece.get(), "Sensor");
    sensor->set_monitoring(false);
    sensor->set_monitorable(false);

    PackedScene packed;
    ASSERT_EQ(packed.pack(piece.get()), OK);
    PackedScene loaded;
    // A second PackedScene decodes the bytes, so the copy can depend only on what encode() wrote.
    ASSERT_EQ(loaded.decode(packed.encode()), OK);
    velmora::test::TestTree t;
    Node *copy = t.root()->add_child(loaded.instantiate());
    ASSERT_NE(copy, nullptr);

    auto *p = copy->get_node<StaticBody3D>("Platform");
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->friction(), 0.65f);
    EXPECT_EQ(p->collision_layer(), 0b101u);
    // Index 0 is Collision and index 1 is Spare: the order in which they were added has to survive
    // too.
    ASSERT_EQ(p->shape_owners().size(), 2u);
    // The cast checks that the shape came back as a box before its size is read.
    auto box = std::dynamic_pointer_cast<BoxShape3D>(p->shape_owners()[0]->shape());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), Vector3(4, 0.5f, 4));
    EXPECT_TRUE(p->shape_owners()[1]->is_disabled());
    EXPECT_FALSE(copy->get_node<AnimatableBody3D>("Deck")->is_sync_to_physics_enabled());
    auto *b = copy->get_node<RigidBody3D>("Block");
    EXPECT_FLOAT_EQ(b->mass(), 2.5f);
    EXPECT_TRUE(b->is_freeze_enabled());
    EXPECT_EQ(b->freeze_mode(), RigidBody3D::FreezeMode::FREEZE_MODE_KINEMATIC);
    EXPECT_EQ(b->max_contacts_reported(), 4);
    EXPECT_TRUE(b->is_using_continuous_collision_detection());
    auto *s = copy->get_node<Area3D>("Sensor");
    EXPECT_FALSE(s->is_monitoring());
    EXPECT_FALSE(s->is_monitorable());

    // In the tree the platform collides where its shape node puts it.
    PhysicsRayQuery q;
    // At (1, 1) the ray is inside the 4 by 4 top, which reaches 2 each way, and clear of the spare
    // sphere of radius 0.3 at the centre.
    q.from = {1, 5, 1};
    q.to = {1, -5, 1};
    PhysicsRayResult r = p->get_world_3d()->space().intersect_ray(q);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(p->get_world_3d()->object_of(r.collider), p);
    EXPECT_NEAR(r.position.y, 0.0f, 1e-4f);
}
