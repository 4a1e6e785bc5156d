/*
 * Drops a destructible block into a small test world, hits it with balls and movable blocks, and
 * checks when it breaks, what it leaves behind and how it is made whole again. Most tests build a
 * world, wrap the block in a helper that listens to its `broken` signal, launch something at it
 * and step the world before reading the result. The remaining ones cover resizing, preview mode
 * and the copy of a course packed for play, the last of these also for three related modules. Each
 * case gets a fresh world, because a broken block stays broken until it is reset.
 */
#include "game/modules/destructible_block/destructible_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/resource/packed_scene.h"
#include "game/modules/pushable_cube/pushable_cube.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/destructible_block";
constexpr const char *PUSHABLE = "Module/Special/pushable_cube";

// A block with its centre at `centre`, counting what breaks it.
struct Block {
    DestructibleBlock *block = nullptr;
    // Counts each emission and not just whether one came, so a block that reported the same hit
    // twice would be noticed.
    int breaks = 0;
    engine::Node3D *breaker = nullptr;

    // The handler keeps `this`, so a Block has to stay where it was built: a copy or a move would
    // leave the signal writing to the old object. The default placement puts the centre at 0.75,
    // which rests a 1.5 m block on height 0.
    Block(test::ModuleWorld &world, const std::map<std::string, engine::Variant> &settings = {},
          const engine::Transform3D &at = {{}, {0, 0.75f, 0}}) {
        block = dynamic_cast<DestructibleBlock *>(world.add_module(SCENE, false, settings, at));
        block->broken.connect([this](engine::Node3D *body) {
            ++breaks;
            breaker = body;
        });
    }
};

// A ball in free flight (no gravity, no floor) that meets the block's -x face at `speed`.
test::ProbeBall *shoot(test::ModuleWorld &world, float speed) {
    // The block's face is at x = -0.75 and the ball's radius is 0.5, so they meet when the ball's
    // centre is at -1.25, after 1.75 m. At 1.4 m/s that takes 1.25 s, within the 2 s the first
    // test waits.
    test::ProbeBall *ball = world.add_probe_ball({-3.0f, 0.75f, 0});
    // Without gravity the ball stays level with the block's centre, so its speed is wholly into
    // the face.
    ball->set_gravity_scale(0.0f);
    ball->set_linear_velocity({speed, 0, 0});
    return ball;
}

// A shape that is not a box gives a zero size, which makes the size comparison fail with a
// readable result.
Vector3 box_size(engine::CollisionObject3D *body) {
    auto *shape = body->find_child_of_type<engine::CollisionShape3D>(false);
    auto box = std::dynamic_pointer_cast<engine::BoxShape3D>(shape->shape());
    return box ? box->size() : Vector3();
}

TEST(DestructibleBlock, BreaksWhenTheBallComesInAtTheBreakSpeed) {
    struct Case {
        double break_speed;
        float speed;
        bool breaks;
    };
    // A break speed below 1 behaves as 1.
    for (auto [break_speed, speed, breaks] : std::initializer_list<Case>{
             {4.0, 3.4f, false}, {4.0, 4.6f, true}, {0.3, 0.7f, false}, {0.3, 1.4f, true}}) {
        test::ModuleWorld world;
        Block block(world, {{"break_speed", break_speed}});
        test::ProbeBall *ball = shoot(world, speed);
        world.advance(2.0);
        EXPECT_EQ(block.block->is_broken(), breaks) << break_speed << " at " << speed;
        // Exactly one signal, however many steps the contact lasts.
        EXPECT_EQ(block.breaks, breaks ? 1 : 0);
        if (breaks) {
            EXPECT_EQ(block.breaker, ball);
        } else {
            EXPECT_LT(ball->global_position().x, -1.0f);  // stopped by the intact block
        }
    }
}

TEST(DestructibleBlock, OnlyInwardSpeedOrImpulseBreaksIt) {
    // A long block (12 m along x) to roll over and press on.
    const engine::Transform3D long_block(engine::Basis::from_scale({8, 1, 1}), {0, 0.75f, 0});

    {  // Skimming along the top at speed: nothing moves into the block.
        test::ModuleWorld world;
        Block block(world, {}, long_block);
        test::ProbeBall *ball = world.add_probe_ball({-5.0f, 1.5f + 0.5f, 0});
        // The block's top is at 1.5 and the ball's radius is 0.5, so the ball starts just touching
        // it.
        ball->set_friction(0.0f);
        // Time to settle, so that the landing is over before the ball gets its sideways speed.
        world.advance(0.3);
        ball->set_linear_velocity({12.0f, 0, 0});
        world.advance(0.6);
        // Shows that the ball really crossed the block: 12 m/s for 0.6 s takes it from -5 to about
        // 2.2. Without this an unbroken block would prove little.
        EXPECT_GT(ball->global_position().x, 0.5f);
        EXPECT_FALSE(block.block->is_broken());
    }
    // Resting on top, then pressed down in one step: the speed sampled before is nil, so only
    // the impulse per kilogram can break it.
    struct Case {
        float pressed_speed;
        bool breaks;
    };
    for (auto [pressed_speed, breaks] : std::initializer_list<Case>{{2.5f, false}, {7.0f, true}}) {
        test::ModuleWorld world;
        Block block(world, {}, long_block);
        // Not 1, so that an impulse not divided by the mass would give a different answer.
        const float mass = 2.0f;
        test::ProbeBall *ball = world.add_probe_ball({0, 2.0f, 0}, mass);
        world.advance(1.0);
        ASSERT_FALSE(block.block->is_broken());
        // The case is only valid if the ball is at rest here; otherwise its earlier speed could be
        // what breaks the block.
        ASSERT_LT(ball->linear_velocity().length(), 0.05f);
        // Applied for one step of 1/60 s, the force gives the ball pressed_speed. For 2.5 it is
        // 300 N, an impulse of 5 N s, and divided by 2 kg that is 2.5 m/s.
        ball->apply_central_force({0, -pressed_speed * mass * 60.0f, 0});
        world.advance(0.2);
        EXPECT_EQ(block.block->is_broken(), breaks) << pressed_speed;
    }
}

TEST(DestructibleBlock, AMovableBlockBreaksItButAFinishingOrFrozenBallDoesNot) {
    {
        test::ModuleWorld world;
        Block block(world);
        auto *cube = dynamic_cast<PushableCube *>(
            world.add_module(PUSHABLE, false, {}, {{}, {-3.5f, 0.75f, 0}}));
        world.step();
        cube->get_physics_body()->set_linear_velocity({9.0f, 0, 0});
        world.advance(1.0);
        EXPECT_TRUE(block.block->is_broken());
        // The breaker reported is the physics body inside the cube, not the module node that owns
        // it.
        EXPECT_EQ(block.breaker, cube->get_physics_body());
    }
    for (bool frozen : {false, true}) {
        test::ModuleWorld world;
        Block block(world);
        test::ProbeBall *ball = shoot(world, 10.0f);
        if (frozen) {
            world.step();
            // Frozen only after a first step at full speed; from then on just the position
            // changes.
            ball->set_freeze_enabled(true);
            // Held by a module and carried into the block, the way a holder moves a ball.
            for (int i = 0; i < 40; ++i) {
                // 40 moves of 0.08 m carry the ball 3.2 m, from about x = -3 to past the block's
                // centre, so it is certain to overlap the block.
                ball->set_position(ball->position() + Vector3(0.08f, 0, 0));
                world.step();
            }
        } else {
            // This ball keeps its 10 m/s and does reach the block, so the flag is all that sets it
            // apart from a ball that breaks it.
            ball->_finishing = true;
            world.advance(1.0);
        }
        EXPECT_FALSE(block.block->is_broken()) << (frozen ? "frozen" : "finishing");
    }
}

TEST(DestructibleBlock, BrokenItLetsTheBallThroughShattersAndStaysBrokenUntilReset) {
    test::ModuleWorld world;
    Block block(world);
    int restores = 0;
    block.block->restored.connect([&] { ++restores; });
    test::ProbeBall *ball = shoot(world, 8.0f);
    // Stops at the step in which the block breaks, so the times below count from the break and not
    // from the shot.
    ASSERT_TRUE(world.tree().step_until([&] { return block.block->is_broken(); }, 120));
    EXPECT_EQ(block.block->fragment_count(), 8);
    EXPECT_FALSE(block.block->get_node<engine::Node3D>("Body/Visual")->is_visible());
    world.advance(0.8);
    EXPECT_EQ(block.block->fragment_count(), 8);  // full size until 0.85 s, gone by 1.35 s
    EXPECT_GT(ball->global_position().x, -1.0f);  // went on through where the block stood
    // Together with the 0.8 s above this makes 1.4 s, just past the 1.35 s at which the fragments
    // are gone.
    world.advance(0.6);
    EXPECT_EQ(block.block->fragment_count(), 0);
    EXPECT_EQ(block.block->get_node("Fragment"), nullptr);
    // With the fragments gone a broken block has nothing left to do each step, so its processing
    // is off until the reset turns it on again.
    EXPECT_FALSE(block.block->is_physics_processing());
    EXPECT_EQ(block.breaks, 1);

    // Only a new preview flag (a new build of the course) makes it whole again.
    block.block->set_preview_mode(false);
    world.step(2);
    EXPECT_FALSE(block.block->is_broken());
    // Counted over the whole test, so this also shows that nothing restored the block before the
    // flag was set.
    EXPECT_EQ(restores, 1);
    EXPECT_TRUE(block.block->get_node<engine::Node3D>("Body/Visual")->is_visible());
    // Being visible again is not enough: the collision shape must be back as well, or balls would
    // pass through a block that looks whole.
    EXPECT_FALSE(block.block->get_node<engine::CollisionShape3D>("Body/Shape")->is_disabled());
    EXPECT_TRUE(block.block->is_physics_processing());
}

TEST(DestructibleBlock, FollowsTheObjectScaleWithAnUnscaledBodyAndItsSensorAMetreBeyond) {
    test::ModuleWorld world;
    Block block(world, {}, {engine::Basis::from_scale({3, 1, 1}), {0, 0.75f, 0}});
    world.step();
    auto *body = block.block->get_node<engine::StaticBody3D>("Body");
    auto *sensor = block.block->get_node<engine::Area3D>("Candidates");
    // The 1.5 m cube times a scale of 3 gives 4.5 along x. The sensor adds 1 m on each side after
    // scaling, so 6.5 and not 7.5.
    EXPECT_TRUE(box_size(body).is_equal_approx({4.5f, 1.5f, 1.5f}));
    EXPECT_TRUE(box_size(sensor).is_equal_approx({6.5f, 3.5f, 3.5f}));
    // The scale goes into the size of the shape, and the body's own axes stay one unit long
    // although its parent is stretched.
    EXPECT_NEAR(body->global_transform().basis.x.length(), 1.0f, 1e-5f);

    // Resized and moved by the creator: rebuilt on the next frame.
    block.block->set_transform({engine::Basis::from_scale({1, 2, 1}), {4, 1.5f, 0}});
    world.step();
    EXPECT_TRUE(box_size(body).is_equal_approx({1.5f, 3.0f, 1.5f}));
    EXPECT_TRUE(body->global_position().is_equal_approx({4, 1.5f, 0}));
    EXPECT_TRUE(sensor->global_position().is_equal_approx({4, 1.5f, 0}));
    // The same number as for an unscaled block in the last test, so rebuilding replaces the bands
    // and does not add to them.
    EXPECT_EQ(block.block->get_node("Body/Visual/Bands")->child_count(), 3);

    // Scaled towards zero, it keeps its last geometry.
    block.block->set_scale({0, 0, 0});
    world.step();
    // A size of zero would give a box without volume, so the last usable size must still be in
    // place.
    EXPECT_TRUE(box_size(body).is_equal_approx({1.5f, 3.0f, 1.5f}));
}

TEST(DestructibleBlock, InPreviewItIsIntactAndInertButFollowsItsPlacement) {
    test::ModuleWorld world;
    Block block(world);
    block.block->set_preview_mode(true);
    test::ProbeBall *ball = shoot(world, 12.0f);
    // At 12 m/s the ball reaches the block in about 0.15 s, so there is ample time for a break
    // that must not happen.
    world.advance(1.0);
    EXPECT_FALSE(block.block->is_broken());
    EXPECT_FALSE(block.block->is_tracking(ball));
    EXPECT_FALSE(block.block->get_node<engine::Area3D>("Candidates")->is_monitoring());
    block.block->set_position({0, 0.75f, 6});
    world.step();
    EXPECT_TRUE(block.block->get_node<engine::Node3D>("Body")->global_position().is_equal_approx(
        {0, 0.75f, 6}));
}

// A course prepared for play is packed with its modules' links to their scenes cleared: what a
// block's scene supplies must survive the copy, and the copy must still work.
TEST(DestructibleBlock, APreparedCopyOfACourseKeepsTheBlockScenesAndStillBreaks) {
    // The nodes are paths from the module's root that must still be found in the copy.
    struct Case {
        const char *scene;
        std::vector<const char *> nodes;
    };
    for (const Case &c : std::initializer_list<Case>{
             {SCENE, {"Body", "Body/Shape", "Body/Visual/Wood", "Body/Visual/Bands", "Candidates"}},
             {PUSHABLE, {"Body", "Body/Shape", "Body/Wood", "Body/Straps"}},
             {"Module/Special/fragile_tile", {"Platform", "Candidates", "Visual/Warning"}},
             {"Module/Special/simple_cube", {"Body", "Body/Shape", "Body/Wood"}}}) {
        test::ModuleWorld world;
        auto *content = world.course()->create_child<engine::Node3D>("CourseContent");
        engine::Node3D *module = test::ModuleWorld::instance_module(c.scene, false, {});
        module->set_position({0, 0.75f, 0});
        content->add_child(module);
        module->set_owner(content);
        module->set_scene_file_path("");
        // The module runs one step in the course before packing, so whatever it sets up in that
        // step is present when the copy is made.
        world.step();
        auto packed = std::make_shared<engine::PackedScene>();
        ASSERT_EQ(packed->pack(content), engine::OK) << c.scene;
        content->parent()->remove_child(content);
        content->free();
        engine::Node *copy = packed->instantiate();
        ASSERT_NE(copy, nullptr);
        world.course()->add_child(copy);
        world.step();
        engine::Node *again = copy->child(0);
        for (const char *node : c.nodes)
            EXPECT_NE(again->get_node(node), nullptr) << c.scene << " " << node;
        // The other modules are only checked for their nodes; the rest applies to the block alone.
        if (c.scene != SCENE) continue;
        auto *block = dynamic_cast<DestructibleBlock *>(again);
        ASSERT_NE(block, nullptr);
        // Exactly three: bands lost in packing, or built a second time on top of the packed ones,
        // would both change the count.
        EXPECT_EQ(block->get_node("Body/Visual/Bands")->child_count(), 3);
        // The shot is aimed at a block centred on (0, 0.75, 0), so it also depends on the copy
        // having kept the module's position.
        shoot(world, 8.0f);
        world.advance(1.0);
        EXPECT_TRUE(block->is_broken());
    }
}

}  // namespace
}  // namespace velmora
