// Canonical JSON write and parse of a level-sized document: 10 000 placed objects, each with an
// id, an asset name, position, rotation and scale vectors and a few settings.
#include "engine/io/json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds one fixed document in memory and times writing it in two forms and parsing the tabbed
// form back. The values come from the loop index alone, so every benchmark and every run works on
// the same content: object 4 is a platform_straight at (1.0, 6.0, -0.4936) with a y scale of 1.4.
// The document, and the text to parse, are made before the timed loops.
engine::Json level_document() {
    engine::Json objects = engine::Json::array();
    for (int i = 0; i < 10000; ++i) {
        objects.push_back({
            {"id", "object-" + std::to_string(i)},
            {"asset", i % 3 ? "platform_straight" : "moving_deck"},
            {"position", {i * 0.25, (i % 17) * 1.5, -i * 0.1234}},
            {"rotation", {0.0, (i % 360) * 1.0, 12.5}},
            {"scale", {1.0, 1.0 + (i % 5) * 0.1, 1.0}},
            {"settings", {{"link_id", "door-a"}, {"speed", 2.75}, {"panel_count", i % 32}}},
        });
    }
    return {{"schema", "velmora-community-level"},
            {"schema_version", 1},
            {"title", "Benchmark course"},
            {"objects", objects}};
}

// The size of the last text stands for every iteration in the throughput figure, since the same
// document is written each time.
void BM_CanonicalWriteTabs(benchmark::State &state) {
    const engine::Json doc = level_document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = engine::canonical_json(doc, engine::JsonForm::Tabs);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_CanonicalWriteTabs)->Unit(benchmark::kMillisecond);

void BM_CanonicalWriteCompactShortReals(benchmark::State &state) {
    const engine::Json doc = level_document();
    for (auto _ : state) {
        const std::string text =
            engine::canonical_json(doc, engine::JsonForm::Compact, engine::JsonReals::Short);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_CanonicalWriteCompactShortReals)->Unit(benchmark::kMillisecond);

// The parser's input comes from the project's own writer, so a change to the Tabs form changes the
// number of bytes parsed here as well.
void BM_Parse(benchmark::State &state) {
    const std::string text = engine::canonical_json(level_document(), engine::JsonForm::Tabs);
    for (auto _ : state) {
        engine::JsonParseResult parsed = engine::parse_json(text);
        benchmark::DoNotOptimize(parsed.ok);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

}  // namespace
