/*
 * Runs whole levels through the level service and looks at the runtime page that becomes the
 * current scene. The fixture answers the service's cache lookup with a scene that the test packs
 * beforehand, so a community run plays prepared content, while an editor test builds its level
 * directly. From there the tests check the player's position, the death floor, the clock, the
 * count of lives, and the return to the browser when the prepared scene is gone.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/node_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/community/community_level_service.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/community_level_builder.h"
#include "game/level/community_level_runtime.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_definition.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Level = VelmoraLevelDefinition;
using engine::Json;
using engine::Transform3D;
using engine::Vector3;

class RuntimeTest : public TreeTest {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
        engine::use_resource_loader_for_scenes(tree());
        service = new CommunityLevelService();
        root()->add_child(service);
        tree().services().add(service);
        step();
        // The lookup ignores the level it is given and reads `prepared` at the time of the call,
        // so a test sets that member before starting a run. While it is null the lookup answers
        // with `ok` false.
        service->set_course_hooks({.get_cached_scene =
                                       [this](const Json &) {
                                           return CommunityLevelService::PreparedScene{
                                               .ok = prepared != nullptr, .scene = prepared, .error = ""};
                                       },
                                   .remove_prepared_scenes = nullptr,
                                   .create_starter = nullptr,
                                   .forget_downloads = nullptr});
    }

    // A deck between a Start and a finish. The deck's height is a parameter because the death
    // floor depends on the level's lowest point, and the Start can be left out to test the
    // fallback position.
    static Json course(float deck_y, bool with_start = true, std::int64_t lives = 3) {
        Json level = Level::create_empty("Runtime");
        level["level_id"] = "0123456789abcdef0123456789abcdef";
        level["lives"] = lives;
        level["objects"] = Json::array();
        if (with_start)
            level["objects"].push_back(Level::create_object(
                "system:start", Transform3D::from_origin({0, 0.13f, -7.3f}), "start"));
        level["objects"].push_back(Level::create_object(
            "module:module_clean_deck", Transform3D::from_origin({0, deck_y, 0}), "deck"));
        level["objects"].push_back(Level::create_object(
            "system:finish", Transform3D::from_origin({0, 0.13f, 6.3f}), "finish"));
        return level;
    }
    // The course packed as background preparation packs it.
    static std::shared_ptr<engine::PackedScene> pack(const Json &level) {
        // The order matters: owners are assigned after the build, so that they cover the nodes it
        // has just added, and before packing, which works on the finished tree.
        auto root = std::make_unique<engine::Node3D>();
        root->set_name("CourseContent");
        CommunityLevelBuilder::build(root.get(), level, false, true, std::nullopt, false);
        PreparedLevelCache::_assign_owners(root.get(), root.get());
        auto scene = std::make_shared<engine::PackedScene>();
        EXPECT_EQ(scene->pack(root.get()), engine::OK);
        return scene;
    }
    // Gives null when the current scene is of another type, so tests that change pages assert on
    // the result before using it.
    CommunityLevelRuntime *page() {
        return dynamic_cast<CommunityLevelRuntime *>(tree().current_scene());
    }
    // How far the deck piece reaches below its own origin.
    static float deck_depth() {
        // Measures the deck placed at height zero, where the lower edge of its box is the negative
        // of its depth. An edge at -0.5, for example, would give 0.5.
        engine::Node3D holder;
        CommunityLevelBuilder::build(&holder, course(0.0f, false), false, true, std::nullopt,
                                     false);
        return -CommunityLevelBuilder::world_bounds(holder.get_node("Placed_deck")).position.y;
    }

    CommunityLevelService *service = nullptr;
    std::shared_ptr<engine::PackedScene> prepared;
};

TEST_F(RuntimeTest, ACommunityRunPlaysThePreparedSceneWithTheDeathFloorTwentyMetresBelow) {
    // Adding the depth puts the deck's lowest point, and not its origin, at -3.5. Twenty below
    // that is the floor at -23.5, so a player at -23.4 survives and one at -23.6 dies.
    const Json level = course(-3.5f + deck_depth());
    prepared = pack(level);
    ASSERT_EQ(service->start_community_level(level), engine::OK);
    step();
    CommunityLevelRuntime *runtime = page();
    ASSERT_NE(runtime, nullptr);
    EXPECT_NEAR(runtime->death_floor(), -23.5f, 1e-3);
    EXPECT_FALSE(runtime->community_should_player_die({0, -23.4f, 0}));
    EXPECT_TRUE(runtime->community_should_player_die({0, -23.6f, 0}));
    ASSERT_NE(runtime->player(), nullptr);
    EXPECT_EQ(runtime->player()->name(), "Ball");
    engine::Node *player_root = runtime->course_root()->get_node("CommunityPlayer");
    ASSERT_NE(player_root, nullptr);
    // The player takes the Start's place along z, -7.3, which shows that the Start in the prepared
    // scene was found.
    EXPECT_NEAR(dynamic_cast<engine::Node3D *>(player_root)->position().z, -7.3f, 1e-4);
    EXPECT_GT(service->active_elapsed_seconds() + 1.0, 1.0 - 1e-9);  // the clock runs
    advance(0.5);
    // Half a second has been stepped; the lower limit of 0.4 leaves some room in when the clock
    // begins.
    EXPECT_GT(service->active_elapsed_seconds(), 0.4);
}

TEST_F(RuntimeTest, APreparedCourseWithoutAStartPlacesTheBallAboveTheOrigin) {
    prepared = pack(course(0.0f, false));
    // The record passed here has a Start while the packed scene has none. The player ends up above
    // the origin, so the position comes from the prepared scene and not from the record.
    ASSERT_EQ(service->start_community_level(course(0.0f)), engine::OK);
    step();
    auto *player_root =
        dynamic_cast<engine::Node3D *>(page()->course_root()->get_node("CommunityPlayer"));
    ASSERT_NE(player_root, nullptr);
    EXPECT_EQ(player_root->position(), Vector3(0, 2, 0));
}

TEST_F(RuntimeTest, AnEditorTestStartsAtItsSpawnPositionAndBuildsTheLevel) {
    // No scene is prepared in this test, so the deck found below must have been built from the
    // record. The spawn is given as three numbers in x, y, z order and wins over the level's own
    // Start.
    Json options = {{"spawn_position", Json::array({2.0, 1.0, 3.0})}};
    ASSERT_EQ(service->test_editor_level(course(0.0f), options), engine::OK);
    step();
    CommunityLevelRuntime *runtime = page();
    ASSERT_NE(runtime, nullptr);
    auto *player_root =
        dynamic_cast<engine::Node3D *>(runtime->course_root()->get_node("CommunityPlayer"));
    ASSERT_NE(player_root, nullptr);
    EXPECT_EQ(player_root->position(), Vector3(2, 1, 3));
    EXPECT_NE(runtime->course_root()->get_node("Placed_deck"), nullptr);
}

TEST_F(RuntimeTest, DeathsCostLivesAndUnlimitedLivesNeverRunOut) {
    struct Case {
        std::int64_t lives;
        int survived;
    };
    // With three lives the first two deaths return true and the third returns false, so two are
    // survived. Zero means unlimited: the call keeps returning true and the loop stops at its own
    // limit of ten.
    for (auto [lives, survived] : std::initializer_list<Case>{{3, 2}, {0, 10}}) {
        const Json level = course(0.0f, true, lives);
        prepared = pack(level);
        ASSERT_EQ(service->start_community_level(level), engine::OK);
        step();
        CommunityLevelRuntime *runtime = page();
        ASSERT_NE(runtime, nullptr);
        int alive = 0;
        while (alive < 10 && runtime->community_player_died()) ++alive;
        EXPECT_EQ(alive, survived) << lives;
        // Ends the run so that the next row starts with no level active.
        service->abandon_active_level();
    }
}

TEST_F(RuntimeTest, WithoutAPreparedSceneTheRunIsDroppedAndTheBrowserOpens) {
    // The browser page is another subsystem's; a stand-in keeps the switch observable.
    engine::ResourceLoader::instance().register_scene(CommunityLevelService::BROWSER_SCENE, [] {
        auto *browser = new engine::Node();
        browser->set_name("Browser");
        return browser;
    });
    const Json level = course(0.0f);
    prepared = pack(level);
    // The start itself succeeds because a scene is ready at this point; the scene is taken away
    // afterwards, before the page comes up.
    ASSERT_EQ(service->start_community_level(level, {{"return_library_tab", "downloaded"}}),
              engine::OK);
    service->take_active_prepared_scene();  // as if the hand-over never happened
    // Clears the fixture's copy too, so a new lookup would also find nothing and the page has no
    // second source to play from.
    prepared.reset();
    // Two frames are needed: one for the run's page to come up without a scene, and one for the
    // change to the browser that follows.
    step();
    step();
    ASSERT_NE(tree().current_scene(), nullptr);
    EXPECT_EQ(tree().current_scene()->name(), "Browser");
    // Left active, the level would take over the next fixed course's run.
    EXPECT_FALSE(service->has_active_level());
    // The tab named when the run was started is kept on the service although the run was dropped,
    // so the browser can open where the player left it.
    EXPECT_EQ(service->get_meta("community_browser_tab").as_string(), "downloaded");
    engine::ResourceLoader::instance().unregister_scene(CommunityLevelService::BROWSER_SCENE);
}

}  // namespace
}  // namespace velmora::test
