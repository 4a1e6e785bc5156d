// Physics through the scene tree: bodies as nodes, stepped by the tree's fixed 60 Hz step.
#include "engine/physics/physics_world_3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/math_funcs.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/static_body_3d.h"
#include "physics_nodes.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::add_ball;
using velmora::test::add_body;
using velmora::test::box;
using velmora::test::TestBall;

namespace {

// Builds small scenes under a test tree's root, lets simulated time pass and checks where bodies,
// areas and queries end up. Moving scenes are driven by `advance` or `step`, while the ray and
// sphere-cast tests query the space directly without stepping. Two hooks reach inside a step:
// `on_integrate` on a ball sees its contacts and can apply forces, and a PhysicsCallback node
// moves platforms or logs frames. Box sizes are full extents, and the expected numbers are worked
// out from that and the ball's radius.
class PhysicsWorldTest : public velmora::test::TreeTest {
protected:
    // The slab is 1 thick and centred at y = -0.5, so its top lies at y = 0 and a ball of radius
    // 0.5 rests with its centre at y = 0.5. Passing a parent puts the floor under that node, which
    // decides the world it joins.
    StaticBody3D *add_floor(Node *parent = nullptr) {
        return add_body<StaticBody3D>(parent ? parent : root(), box({40, 1, 40}),
                                      Transform3D::from_origin({0, -0.5f, 0}), "Floor");
    }
};

// Runs a callback in its physics step, so tests can move things where game code does.
class PhysicsCallback : public Node {
public:
    // May be left empty, in which case the step does nothing. Callbacks here capture test locals
    // by reference, so those locals must outlive the last step that runs them.
    std::function<void()> fn;

protected:
    void _ready() override { set_physics_process(true); }
    void _physics_process(double) override {
        if (fn) fn();
    }
};

}  // namespace

// The slab turns 20 degrees about its own centre, which leaves its top face 0.03 from the origin
// along `up`. A ball centred at 0.55 along `up` therefore starts about 0.02 clear of the face and
// settles almost at once.
TEST_F(PhysicsWorldTest, BallOnSlopeRollsDownAndItsContactsPointAwayFromTheSlope) {
    Basis tilt = Basis::from_axis_angle({0, 0, 1}, deg_to_rad(20.0f));
    auto *slope = add_body<StaticBody3D>(root(), box({20, 1, 6}), Transform3D(tilt, {0, -0.5f, 0}),
                                         "Slope");
    Vector3 up = tilt.y;
    TestBall *ball = add_ball(root(), up * 0.55f);
    // Guards against a vacuous pass: the checks inside the contact loop prove nothing if no
    // contact is ever reported. In 1.5 s there are about 90 steps, so more than 60 contacts means
    // the ball stayed on the slope for much of the run.
    int contacts_seen = 0;
    ball->on_integrate = [&](PhysicsDirectBodyState3D &state) {
        EXPECT_FLOAT_EQ(state.get_step(), 1.0f / 60.0f);
        for (int i = 0; i < state.get_contact_count(); ++i) {
            ++contacts_seen;
            EXPECT_GT(state.get_contact_local_normal(i).dot(up), 0.99f);
            EXPECT_EQ(CollisionObject3D::from_owner(state.get_contact_collider_object(i)), slope);
            EXPECT_EQ(state.get_contact_collider_id(i), slope->id());
            EXPECT_GE(state.get_contact_impulse(i).dot(up), 0.0f);
        }
    };
    advance(1.5);
    EXPECT_GT(contacts_seen, 60);
    // The node follows its body downhill (-x), rolling.
    EXPECT_LT(ball->global_position().x, -1.0f);
    EXPECT_LT(ball->linear_velocity().x, -1.0f);
    // Rolling toward -x without slipping means turning with a positive rate about +z, so the sign
    // separates rolling from sliding or spinning backwards.
    EXPECT_GT(ball->angular_velocity().z, 1.0f);
    std::vector<CollisionObject3D *> touching = ball->get_colliding_bodies();
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0], slope);
}

// Runs the same scene twice, and only the sync flag differs. The deck moves 1.2 / 60 = 0.02 per
// step, about 2.4 in two seconds. With sync the ball must cover over half of that; without it the
// deck slides away underneath and the ball stays near x = 0, still supported because the deck
// reaches 3 to each side of its centre.
TEST_F(PhysicsWorldTest, BallOnAKinematicPlatformIsCarriedOnlyWithSyncToPhysics) {
    for (bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "sync" : "no sync");
        Node *scene = root()->create_child<Node>("Scene");
        auto *deck = add_body<AnimatableBody3D>(scene, box({6, 0.5f, 6}),
                                                Transform3D::from_origin({0, -0.25f, 0}), "Deck");
        deck->set_sync_to_physics(sync);
        deck->set_friction(0.65f);
        TestBall *ball = add_ball(scene, {0, 0.5f, 0});
        ball->set_angular_damp(0.9f);
        advance(0.5);
        ASSERT_NEAR(ball->global_position().y, 0.5f, 0.05f);
        const float speed = 1.2f;
        float x = 0.0f;
        // Added only after the ball has settled, so the deck's motion is not mixed with the
        // landing.
        auto *mover = scene->create_child<PhysicsCallback>("Mover");
        mover->fn = [&] {
            x += speed / 60.0f;
            deck->set_position({x, -0.25f, 0});
        };
        advance(2.0);
        if (sync) {
            EXPECT_GT(ball->global_position().x, x * 0.5f);
            EXPECT_GT(ball->linear_velocity().x, speed * 0.75f);
        } else {
            EXPECT_NEAR(ball->global_position().x, 0.0f, 0.1f);
        }
        EXPECT_NEAR(ball->global_position().y, 0.5f, 0.05f);
        // Removes deck, ball and mover before the next pass, so the second run starts from an
        // empty root and the callback cannot run after its captured locals are gone.
        scene->free();
    }
}

// The trigger spans x = 2.5 to 3.5, so a ball of radius 0.5 begins to overlap at x = 2 and is
// clear at x = 4. Ending beyond 4.5 shows that it passed right through, which is what makes
// exactly one enter and one exit the expected result.
TEST_F(PhysicsWorldTest, TriggerGivesOneEnterAndOneExitBeforeThePhysicsCallbacks) {
    add_floor();
    auto *trigger = add_body<Area3D>(root(), box({1, 2, 4}), Transform3D::from_origin({3, 1, 0}),
                                     "Trigger");
    TestBall *ball = add_ball(root(), {0, 0.5f, 0});
    ball->set_linear_velocity({4, 0, 0});
    PhysicsWorld3D *world = ball->get_world_3d();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(trigger->get_world_3d(), world);

    // One shared log for signals and physics callbacks, each entry tagged with its frame number,
    // so relative order can be read from neighbouring entries.
    std::vector<std::string> order;
    auto *watcher = root()->create_child<PhysicsCallback>("Watcher");
    watcher->fn = [&] { order.push_back("physics " + std::to_string(tree().physics_frames())); };
    auto record = [&](const char *what, Node3D *body) {
        // Handlers must run outside the solver's step, and the overlap state must already match
        // the signal being delivered.
        EXPECT_FALSE(world->space().is_stepping());
        EXPECT_EQ(body, ball);
        order.push_back(std::string(what) + " " + std::to_string(tree().physics_frames()));
    };
    trigger->body_entered.connect([&](Node3D *body) {
        record("entered", body);
        EXPECT_TRUE(trigger->overlaps_body(ball));
    });
    trigger->body_exited.connect([&](Node3D *body) {
        record("exited", body);
        EXPECT_FALSE(trigger->overlaps_body(ball));
    });
    advance(2.0);
    EXPECT_GT(ball->global_position().x, 4.5f);

    std::vector<std::string> events;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].rfind("physics", 0) == 0) continue;
        events.push_back(order[i]);
        // Delivered at the start of the step, before the step's physics callbacks.
        std::string frame = order[i].substr(order[i].find(' '));
        // Keeps the next index in range. The substring above starts at the space, so "entered 31"
        // yields " 31" and the following entry must be "physics 31".
        ASSERT_LT(i + 1, order.size());
        EXPECT_EQ(order[i + 1], "physics" + frame);
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("entered", 0), 0u);
    EXPECT_EQ(events[1].rfind("exited", 0), 0u);
}

// The ray starts inside the block, which spans -1 to 1, and passes through the sensor on its way
// to the wall. The first query reports the wall because neither the shape around the origin nor
// the area counts by default.
TEST_F(PhysicsWorldTest, RayQueriesNameNodesAndHitFromInsideABox) {
    auto *block = add_body<StaticBody3D>(root(), box({2, 2, 2}), {}, "Block");
    auto *wall = add_body<StaticBody3D>(root(), box({1, 10, 10}),
                                        Transform3D::from_origin({10, 0, 0}), "Wall");
    auto *sensor = add_body<Area3D>(root(), box({1, 1, 1}), Transform3D::from_origin({5, 0, 0}));
    sensor->set_monitoring(false);
    PhysicsSpace &space = block->get_world_3d()->space();

    PhysicsRayQuery q;
    q.from = {0.2f, 0.3f, 0};
    q.to = {20, 0.3f, 0};
    EXPECT_EQ(CollisionObject3D::from_owner(space.intersect_ray(q).collider_object), wall);
    q.hit_from_inside = true;
    PhysicsRayResult r = space.intersect_ray(q);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(block->get_world_3d()->object_of(r.collider), block);
    // A hit from inside is reported at the ray's origin, not at the face where the ray leaves the
    // box.
    EXPECT_EQ(r.position, q.from);
    // An area that does not monitor is still in the way of a ray that includes areas.
    q.exclude = {block->get_rid()};
    q.collide_with_areas = true;
    EXPECT_EQ(CollisionObject3D::from_owner(space.intersect_ray(q).collider_object), sensor);
}

// The wall's near face is at x = 4.5, so the sphere of radius 0.5 touches it with its centre at x
// = 4. Over a motion of 10 that is a fraction of 0.4; the safe fraction must lie just below it.
TEST_F(PhysicsWorldTest, SphereCastTowardAWallReturnsASafeFractionShortOfContact) {
    add_body<StaticBody3D>(root(), box({1, 10, 10}), Transform3D::from_origin({5, 0, 0}));
    TestBall *ball = add_ball(root(), {0, 0, 0});
    ball->set_freeze_enabled(true);
    PhysicsShapeQuery q;
    q.shape = std::make_shared<SphereShape3D>(0.5f);
    q.transform = Transform3D::from_origin({0, 0, 0});
    q.motion = {10, 0, 0};
    q.exclude = {ball->get_rid()};
    PhysicsMotionResult m = ball->get_world_3d()->space().cast_motion(q);
    EXPECT_NEAR(m.unsafe_fraction, 0.4f, 0.002f);
    EXPECT_LT(m.safe_fraction, m.unsafe_fraction);
    EXPECT_GT(m.safe_fraction, 0.39f);
    // Without the exclusion the ball itself is touched at the start.
    q.exclude.clear();
    EXPECT_EQ(ball->get_world_3d()->space().cast_motion(q).safe_fraction, 0.0f);
}

// At 40 units per second the ball covers about 0.667 per step. Tested only at step ends it would
// go from x = 2.667 to 3.333, clear of the wall on both sides, since the wall spans 2.9 to 3.1 and
// the radius is 0.1.
TEST_F(PhysicsWorldTest, FastBallDoesNotTunnelThroughAThinWall) {
    auto *wall = add_body<StaticBody3D>(root(), box({0.2f, 4, 4}),
                                        Transform3D::from_origin({3, 0, 0}), "Wall");
    TestBall *ball = add_ball(root(), {0, 0, 0}, 0.1f);
    ball->set_gravity_scale(0.0f);
    ball->set_use_continuous_collision_detection(true);
    ball->set_linear_velocity({40, 0, 0});
    bool touched = false;
    for (int i = 0; i < 30; ++i) {
        step();
        // Accumulated over the steps because the ball may touch the wall briefly and bounce away
        // before the loop ends.
        for (CollisionObject3D *body : ball->get_colliding_bodies()) touched |= body == wall;
        ASSERT_LT(ball->global_position().x, 2.9f + 1e-3f) << "step " << i;
    }
    EXPECT_TRUE(touched);
}

// Frozen positions are compared exactly, since even a tiny drift would mean the body was
// simulated.
TEST_F(PhysicsWorldTest, FreezeHoldsTheBallAndReleaseLetsItFall) {
    TestBall *ball = add_ball(root(), {0, 5, 0});
    ball->set_freeze_enabled(true);
    advance(0.5);
    EXPECT_EQ(ball->global_position(), Vector3(0, 5, 0));
    // A frozen ball is placed where its node is put.
    ball->set_position({1, 4, 0});
    step();
    EXPECT_EQ(ball->global_position(), Vector3(1, 4, 0));
    ball->set_freeze_enabled(false);
    advance(0.5);
    EXPECT_LT(ball->global_position().y, 3.0f);
    EXPECT_NEAR(ball->global_position().x, 1.0f, 1e-4f);
    // Mass and velocity are settable while simulated.
    ball->set_mass(3.0f);
    ball->set_linear_velocity({0, 10, 0});
    ball->apply_central_impulse({0, 3, 0});
    // The impulse adds 3 / 3 = 1 to the velocity of 10, giving 11. Mass has to be set before the
    // impulse, and the result is readable without a step in between.
    EXPECT_NEAR(ball->linear_velocity().y, 11.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, PausedTreeHoldsThePhysics) {
    TestBall *ball = add_ball(root(), {0, 5, 0});
    tree().set_pause(true);
    advance(0.5);
    EXPECT_EQ(ball->global_position(), Vector3(0, 5, 0));
    tree().set_pause(false);
    advance(0.5);
    EXPECT_LT(ball->global_position().y, 4.0f);
}

// Both balls start at the same coordinates, but only the editor view has a floor. One ball resting
// at 0.5 while the other falls past -2 shows that the worlds share no collisions.
TEST_F(PhysicsWorldTest, AScopeWithItsOwnWorldKeepsItsBodiesApart) {
    Node *editor_view = root()->create_child<Node>("EditorView");
    PhysicsWorld3D *own = PhysicsWorld3D::create_for(editor_view);
    // A second call for the same scope returns the existing world instead of making another.
    EXPECT_EQ(PhysicsWorld3D::create_for(editor_view), own);
    EXPECT_EQ(editor_view->child_count(), 0) << "the world is an internal child";
    add_floor(editor_view);
    TestBall *main_ball = add_ball(root(), {0, 2, 0});
    TestBall *editor_ball = add_ball(editor_view, {0, 2, 0});
    EXPECT_EQ(editor_ball->get_world_3d(), own);
    EXPECT_NE(main_ball->get_world_3d(), own);
    advance(1.5);
    EXPECT_NEAR(editor_ball->global_position().y, 0.5f, 0.05f);
    EXPECT_LT(main_ball->global_position().y, -2.0f) << "the other world's floor is not here";
}

TEST_F(PhysicsWorldTest, BodiesLeaveTheirWorldWithTheirNodesAndComeBack) {
    auto *floor = add_floor();
    TestBall *ball = add_ball(root(), {0, 0.5f, 0});
    advance(0.25);
    ASSERT_FALSE(ball->get_colliding_bodies().empty());
    PhysicsSpace &space = ball->get_world_3d()->space();
    // Saved before the node is freed, because `floor` must not be dereferenced afterwards.
    PhysicsBodyId floor_body = floor->get_rid();
    // A freed collider leaves no contact behind that would name it.
    floor->free();
    EXPECT_FALSE(space.has_body(floor_body));
    EXPECT_TRUE(ball->get_colliding_bodies().empty());
    ball->on_integrate = [](PhysicsDirectBodyState3D &state) {
        EXPECT_EQ(state.get_contact_count(), 0);
    };
    step();
    // Out of the tree the node keeps its velocity; back in, the body starts with it.
    Vector3 falling = ball->linear_velocity();
    root()->remove_child(ball);
    // An id of 0 means the node has no body while it is outside the tree.
    EXPECT_EQ(ball->get_rid(), 0u);
    EXPECT_EQ(ball->linear_velocity(), falling);
    root()->add_child(ball);
    EXPECT_NE(ball->get_rid(), 0u);
    EXPECT_EQ(ball->linear_velocity(), falling);
    step();
    EXPECT_LT(ball->global_position().y, 0.5f);
}

// `floating` must hover at exactly its start position while custom integration is on, even though
// the tree keeps stepping and gravity acts on the other ball.
TEST_F(PhysicsWorldTest, OthersReadABodysStateAndItsOwnIntegrationCanBeTurnedOff) {
    auto *floor = add_floor();
    TestBall *ball = add_ball(root(), {0, 0.5f, 0});
    TestBall *floating = add_ball(root(), {5, 3, 0});
    floating->set_use_custom_integrator(true);
    advance(0.5);
    // What a block beside the ball reads of it between steps.
    PhysicsDirectBodyState3D state = ball->get_direct_state();
    ASSERT_GE(state.get_contact_count(), 1);
    EXPECT_EQ(state.get_contact_collider(0), floor->get_rid());
    EXPECT_GT(state.get_contact_local_normal(0).y, 0.99f);
    EXPECT_NEAR(state.get_mass(), 1.0f, 1e-6f);
    // Without its own integration only `_integrate_forces` moves the body.
    EXPECT_EQ(floating->global_position(), Vector3(5, 3, 0));
    floating->on_integrate = [](PhysicsDirectBodyState3D &s) {
        // Scaling by mass makes the acceleration -20 whatever the mass. Over 0.25 s that is a drop
        // of about 0.6, from 3 to below 2.5.
        s.apply_central_force(Vector3(0, -20, 0) * s.get_mass());
    };
    advance(0.25);
    EXPECT_LT(floating->global_position().y, 2.5f);
    // Cleared first so that the speed gained afterwards can come only from the body's own
    // integration.
    floating->on_integrate = nullptr;
    floating->set_use_custom_integrator(false);
    float vy = floating->linear_velocity().y;
    advance(0.1);
    EXPECT_LT(floating->linear_velocity().y, vy - 0.5f) << "gravity again";
}

// The deck's top is at 0.18, so the ball rests at 0.18 + 0.5 = 0.68. Turning at 30 degrees per
// second, about 0.52 radians, moves the surface at x = 2 upward at roughly 1 unit per second, well
// over the 0.5 checked.
TEST_F(PhysicsWorldTest, TiltingDeckPushesTheBallWithItsSurfaceSpeed) {
    auto *deck = add_body<AnimatableBody3D>(root(), box({6, 0.36f, 3}), {}, "TiltingDeck");
    deck->set_friction(0.65f);
    TestBall *ball = add_ball(root(), {2, 0.68f, 0});
    advance(0.25);
    ASSERT_NEAR(ball->global_position().y, 0.68f, 0.05f);
    float angle = 0.0f;
    float surface_speed_up = 0.0f;
    ball->on_integrate = [&](PhysicsDirectBodyState3D &state) {
        for (int i = 0; i < state.get_contact_count(); ++i) {
            // Keeps the peak, because the surface speed falls back to zero once the deck stops
            // turning.
            surface_speed_up =
                std::max(surface_speed_up, state.get_contact_collider_velocity_at_position(i).y);
        }
    };
    auto *mover = root()->create_child<PhysicsCallback>("Tilt");
    mover->fn = [&] {
        // Lifts the +x end up to 15 degrees over half a second.
        angle = std::min(angle + deg_to_rad(30.0f) / 60.0f, deg_to_rad(15.0f));
        deck->set_rotation({0, 0, angle});
    };
    advance(1.5);
    EXPECT_GT(surface_speed_up, 0.5f) << "the rising end moves the ball's contact up";
    EXPECT_LT(ball->global_position().x, 1.0f) << "the ball rolls down toward -x";
}
