/*
 * Builds the list of placeable assets and answers look-ups in it by id. CatalogBuilder gathers
 * entries from the fixed system rows, the module registry and the package's scene files, and
 * with_entries stores the result in one shared state and runs every catalog read under its lock.
 * Installing a package or refreshing empties that state, and the next read on the building thread
 * fills it again. Readers receive copies, so nothing they hold depends on the lock. The naming
 * rules at the end work on text alone and need no catalog.
 */
#include "game/level/level_asset_catalog.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "game/level/level_settings_table.h"
#include "game/modules/module_registry.h"

namespace velmora {

namespace {

struct SystemRow {
    const char *id;
    const char *title;
    const char *scene;
    bool animated;
    bool unique;
    const char *description;
};

// Start and finish use the same scene, so the id and not the scene path tells them apart.
const SystemRow SYSTEM_ROWS[] = {
    {LevelAssetCatalog::START_ID, "Start Portal", "Dev/map_start_stop", false, true,
     "Choose where the ball starts. The ball and its camera are created automatically."},
    {LevelAssetCatalog::FINISH_ID, "Finish Portal", "Dev/map_start_stop", false, true,
     "Marks the end of the course. Optional while testing; required before publishing."},
    {LevelAssetCatalog::CHECKPOINT_ID, "Checkpoint", "Dev/checkpoint", true, false,
     "Updates the respawn position."},
};

// Every special module's behaviour draws on these three, so they close each dependency list.
const char *const SHARED_DEPENDENCIES[] = {
    "Module/Special/workshop_visuals",
    "Module/Special/special_feedback",
    "Module/Special/special_feedback_burst",
};

// The thread that runs static initialisation is the main thread: it builds the catalog from the
// packaged resources unless a package is installed later.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();

// Looked up by the views that level records hold, without a string made per look-up.
struct IdHash {
    using is_transparent = void;
    // std::hash gives the same value for a string and for a view of the same characters, which is
    // what lets a view find a string key.
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using Index = std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>>;

// The mutex guards all the other fields. The index holds positions in the entry list, so the two
// must be cleared and replaced together under one exclusive lock.
struct CatalogState {
    std::shared_mutex mutex;
    CatalogPackage package = CatalogPackage::from_resources();
    std::thread::id builder = MAIN_THREAD;
    std::vector<CatalogEntry> entries;
    Index index;
};

CatalogState &state() {
    // The catalog's entry list lives for the whole process once built; see the class comment.
    static CatalogState catalog;
    return catalog;
}

// Changes A to Z only and leaves other bytes alone, so UTF-8 text survives and the locale has no
// say.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Finds the words anywhere in the text, also inside a longer word, and minds the case; callers
// lower the text first.
bool contains_any(const std::string &text, std::initializer_list<const char *> words) {
    for (const char *word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// Cuts at the last dot only: "ramp.large.scene" gives "ramp.large". A name whose only dot comes
// first is kept whole.
std::string base_name_of(const std::string &file_name) {
    std::size_t dot = file_name.rfind('.');
    return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// Collects into lists of its own, so a build needs no lock until the result is stored. It keeps a
// reference to the package, which must outlive it.
class CatalogBuilder {
public:
    explicit CatalogBuilder(const CatalogPackage &package) : _package(package) {}

    // The order decides who wins a shared id, because _add keeps the first. A scanned file named
    // "special_fan" would yield "module:special_fan" and is dropped if the registry has already
    // supplied that entry.
    void build() {
        for (const SystemRow &row : SYSTEM_ROWS) _add(system_entry(row));
        for (const ModuleDescription *module : ModuleRegistry::modules())
            _add(special_entry(*module));
        _add_scanned_pieces();
    }

    std::vector<CatalogEntry> entries;
    Index index;

private:
    CatalogEntry system_entry(const SystemRow &row) const {
        CatalogEntry entry;
        entry.id = row.id;
        entry.title = row.title;
        entry.category = "Gameplay";
        entry.scene_path = row.scene;
        entry.animated = row.animated;
        entry.unique = row.unique;
        entry.description = row.description;
        return entry;
    }

    CatalogEntry special_entry(const ModuleDescription &module) const {
        CatalogEntry entry;
        entry.id = module.id;
        entry.title = module.title;
        entry.category = module.category;
        entry.scene_path = module.scene_path();
        entry.description = module.description;
        // Order of the list: the scene path if the package has that file, the module's own extras,
        // then the shared ones.
        std::vector<std::string> dependencies;
        // The scene and its behaviour share a name; only the behaviour counts as a dependency.
        if (_has_file(entry.scene_path)) dependencies.push_back(entry.scene_path);
        dependencies.insert(dependencies.end(), module.extra_dependencies.begin(),
                            module.extra_dependencies.end());
        for (const char *shared : SHARED_DEPENDENCIES) dependencies.emplace_back(shared);
        entry.runtime_dependencies = std::move(dependencies);
        entry.interactive = module.interactive;
        return entry;
    }

    void _add_scanned_pieces() {
        const std::string folder = LevelAssetCatalog::MODULE_DIRECTORY;
        std::vector<std::string> names =
            _package.list_files ? _package.list_files(folder) : std::vector<std::string>{};
        // Sorted so that the catalog order does not depend on the order in which the package lists
        // its files.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            const std::string path = folder + "/" + name;
            // Other files in the folder are passed over here in silence; left to _add, each would
            // log a missing-asset warning.
            if (name.empty() || !_is_packed_scene(path)) continue;
            const std::string base = base_name_of(name);
            CatalogEntry entry;
            entry.id = "module:" + base;
            entry.title = LevelAssetCatalog::piece_title(base);
            entry.scene_path = path;
            // Tests the start of the whole base name: "arm2" and "Arm_long" are animated,
            // "module_arm2" is not. Animated pieces never go through piece_category.
            entry.animated = ascii_lower(base).starts_with("arm");
            entry.category = entry.animated ? "Animated" : LevelAssetCatalog::piece_category(base);
            entry.description = entry.animated ? "Animated obstacle" : "Wood course module";
            _add(std::move(entry));
        }
    }

    // Single gate into the list: an empty id or path and a repeated id are skipped quietly, a
    // scene the package does not confirm is skipped with a warning.
    void _add(CatalogEntry entry) {
        if (entry.id.empty() || entry.scene_path.empty() || index.contains(entry.id)) return;
        if (!_is_packed_scene(entry.scene_path)) {
            engine::log_warning("Level editor asset is missing: %s", entry.scene_path.c_str());
            return;
        }
        // Must come before the push: the size is still the new entry's position (0 for the first),
        // and the id has not been moved away yet.
        index.emplace(entry.id, entries.size());
        entries.push_back(std::move(entry));
    }

    // A callback that is not set answers false. Without this one no entry passes _add and the
    // catalog stays empty.
    bool _is_packed_scene(const std::string &path) const {
        return _package.is_packed_scene && _package.is_packed_scene(path);
    }
    bool _has_file(const std::string &path) const {
        return _package.has_file && _package.has_file(path);
    }

    const CatalogPackage &_package;
};

// Runs `read` over the entry list and its index under the shared lock. The building thread builds
// an empty list first; any other thread reads an empty list as it is.
template <typename Read>
auto with_entries(Read read) {
    // `read` runs while the lock is held, so it must return values, not references into the list,
    // and must not call the catalog again, as std::shared_mutex is not recursive.
    CatalogState &catalog = state();
    {
        std::shared_lock lock(catalog.mutex);
        if (!catalog.entries.empty() || std::this_thread::get_id() != catalog.builder)
            return read(catalog.entries, catalog.index);
    }
    // Copied so that the builder's reference stays valid even if another package is installed
    // during the build.
    CatalogPackage package;
    {
        std::shared_lock lock(catalog.mutex);
        package = catalog.package;
    }
    // The package is asked outside the lock, so a package that reads the catalog cannot deadlock.
    CatalogBuilder builder(package);
    builder.build();
    std::unique_lock lock(catalog.mutex);
    // Tested again because no lock was held during the build: a list filled in the meantime is
    // kept and this one is dropped.
    if (catalog.entries.empty()) {
        catalog.entries = std::move(builder.entries);
        catalog.index = std::move(builder.index);
    }
    return read(catalog.entries, catalog.index);
}

// The pointer leads into the entry list and is good only while the caller holds the lock.
const CatalogEntry *find(const std::vector<CatalogEntry> &entries, const Index &index,
                         std::string_view asset_id) {
    auto it = index.find(asset_id);
    return it == index.end() ? nullptr : &entries[it->second];
}

}  // namespace

// All fields change under one lock, so no reader sees the new package beside the old list. Nothing
// is built yet: until this thread makes its first read, other threads find an empty catalog.
void LevelAssetCatalog::install_package(CatalogPackage package) {
    CatalogState &catalog = state();
    std::unique_lock lock(catalog.mutex);
    catalog.package = std::move(package);
    catalog.builder = std::this_thread::get_id();
    catalog.entries.clear();
    catalog.index.clear();
}

std::vector<CatalogEntry> LevelAssetCatalog::all_entries() {
    return with_entries(
        [](const std::vector<CatalogEntry> &entries, const Index &) { return entries; });
}

// The builder never sets `placeable`, so the default in CatalogEntry decides what passes.
std::vector<CatalogEntry> LevelAssetCatalog::placeable_entries() {
    return with_entries([](const std::vector<CatalogEntry> &entries, const Index &) {
        std::vector<CatalogEntry> out;
        for (const CatalogEntry &entry : entries)
            if (entry.placeable) out.push_back(entry);
        return out;
    });
}

CatalogEntry LevelAssetCatalog::entry(std::string_view asset_id) {
    return with_entries([asset_id](const std::vector<CatalogEntry> &entries, const Index &index) {
        const CatalogEntry *found = find(entries, index, asset_id);
        return found ? *found : CatalogEntry{};
    });
}

bool LevelAssetCatalog::has_asset(std::string_view asset_id) {
    return with_entries([asset_id](const std::vector<CatalogEntry> &entries, const Index &index) {
        return find(entries, index, asset_id) != nullptr;
    });
}

// An empty path always means an unknown id, since _add refuses entries without a path.
std::string LevelAssetCatalog::scene_path(std::string_view asset_id) {
    return with_entries([asset_id](const std::vector<CatalogEntry> &entries, const Index &index) {
        const CatalogEntry *found = find(entries, index, asset_id);
        return found ? found->scene_path : std::string();
    });
}

bool LevelAssetCatalog::is_animated(std::string_view asset_id) {
    return with_entries([asset_id](const std::vector<CatalogEntry> &entries, const Index &index) {
        const CatalogEntry *found = find(entries, index, asset_id);
        return found && found->animated;
    });
}

std::vector<SettingsField> LevelAssetCatalog::settings_fields(std::string_view asset_id) {
    return LevelSettingsTable::fields(asset_id);
}

// On any other thread this logs a warning and leaves the current list as it was.
void LevelAssetCatalog::refresh() {
    CatalogState &catalog = state();
    {
        // The inner scope releases the lock before has_asset below, which takes the same mutex and
        // would otherwise block on it.
        std::unique_lock lock(catalog.mutex);
        if (std::this_thread::get_id() != catalog.builder) {
            engine::log_warning(
                "The level asset catalog can only be refreshed by the thread "
                "that installed its package.");
            return;
        }
        catalog.entries.clear();
        catalog.index.clear();
    }
    // Called for its side effect: the read finds the list empty and builds it. The answer is not
    // used.
    has_asset(START_ID);
}

// The first matching group wins, so the order of the tests is part of the rule: "ramp_curve" is
// filed under Turns because "curve" is tested before "ramp". A name with none of the words, such
// as "half_pipe", falls to Platforms.
std::string LevelAssetCatalog::piece_category(std::string_view base_name) {
    const std::string name = ascii_lower(base_name);
    if (contains_any(name, {"halfpipe"})) return "Half-pipe";
    if (contains_any(name, {"rail", "beam", "balance"})) return "Rails & Balance";
    if (contains_any(name, {"turn", "curve", "bend"})) return "Turns";
    if (contains_any(name, {"slope", "ramp", "drop", "jump"})) return "Ramps & Drops";
    return "Platforms";
}

// Turns a file's base name into a caption. "module_curve45_large" loses its prefix, splits into
// "curve", "45" and "large", and becomes "Curve 45 Large".
std::string LevelAssetCatalog::piece_title(std::string_view base_name) {
    std::string rest(base_name);
    const std::string lowered = ascii_lower(rest);
    for (const char *prefix : {"module_", "module-", "mesh_"}) {
        if (lowered.starts_with(prefix)) {
            rest.erase(0, std::char_traits<char>::length(prefix));
            // At most one prefix is removed: "module_mesh_ramp" becomes "Mesh Ramp".
            break;
        }
    }
    if (ascii_lower(rest).starts_with("arm") && rest.size() > 3 && is_ascii_digit(rest[3]))
        rest = "Arm " + rest.substr(3);
    std::replace(rest.begin(), rest.end(), '_', ' ');
    std::replace(rest.begin(), rest.end(), '-', ' ');

    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        // Empty words are left out, so doubled or trailing separators add no extra spaces.
        if (!word.empty()) words.push_back(std::move(word));
        // A moved-from string has an unspecified value, so it is cleared before the next word is
        // gathered.
        word.clear();
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == ' ') {
            flush();
            continue;
        }
        // A digit right after a letter starts a new word, but a letter after a digit does not:
        // "2x4" gives "2x 4".
        if (is_ascii_digit(c) && i > 0 && is_ascii_letter(rest[i - 1])) flush();
        word.push_back(c);
    }
    flush();

    std::string title;
    for (std::string &w : words) {
        for (std::size_t i = 0; i < w.size(); ++i) {
            char c = w[i];
            if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // Later capitals are lowered, so "LONG" becomes "Long".
            if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            w[i] = c;
        }
        if (!title.empty()) title += ' ';
        title += w;
    }
    return title;
}

}  // namespace velmora
