// What a new player meets on the first local run: the game started with the address of a local
// community server seeded from the committed seed folder finds the seeded levels and can
// download them.
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/community_server.h"
#include "engine/net/http_transfer.h"
#include "game/community/community_level_service.h"
#include "game/core/game_startup.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

class LocalRunTest : public test::TreeTest {
protected:
    void SetUp() override {
        test::install_full_catalog();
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
    std::set<std::string> titles;
    for (const auto &level : page.value("levels")) titles.insert(level["title"]);
    EXPECT_EQ(titles, (std::set<std::string>{"Boost Ribbon", "Sky Steps", "Trampoline Gap",
                                             "Zigzag Bridges"}));

    const engine::Json first = page.value("levels")[0];
    CommunityResult downloaded = run(community->download_level(first));
    ASSERT_TRUE(downloaded.ok) << downloaded.error;
    ASSERT_TRUE(community->library_entry(first["id"]).has_value());
    EXPECT_EQ(community->library_entry(first["id"])->title, first["title"]);
}

}  // namespace
}  // namespace velmora
