/*
 * Builds a folder of links to the packaged assets, leaves out the entry named "Scene", and points
 * VELMORA_ASSETS at it until destruction restores the earlier value or unsets the variable.
 */
#include "support/assets_without_course_scenes.h"

#include <cstdlib>
#include <filesystem>

#include "engine/io/paths.h"

namespace velmora::test {

AssetsWithoutCourseScenes::AssetsWithoutCourseScenes() {
    if (const char *set = std::getenv("VELMORA_ASSETS")) _previous = set;
    const std::filesystem::path real = engine::asset_root();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-assets-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself. On failure _mirror stays empty, which
    // tells the destructor that the environment was not changed and nothing needs undoing.
    if (!mkdtemp(pattern.data())) return;
    _mirror = pattern;
    std::error_code error;
    // Links, not copies: the mirror costs nothing and reads the packaged files themselves.
    for (const auto &entry : std::filesystem::directory_iterator(real, error))
        if (entry.path().filename() != "Scene")
            std::filesystem::create_symlink(
                entry.path(), std::filesystem::path(_mirror) / entry.path().filename(), error);
    setenv("VELMORA_ASSETS", _mirror.c_str(), 1);
}

AssetsWithoutCourseScenes::~AssetsWithoutCourseScenes() {
    if (_mirror.empty()) return;
    if (_previous)
        setenv("VELMORA_ASSETS", _previous->c_str(), 1);
    else
        unsetenv("VELMORA_ASSETS");
    std::error_code ignored;
    std::filesystem::remove_all(_mirror, ignored);  // removes the links, never their targets
}

}  // namespace velmora::test
