/*
 * Gives the asset catalog a package that lives in memory, so its tests need no resource files.
 * FixturePackage holds plain lists and sets of names, and package() wraps them in the three
 * callbacks a CatalogPackage asks for. full_package() fills in the names for a complete catalog,
 * which a test can then alter. The install functions hand the result to the catalog, and a change
 * made to a fixture counts only after it is installed again.
 */
#include "catalog_fixture.h"

#include "game/level/level_asset_catalog.h"

namespace velmora::test {

namespace {

// The size test comes first because the subtraction is unsigned: for a text of 1 character and a
// tail of 4 it would wrap to a huge position and compare() would throw.
bool ends_with(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

CatalogPackage FixturePackage::package() const {
    // Each callback captures this copy by value, so the package stays valid after the fixture is
    // gone, as it is for the temporary in install_full_catalog().
    FixturePackage copy = *this;
    CatalogPackage package;
    package.list_files = [copy](const std::string &folder) {
        // Only the module folder has a listing, returned in the order given and unsorted; any
        // other folder reads as empty.
        return folder == LevelAssetCatalog::MODULE_DIRECTORY ? copy.module_files
                                                             : std::vector<std::string>{};
    };
    package.is_packed_scene = [copy](const std::string &path) {
        // Scenes outside the module folder are matched whole and without an extension, just as the
        // set stores them.
        if (copy.scenes.contains(path)) return true;
        const std::string prefix = std::string(LevelAssetCatalog::MODULE_DIRECTORY) + "/";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A path must begin with the module folder and end in ".scn".
        if (path.rfind(prefix, 0) != 0 || !ends_with(path, ".scn")) return false;
        const std::string name = path.substr(prefix.size());
        // The rest of the path must be a listed file: "Module/arm1.scn" gives "arm1.scn", which is
        // found in module_files.
        for (const std::string &file : copy.module_files)
            if (file == name) return true;
        return false;
    };
    package.has_file = [copy](const std::string &path) { return copy.files.contains(path); };
    return package;
}

FixturePackage full_package() {
    FixturePackage fixture;
    // Two scenes serve three system entries, since the start and the finish portal share
    // "Dev/map_start_stop".
    fixture.scenes = {"Dev/map_start_stop", "Dev/checkpoint"};
    const char *special_scenes[] = {"cannon",
                                    "trampoline",
                                    "accelerator",
                                    "fan",
                                    "teleporter",
                                    "pressure_switch",
                                    "switch_door",
                                    "fragile_tile",
                                    "pushable_cube",
                                    "destructible_block",
                                    "tilting_maze",
                                    "unfolding_bridge",
                                    "pneumatic_intake",
                                    "pneumatic_straight",
                                    "pneumatic_elbow_45",
                                    "pneumatic_elbow_90",
                                    "size_gate_miniature",
                                    "size_gate_giant",
                                    "size_gate_normal",
                                    "brake_zone",
                                    "floating_text",
                                    "simple_cube"};
    for (const char *scene : special_scenes)
        fixture.scenes.insert(std::string("Module/Special/") + scene);
    // Behaviours do not pair up with scenes: "pneumatic_tube" serves several tube scenes, and
    // "simple_cube" has no behaviour here.
    const char *behaviours[] = {"cannon",
                                "trampoline",
                                "accelerator",
                                "fan",
                                "teleporter",
                                "pressure_switch",
                                "switch_door",
                                "fragile_tile",
                                "pushable_cube",
                                "destructible_block",
                                "tilting_maze",
                                "unfolding_bridge",
                                "brake_zone",
                                "floating_text",
                                "pneumatic_tube",
                                "size_gate",
                                "special_player_size",
                                "special_box_geometry",
                                "workshop_visuals",
                                "special_feedback",
                                "special_feedback_burst",
                                "portal_surface",
                                "size_gate_surface",
                                "pushable_band",
                                "destructible_band",
                                "Fonts/notosans.ttf",
                                "Fonts/notoserif.ttf",
                                "Fonts/robotomono.ttf",
                                "Fonts/orbitron.ttf"};
    for (const char *file : behaviours) fixture.files.insert(std::string("Module/Special/") + file);
    // The names are out of order, so a catalog that kept the listing's order would fail the
    // sorted-list test.
    fixture.module_files = {"module_clean_turn_90_left.scn",
                            "module_clean_deck.scn",
                            "arm1.scn",
                            "module_clean_slope_up.scn",
                            "module_clean_rail.scn",
                            "module_clean_halfpipe.scn",
                            "arm2.scn",
                            "module_clean_landing.scn"};
    return fixture;
}

void install_catalog(const FixturePackage &fixture) {
    LevelAssetCatalog::install_package(fixture.package());
}

void install_full_catalog() {
    install_catalog(full_package());
}

}  // namespace velmora::test
