// velmora_course_baker: the fixed courses from their scripts (see README.md beside this file).
//
//   velmora_course_baker expand <script.json> <out.velmora>
//   velmora_course_baker bake <courses dir> <assets dir> [<stamp file>]
//
// `bake` writes every script's scene and level file and, when all succeeded, touches the stamp
// file the build watches. Every failure is printed with its script, course, chain and piece,
// and the exit code is then 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "course_expander.h"
#include "course_scene_baker.h"
#include "course_script.h"
#include "engine/io/atomic_write.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "printed.h"

namespace {

using namespace velmora::baker;

void usage(FILE *out) {
    std::fprintf(out,
                 "usage: velmora_course_baker expand <script.json> <out.velmora>\n"
                 "       velmora_course_baker bake <courses dir> <assets dir> [<stamp file>]\n");
}

void start_game_resources() {
    velmora::register_game_resources();
    velmora::LevelAssetCatalog::install_package(velmora::CatalogPackage::from_resources());
}

int expand(const std::string &script_path, const std::string &out_path) {
    start_game_resources();
    std::string error;
    std::optional<CourseScript> script = CourseScript::load(script_path, error);
    ExpandedCourse course;
    CourseExpander expander;
    if (!script || !expander.expand(*script, course, error)) {
        std::fprintf(
            stderr, "%s\n",
            error.starts_with(script_path) ? error.c_str() : (script_path + ": " + error).c_str());
        return 1;
    }
    if (engine::atomic_write(out_path, CourseSceneBaker::level_text(course)) != engine::OK) {
        std::fprintf(stderr, "%s: cannot be written\n", out_path.c_str());
        return 1;
    }
    return 0;
}

int bake(const std::string &courses_dir, const std::string &assets_dir, const std::string &stamp) {
    start_game_resources();
    CourseExpander expander;
    int baked = 0, failed = 0;
    for (int number = 1; number <= velmora::LevelManager::TOTAL_LEVELS; ++number) {
        const std::string path = courses_dir + printed("/%02d.json", number);
        if (!std::filesystem::exists(path)) continue;  // a course not written yet has no scene
        std::string error;
        std::optional<CourseScript> script = CourseScript::load(path, error);
        if (script && script->course != number)
            error = path + printed(": says it is course %d", script->course);
        ExpandedCourse course;
        const bool ok = script && error.empty() && expander.expand(*script, course, error) &&
                        CourseSceneBaker::bake(course, assets_dir, error);
        if (!ok) {
            std::fprintf(stderr, "%s\n",
                         error.starts_with(path) ? error.c_str() : (path + ": " + error).c_str());
            ++failed;
            continue;
        }
        ++baked;
    }
    std::printf("%d courses baked, %d failed\n", baked, failed);
    if (failed > 0) return 1;
    if (!stamp.empty()) std::ofstream(stamp, std::ios::trunc) << baked << " courses baked\n";
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "expand" && argc == 4) return expand(argv[2], argv[3]);
    if (command == "bake" && (argc == 4 || argc == 5))
        return bake(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (command == "--help" || command == "-h") {
        usage(stdout);
        return 0;
    }
    usage(stderr);
    return 2;
}
