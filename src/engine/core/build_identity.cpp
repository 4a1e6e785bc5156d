/*
 * Keeps one process-wide table of digests behind a mutex. Installing replaces the whole table, and
 * lookups return copies, so a result stays valid after a later install.
 */
#include "engine/core/build_identity.h"

#include <map>
#include <mutex>

namespace engine {

namespace {

constexpr std::string_view ASSETS = "assets://";

struct Installed {
    std::mutex mutex;
    std::string identifier;
    // The transparent comparison lets find() take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> digests;
};

Installed &installed() {
    static Installed *table = new Installed();  // read by workers until the process ends
    return *table;
}

}  // namespace

void install_code_digests(const CodeDigests &digests) {
    Installed &t = installed();
    std::lock_guard lock(t.mutex);
    t.identifier = digests.identifier ? digests.identifier : "";
    // Old rows must not survive a new install. Rows lacking a path or digest are skipped, and a
    // repeated path keeps its last digest.
    t.digests.clear();
    for (std::size_t i = 0; i < digests.count; ++i)
        if (digests.table[i].path && digests.table[i].digest)
            t.digests[digests.table[i].path] = digests.table[i].digest;
}

std::string build_identifier() {
    Installed &t = installed();
    std::lock_guard lock(t.mutex);
    return t.identifier;
}

std::string code_digest(std::string_view path) {
    if (path.starts_with(ASSETS)) path.remove_prefix(ASSETS.size());
    Installed &t = installed();
    std::lock_guard lock(t.mutex);
    auto it = t.digests.find(path);
    if (it != t.digests.end()) return it->second;
    // The nearest folder row ("Module/") covers what has no row of its own.
    for (std::size_t slash = path.find_last_of('/'); slash != std::string_view::npos;
         slash = slash == 0 ? std::string_view::npos : path.find_last_of('/', slash - 1)) {
        // "Menu/Sub/x.scn" tries "Menu/Sub/", then "Menu/". A slash at index 0 ends the loop, as
        // `slash - 1` would wrap around.
        auto folder = t.digests.find(path.substr(0, slash + 1));
        if (folder != t.digests.end()) return folder->second;
    }
    return {};
}

}  // namespace engine
