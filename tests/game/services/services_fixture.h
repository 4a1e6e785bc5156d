// The platform services on a test tree: the privacy service, the platform bridge and, when a test
// asks for it, the scripted native plugin registered under "VelmoraServices" with the feature
// "android" set. Without `use_plugin` the bridge runs as on the desktop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/community/creator_identity.h"
#include "game/core/privacy_settings.h"
#include "game/services/android_services.h"
#include "game/services/rewarded_ad_service.h"
#include "support/fake_native_services.h"
#include "support/fake_platform.h"
#include "support/test_tree.h"

namespace velmora::test {

class ServicesTest : public TreeTest {
protected:
    void SetUp() override {
        privacy = root()->create_child<PrivacySettings>("PrivacySettings");
        tree().services().add(privacy);
    }

    void TearDown() override {
        if (bridge) bridge->free();
        bridge = nullptr;
        CreatorIdentity::set_play_games_provider(nullptr);
        RewardedAdService::set_provider(nullptr, nullptr);
    }

    // The scripted plugin, before `start`: a test may take methods away or script answers.
    FakeNativeServices &use_plugin() {
        plugin = std::make_unique<FakeNativeServices>(tree());
        fake.platform.set_feature(engine::FEATURE_ANDROID, true);
        fake.platform.register_singleton(FakeNativeServices::NAME, plugin.get());
        return *plugin;
    }

    // A signed-in player as the plugin reports it.
    void sign_in(const std::string &player, const std::string &name = "Ann") {
        plugin->set_answer("is_play_games_configured", true);
        plugin->set_answer("is_player_authenticated", true);
        plugin->set_answer("get_player_id", player);
        plugin->set_answer("get_player_identity_snapshot",
                           engine::canonical_json({{"authenticated", true},
                                                   {"configured", true},
                                                   {"display_name", name},
                                                   {"player_id", player}}));
    }

    AndroidServices *start() {
        bridge = new AndroidServices();
        root()->add_child(bridge);
        tree().services().add(bridge);
        step();
        return bridge;
    }

    // Records the bridge's signals by name, in order.
    void record_signals() {
        bridge->identity_changed.connect([this] { signals.push_back("identity_changed"); });
        bridge->ads_availability_changed.connect(
            [this] { signals.push_back("ads_availability_changed"); });
        bridge->privacy_options_changed.connect(
            [this] { signals.push_back("privacy_options_changed"); });
        bridge->privacy_restart_required.connect(
            [this] { signals.push_back("privacy_restart_required"); });
    }

    FakePlatformScope fake;
    std::unique_ptr<FakeNativeServices> plugin;
    PrivacySettings *privacy = nullptr;
    AndroidServices *bridge = nullptr;
    std::vector<std::string> signals;
};

}  // namespace velmora::test
