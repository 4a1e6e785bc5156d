// The whole game started against a local community server seeded from the seed folder the build
// writes, as a first local run starts it: the game's own package, the server on a loopback port
// and the community service found. Loopback I/O and the loader's workers are waited on with a
// deadline on the real clock; the game itself runs on the manual clock. The target defines
// VELMORA_SEED_FOLDER and links the server.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/community_server.h"
#include "engine/core/task.h"
#include "engine/net/http_transfer.h"
#include "engine/resource/resource_loader.h"
#include "game/community/community_level_service.h"
#include "game/core/game_registration.h"
#include "game/core/game_startup.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "support/test_tree.h"

namespace velmora::test {

class SeededServerGameTest : public TreeTest {
protected:
    // Far beyond what a loaded machine needs; only a fault runs into it.
    static constexpr double DEADLINE_SECONDS = 180.0;

    void SetUp() override {
        // The game's own package: the seeded fixed courses use pieces and traps of every kind.
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
        community_server::ServerConfig config;
        config.mode = community_server::ServerMode::Local;
        config.seed_folder = VELMORA_SEED_FOLDER;
        config.log_requests = false;
        server = std::make_unique<community_server::CommunityServer>(std::move(config));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        GameStartupOptions options;
        ASSERT_TRUE(options.read_user_arguments({"--community-url", server->base_url()}, error));
        GameStartup::start(tree(), options);
        step();
        community = tree().services().find<CommunityLevelService>();
        ASSERT_NE(community, nullptr);
    }
    void TearDown() override {
        if (server) server->stop();
    }

    // Frames until `done` holds, each after the loopback I/O and the loader's workers have had
    // their turn; false when the deadline passes first.
    bool pump_until(const std::function<bool()> &done) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(DEADLINE_SECONDS);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::HttpTransfer::wait_any_io(10);
            engine::ResourceLoader::instance().wait_idle();
            step();
        }
        return true;
    }

    CommunityResult run(engine::Task<CommunityResult> task) {
        EXPECT_TRUE(pump_until([&] { return task.done(); })) << "the request did not finish";
        return task.done() ? task.result() : CommunityResult();
    }

    std::unique_ptr<community_server::CommunityServer> server;
    CommunityLevelService *community = nullptr;
};

}  // namespace velmora::test
