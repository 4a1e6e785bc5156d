// Fuzz target for everything that reads a level text from a stranger: the file reader, the three
// checks, cleaning, the hashes, the transforms and the share-file reader. Beside "no crash, no
// leak, no hang" it checks the promise the stored hashes rest on: a level read back from its own
// storage form is the same course with the same hashes.
//
// Built with clang, this is a libFuzzer target. With another compiler the same entry point is
// driven by a small replay-and-mutate loop (VELMORA_FUZZ_DRIVER), so every build runs it. Inside
// the test program the entry point is compiled but never called.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog_fixture.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace {

using velmora::VelmoraLevelDefinition;
using velmora::VelmoraLevelPackage;

void expect(bool condition, const char *what) {
    if (condition) return;
    std::fprintf(stderr, "Level format invariant broken: %s\n", what);
    std::abort();
}

engine::Json without_updated_at(engine::Json level) {
    level.erase("updated_at");
    return level;
}

void exercise(std::string_view text) {
    static const bool catalog_installed = (velmora::test::install_full_catalog(), true);
    (void)catalog_installed;

    const engine::Json level = VelmoraLevelDefinition::decode(text);
    VelmoraLevelDefinition::validate_for_test(level);
    VelmoraLevelDefinition::validate(level);
    VelmoraLevelDefinition::validate(level, true);
    if (!level.empty()) {
        const std::string stored = VelmoraLevelDefinition::encode(level);
        const engine::Json reread = VelmoraLevelDefinition::decode(stored);
        expect(!reread.empty(), "the storage form reads back");
        expect(without_updated_at(reread) == without_updated_at(level),
               "reading the storage form back gives the cleaned record");
        expect(VelmoraLevelPackage::content_id(reread) == VelmoraLevelPackage::content_id(level),
               "the content id survives the storage form");
        expect(VelmoraLevelDefinition::geometry_fingerprint(reread) ==
                   VelmoraLevelDefinition::geometry_fingerprint(level),
               "the geometry fingerprint survives the storage form");
        for (const engine::Json &object : level["objects"]) {
            engine::Json copy = object;
            VelmoraLevelDefinition::set_object_transform(
                copy, VelmoraLevelDefinition::object_transform(object));
        }
    }

    // The raw record, before any cleaning, as the editor and the share reader meet it.
    engine::JsonParseResult parsed = engine::parse_json(text);
    if (parsed.ok) {
        VelmoraLevelDefinition::validate_for_test(parsed.value);
        VelmoraLevelPackage::content_id(parsed.value);
        VelmoraLevelDefinition::display_title(parsed.value.is_object() &&
                                                      parsed.value.contains("title") &&
                                                      parsed.value["title"].is_string()
                                                  ? parsed.value["title"].get<std::string>()
                                                  : std::string(text.substr(0, 64)));
    }
    velmora::LevelPackageResult shared = VelmoraLevelPackage::decode(text);
    if (shared.ok) {
        expect(VelmoraLevelDefinition::validate(shared.level).valid,
               "a share file that was accepted holds a complete level");
        expect(shared.content_id == VelmoraLevelPackage::content_id(shared.level),
               "the share reader's content id is that of the level it gives");
        expect(parsed.ok, "a share file that was accepted is JSON text");
        const engine::Json &raw =
            parsed.value.contains("format") ? parsed.value["level"] : parsed.value;
        // Compared as written, where 1 and 1.0 differ; a level without a creation date gets
        // the time of each cleaning, and the two here may fall on either side of a second.
        const auto comparable = [&](engine::Json level) {
            level.erase("updated_at");
            if (!raw.contains("created_at")) level.erase("created_at");
            return engine::canonical_json(level);
        };
        expect(comparable(shared.level) ==
                   comparable(VelmoraLevelDefinition::sanitize_for_storage(raw)),
               "the share reader gives the cleaned record of the level it holds");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    exercise(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}

#ifdef VELMORA_FUZZ_DRIVER

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// Replays every file of the corpus folders given, then mutates them for `-runs=N` rounds with a
// fixed seed: byte flips, insertions of JSON punctuation and numbers that sit on the edges of
// the format, cuts and splices. Deterministic, so a failure repeats.
int main(int argc, char **argv) {
    long runs = 10000;
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            runs = std::strtol(arg.c_str() + 6, nullptr, 10);
            continue;
        }
        if (arg.rfind("-", 0) == 0) continue;  // libFuzzer options this driver does not need
        for (const auto &entry : std::filesystem::recursive_directory_iterator(arg)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            corpus.push_back(bytes.str());
        }
    }
    if (corpus.empty()) corpus.push_back("{}");
    for (const std::string &input : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());

    static const char *const TOKENS[] = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ",",
                                         ":",
                                         "\"",
                                         "null",
                                         "true",
                                         "-0.0",
                                         "1e39",
                                         "1e308",
                                         "-1e-320",
                                         "0.00005",
                                         "2147483648",
                                         "9223372036854775807",
                                         "18446744073709551616",
                                         "\"system:start\"",
                                         "\"module:special_text\"",
                                         "\"\\r\\n\"",
                                         "\"\\u200b\"",
                                         "\"\\ud800\"",
                                         "[[[[[[[[",
                                         "\"schema_version\":1",
                                         "\"objects\":[",
                                         "\"rights\":{"};
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (long round = 0; round < runs; ++round) {
        std::string input = corpus[next() % corpus.size()];
        const int edits = 1 + static_cast<int>(next() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = input.empty() ? 0 : next() % (input.size() + 1);
            switch (next() % 5) {
                case 0:
                    if (!input.empty() && at < input.size())
                        input[at] = static_cast<char>(input[at] ^ (1u << (next() % 8)));
                    break;
                case 1:
                    input.insert(at, TOKENS[next() % (sizeof TOKENS / sizeof *TOKENS)]);
                    break;
                case 2:
                    input.erase(at, next() % 64);
                    break;
                case 3: {
                    const std::string &other = corpus[next() % corpus.size()];
                    const std::size_t from = other.empty() ? 0 : next() % other.size();
                    input.insert(at, other.substr(from, next() % 256));
                    break;
                }
                default:
                    input.resize(at);
                    break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
    }
    std::printf("Done %ld runs over %zu corpus files\n", runs, corpus.size());
    return 0;
}

#endif
