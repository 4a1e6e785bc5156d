/*
 * Checks a cube that a ball pushes through the physics, read through its rigid body and its push
 * cooldown. Each test makes its own ModuleWorld with a floor, adds the cube with add_cube and
 * steps the world before looking, since changes to the cube are read after a step. The cases cover
 * the sound's cooldown, preview and mass limits, and the return to a changed placement.
 */
#include "game/modules/pushable_cube/pushable_cube.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/pushable_cube";

// The default height of 0.75 is half the cube's 1.5 m edge, so it starts resting on the floor.
PushableCube *add_cube(test::ModuleWorld &world, bool preview = false,
                       const std::map<std::string, engine::Variant> &settings = {},
                       const engine::Transform3D &at = {{}, {0, 0.75f, 0}}) {
    return dynamic_cast<PushableCube *>(world.add_module(SCENE, preview, settings, at));
}

TEST(PushableCube, TheBallPushesItAndItSoundsAtMostOncePerCooldown) {
    test::ModuleWorld world;
    world.add_floor();
    PushableCube *cube = add_cube(world);
    world.advance(0.3);
    engine::RigidBody3D *body = cube->get_physics_body();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->is_freeze_enabled());
    EXPECT_TRUE(body->is_in_group(PushableCube::GROUP));

    // Sliding on its own, with no ball touching it, it makes no sound.
    body->set_linear_velocity({0, 0, 3.0f});
    // A cooldown lasts about a second, longer than this half-second slide, so a sound at any
    // moment of it would still show as a value above zero.
    world.advance(0.5);
    EXPECT_DOUBLE_EQ(cube->push_cooldown(), 0.0);

    // Starts 3 m to the left and a little lower than the cube's centre, then rolls at it along +x.
    test::ProbeBall *ball =
        world.add_probe_ball(body->global_position() - Vector3(3, 0.25f, 0), 3.0f);
    ball->set_linear_velocity({6.0f, 0, 0});
    const Vector3 start = body->global_position();
    std::vector<int> pushes;
    double last = 0.0;
    for (int frame = 0; frame < 150; ++frame) {
        world.step();
        // The cooldown counts down between sounds, so a rise since the previous frame marks the
        // frame in which a new one started.
        if (cube->push_cooldown() > last) pushes.push_back(frame);
        last = cube->push_cooldown();
    }
    EXPECT_GT(body->global_position().x, start.x + 0.3f);  // moved by the physics alone
    ASSERT_FALSE(pushes.empty());
    // At 60 frames a second, 57 frames are 0.95 s, a little under the full second to leave room
    // for frame rounding.
    for (std::size_t i = 1; i < pushes.size(); ++i)
        EXPECT_GE(pushes[i] - pushes[i - 1], 57) << "pushes " << i - 1 << " and " << i;
}

TEST(PushableCube, ItIsFrozenInPreviewAndItsMassIsClamped) {
    test::ModuleWorld world;
    world.add_floor();
    PushableCube *cube = add_cube(world, true, {{"body_mass", 50.0}});
    world.step();
    EXPECT_TRUE(cube->get_physics_body()->is_freeze_enabled());
    EXPECT_FALSE(cube->is_physics_processing());
    EXPECT_FLOAT_EQ(cube->get_physics_body()->mass(), 10.0f);
    EXPECT_DOUBLE_EQ(cube->body_mass(), 50.0);  // stored as set, clamped when applied
    cube->set_preview_mode(false);
    world.step();
    EXPECT_FALSE(cube->get_physics_body()->is_freeze_enabled());
    // The lower end of the clamp: 0.01 is applied as 0.1, as 50 was applied as 10.
    cube->set_setting("body_mass", engine::Variant(0.01));
    world.step();
    EXPECT_FLOAT_EQ(cube->get_physics_body()->mass(), 0.1f);
}

TEST(PushableCube, OnlyAChangedPlacementOrSizeReturnsItToItsPlacementAtRest) {
    test::ModuleWorld world;
    world.add_floor();
    PushableCube *cube = add_cube(world);
    world.step();
    engine::RigidBody3D *body = cube->get_physics_body();
    body->set_linear_velocity({4.0f, 0, 0});
    // Long enough for the push to die out, so that the next half second tests a cube at rest.
    world.advance(1.5);
    const Vector3 pushed = body->global_position();
    EXPECT_GT(pushed.x, 0.5f);
    world.advance(0.5);  // nothing brings it back while its placement stays
    EXPECT_TRUE(body->global_position().is_equal_approx(pushed, 0.01f));

    // Moves the placement 3 m along z and doubles its width in one change; the body has to follow
    // both and lose its speed.
    cube->set_transform({engine::Basis::from_scale({2, 1, 1}), {0, 0.75f, 3}});
    world.step();
    EXPECT_TRUE(body->global_position().is_equal_approx({0, 0.75f, 3}, 0.02f));
    EXPECT_LT(body->linear_velocity().length(), 0.2f);
    auto box = std::dynamic_pointer_cast<engine::BoxShape3D>(
        body->find_child_of_type<engine::CollisionShape3D>(false)->shape());
    // The width goes into the shape, 2 x 1.5 = 3.0, while the body's own basis keeps unit length
    // as checked below. A scaled rigid body would count the width twice.
    EXPECT_TRUE(box->size().is_equal_approx({3.0f, 1.5f, 1.5f}));
    EXPECT_NEAR(body->global_transform().basis.x.length(), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace velmora
