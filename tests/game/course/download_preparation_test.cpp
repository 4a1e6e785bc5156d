/*
 * Runs download preparations frame by frame and checks what they report, how much they build in a
 * frame and what they leave in the prepared-level cache. The fixture makes a level record, hands
 * it to a new preparation and gathers progress and result in its members, whose completion count
 * goes back to zero before a second preparation is awaited. Frames come from the test's own
 * stepping while loads and stores finish on worker threads, so the waiting loops are bounded by
 * the real clock. Tests that follow single objects connect to object_built after begin and before
 * the first frame.
 */
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "game/community/download_preparation.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Cache = PreparedLevelCache;
using Level = VelmoraLevelDefinition;
using engine::Json;
using engine::Transform3D;

class PreparationTest : public TreeTest {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }

    // Start, `decks` decks in a row and the Finish.
    static Json level(int decks) {
        Json record = Level::create_empty("Prepared");
        record["level_id"] = "0123456789abcdef0123456789abcdef";
        record["objects"] = Json::array({Level::create_object(
            "system:start", Transform3D::from_origin({0, 0.13f, -7.3f}), "start")});
        // The record ends up with decks + 2 objects, which the build counts in the tests rely on:
        // level(3) gives 5 and level(38) gives 40. For level(3) the decks stand at z 0, 16 and 32
        // and the Finish at 46.3.
        for (int i = 0; i < decks; ++i)
            record["objects"].push_back(Level::create_object(
                "module:module_clean_deck", Transform3D::from_origin({0, 0, 16.0f * i}),
                "deck-" + std::to_string(i)));
        record["objects"].push_back(Level::create_object(
            "system:finish", Transform3D::from_origin({0, 0.13f, 16.0f * decks - 1.7f}), "finish"));
        return record;
    }

    // The tree owns the new node and the caller gets a plain pointer to it. Progress and
    // completion are connected before begin, so a report made inside that call is recorded too.
    DownloadPreparation *start(const Json &record, bool interactive = false) {
        auto *preparation = root()->add_child(std::make_unique<DownloadPreparation>());
        preparation->progress.connect(preparation, [this](double v) { reported.push_back(v); });
        preparation->completed.connect(preparation, [this](Json r) {
            result = std::move(r);
            ++completions;
        });
        preparation->set_interactive_priority(interactive);
        preparation->begin(record, VelmoraLevelPackage::content_id(record));
        return preparation;
    }
    // Steps frames of `frame` seconds until the preparation reports, or fails after a generous
    // real-time deadline (asset loads and stores run on worker threads).
    ::testing::AssertionResult run(double frame = FRAME) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The count must be zero on entry: one left over from an earlier preparation would end the
        // loop before a single frame, with the old result still in place.
        while (completions == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << "no result in time";
            step(frame);
        }
        return ::testing::AssertionSuccess();
    }
    // Repeated values count as in order: 0, 0.88, 0.88 passes, while 0.92 followed by 0.88 fails.
    bool monotonic() const {
        for (std::size_t i = 1; i < reported.size(); ++i)
            if (reported[i] < reported[i - 1]) return false;
        return true;
    }

    std::vector<double> reported;
    Json result;
    int completions = 0;
};

TEST_F(PreparationTest, ADownloadIsBuiltStoredAndThenPlaysFromTheCache) {
    const Json record = level(3);
    DownloadPreparation *preparation = start(record);
    int built = 0;
    preparation->object_built.connect(preparation, [&] { ++built; });
    ASSERT_TRUE(run());
    // The defaults given to value() are the opposite of what is expected, so a key absent from the
    // result fails the check.
    EXPECT_EQ(result.value("ok", false), true) << result.dump();
    EXPECT_EQ(result.value("stored", false), true);
    EXPECT_FALSE(result.contains("cached"));
    EXPECT_EQ(built, 5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(monotonic());
    EXPECT_EQ(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);
    // Each of these values has to be reported itself: a jump from 0.5 to 1.0 would still be
    // monotonic but would miss all three.
    for (double band : {0.88, 0.92, 0.97})
        EXPECT_NE(std::find_if(reported.begin(), reported.end(),
                               [band](double v) { return std::abs(v - band) < 1e-9; }),
                  reported.end())
            << band;
    EXPECT_EQ(result.value("scene_path", ""), Cache::level_paths(record).scene);
    EXPECT_TRUE(Cache::get_cached_scene(record).ok);

    // A second preparation finds the kept signature and the valid entry, and builds nothing.
    completions = 0;
    reported.clear();
    DownloadPreparation *again = start(record);
    int rebuilt = 0;
    again->object_built.connect(again, [&] { ++rebuilt; });
    ASSERT_TRUE(run());
    EXPECT_EQ(result.value("cached", false), true);
    EXPECT_EQ(rebuilt, 0);
}

TEST_F(PreparationTest, AStoredSceneThatNoLongerMatchesItsManifestIsBuiltAgain) {
    const Json record = level(2);
    ASSERT_TRUE(Cache::get_scene(record).stored);
    const std::string scene = Cache::level_paths(record).scene;
    std::string bytes = engine::read_file(scene).bytes;
    // XOR with a nonzero value always changes the byte, 0x00 to 0x21 for instance, and the file
    // keeps its length, so only its contents give the damage away.
    bytes[bytes.size() / 2] ^= 0x21;
    ASSERT_EQ(engine::write_file(scene, bytes), engine::OK);
    start(record);
    ASSERT_TRUE(run());
    EXPECT_EQ(result.value("ok", false), true);
    EXPECT_FALSE(result.contains("cached"));
    EXPECT_TRUE(monotonic());
    EXPECT_TRUE(Cache::get_cached_scene(record).ok);
}

// Each object costs 300 µs of the manual clock: a frame builds until its 2 000 µs are used.
TEST_F(PreparationTest, BuildingKeepsWithinTheFrameBudget) {
    DownloadPreparation *preparation = start(level(38));
    // The cost falls inside the frame that built the object. After six objects 1 800 µs are used,
    // still under the budget, so a seventh may follow.
    preparation->object_built.connect(preparation, [this] { clock().advance_usec(300); });
    std::vector<int> per_frame;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (completions == 0 && std::chrono::steady_clock::now() < deadline) {
        step();
        // The frame that builds the last objects may have left the build phase by the time it is
        // looked at, so a nonzero count is taken as well; otherwise the total could fall short of
        // 40.
        if (preparation->phase() == "build" || preparation->built_last_frame() > 0)
            per_frame.push_back(preparation->built_last_frame());
    }
    ASSERT_EQ(completions, 1);
    int total = 0;
    for (int count : per_frame) {
        // The slice stops once the budget is reached: 7 objects are 2 100 µs.
        EXPECT_LE(count, 7);
        total += count;
    }
    EXPECT_EQ(total, 40);
}

TEST_F(PreparationTest, InteractivePriorityBuildsOneObjectAFrameAndSkipsEverySecondSlowFrame) {
    struct Case {
        double frame;
        int min_frames;
    };
    // Forty objects at one a frame need 40 frames; at 1/30 s, with every second frame skipped,
    // they need 80.
    for (auto [frame, min_frames] : std::initializer_list<Case>{{FRAME, 40}, {1.0 / 30.0, 80}}) {
        // Both passes prepare the same level, so an entry stored by the first could serve the
        // second and leave nothing to build.
        engine::remove_folder_recursive(Cache::CACHE_DIR);
        completions = 0;
        DownloadPreparation *preparation = start(level(38), true);
        int build_frames = 0, built = 0;
        preparation->object_built.connect(preparation, [&] { ++built; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool building = false;
        while (completions == 0 && std::chrono::steady_clock::now() < deadline) {
            step(frame);
            EXPECT_LE(preparation->built_last_frame(), 1);
            if (preparation->phase() == "build") building = true;
            // Counting follows the step, so the frame that builds the fortieth object finds built
            // at 40 and is left out. Hence the bounds below are 39 and 79.
            if (building && built < 40) ++build_frames;
        }
        ASSERT_EQ(completions, 1) << frame;
        EXPECT_GE(build_frames, min_frames - 1) << frame;
        // The object_built handler refers to locals of this pass, so the preparation is released
        // and a frame stepped before they go out of scope.
        preparation->queue_free();
        step();
    }
}

TEST_F(PreparationTest, NothingAdvancesWhileSuspendedAndACancelEndsIt) {
    DownloadPreparation *preparation = start(level(2));
    preparation->set_suspended(true);
    advance(1.0);
    EXPECT_EQ(reported, std::vector<double>{0.0});
    preparation->cancel();
    // The preparation is still suspended here, yet the cancel has to produce a result, or this
    // wait would run into its deadline.
    ASSERT_TRUE(run());
    EXPECT_EQ(result.value("cancelled", false), true);
    EXPECT_EQ(result.value("ok", true), false);
}

}  // namespace
}  // namespace velmora::test
