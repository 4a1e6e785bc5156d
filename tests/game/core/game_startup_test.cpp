/*
 * Tests how GameStartup brings the game's services into a scene tree, first as a static order and
 * then as a real start. The order tests read service_order() alone; the GameStartupTest cases call
 * GameStartup::start() on the fixture's tree and look at what is registered and parented
 * afterwards. Options go in before the start, since start() takes them as an argument: an input
 * map to fill, or a community address parsed from user arguments. The argument parsing is also
 * tested by itself, without a tree.
 */
#include "game/core/game_startup.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/input/input_map.h"
#include "game/community/community_level_service.h"
#include "game/core/audio_manager.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/core/privacy_settings.h"
#include "game/core/project_keys.h"
#include "game/core/scene_transition.h"
#include "game/frontend/scroll/scroll_gesture_router.h"
#include "game/services/android_services.h"
#include "game/services/interstitial_ads.h"
#include "game/services/leaderboard_service.h"
#include "game/setup/device_setup.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

class GameStartupTest : public test::TreeTest {};

// Gives the index of the name, or order.size() when it is absent, because std::find then returns
// end(). Callers have to rule out that value before they compare two positions.
std::size_t position_of(const std::vector<std::string> &order, const std::string &name) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
}

TEST(GameStartupOrder, KeepsEveryDependencyBeforeItsUser) {
    const std::vector<std::string> &order = GameStartup::service_order();
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(order.front(), "GameSettings");
    EXPECT_EQ(order.back(), "ScrollGestureRouter");
    struct Before {
        const char *first, *then;
    };
    // Each pair says that the first service must stand somewhere before the second, not directly
    // before it. Only relations listed here are checked, so a new dependency between services
    // needs its own pair.
    for (const Before &rule : std::initializer_list<Before>{
             {"GameSettings", "AudioManager"},
             {"GameSettings", "InputManager"},
             {"InputManager", "DeviceSetup"},
             {"PrivacySettings", "AndroidServices"},
             {"InterstitialAds", "AndroidServices"},
             {"LevelManager", "LeaderboardService"},
             {"AndroidServices", "LeaderboardService"},
         }) {
        ASSERT_LT(position_of(order, rule.first), order.size()) << rule.first;
        // Without this check a missing user would pass unnoticed: its position would be 12, and
        // every real index from 0 to 11 is less than that.
        ASSERT_LT(position_of(order, rule.then), order.size()) << rule.then;
        EXPECT_LT(position_of(order, rule.first), position_of(order, rule.then))
            << rule.first << " must start before " << rule.then;
    }
}

TEST_F(GameStartupTest, RegistersTheServicesOfThisBuildInOrderUnderTheirNames) {
    // The order in which the services enter the tree, and whether each one is already reachable
    // by its name when it does.
    std::vector<std::string> entered;
    std::vector<std::string> unregistered_on_entry;
    // Connected before start(), or the services would enter unseen. The lambda holds the two
    // vectors by reference and keeps only direct children of the root, so nodes that a service
    // adds beneath itself do not disturb the order.
    tree().node_added.connect(&tree(), [&](engine::Node *node) {
        if (node->parent() != root()) return;
        entered.push_back(node->name());
        // Comparing pointers demands that the name leads to this very node. A service added to the
        // root before it is registered would land in the second list.
        if (tree().services().find(node->name()) != node)
            unregistered_on_entry.push_back(node->name());
    });

    const std::vector<std::string> started = GameStartup::start(tree());
    const std::vector<std::string> expected = {
        "GameSettings",    "PrivacySettings",    "LevelManager",          "SceneTransition",
        "AudioManager",    "InputManager",       "DeviceSetup",           "InterstitialAds",
        "AndroidServices", "LeaderboardService", "CommunityLevelService", "ScrollGestureRouter"};
    // One list is held against three views: what start() reports, the order of the registry, and
    // the order of entry into the tree. A service that is added, dropped or moved has to change in
    // all three.
    EXPECT_EQ(started, expected);
    EXPECT_EQ(tree().services().names(), expected);
    EXPECT_EQ(entered, expected);
    EXPECT_TRUE(unregistered_on_entry.empty());

    // Each entry is the root's child of that name and of the service's own type.
    const auto &services = tree().services();
    EXPECT_NE(services.find<GameSettings>(), nullptr);
    EXPECT_NE(services.find<PrivacySettings>(), nullptr);
    EXPECT_NE(services.find<LevelManager>(), nullptr);
    EXPECT_NE(services.find<SceneTransition>(), nullptr);
    EXPECT_NE(services.find<AudioManager>(), nullptr);
    EXPECT_NE(services.find<InputManager>(), nullptr);
    EXPECT_NE(services.find<DeviceSetup>(), nullptr);
    EXPECT_NE(services.find<InterstitialAds>(), nullptr);
    EXPECT_NE(services.find<AndroidServices>(), nullptr);
    EXPECT_NE(services.find<LeaderboardService>(), nullptr);
    EXPECT_NE(services.find<CommunityLevelService>(), nullptr);
    EXPECT_NE(services.find<ScrollGestureRouter>(), nullptr);
    for (const std::string &name : expected)
        EXPECT_EQ(root()->get_node(name), services.find(name)) << name;

    // The connections the services make at the end of the start-up frame find their peers.
    step();
    advance(1.0);
    EXPECT_FALSE(logged(engine::LogLevel::Error));
}

TEST_F(GameStartupTest, SettingsRebuildTheGivenInputMap) {
    engine::InputMap map;
    GameStartupOptions options;
    // The options carry only a pointer, so the map has to outlive the start-up that fills it.
    options.input_map = &map;
    GameStartup::start(tree(), options);
    EXPECT_TRUE(map.has_action(std::string(GameSettings::ACTION_MOVE_FORWARD)));
    EXPECT_TRUE(map.has_action(std::string(GameSettings::ACTION_MENU)));
}

CommunityLevelService *community_service(engine::SceneTree &tree) {
    return tree.services().find<CommunityLevelService>();
}

TEST_F(GameStartupTest, ThePackagedSettingsCarryTheGameKeys) {
    // The fallbacks are chosen to differ from the expected values: a missing key would give
    // "unset" or true and fail, so an empty string here proves that the key exists.
    const auto &settings = tree().settings();
    // The game carries no community address: the packaged value is empty.
    EXPECT_EQ(settings.get_string(velmora::project_keys::API_BASE_URL, "unset"), "");
    EXPECT_FALSE(settings.get_bool(velmora::project_keys::COMPACT_EDITOR_LAYOUT, true));
}

TEST_F(GameStartupTest, CommunityAddressIsThePackagedOneUnlessTheRunGivesOne) {
    // Read before the start and compared afterwards, so the test holds for whatever address is
    // packaged, as long as the service reports it unchanged.
    const std::string packaged = tree().settings().get_string(velmora::project_keys::API_BASE_URL);
    GameStartup::start(tree());
    ASSERT_NE(community_service(tree()), nullptr);
    EXPECT_EQ(community_service(tree())->api_base_url(), packaged);
}

TEST_F(GameStartupTest, CommunityAddressOfTheRunReplacesThePackagedOne) {
    GameStartupOptions options;
    std::string error;
    ASSERT_TRUE(options.read_user_arguments(
        {"--control-setup", "--community-url", "http://127.0.0.1:8765/"}, error));
    GameStartup::start(tree(), options);
    ASSERT_NE(community_service(tree()), nullptr);
    // The service reports the address without the trailing slash that was given on the command
    // line. The unrelated --control-setup ahead of it does not stop the parser.
    EXPECT_EQ(community_service(tree())->api_base_url(), "http://127.0.0.1:8765");
}

TEST(GameStartupArguments, CommunityAddressNeedsAValue) {
    // The three ways to lack a value: nothing follows, an empty string follows, or another option
    // follows. In the last case "--headless" must not be taken as the address.
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"--community-url"}, {"--community-url", ""}, {"--community-url", "--headless"}}) {
        GameStartupOptions options;
        std::string error;
        EXPECT_FALSE(options.read_user_arguments(arguments, error));
        EXPECT_EQ(error, "--community-url needs an address");
        // A refused argument leaves the optional unset, so the options do not carry a half-read
        // address.
        EXPECT_FALSE(options.community_url.has_value());
    }
    GameStartupOptions options;
    std::string error;
    EXPECT_TRUE(options.read_user_arguments({"--control-setup"}, error));
    EXPECT_FALSE(options.community_url.has_value());
}

}  // namespace
}  // namespace velmora
