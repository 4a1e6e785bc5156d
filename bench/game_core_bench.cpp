// Start-up costs of the core services: building the 60 built-in translations from their tables
// (done once at start, before the first screen), and one save and load of the settings and of the
// progress file (every persisted change rewrites the whole file).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "game/core/game_settings.h"
#include "game/core/language_catalog.h"
#include "game/core/level_manager.h"
#include "game/translations/policy_translations.h"

namespace {

// A private user folder for the file benchmarks.
struct UserFolder {
    UserFolder() {
        path =
            std::filesystem::temp_directory_path() / ("velmora_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        setenv("VELMORA_USER_DIR", path.c_str(), 1);
    }
    ~UserFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void BM_BuildBuiltInTranslations(benchmark::State &state) {
    std::size_t messages = 0;
    for (auto _ : state) {
        messages = 0;
        for (std::string_view code : velmora::LanguageCatalog::CODES)
            messages += velmora::PolicyTranslations::build(code).size();
        benchmark::DoNotOptimize(messages);
    }
    state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_BuildBuiltInTranslations);

void BM_SettingsSaveAndLoad(benchmark::State &state) {
    UserFolder folder;
    velmora::GameSettings settings;
    for (auto _ : state) {
        settings.save_settings();
        settings.load_settings();
    }
}
BENCHMARK(BM_SettingsSaveAndLoad);

void BM_ProgressSaveAndLoad(benchmark::State &state) {
    UserFolder folder;
    velmora::LevelManager levels;
    for (int level = 1; level <= velmora::LevelManager::TOTAL_LEVELS; ++level)
        levels.complete_level(level, 30.0 + level);
    for (auto _ : state) {
        levels.save_progress();
        levels.load_progress();
    }
}
BENCHMARK(BM_ProgressSaveAndLoad);

}  // namespace
