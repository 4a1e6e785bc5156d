/*
 * Maps engine paths to file-system paths and resource paths to one canonical spelling. Both kinds
 * of scheme path go through the same segment walk, which works on the text alone and never asks
 * the disk. A walk that climbs out of its root comes back to callers as an empty string. The roots
 * are read from the environment on each call, so nothing is cached between calls.
 */
#include "engine/io/paths.h"

#include "engine/core/build_info.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

namespace {

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Joins the segments of `relative` to `root`, refusing any ".." that climbs out of it.
std::optional<std::string> join_inside(const std::string &root, std::string_view relative) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // The `<=` gives an empty path or a trailing separator one last pass with an empty segment,
    // which is skipped like the one in "a//b".
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view segment = relative.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        // A ".." cancels the segment before it: "a/../b" becomes "b", while "a/../../b" finds the
        // list empty and is refused.
        if (segment == "..") {
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string out = root;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    for (std::string_view segment : segments) {
        out += '/';
        out += segment;
    }
    return out;
}

}  // namespace

std::string user_data_dir() {
    std::string dir = environment("VELMORA_USER_DIR");
    if (dir.empty()) {
        const std::string xdg = environment("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored, because the folder would then depend on the working
        // directory.
        if (!xdg.empty() && xdg[0] == '/') {
            dir = xdg + "/velmora";
        } else {
            const std::string home = environment("HOME");
            dir = (home.empty() ? std::string("/tmp") : home) + "/.local/share/velmora";
        }
    }
    std::error_code ignored;
    // The error_code overload reports failure without throwing; the path is returned even when the
    // folder could not be made.
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

std::string asset_root() {
    const std::string dir = environment("VELMORA_ASSETS");
    return dir.empty() ? std::string(source_asset_root()) : dir;
}

std::string globalize_path(std::string_view path) {
    if (path.substr(0, USERDATA_SCHEME.size()) == USERDATA_SCHEME)
        return join_inside(user_data_dir(), path.substr(USERDATA_SCHEME.size())).value_or("");
    if (path.substr(0, ASSETS_SCHEME.size()) == ASSETS_SCHEME)
        return join_inside(asset_root(), path.substr(ASSETS_SCHEME.size())).value_or("");
    return std::string(path);
}

std::string canonical_resource_path(std::string_view path) {
    if (path.substr(0, ASSETS_SCHEME.size()) == ASSETS_SCHEME)
        path.remove_prefix(ASSETS_SCHEME.size());
    // With an empty root the result starts with "/", which substr(1) drops because the scheme
    // already ends in one. The bare root joins to "" and has to be tested first, since substr(1)
    // on an empty string throws.
    const std::optional<std::string> joined = join_inside("", path);  // "/Menu/x.jpg"
    if (!joined) return {};
    return std::string(ASSETS_SCHEME) + (joined->empty() ? std::string() : joined->substr(1));
}

}  // namespace engine
