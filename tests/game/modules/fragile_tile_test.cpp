#include "game/modules/fragile_tile/fragile_tile.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/fragile_tile";

// A tile whose top lies at y = `top`, with the course floor `drop` metres below it.
struct Tile {
    FragileTile *tile = nullptr;
    std::optional<int> cracked_at, broken_at, restored_at;
    int cracks = 0, restores = 0;

    Tile(test::ModuleWorld &world, const std::map<std::string, engine::Variant> &settings = {},
         float top = 2.0f, float drop = 2.0f) {
        world.add_floor(top - drop);
        tile = dynamic_cast<FragileTile *>(
            world.add_module(SCENE, false, settings, {{}, {0, top, 0}}));
        auto frame = [&world] { return static_cast<int>(world.tree().tree().physics_frames()); };
        tile->cracking_started.connect([this, frame](engine::Node3D *) {
            ++cracks;
            cracked_at = frame();
        });
        tile->broken.connect([this, frame] { broken_at = frame(); });
        tile->restored.connect([this, frame] {
            ++restores;
            restored_at = frame();
        });
    }
};

TEST(FragileTile, ALandingBallCracksItAndItVanishesAfterTheBreakDelayEvenWhenLeft) {
    test::ModuleWorld world;
    Tile tile(world);
    test::ProbeBall *ball = world.add_probe_ball({0.5f, 2.0f + 1.5f, 0.5f});
    ASSERT_TRUE(world.tree().step_until([&] { return tile.cracked_at.has_value(); }, 120));
    EXPECT_STREQ(tile.tile->cycle_state(), "cracking");
    // Lifted off at once: the collapse still follows.
    ball->set_position({8, 5, 8});
    ball->set_linear_velocity({});
    ASSERT_TRUE(world.tree().step_until([&] { return tile.broken_at.has_value(); }, 120));
    EXPECT_EQ(*tile.broken_at - *tile.cracked_at, 48);  // 0.8 s
    EXPECT_TRUE(tile.tile->is_broken());
    EXPECT_FALSE(tile.tile->get_node<engine::Node3D>("Visual")->is_visible());
    world.step();
    EXPECT_TRUE(tile.tile->get_node<engine::CollisionShape3D>("Platform/Shape")->is_disabled());
}

TEST(FragileTile, OnlyATouchOnTheTopByALiveBallStartsTheWarning) {
    {  // Rolling into the side of a tile that stands on the floor.
        test::ModuleWorld world;
        Tile tile(world, {}, 0.3f, 0.3f);
        test::ProbeBall *ball = world.add_probe_ball({-4.0f, 0.5f, 0});
        ball->set_linear_velocity({3.0f, 0, 0});
        world.advance(2.0);
        EXPECT_EQ(tile.cracks, 0);
        EXPECT_LT(ball->global_position().x, -2.0f);
    }
    {  // Held still by a module above the tile, then let down while frozen.
        test::ModuleWorld world;
        Tile tile(world);
        test::ProbeBall *ball = world.add_probe_ball({0, 2.0f + 0.49f, 0});
        ball->set_freeze_enabled(true);
        world.advance(1.0);
        EXPECT_EQ(tile.cracks, 0);
    }
    {  // Finishing does not spare the tile.
        test::ModuleWorld world;
        Tile tile(world);
        test::ProbeBall *ball = world.add_probe_ball({1.9f, 2.0f + 1.0f, -1.9f});
        ball->_finishing = true;
        world.advance(1.0);
        EXPECT_EQ(tile.cracks, 1);
    }
}

TEST(FragileTile, ItReturnsOnTheThirdClearStepOnceNothingStandsInItsSpace) {
    test::ModuleWorld world;
    // The floor just below the tile: a fallen ball stays in the tile's space.
    Tile tile(world, {{"respawn_delay", 1.0}}, 2.0f, 0.35f);
    test::ProbeBall *ball = world.add_probe_ball({0, 2.0f + 1.0f, 0});
    ASSERT_TRUE(world.tree().step_until([&] { return tile.broken_at.has_value(); }, 120));
    world.advance(3.0);  // well beyond the respawn delay
    EXPECT_TRUE(tile.tile->is_broken());
    EXPECT_EQ(tile.restores, 0);

    ball->set_position({9, 2.0f, 9});
    ball->set_linear_velocity({});
    const int moved_at = static_cast<int>(world.tree().tree().physics_frames());
    ASSERT_TRUE(world.tree().step_until([&] { return tile.restored_at.has_value(); }, 10));
    // The step that moves the ball away still sees it; the three after it are clear.
    EXPECT_LE(*tile.restored_at - moved_at, 4);
    EXPECT_GE(*tile.restored_at - moved_at, 3);
    EXPECT_STREQ(tile.tile->cycle_state(), "ready");
    world.step();
    EXPECT_TRUE(tile.tile->get_node<engine::Node3D>("Visual")->is_visible());
    EXPECT_FALSE(tile.tile->get_node<engine::CollisionShape3D>("Platform/Shape")->is_disabled());
}

TEST(FragileTile, ABallWaitingAboveWhenItReturnsIsTrackedAgainAndCracksItAnew) {
    test::ModuleWorld world;
    Tile tile(world, {{"break_delay", 0.15}, {"respawn_delay", 0.5}});
    test::ProbeBall *ball = world.add_probe_ball({0, 2.0f + 0.6f, 0});
    ASSERT_TRUE(world.tree().step_until([&] { return tile.broken_at.has_value(); }, 60));
    // Held in the sensor above the tile's space, without ever leaving it.
    ball->set_gravity_scale(0.0f);
    ball->set_position({0, 2.0f + 1.0f, 0});
    ball->set_linear_velocity({});
    ASSERT_TRUE(world.tree().step_until([&] { return tile.restored_at.has_value(); }, 120));
    world.step(2);
    EXPECT_TRUE(tile.tile->is_tracking(ball));
    ball->set_gravity_scale(1.0f);
    ASSERT_TRUE(world.tree().step_until([&] { return tile.cracks == 2; }, 120));
}

TEST(FragileTile, InPreviewItIsSolidAndStill) {
    test::ModuleWorld world;
    Tile tile(world);
    tile.tile->set_preview_mode(true);
    test::ProbeBall *ball = world.add_probe_ball({0, 2.0f + 1.0f, 0});
    world.advance(2.0);
    EXPECT_EQ(tile.cracks, 0);
    EXPECT_NEAR(ball->global_position().y, 2.5f, 0.05f);
    EXPECT_FALSE(tile.tile->get_node<engine::Area3D>("Candidates")->is_monitoring());
    EXPECT_FALSE(tile.tile->is_physics_processing());
}

}  // namespace
}  // namespace velmora
