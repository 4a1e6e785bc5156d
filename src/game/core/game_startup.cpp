#include "game/core/game_startup.h"

#include "engine/core/node.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant.h"
#include "game/community/community_level_service.h"
#include "game/core/audio_manager.h"
#include "game/core/game_registration.h"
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
#include "game/services/service_screens.h"
#include "game/setup/device_setup.h"

namespace velmora {

namespace {

// A new service of that name, or null when this build has none. Keeping the absent ones in the
// order table keeps the order in one place when they arrive.
engine::Node *make_service(const std::string &name, const GameStartupOptions &options) {
    if (name == GameSettings::SERVICE_NAME) return new GameSettings(options.input_map);
    if (name == PrivacySettings::SERVICE_NAME) return new PrivacySettings();
    if (name == LevelManager::SERVICE_NAME) return new LevelManager();
    if (name == SceneTransition::SERVICE_NAME) return new SceneTransition();
    if (name == AudioManager::SERVICE_NAME) return new AudioManager();
    if (name == InputManager::SERVICE_NAME) return new InputManager();
    if (name == DeviceSetup::SERVICE_NAME) return new DeviceSetup();
    if (name == InterstitialAds::SERVICE_NAME) return new InterstitialAds();
    if (name == AndroidServices::SERVICE_NAME) {
        auto *bridge = new AndroidServices();
        bridge->set_audio_server(options.audio);
        return bridge;
    }
    if (name == LeaderboardService::SERVICE_NAME) return new LeaderboardService();
    if (name == CommunityLevelService::SERVICE_NAME) return new CommunityLevelService();
    if (name == ScrollGestureRouter::SERVICE_NAME) return new ScrollGestureRouter();
    return nullptr;
}

}  // namespace

bool GameStartupOptions::read_user_arguments(const std::vector<std::string> &arguments,
                                             std::string &error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--community-url") continue;
        if (i + 1 >= arguments.size() || arguments[i + 1].empty() ||
            arguments[i + 1].starts_with("--")) {
            error = "--community-url needs an address";
            return false;
        }
        community_url = arguments[++i];
    }
    return true;
}

const std::vector<std::string> &GameStartup::service_order() {
    static const std::vector<std::string> order = {
        GameSettings::SERVICE_NAME,     // before the audio and input services
        PrivacySettings::SERVICE_NAME,  // before the platform bridge
        LevelManager::SERVICE_NAME,     // before the leaderboards
        SceneTransition::SERVICE_NAME,
        AudioManager::SERVICE_NAME,
        InputManager::SERVICE_NAME,  // before device setup
        DeviceSetup::SERVICE_NAME,
        InterstitialAds::SERVICE_NAME,  // before the platform bridge
        AndroidServices::SERVICE_NAME,
        LeaderboardService::SERVICE_NAME,  // after the course progress and the platform bridge
        CommunityLevelService::SERVICE_NAME,
        // Hooks every control already in the tree when it starts, so its place does not matter.
        ScrollGestureRouter::SERVICE_NAME,
    };
    return order;
}

std::vector<std::string> GameStartup::start(engine::SceneTree &tree,
                                            const GameStartupOptions &options) {
    // The services look up classes and code-built scenes as they start (the level catalog reads
    // the module scenes).
    register_game_resources();
    // Before any service: the community service reads the address when it first goes online.
    if (options.community_url)
        tree.settings().set_setting(velmora::project_keys::API_BASE_URL,
                                    engine::Variant(*options.community_url));
    std::vector<std::string> started;
    for (const std::string &name : service_order()) {
        engine::Node *service = make_service(name, options);
        if (!service) continue;
        service->set_name(name);
        // Registered before it enters the tree, so its own start-up (and its children's) already
        // finds it; the services made earlier are all registered by then. By name here: the
        // name and the class it is made of stand together in `make_service`.
        tree.services().add(name, service);
        if (auto *privacy = dynamic_cast<PrivacySettings *>(service))
            install_privacy_panel_factory(*privacy);
        tree.root()->add_child(service);
        started.push_back(name);
    }
    return started;
}

}  // namespace velmora
