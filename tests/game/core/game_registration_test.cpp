// What the game registers before its services start: every scene it makes in code is covered by
// the build's digest table, and a code-made resource's trusted digest follows the build
// identifier.
#include <gtest/gtest.h>

#include "engine/core/build_identity.h"
#include "engine/io/sha256.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_registration.h"

namespace {

using namespace engine;

TEST(GameRegistration, EverySceneMadeInCodeHasABuildDigest) {
    velmora::register_game_resources();
    const std::string identifier = build_identifier();
    ASSERT_EQ(identifier.size(), 64u);
    const auto paths = ResourceLoader::instance().code_scene_paths();
    EXPECT_FALSE(paths.empty());
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        // Declare it in src/game/code_resources.cmake with the sources that make it.
        EXPECT_EQ(code_digest(path).size(), 64u);
        EXPECT_EQ(ResourceLoader::instance().trusted_digest(path),
                  sha256_hex(identifier + "|" + path));
    }
    EXPECT_TRUE(ResourceLoader::instance().exists("Menu/startup_intro"));
    EXPECT_EQ(ResourceLoader::instance().trusted_digest("Menu/no_such_page"), "");
}

}  // namespace
