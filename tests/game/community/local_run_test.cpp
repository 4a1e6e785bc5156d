// What a new player meets on the first local run: the game started with the address of a local
// community server seeded from the seed folder the build writes finds the seeded levels and can
// download them.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/level/velmora_level_definition.h"
#include "game/support/seeded_server_game_fixture.h"

namespace velmora::test {
namespace {

using LocalRunTest = SeededServerGameTest;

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
}  // namespace velmora::test
