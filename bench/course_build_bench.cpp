// Building a community course against playing its prepared scene, in one run: a 2 000-object
// level built from its record by the course builder (as an editor test does), and the same
// course stored as a prepared scene, loaded from its file past the cache and instanced (as a
// downloaded course is played). The prepared scene pays off only when loading and instancing
// cost well under a third of building; the last benchmark reports that ratio as "load_share".
// Both run on this thread alone, so each is timed by the thread's processor time and its best
// run counts: on a loaded machine the wall clock also measures the neighbours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/file_system.h"

#include "engine/core/clock.h"
#include "engine/core/node_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/community/download_preparation.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/community_level_builder.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_definition.h"

namespace {

using namespace velmora;
using Level = VelmoraLevelDefinition;

constexpr int OBJECTS = 2000;

// A user folder of its own, the game's resources and catalog, and the level: decks in rows,
// every tenth object a trap piece, with a Start and a Finish.
struct Fixture {
    std::string folder;
    engine::Json level;
    std::string scene_path;

    Fixture() {
        folder = (std::filesystem::temp_directory_path() / "velmora_course_bench_XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        setenv("VELMORA_USER_DIR", folder.c_str(), 1);
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
        level = Level::create_empty("Bench");
        level["objects"] = engine::Json::array(
            {Level::create_object("system:start", engine::Transform3D(), "start")});
        for (int i = 0; i < OBJECTS - 2; ++i) {
            const char *asset = i % 10 == 9 ? "module:arm1" : "module:module_clean_deck";
            level["objects"].push_back(Level::create_object(
                asset,
                engine::Transform3D::from_origin({float(i % 40) * 6.0f, 0, float(i / 40) * 18.0f}),
                "o" + std::to_string(i)));
        }
        level["objects"].push_back(Level::create_object(
            "system:finish", engine::Transform3D::from_origin({0, 0, -20}), "finish"));
        PreparedSceneResult stored = PreparedLevelCache::get_scene(level);
        if (!stored.ok || !stored.stored) std::abort();
        scene_path = PreparedLevelCache::level_paths(level).scene;
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

// The best run of each so far, in seconds of this thread's processor time.
double build_seconds = 0, load_seconds = 0;

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void keep_best(double &best, double seconds) {
    if (best <= 0 || seconds < best) best = seconds;
}

void BM_BuildFromRecord(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        const double began = thread_seconds();
        engine::Node3D root;
        CommunityLevelBuilder::build(&root, f.level, false, true, std::nullopt, false);
        benchmark::DoNotOptimize(root.child_count());
        keep_best(build_seconds, thread_seconds() - began);
    }
}
BENCHMARK(BM_BuildFromRecord)->Unit(benchmark::kMillisecond);

void BM_LoadAndInstancePrepared(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        const double began = thread_seconds();
        auto scene =
            engine::ResourceLoader::instance().load_scene(f.scene_path, engine::CacheMode::IGNORE);
        std::unique_ptr<engine::Node> course(scene ? scene->instantiate() : nullptr);
        benchmark::DoNotOptimize(course.get());
        keep_best(load_seconds, thread_seconds() - began);
    }
}
BENCHMARK(BM_LoadAndInstancePrepared)->Unit(benchmark::kMillisecond);

// Background preparation of the same level on the real clock: the longest frame it spent
// building or freeing, against its 2 000 us budget (one object may overrun the last check).
void BM_PreparationFrames(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        engine::remove_folder_recursive(PreparedLevelCache::CACHE_DIR);
        engine::SystemClock clock;
        engine::SceneTree tree(clock, std::make_unique<engine::Node>());
        auto *preparation = tree.root()->add_child(std::make_unique<DownloadPreparation>());
        bool done = false;
        preparation->completed.connect(preparation, [&](engine::Json) { done = true; });
        preparation->begin(f.level, "");
        double longest = 0;
        int frames = 0;
        while (!done) {
            const std::string phase = preparation->phase();
            const auto began = std::chrono::steady_clock::now();
            tree.iterate(1.0 / 60.0);
            const double spent =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                    .count();
            if (phase == "build" || phase == "dispose") longest = std::max(longest, spent);
            ++frames;
        }
        state.counters["longest_frame_us"] = longest;
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_PreparationFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The share of building that loading costs, from the best runs of the two above.
void BM_LoadShareOfBuild(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(load_seconds);
    state.counters["build_ms"] = build_seconds * 1e3;
    state.counters["load_ms"] = load_seconds * 1e3;
    state.counters["load_share"] = build_seconds > 0 ? load_seconds / build_seconds : 0.0;
}
BENCHMARK(BM_LoadShareOfBuild)->Iterations(1);

}  // namespace
