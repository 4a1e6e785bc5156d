// What a new player meets on the first local run: the game started with the address of a local
// community server seeded from the seed folder the build writes finds the seeded levels and can
// download them.
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/community_server.h"
#include "engine/net/http_transfer.h"
#include "game/community/community_level_service.h"
#include "game/core/game_registration.h"
#include "game/core/game_startup.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

class LocalRunTest : public test::TreeTest {
protected:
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

    CommunityResult run(engine::Task<CommunityResult> task) {
        for (int frame = 0; frame < 4000 && !task.done(); ++frame) {
            engine::HttpTransfer::wait_any_io(20);
            step();
        }
        EXPECT_TRUE(task.done()) << "the request did not finish";
        return task.done() ? task.result() : CommunityResult();
    }

    std::unique_ptr<community_server::CommunityServer> server;
    CommunityLevelService *community = nullptr;
};

TEST_F(LocalRunTest, TheSeededLevelsAreThereAndDownload) {
    CommunityResult page = run(community->browse_levels("", 1, 30, "title"));
    ASSERT_TRUE(page.ok) << page.error;
    std::set<std::string> titles, seeded;
    for (const auto &level : page.value("levels")) titles.insert(level["title"]);
    for (const auto &entry : std::filesystem::directory_iterator(VELMORA_SEED_FOLDER))
        if (entry.path().extension() == VelmoraLevelDefinition::FILE_EXTENSION)
            seeded.insert(VelmoraLevelDefinition::load_file(entry.path())["title"]);
    ASSERT_FALSE(seeded.empty());
    EXPECT_EQ(titles, seeded);

    const engine::Json first = page.value("levels")[0];
    CommunityResult downloaded = run(community->download_level(first));
    ASSERT_TRUE(downloaded.ok) << downloaded.error;
    ASSERT_TRUE(community->library_entry(first["id"]).has_value());
    EXPECT_EQ(community->library_entry(first["id"])->title, first["title"]);
}

}  // namespace
}  // namespace velmora
