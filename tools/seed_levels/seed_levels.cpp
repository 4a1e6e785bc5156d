// Writes the levels a local community server starts with: a handful of the fixed courses, each
// as "NN.velmora" (the baked level record in its storage form, as a creator's published copy)
// and "NN.jpg" (its cover: the course's own preview, drawn by the game's renderer).
//
//   velmora_seed_levels ASSETS FOLDER
//
// ASSETS is the packaged tree the course baker and the capture tool wrote into. A course of the
// set that is not baked (its script not written yet) is left out with a note; a baked course
// without its preview, or a file that cannot be written, fails the run. The output is the same on
// every run (fixed dates, no random ids).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/json.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"

namespace {

using Definition = velmora::VelmoraLevelDefinition;
using velmora::LevelManager;

constexpr const char *SEED_DATE = "2026-12-01T12:00:00";
constexpr const char *SEED_CREATOR = "Velmora Workshop";

// Courses that show the range of the kit and of the groups: first turns, a long loop of turns and
// slopes, fans on slopes, hit arms on a circuit, ridges linked by teleporters, trampolines up a
// stair and half-pipe switchbacks.
constexpr int SEEDED_COURSES[] = {1, 4, 7, 10, 18, 22, 29};

std::string read(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

std::string two_digits(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Where the baker writes a course's record and the capture tool its preview.
std::filesystem::path record_path(const std::filesystem::path &assets, int course) {
    return assets / "Scene" / LevelManager::difficulty_folder(course) /
           (two_digits(course) + Definition::FILE_EXTENSION);
}

std::filesystem::path preview_path(const std::filesystem::path &assets, int course) {
    std::string path = LevelManager::screenshot_path(course);
    constexpr std::string_view scheme = "assets://";
    if (path.starts_with(scheme)) path.erase(0, scheme.size());
    return assets / path;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_seed_levels ASSETS FOLDER\n");
        return 2;
    }
    const std::filesystem::path assets = argv[1], folder = argv[2];
    // The storage form keeps only objects of the catalog, which the game's packaged scenes make.
    velmora::register_game_resources();
    velmora::LevelAssetCatalog::install_package(velmora::CatalogPackage::from_resources());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int written = 0, failed = 0;
    for (int course : SEEDED_COURSES) {
        const std::filesystem::path record = record_path(assets, course);
        const std::filesystem::path preview = preview_path(assets, course);
        if (!std::filesystem::exists(record)) {
            std::printf("course %02d is not baked; left out\n", course);
            continue;
        }
        engine::Json level = Definition::decode(read(record));
        const std::string cover = read(preview);
        if (level.empty() || cover.empty()) {
            std::fprintf(stderr, "course %02d: %s or %s is unreadable or missing\n", course,
                         record.c_str(), preview.c_str());
            ++failed;
            continue;
        }
        level["creator"] = SEED_CREATOR;
        level["created_at"] = SEED_DATE;
        // Published levels were test-played.
        level["test_passed"] = true;
        // The storage form, except that a save would stamp today's date as the last change.
        engine::Json stored = Definition::sanitize_for_storage(level);
        stored["updated_at"] = SEED_DATE;
        auto stored_text = [&stored] {
            return engine::canonical_json(stored, engine::JsonForm::Tabs,
                                          engine::JsonReals::RoundTrip);
        };
        // The cover belongs to the geometry as a reader of the file sees it: storing rounds
        // the baked course's reals, which the fingerprint would notice.
        stored["thumbnail_hash"] =
            Definition::geometry_fingerprint(Definition::decode(stored_text()));
        const std::string text = stored_text();
        const std::filesystem::path base = folder / two_digits(course);
        if (!write(base.string() + Definition::FILE_EXTENSION, text) ||
            !write(base.string() + ".jpg", cover)) {
            std::fprintf(stderr, "Unable to write %s\n", base.c_str());
            ++failed;
            continue;
        }
        ++written;
    }
    std::printf("%d levels written to %s\n", written, folder.c_str());
    return failed == 0 ? 0 : 1;
}
