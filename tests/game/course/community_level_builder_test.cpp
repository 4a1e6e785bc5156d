/*
 * Builds small levels from JSON records and inspects the node tree that results: names, wrappers,
 * the player's position, animation and bounds. Objects are made with the level definition's
 * helpers, wrapped into a record, and handed to the builder, whose result gives the placed nodes
 * by object id. Levels whose trap motion is followed frame by frame are built under a parent in
 * the live tree, while pure structure checks use a detached one. Broken or partial records are
 * included to show what the builder skips and what it falls back to.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/node_3d.h"
#include "engine/resource/class_db.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/community_level_builder.h"
#include "game/level/community_object_motion.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/modules/motion/hit_arm.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Builder = CommunityLevelBuilder;
using Level = VelmoraLevelDefinition;
using engine::Json;
using engine::Transform3D;
using engine::Vector3;

// The game's own package: the real portal, checkpoint, player, module and piece scenes.
class BuilderTest : public TreeTest {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }

    static Json object(const std::string &asset, const Vector3 &at, const std::string &id) {
        return Level::create_object(asset, Transform3D::from_origin(at), id);
    }
    // Starts from a complete empty record and replaces just the object list, so the other fields
    // keep their defaults.
    static Json level(Json objects) {
        Json record = Level::create_empty("Fixture");
        record["objects"] = std::move(objects);
        return record;
    }
    // This parent is inside the tree, which the tests that advance frames need for their nodes to
    // be processed.
    engine::Node3D *course() { return root()->add_child(std::make_unique<engine::Node3D>()); }

    // One line per child: its name, and for a wrapper its asset and its instance's name.
    static std::string dump(const engine::Node *node) {
        std::string out;
        for (const engine::Node *child : node->children()) {
            out += child->name();
            // Prints "?" when a wrapper does not hold exactly one instance, so a missing or
            // doubled instance shows up in the comparison.
            if (child->has_meta("asset_id"))
                out += " [" + child->get_meta("asset_id").as_string() + "] " +
                       (child->child_count() == 1 ? child->child(0)->name() : "?");
            out += "\n";
        }
        return out;
    }
};

TEST_F(BuilderTest, AFixtureLevelBuildsTheExpectedTree) {
    // Mixes good entries with ones the builder must pass over. Of seven entries in the end, the
    // unknown asset and the bare string are dropped without stopping the build, which leaves the
    // five counted below. The deck's id holds '.', '/', ':' and '@', each of which becomes an
    // underscore in its node name.
    Json objects = Json::array({
        object("system:start", {0, 0, -7}, "start"),
        object("module:module_clean_deck", {0, 0, 0}, "deck.1/top:west@b"),
        object("module:unknown_piece", {0, 0, 0}, "ghost"),
        "not a record",
        object("system:checkpoint", {0, 0, 2}, "cp"),
        object("system:finish", {0, 0, 7}, "finish"),
    });
    Json no_id = object("module:arm2", {3, 0, 0}, "");
    // Without an id the node is named after its asset, giving Placed_module_arm2, and it is listed
    // in the result under the empty string.
    no_id.erase("object_id");
    objects.push_back(no_id);

    // Outside the tree, so the player's arrival effects are not part of the dump.
    auto holder = std::make_unique<engine::Node3D>();
    engine::Node3D *parent = holder.get();
    BuildResult built = Builder::build(parent, level(objects), false, true);
    EXPECT_EQ(dump(parent),
              "CommunityEnvironment\n"
              "Placed_start [system:start] MapStart\n"
              "Placed_deck_1_top_west_b [module:module_clean_deck] module_clean_deck\n"
              "Placed_cp [system:checkpoint] checkpoint\n"
              "Placed_finish [system:finish] MapStop\n"
              "Placed_module_arm2 [module:arm2] arm2\n"
              "CommunityPlayer\n");
    EXPECT_TRUE(parent->get_meta(Builder::SCOPE_META).as_bool());
    EXPECT_EQ(built.objects.size(), 5u);
    EXPECT_FALSE(built.objects.contains("ghost"));
    EXPECT_TRUE(built.objects.contains(""));
    EXPECT_EQ(built.start, parent->get_node("Placed_start"));
    EXPECT_EQ(built.finish, parent->get_node("Placed_finish"));
    EXPECT_EQ(built.player, parent->get_node("CommunityPlayer"));
    auto *cp = built.objects["cp"];
    EXPECT_EQ(cp->get_meta("object_id").as_string(), "cp");
    EXPECT_TRUE(cp->get_meta("animated").as_bool());
    // The checkpoint's wrapper is itself the node that drives motion, and its "animated" mark
    // agrees with that; the Start is marked as not animated.
    EXPECT_NE(dynamic_cast<CommunityObjectMotion *>(cp), nullptr);
    EXPECT_FALSE(built.objects["start"]->get_meta("animated").as_bool());
    EXPECT_EQ(built.objects["cp"]->position(), Vector3(0, 0, 2));
    // The player stands at the Start, facing the way it faces.
    EXPECT_EQ(built.player->position(), Vector3(0, 0, -7));
}

TEST_F(BuilderTest, ALevelWithoutAnObjectListBuildsTheEnvironmentAndThePlayerAlone) {
    Json record = Level::create_empty("Fixture");
    // A string where the list belongs is treated as no objects at all, not as an error.
    record["objects"] = "nothing";
    auto holder = std::make_unique<engine::Node3D>();
    engine::Node3D *parent = holder.get();
    BuildResult built = Builder::build(parent, record);
    ASSERT_EQ(parent->child_count(), 2);
    EXPECT_EQ(parent->child(0)->name(), "CommunityEnvironment");
    ASSERT_NE(built.player, nullptr);
    // With nothing to stand on, the player falls back to two units above the origin.
    EXPECT_EQ(built.player->position(), Vector3(0, 2, 0));
}

TEST_F(BuilderTest, PreviewIsInertAndHasNoPlayer) {
    Json objects = Json::array({object("system:start", {}, "s"), object("system:finish", {}, "f"),
                                object("system:checkpoint", {}, "c"),
                                object("module:arm1", {0, 0, 20}, "arm")});
    engine::Node3D *parent = course();
    BuildResult built = Builder::build(parent, level(objects), true, false);
    EXPECT_EQ(built.player, nullptr);
    EXPECT_EQ(parent->find_child("CommunityPlayer", false, false), nullptr);
    // Each path leads through the wrapper to the instance inside it. A preview uses differently
    // named instances from play, StartPreview where play has MapStart, and their behaviour must be
    // switched off.
    for (const char *name :
         {"Placed_s/StartPreview", "Placed_f/FinishPreview", "Placed_c/CheckpointPreview"}) {
        engine::Node *instance = parent->get_node(name);
        ASSERT_NE(instance, nullptr) << name;
        EXPECT_TRUE(instance->is_behaviour_inert()) << name;
    }
    // Nothing moves while the animation preview is off.
    auto *arm = dynamic_cast<CommunityObjectMotion *>(built.objects["arm"]);
    ASSERT_NE(arm, nullptr);
    advance(1.0);
    EXPECT_EQ(arm->time(), 0.0);
    EXPECT_FALSE(arm->is_physics_processing());
}

TEST_F(BuilderTest, AMotionDrivenTrapFollowsItsSpeed) {
    Json record = object("module:arm1", {}, "arm");
    // A speed other than one makes the wrapper's clock differ from plain elapsed time, so a trap
    // running on its own time would be caught.
    record["animation_speed"] = 2.0;
    engine::Node3D *parent = course();
    BuildResult built =
        Builder::build(parent, level(Json::array({record})), false, true, std::nullopt, false);
    auto *motion = dynamic_cast<CommunityObjectMotion *>(built.objects["arm"]);
    ASSERT_NE(motion, nullptr);
    auto *arm = motion->find_child_of_type<HitArm>();
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(motion->controllers().size(), 1u);
    // The trap's own clock is off: the wrapper's clock is the only one.
    EXPECT_FALSE(arm->is_physics_processing());
    // Taken before any frame runs, so each later offset is measured from the untouched pose.
    const Vector3 rest = arm->moving_body()->position();
    for (int frame = 1; frame <= 9; ++frame) {
        step();
        // The clock gains two frame lengths per step, so after frame 9 it should read 18 of them.
        // The body's distance from rest must then equal the trap's own offset for that time.
        const double expected = frame * FRAME * 2.0;
        EXPECT_NEAR(motion->time(), expected, 1e-9);
        const Vector3 at = arm->moving_body()->position();
        EXPECT_NEAR((at - rest).length(), arm->offset_at(expected), 1e-4) << frame;
    }
    // Stopped in play, the pose and the clock hold.
    Builder::set_animation_playing(motion, false);
    // Read after the stop, so the comparison shows that the clock holds where it was. A preview
    // behaves differently: stopping it sets the clock back to zero, as the next test shows.
    const double held = motion->time();
    advance(0.5);
    EXPECT_EQ(motion->time(), held);
}

TEST_F(BuilderTest, StoppingThePreviewReturnsTrapsToTheirRestPose) {
    engine::Node3D *parent = course();
    BuildResult built =
        Builder::build(parent, level(Json::array({object("module:arm1", {}, "a")})), true, true);
    auto *motion = dynamic_cast<CommunityObjectMotion *>(built.objects["a"]);
    auto *arm = motion->find_child_of_type<HitArm>();
    const Vector3 rest = arm->moving_body()->position();
    advance(0.05);
    // Confirms that the arm has left its rest pose before the stop; otherwise the return to rest
    // would pass for an arm that never moved.
    EXPECT_NE(arm->moving_body()->position(), rest);
    Builder::set_animation_playing(motion, false);
    EXPECT_EQ(motion->time(), 0.0);
    EXPECT_EQ(arm->moving_body()->position(), rest);
}

TEST_F(BuilderTest, AnimationSpeedIsKeptWithinItsRange) {
    struct Case {
        double given, kept;
    };
    // Values outside the range move to its nearest end, 0.05 to 0.1 and 9.0 to 4.0, while 1.5
    // inside it is kept as given.
    for (auto [given, kept] : std::initializer_list<Case>{{0.05, 0.1}, {9.0, 4.0}, {1.5, 1.5}}) {
        CommunityObjectMotion motion;
        motion.set_animation_speed(given);
        EXPECT_EQ(motion.animation_speed, kept) << given;
    }
}

TEST_F(BuilderTest, SpawnRules) {
    const double inf = std::numeric_limits<double>::infinity();
    Json start = object("system:start", {1, 2, 3}, "s");
    // The Start is doubled in size and turned, so that the orthonormal check at the end shows that
    // its scale is not passed on to the player.
    Level::set_object_transform(start, Transform3D(engine::Basis::from_scale({2, 2, 2}) *
                                                       engine::Basis::from_euler({0, 1.0f, 0}),
                                                   {1, 2, 3}));
    struct Case {
        const char *name;
        Json objects;
        // An empty value means no test spawn was given. The cases then go down the fallbacks in
        // turn: the Start, the first object that is not a system one, and last the fixed point
        // above the origin.
        std::optional<Vector3> spawn;
        Vector3 expected;
    };
    const Case cases[] = {
        {"test spawn over the Start", Json::array({start}), Vector3(5, 6, 7), {5, 6, 7}},
        {"non-finite test spawn", Json::array({start}), Vector3(float(inf), 0, 0), {1, 2, 3}},
        {"the Start", Json::array({start}), std::nullopt, {1, 2, 3}},
        // Measured below from the deck the level holds.
        {"over the first object",
         Json::array(
             {object("system:finish", {}, "f"), object("module:module_clean_deck", {}, "d")}),
         std::nullopt,
         {}},
        {"system objects only",
         Json::array({object("system:finish", {9, 9, 9}, "f")}),
         std::nullopt,
         {0, 2, 0}},
    };
    for (const Case &c : cases) {
        engine::Node3D *parent = course();
        // Raising the parent separates world from local coordinates; at the origin the two would
        // agree and a mix-up would go unseen.
        parent->set_position({0, 10, 0});
        BuildResult built = Builder::build(parent, level(c.objects), false, true, c.spawn);
        ASSERT_NE(built.player, nullptr) << c.name;
        // A test spawn is a world position, so (5, 6, 7) becomes (5, -4, 7) under a parent raised
        // by ten. The Start is already local and stays at (1, 2, 3). The infinite spawn is
        // ignored, so its expected value is the Start's, with nothing subtracted.
        Vector3 expected =
            c.spawn && std::isfinite(c.spawn->x) ? c.expected - Vector3(0, 10, 0) : c.expected;
        // The player stands 1.5 above the top of the deck, centred on it in x and z. The bounds
        // are in world space, hence the ten taken off the height. The finish comes first in that
        // list but is passed over as a system object.
        if (built.objects.contains("d")) {
            const engine::AABB box = Builder::world_bounds(built.objects["d"]);
            expected = box.get_center();
            expected.y = box.end().y + 1.5f - 10.0f;
        }
        const Vector3 at = built.player->position();
        EXPECT_NEAR(at.x, expected.x, 1e-3) << c.name;
        EXPECT_NEAR(at.y, expected.y, 1e-3) << c.name;
        EXPECT_NEAR(at.z, expected.z, 1e-3) << c.name;
        EXPECT_TRUE(built.player->transform().basis.is_orthonormal()) << c.name;
        // Removes this case's course so that the next one does not share the tree with it.
        parent->free();
    }
}

TEST_F(BuilderTest, WorldBoundsCountMeshesAndLabelsOnly) {
    engine::Node3D *parent = course();
    // A node without any geometry gives a box of zero size.
    EXPECT_EQ(Builder::world_bounds(parent).size, Vector3());
    BuildResult built = Builder::build(
        parent, level(Json::array({object("module:module_clean_deck", {0, -3, 0}, "d")})), false,
        true, std::nullopt, false);
    const engine::AABB box = Builder::world_bounds(built.objects["d"]);
    EXPECT_GT(box.size.z, 15.9f);
    // The deck was placed at a height of -3, so a lower edge beneath that shows that the bounds
    // include the object's position as well as its own thickness.
    EXPECT_LT(box.position.y, -3.0f);
}

}  // namespace
}  // namespace velmora::test
