/*
 * Checks that the service screens can be made from their scene paths alone, and that the privacy
 * panel can be opened and closed by method name, without its C++ type. Registration has to come
 * first, since the loader is then asked for each path.
 */
#include <gtest/gtest.h>

#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/services/privacy_panel.h"
#include "game/services/service_screens.h"
#include "screens_fixture.h"

namespace velmora::test {
namespace {

using ServiceScreensTest = ScreensTest;

TEST_F(ServiceScreensTest, EveryScreenIsMadeByItsPathAndOpenedByName) {
    register_service_screens();
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    const std::pair<const char *, const char *> screens[] = {
        {"Menu/ad_diagnostics_panel", "AdDiagnosticsPanel"},
        {"Menu/leaderboard_overlay", "LeaderboardOverlay"},
        {"Menu/play_games_connection_prompt", "PlayGamesConnectionPrompt"},
        {"Menu/map_rankings_overlay", "MapRankingsOverlay"},
        {"Menu/privacy_panel", "PrivacyPanel"},
    };
    for (auto [path, name] : screens) {
        ASSERT_TRUE(loader.exists(path)) << path;
        auto scene = loader.load_scene(path);
        ASSERT_NE(scene, nullptr) << path;
        engine::Node *node = scene->instantiate();
        ASSERT_NE(node, nullptr) << path;
        // Compares the class name and not just the pointer, so a path registered with another
        // screen's class is caught.
        EXPECT_STREQ(node->class_name(), name);
        // The node never joined the tree, so the test has to delete it itself.
        delete node;
    }

    // The settings overlay opens the privacy panel this way.
    start();
    engine::Node *node = loader.load_scene("Menu/privacy_panel")->instantiate();
    gui->add_child(node);
    // A call by name takes its arguments as Variants and returns whether it succeeded, so a
    // missing binding fails here and not at compile time.
    ASSERT_TRUE(engine::ClassDB::instance().call(*node, "open", {engine::Variant(false)}));
    step();
    auto *panel = dynamic_cast<PrivacyPanel *>(node);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->view(), PrivacyPanel::View::Main);
    ASSERT_TRUE(engine::ClassDB::instance().call(*node, "close"));
    EXPECT_TRUE(panel->is_leaving());
}

}  // namespace
}  // namespace velmora::test
