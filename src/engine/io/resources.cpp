/*
 * Resolves packaged paths against two sources: files on disk and a process-wide registry of paths
 * made in code. Paths are canonicalized first, so different spellings reach the same registry key.
 * An exact match in either source is tried before the search for a name with its extension left
 * out, and the existence test and the reader both build on that resolution. The registry's mutex
 * is held only around access to the set, so an answer can be outdated by a later add or remove.
 */
#include "engine/io/resources.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

struct CodeResources {
    std::mutex mutex;
    // The sorted order matters: paths sharing a prefix are neighbours, so the searches below start
    // at lower_bound and stop at the first path without the prefix.
    std::set<std::string, std::less<>> paths;  // canonical
};

CodeResources &code() {
    // Never deleted: an ordinary static object would be destroyed at exit while a worker might
    // still lock its mutex.
    static CodeResources *registry = new CodeResources();  // used by workers to the end
    return *registry;
}

bool code_has(const std::string &canonical) {
    CodeResources &c = code();
    std::lock_guard lock(c.mutex);
    return c.paths.count(canonical) > 0;
}

// "assets://Menu/x.scn" -> "assets://Menu", "x.scn".
void split(const std::string &canonical, std::string &folder, std::string &name) {
    const std::size_t slash = canonical.find_last_of('/');
    folder = canonical.substr(0, slash);
    name = canonical.substr(slash + 1);
}

// Whether `name` is `base` followed by one extension (".wav", not ".tar.gz" or "").
bool is_base_with_extension(std::string_view name, std::string_view base) {
    // At least one character must follow the dot, so "x." does not match base "x". The search for
    // a second dot starts after the base, so a base may hold dots itself: "a.b" matches "a.b.png".
    if (name.size() <= base.size() + 1 || !name.starts_with(base) || name[base.size()] != '.')
        return false;
    return name.find('.', base.size() + 1) == std::string_view::npos;
}

}  // namespace

ResolvedResource resolve_resource(std::string_view path) {
    ResolvedResource out;
    const std::string canonical = canonical_resource_path(path);
    const std::string file = canonical.empty() ? std::string() : globalize_path(canonical);
    if (canonical.empty() || file.empty()) {
        out.error = ERR_FILE_BAD_PATH;
        return out;
    }
    const bool in_code = code_has(canonical);
    const bool on_disk = file_exists(file);
    // Neither source takes precedence. Both candidates have the same path, so the suffix is what
    // tells them apart.
    if (in_code && on_disk) {
        out.error = ERR_INVALID_DATA;
        out.candidates = {canonical, canonical + " (made in code)"};
        return out;
    }
    if (in_code || on_disk) {
        out.error = OK;
        out.path = canonical;
        out.made_in_code = in_code;
        return out;
    }
    std::string folder, base;
    split(canonical, folder, base);
    // `out` still carries its initial ERR_FILE_NOT_FOUND. The size test catches the shortened
    // "assets:/" folder, so a path directly in the root must be given with its extension.
    if (base.empty() || folder.size() < ASSETS_SCHEME.size()) return out;
    std::vector<std::pair<std::string, bool>> found;
    const std::string folder_file = globalize_path(folder);
    // Files whose names start with a dot are passed over, so they cannot make a path ambiguous.
    if (!folder_file.empty())
        for (const std::string &name : list_files(folder_file))
            if (!name.starts_with('.') && is_base_with_extension(name, base))
                found.emplace_back(folder + "/" + name, false);
    {
        CodeResources &c = code();
        std::lock_guard lock(c.mutex);
        const std::string prefix = folder + "/" + base + ".";
        for (auto it = c.paths.lower_bound(prefix); it != c.paths.end() && it->starts_with(prefix);
             ++it) {
            std::string owner, name;
            split(*it, owner, name);
            if (owner == folder && is_base_with_extension(name, base))
                found.emplace_back(*it, true);
        }
    }
    // Files and code resources count together: "x.png" on disk and "x.scn" made in code are two
    // candidates for "x".
    if (found.size() == 1) {
        out.error = OK;
        out.path = found[0].first;
        out.made_in_code = found[0].second;
    } else if (found.size() > 1) {
        out.error = ERR_INVALID_DATA;
        for (const auto &[candidate, made_in_code] : found)
            out.candidates.push_back(made_in_code ? candidate + " (made in code)" : candidate);
        std::sort(out.candidates.begin(), out.candidates.end());
    }
    return out;
}

bool resource_exists(std::string_view path) {
    return resolve_resource(path).error == OK;
}

std::optional<std::string> read_resource(std::string_view path) {
    const ResolvedResource resolved = resolve_resource(path);
    // A code resource resolves with OK but has no bytes, so it needs its own test here.
    if (resolved.error != OK || resolved.made_in_code) return std::nullopt;
    // The resolved path is used, not the argument, because it has the extension filled in. The
    // file may vanish after it was resolved, so the read's own error is still checked.
    FileReadResult result = read_file(globalize_path(resolved.path));
    if (result.error != OK) return std::nullopt;
    return std::move(result.bytes);
}

std::vector<std::string> list_resource_folder(std::string_view path) {
    std::string folder = canonical_resource_path(path);
    while (folder.size() > ASSETS_SCHEME.size() && folder.back() == '/') folder.pop_back();
    const std::string folder_file = folder.empty() ? std::string() : globalize_path(folder);
    if (folder_file.empty()) return {};
    // The set both sorts the names and merges one that is a file as well as a code resource.
    std::set<std::string> names;
    for (std::string &name : list_files(folder_file)) names.insert(std::move(name));
    {
        CodeResources &c = code();
        std::lock_guard lock(c.mutex);
        const std::string prefix = folder + "/";
        // A further "/" after the prefix means a subfolder: listing "Menu" gives "x.scn" for
        // "Menu/x.scn" and nothing for "Menu/Sub/y.scn".
        for (auto it = c.paths.lower_bound(prefix); it != c.paths.end() && it->starts_with(prefix);
             ++it)
            if (it->find('/', prefix.size()) == std::string::npos)
                names.insert(it->substr(prefix.size()));
    }
    return {names.begin(), names.end()};
}

void add_code_resource(std::string_view path) {
    std::string canonical = canonical_resource_path(path);
    // A path that leaves the root is dropped without any report to the caller.
    if (canonical.empty()) return;
    CodeResources &c = code();
    std::lock_guard lock(c.mutex);
    // Registrations are not counted: adding a path twice keeps one entry, and a single removal
    // takes it away.
    c.paths.insert(std::move(canonical));
}

void remove_code_resource(std::string_view path) {
    const std::string canonical = canonical_resource_path(path);
    CodeResources &c = code();
    std::lock_guard lock(c.mutex);
    c.paths.erase(canonical);
}

bool is_code_resource(std::string_view path) {
    const std::string canonical = canonical_resource_path(path);
    return !canonical.empty() && code_has(canonical);
}

std::vector<std::string> code_resources() {
    CodeResources &c = code();
    std::lock_guard lock(c.mutex);
    return {c.paths.begin(), c.paths.end()};
}

}  // namespace engine
