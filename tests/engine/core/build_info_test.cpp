/*
 * Checks that the asset root reported by the build information is an existing directory.
 */
#include "engine/core/build_info.h"

#include <filesystem>

#include <gtest/gtest.h>

TEST(BuildInfo, SourceAssetRootExists) {
    EXPECT_TRUE(std::filesystem::is_directory(engine::source_asset_root()));
}
