// Reading, validating and hashing a community level of 10 000 placed objects: what a download
// worker does with every level it receives, and what the editor does on each save. The whole
// import of a shared file is paired with a plain parse of the same bytes; its steps are measured
// one by one after it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/math/transform_3d.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"
#include "paired.h"

namespace {

using velmora::LevelAssetCatalog;
using velmora::VelmoraLevelDefinition;
using velmora::VelmoraLevelPackage;

// Generates one synthetic course and feeds it to the level code in the form each step takes:
// share-file text for the import, level text for decoding, and a decoded level for validating,
// encoding and hashing. Each benchmark installs the stub catalog first, before it makes its input,
// and prepares that input outside the timed loop. The course depends only on the loop index, so
// the timings are for the same data.
constexpr int OBJECT_COUNT = 10000;

// Every scene exists, so the catalog holds the system entries, the specials and three pieces.
void install_catalog() {
    velmora::CatalogPackage package;
    package.list_files = [](const std::string &) {
        // The folder argument is ignored, so the same three names come back whichever folder is
        // asked for.
        return std::vector<std::string>{"module_clean_deck.scn", "module_clean_turn_90_left.scn",
                                        "arm1.scn"};
    };
    package.is_packed_scene = [](const std::string &) { return true; };
    package.has_file = [](const std::string &) { return true; };
    LevelAssetCatalog::install_package(std::move(package));
    // The result is dropped. Calling it here keeps whatever work the first call does out of the
    // timed loops.
    LevelAssetCatalog::all_entries();
}

// A course as the editor writes it: mostly pieces, a share of special modules with settings.
std::string level_text() {
    const char *assets[] = {"module:module_clean_deck",
                            "module:module_clean_turn_90_left",
                            "module:arm1",
                            LevelAssetCatalog::CANNON_ID,
                            LevelAssetCatalog::TELEPORTER_ID,
                            LevelAssetCatalog::TEXT_ID,
                            LevelAssetCatalog::UNFOLDING_BRIDGE_ID,
                            "system:checkpoint"};
    engine::Json level = VelmoraLevelDefinition::create_empty("Benchmark Course");
    for (int i = 0; i < OBJECT_COUNT; ++i) {
        // The first object is the start and the last the finish; those between cycle through the
        // eight assets. Object 8 is a clean deck, object 9 a left turn, and object 9999 the
        // finish.
        const char *asset = i == 0                  ? LevelAssetCatalog::START_ID
                            : i == OBJECT_COUNT - 1 ? LevelAssetCatalog::FINISH_ID
                                                    : assets[i % 8];
        engine::Transform3D transform;
        // Object 20 lands at (5.0, 4.5, -2.468), since 20 % 17 is 3. X and z keep changing with
        // the index, so no two objects share a position.
        transform.origin = engine::Vector3(i * 0.25f, (i % 17) * 1.5f, -i * 0.1234f);
        // 0.0174533 is one degree in radians, so the yaw grows by a degree per object and starts
        // again after 360; object 90 is turned by about 1.5708.
        transform.basis =
            engine::Basis::from_euler(engine::Vector3(0.1f, (i % 360) * 0.0174533f, 0.0f));
        level["objects"].push_back(VelmoraLevelDefinition::create_object(
            asset, transform, "draft-1767139200-" + std::to_string(i)));
    }
    return VelmoraLevelDefinition::encode(level);
}

// The share file as the game writes it.
std::string package_text() {
    // The level goes through text and back first, so the package is made from a decoded level, as
    // in the benchmarks below.
    engine::Json level = VelmoraLevelDefinition::decode(level_text());
    return VelmoraLevelPackage::encode(level).text;
}

void BM_ImportPackageVsParse(benchmark::State &state) {
    install_catalog();
    const std::string text = package_text();
    // Checked once before timing, because a rejected file could leave the import early and make it
    // look fast.
    if (!VelmoraLevelPackage::decode(text).ok) {
        state.SkipWithError("the benchmark level must import");
        return;
    }
    velmora_bench::Paired paired;
    for (auto _ : state) {
        // Only the import's time is handed to the library as the iteration time. The plain parse
        // of the same text goes to the paired report, so the ratio compares equal input.
        state.SetIterationTime(paired.project([&] {
            velmora::LevelPackageResult result = VelmoraLevelPackage::decode(text);
            benchmark::DoNotOptimize(result);
        }));
        paired.baseline([&] {
            nlohmann::json parsed = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(parsed);
        });
    }
    paired.report(state, "x_plain_parse", false);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ImportPackageVsParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);

void BM_DecodeLevel(benchmark::State &state) {
    install_catalog();
    const std::string text = level_text();
    for (auto _ : state) {
        engine::Json level = VelmoraLevelDefinition::decode(text);
        benchmark::DoNotOptimize(level);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_DecodeLevel)->Unit(benchmark::kMillisecond);

void BM_ValidateLevel(benchmark::State &state) {
    install_catalog();
    // Decoding happens once, outside the loop, so its cost is not counted as validation.
    const engine::Json level = VelmoraLevelDefinition::decode(level_text());
    for (auto _ : state) {
        velmora::ValidationResult result = VelmoraLevelDefinition::validate(level);
        if (!result.valid) state.SkipWithError("the benchmark level must be valid");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ValidateLevel)->Unit(benchmark::kMillisecond);

void BM_EncodeLevel(benchmark::State &state) {
    install_catalog();
    const engine::Json level = VelmoraLevelDefinition::decode(level_text());
    // The level is const and shared by all iterations, so each one encodes the same data into a
    // new string.
    for (auto _ : state) {
        std::string text = VelmoraLevelDefinition::encode(level);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_EncodeLevel)->Unit(benchmark::kMillisecond);

void BM_ContentId(benchmark::State &state) {
    install_catalog();
    const engine::Json level = VelmoraLevelDefinition::decode(level_text());
    // Takes the decoded level rather than its text, so parsing is not part of this figure.
    for (auto _ : state) {
        std::string id = VelmoraLevelPackage::content_id(level);
        benchmark::DoNotOptimize(id.data());
    }
}
BENCHMARK(BM_ContentId)->Unit(benchmark::kMillisecond);

void BM_GeometryFingerprint(benchmark::State &state) {
    install_catalog();
    const engine::Json level = VelmoraLevelDefinition::decode(level_text());
    // Uses the same course as the content id benchmark, so the two times can be compared directly.
    for (auto _ : state) {
        std::string hash = VelmoraLevelDefinition::geometry_fingerprint(level);
        benchmark::DoNotOptimize(hash.data());
    }
}
BENCHMARK(BM_GeometryFingerprint)->Unit(benchmark::kMillisecond);

}  // namespace
