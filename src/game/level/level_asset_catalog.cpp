#include "game/level/level_asset_catalog.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "game/level/level_settings_table.h"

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

const SystemRow SYSTEM_ROWS[] = {
    {LevelAssetCatalog::START_ID, "Start Portal", "Dev/map_start_stop", false, true,
     "Choose where the ball starts. The ball and its camera are created automatically."},
    {LevelAssetCatalog::FINISH_ID, "Finish Portal", "Dev/map_start_stop", false, true,
     "Marks the end of the course. Optional while testing; required before publishing."},
    {LevelAssetCatalog::CHECKPOINT_ID, "Checkpoint", "Dev/checkpoint", true, false,
     "Updates the respawn position."},
};

struct SpecialRow {
    const char *id;
    const char *title;
    const char *scene;  // name inside the special-module folder
    std::array<const char *, 4> extra_dependencies;
    const char *description;
};

// clang-format off
const SpecialRow SPECIAL_ROWS[] = {
    {LevelAssetCatalog::CANNON_ID, "Ball Cannon", "cannon", {},
     "Roll into the rear entrance. The cannon holds the ball briefly, then fires it toward the barrel. Adjust power and angle in Selected Object."},
    {LevelAssetCatalog::TRAMPOLINE_ID, "Trampoline", "trampoline", {},
     "Roll or land on the top to bounce. Keeps your sideways momentum. Adjust bounce power in Selected Object."},
    {LevelAssetCatalog::ACCELERATOR_ID, "Accelerator", "accelerator", {},
     "Roll over the arrows for a fast boost in their direction. Rotate the strip to aim it."},
    {LevelAssetCatalog::FAN_ID, "Directional Fan", "fan", {},
     "A visible air stream pushes the ball away from the fan face. Rotate it to blow upward or sideways."},
    {LevelAssetCatalog::TELEPORTER_ID, "Linked Teleporter", "teleporter", {"Module/Special/portal_surface"},
     "Place exactly two portals with the same link name. Enter the glowing front to travel to the other portal."},
    {LevelAssetCatalog::PRESSURE_SWITCH_ID, "Pressure Switch", "pressure_switch", {},
     "Roll the ball or push a movable block onto the plate to open doors with the same link name."},
    {LevelAssetCatalog::SWITCH_DOOR_ID, "Linked Door", "switch_door", {},
     "Opens when a pressure switch with the same link name is pressed. Waits for the doorway to clear before closing."},
    {LevelAssetCatalog::FRAGILE_TILE_ID, "Fragile Tile", "fragile_tile", {},
     "Shakes under the ball, disappears, then returns. Adjust both delays in Selected Object."},
    {LevelAssetCatalog::PUSHABLE_CUBE_ID, "Movable Block", "pushable_cube", {"Module/Special/special_box_geometry", "Module/Special/pushable_band"},
     "A wooden block the ball can push. Resize each axis to make a wide, tall or long block; it stays movable."},
    {LevelAssetCatalog::DESTRUCTIBLE_BLOCK_ID, "Destructible Block", "destructible_block", {"Module/Special/special_box_geometry", "Module/Special/destructible_band"},
     "Break it with a fast impact from the ball or a movable block. Resize each axis freely and adjust the breaking speed."},
    {LevelAssetCatalog::TILTING_PLATFORM_ID, "Tilting Platform", "tilting_maze", {},
     "A flat wooden platform that tilts toward the ball in every direction. Returns to level when empty; maximum tilt is adjustable."},
    {LevelAssetCatalog::UNFOLDING_BRIDGE_ID, "Unfolding Bridge", "unfolding_bridge", {},
     "Wooden panels open ahead of the ball and fold behind it. Shown fully open while building so you can place its landings."},
    {LevelAssetCatalog::PNEUMATIC_INTAKE_ID, "Pneumatic Intake", "pneumatic_intake", {"Module/Special/pneumatic_tube"},
     "A 2 m entrance for a transparent tube route. Join its outlet to a straight tube or bend, then roll into the open mouth."},
    {LevelAssetCatalog::PNEUMATIC_STRAIGHT_ID, "Pneumatic Straight", "pneumatic_straight", {"Module/Special/pneumatic_tube"},
     "A 6 m transparent tube. Join matching ends to build a continuous route; an open outlet launches the ball."},
    {LevelAssetCatalog::PNEUMATIC_ELBOW_45_ID, "Pneumatic Bend 45°", "pneumatic_elbow_45", {"Module/Special/pneumatic_tube"},
     "A transparent 45° bend. Rotate it around its entrance to turn left, right, up or down, then connect the next tube."},
    {LevelAssetCatalog::PNEUMATIC_ELBOW_90_ID, "Pneumatic Bend 90°", "pneumatic_elbow_90", {"Module/Special/pneumatic_tube"},
     "A transparent 90° bend. Combine it with straight tubes and other bends to make a complete route in three dimensions."},
    {LevelAssetCatalog::SIZE_MINIATURE_ID, "Miniature Gate", "size_gate_miniature", {"Module/Special/size_gate", "Module/Special/special_player_size", "Module/Special/size_gate_surface"},
     "Makes the ball small enough for narrow passages. Its actual collision size changes too."},
    {LevelAssetCatalog::SIZE_GIANT_ID, "Giant Gate", "size_gate_giant", {"Module/Special/size_gate", "Module/Special/special_player_size", "Module/Special/size_gate_surface"},
     "Enlarges the ball. Leave enough clearance after the gate; it waits to grow if a wall or ceiling is too close."},
    {LevelAssetCatalog::SIZE_NORMAL_ID, "Normal Size Gate", "size_gate_normal", {"Module/Special/size_gate", "Module/Special/special_player_size", "Module/Special/size_gate_surface"},
     "Restores the ball's normal size after a miniature or giant section. Respawning also restores normal size."},
    {LevelAssetCatalog::BRAKE_ZONE_ID, "Full Stop Zone", "brake_zone", {},
     "Stops the ball's movement and spin completely, holds it briefly, then gives control back. Leave the pad to activate it again."},
    {LevelAssetCatalog::TEXT_ID, "Floating Text", "floating_text", {"Module/Special/Fonts/notosans.ttf", "Module/Special/Fonts/notoserif.ttf", "Module/Special/Fonts/robotomono.ttf", "Module/Special/Fonts/orbitron.ttf"},
     "Write a message, choose its color and font, then move, rotate and resize it. The ball passes through the letters."},
    {LevelAssetCatalog::CUBE_ID, "Wooden Block", "simple_cube", {},
     "A solid wooden building block. Resize each axis to make a platform, wall, pillar or obstacle."},
};
// clang-format on

// Every special module's behaviour draws on these three, so they close each dependency list.
const char *const SHARED_DEPENDENCIES[] = {
    "Module/Special/workshop_visuals",
    "Module/Special/special_feedback",
    "Module/Special/special_feedback_burst",
};

// The thread that runs static initialisation is the main thread: it builds the catalog from the
// packaged resources unless a package is installed later.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();

struct CatalogState {
    std::shared_mutex mutex;
    CatalogPackage package = CatalogPackage::from_resources();
    std::thread::id builder = MAIN_THREAD;
    std::vector<CatalogEntry> entries;
    std::unordered_map<std::string, std::size_t> index;
};

CatalogState &state() {
    // The catalog's entry list lives for the whole process once built; see the class comment.
    static CatalogState catalog;
    return catalog;
}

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

bool contains_any(const std::string &text, std::initializer_list<const char *> words) {
    for (const char *word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

std::string base_name_of(const std::string &file_name) {
    std::size_t dot = file_name.rfind('.');
    return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

class CatalogBuilder {
public:
    explicit CatalogBuilder(const CatalogPackage &package) : _package(package) {}

    void build() {
        for (const SystemRow &row : SYSTEM_ROWS) _add(system_entry(row));
        for (const SpecialRow &row : SPECIAL_ROWS) _add(special_entry(row));
        _add_scanned_pieces();
    }

    std::vector<CatalogEntry> entries;
    std::unordered_map<std::string, std::size_t> index;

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

    CatalogEntry special_entry(const SpecialRow &row) const {
        CatalogEntry entry;
        entry.id = row.id;
        entry.title = row.title;
        entry.category = "Special";
        entry.scene_path = std::string(LevelAssetCatalog::SPECIAL_DIRECTORY) + "/" + row.scene;
        entry.description = row.description;
        std::vector<std::string> dependencies;
        // The scene and its behaviour share a name; only the behaviour counts as a dependency.
        if (_has_file(entry.scene_path)) dependencies.push_back(entry.scene_path);
        for (const char *extra : row.extra_dependencies)
            if (extra) dependencies.emplace_back(extra);
        for (const char *shared : SHARED_DEPENDENCIES) dependencies.emplace_back(shared);
        entry.runtime_dependencies = std::move(dependencies);
        std::string_view id = row.id;
        entry.interactive = id != LevelAssetCatalog::TEXT_ID && id != LevelAssetCatalog::CUBE_ID;
        return entry;
    }

    void _add_scanned_pieces() {
        const std::string folder = LevelAssetCatalog::MODULE_DIRECTORY;
        std::vector<std::string> names =
            _package.list_files ? _package.list_files(folder) : std::vector<std::string>{};
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            const std::string path = folder + "/" + name;
            if (name.empty() || !_is_packed_scene(path)) continue;
            const std::string base = base_name_of(name);
            CatalogEntry entry;
            entry.id = "module:" + base;
            entry.title = LevelAssetCatalog::piece_title(base);
            entry.scene_path = path;
            entry.animated = ascii_lower(base).starts_with("arm");
            entry.category = entry.animated ? "Animated" : LevelAssetCatalog::piece_category(base);
            entry.description = entry.animated ? "Animated obstacle" : "Wood course module";
            _add(std::move(entry));
        }
    }

    void _add(CatalogEntry entry) {
        if (entry.id.empty() || entry.scene_path.empty() || index.contains(entry.id)) return;
        if (!_is_packed_scene(entry.scene_path)) {
            engine::log_warning("Level editor asset is missing: %s", entry.scene_path.c_str());
            return;
        }
        index.emplace(entry.id, entries.size());
        entries.push_back(std::move(entry));
    }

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
    CatalogState &catalog = state();
    {
        std::shared_lock lock(catalog.mutex);
        if (!catalog.entries.empty() || std::this_thread::get_id() != catalog.builder)
            return read(catalog.entries, catalog.index);
    }
    CatalogPackage package;
    {
        std::shared_lock lock(catalog.mutex);
        package = catalog.package;
    }
    // The package is asked outside the lock, so a package that reads the catalog cannot deadlock.
    CatalogBuilder builder(package);
    builder.build();
    std::unique_lock lock(catalog.mutex);
    if (catalog.entries.empty()) {
        catalog.entries = std::move(builder.entries);
        catalog.index = std::move(builder.index);
    }
    return read(catalog.entries, catalog.index);
}

using Index = std::unordered_map<std::string, std::size_t>;

const CatalogEntry *find(const std::vector<CatalogEntry> &entries, const Index &index,
                         std::string_view asset_id) {
    auto it = index.find(std::string(asset_id));
    return it == index.end() ? nullptr : &entries[it->second];
}

}  // namespace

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

void LevelAssetCatalog::refresh() {
    CatalogState &catalog = state();
    {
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
    has_asset(START_ID);
}

std::string LevelAssetCatalog::piece_category(std::string_view base_name) {
    const std::string name = ascii_lower(base_name);
    if (contains_any(name, {"halfpipe"})) return "Half-pipe";
    if (contains_any(name, {"rail", "beam", "balance"})) return "Rails & Balance";
    if (contains_any(name, {"turn", "curve", "bend"})) return "Turns";
    if (contains_any(name, {"slope", "ramp", "drop", "jump"})) return "Ramps & Drops";
    return "Platforms";
}

std::string LevelAssetCatalog::piece_title(std::string_view base_name) {
    std::string rest(base_name);
    const std::string lowered = ascii_lower(rest);
    for (const char *prefix : {"module_", "module-", "mesh_"}) {
        if (lowered.starts_with(prefix)) {
            rest.erase(0, std::char_traits<char>::length(prefix));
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
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == ' ') {
            flush();
            continue;
        }
        if (is_ascii_digit(c) && i > 0 && is_ascii_letter(rest[i - 1])) flush();
        word.push_back(c);
    }
    flush();

    std::string title;
    for (std::string &w : words) {
        for (std::size_t i = 0; i < w.size(); ++i) {
            char c = w[i];
            if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            w[i] = c;
        }
        if (!title.empty()) title += ' ';
        title += w;
    }
    return title;
}

}  // namespace velmora
