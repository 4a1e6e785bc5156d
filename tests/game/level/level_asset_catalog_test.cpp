/*
 * Checks the level asset catalog through its static functions: which entries a package yields, how
 * their details are derived, which settings each asset has and what threads may do with it. Most
 * tests alter a FixturePackage, install it and then query the catalog, which builds its list at
 * the first read on the installing thread. The settings tests install nothing, because that table
 * does not depend on the package. Queries return copies, so a test may change what it gets.
 */
#include "game/level/level_asset_catalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "catalog_fixture.h"
#include "engine/core/node.h"
#include "engine/resource/resource_loader.h"
#include "game/level/velmora_level_definition.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using Catalog = LevelAssetCatalog;

class LevelAssetCatalogTest : public ::testing::Test {
protected:
    // The installed package is static state that outlives a test. Installing the full one before
    // each body keeps a reduced package from one test out of the next.
    void SetUp() override { test::install_full_catalog(); }
};

// Reduces entries to their ids in catalog order, so one comparison catches a missing, extra,
// repeated or misplaced entry.
std::vector<std::string> ids(const std::vector<CatalogEntry> &entries) {
    std::vector<std::string> out;
    for (const CatalogEntry &entry : entries) out.push_back(entry.id);
    return out;
}

TEST_F(LevelAssetCatalogTest, ListsSystemEntriesThenSpecialsThenPiecesSortedByFileName) {
    // The list has 3 system entries, 22 specials and 8 pieces, 33 in all, a total that later tests
    // rely on. Specials keep a fixed order that is not alphabetical, while the pieces are sorted
    // although the fixture lists them unsorted.
    const std::vector<std::string> expected = {
        "system:start",
        "system:finish",
        "system:checkpoint",
        "module:special_cannon",
        "module:special_trampoline",
        "module:special_accelerator",
        "module:special_fan",
        "module:special_teleporter",
        "module:special_pressure_switch",
        "module:special_switch_door",
        "module:special_fragile_tile",
        "module:special_pushable_cube",
        "module:special_destructible_block",
        "module:special_tilting_platform",
        "module:special_unfolding_bridge",
        "module:special_pneumatic_intake",
        "module:special_pneumatic_straight",
        "module:special_pneumatic_elbow_45",
        "module:special_pneumatic_elbow_90",
        "module:special_size_miniature",
        "module:special_size_giant",
        "module:special_size_normal",
        "module:special_brake_zone",
        "module:special_text",
        "module:special_cube",
        "module:arm1",
        "module:arm2",
        "module:module_clean_deck",
        "module:module_clean_halfpipe",
        "module:module_clean_landing",
        "module:module_clean_rail",
        "module:module_clean_slope_up",
        "module:module_clean_turn_90_left",
    };
    EXPECT_EQ(ids(Catalog::all_entries()), expected);
    // With the full package nothing is held back from placing, so both lists must be identical,
    // order included.
    EXPECT_EQ(ids(Catalog::placeable_entries()), expected);
}

TEST_F(LevelAssetCatalogTest, SystemEntriesCarryTheirScenesFlagsAndTexts) {
    struct Case {
        const char *id, *title, *scene;
        bool animated, unique;
        const char *description;
    };
    // Start and finish share one scene and may each be placed once; the checkpoint is animated and
    // may be repeated.
    for (const Case &c : std::initializer_list<Case>{
             {"system:start", "Start Portal", "Dev/map_start_stop", false, true,
              "Choose where the ball starts. The ball and its camera are created automatically."},
             {"system:finish", "Finish Portal", "Dev/map_start_stop", false, true,
              "Marks the end of the course. Optional while testing; required before publishing."},
             {"system:checkpoint", "Checkpoint", "Dev/checkpoint", true, false,
              "Updates the respawn position."}}) {
        CatalogEntry entry = Catalog::entry(c.id);
        EXPECT_EQ(entry.title, c.title) << c.id;
        EXPECT_EQ(entry.category, "Gameplay") << c.id;
        EXPECT_EQ(entry.scene_path, c.scene) << c.id;
        EXPECT_EQ(entry.animated, c.animated) << c.id;
        EXPECT_EQ(entry.unique, c.unique) << c.id;
        EXPECT_TRUE(entry.placeable) << c.id;
        EXPECT_EQ(entry.description, c.description) << c.id;
        // Both optionals must be absent, which is not the same as an empty list or false: only
        // special entries carry these two values.
        EXPECT_FALSE(entry.runtime_dependencies.has_value()) << c.id;
        EXPECT_FALSE(entry.interactive.has_value()) << c.id;
    }
}

TEST_F(LevelAssetCatalogTest, SpecialEntriesListTheirRuntimeDependenciesInOrder) {
    // These three close the dependency list of every special entry, after the files that belong to
    // the asset itself.
    const std::vector<std::string> shared = {"Module/Special/workshop_visuals",
                                             "Module/Special/special_feedback",
                                             "Module/Special/special_feedback_burst"};
    // Takes its list by value, so it can append the shared files and return the result without
    // touching the caller's list.
    auto with_shared = [&](std::vector<std::string> head) {
        head.insert(head.end(), shared.begin(), shared.end());
        return head;
    };
    // The size gates use the same three files, so the miniature and normal rows expect equal lists
    // even though their scenes differ.
    const std::vector<std::string> gates = {"Module/Special/size_gate",
                                            "Module/Special/special_player_size",
                                            "Module/Special/size_gate_surface"};
    struct Case {
        const char *id;
        std::vector<std::string> dependencies;
    };
    // The order within each list matters, as the vectors are compared element by element. The cube
    // has no file of its own and is left with just the shared three.
    const std::vector<Case> cases = {
        {Catalog::CANNON_ID, with_shared({"Module/Special/cannon"})},
        {Catalog::TELEPORTER_ID,
         with_shared({"Module/Special/teleporter", "Module/Special/portal_surface"})},
        {Catalog::PUSHABLE_CUBE_ID,
         with_shared({"Module/Special/pushable_cube", "Module/Special/special_box_geometry",
                      "Module/Special/pushable_band"})},
        {Catalog::DESTRUCTIBLE_BLOCK_ID,
         with_shared({"Module/Special/destructible_block", "Module/Special/special_box_geometry",
                      "Module/Special/destructible_band"})},
        {Catalog::TILTING_PLATFORM_ID, with_shared({"Module/Special/tilting_maze"})},
        {Catalog::PNEUMATIC_ELBOW_45_ID, with_shared({"Module/Special/pneumatic_tube"})},
        {Catalog::SIZE_MINIATURE_ID, with_shared(gates)},
        {Catalog::SIZE_NORMAL_ID, with_shared(gates)},
        {Catalog::TEXT_ID,
         with_shared({"Module/Special/floating_text", "Module/Special/Fonts/notosans.ttf",
                      "Module/Special/Fonts/notoserif.ttf", "Module/Special/Fonts/robotomono.ttf",
                      "Module/Special/Fonts/orbitron.ttf"})},
        {Catalog::CUBE_ID, shared},
    };
    for (const Case &c : cases) {
        CatalogEntry entry = Catalog::entry(c.id);
        // Stops the test when the list is absent, since the next line dereferences the optional.
        ASSERT_TRUE(entry.runtime_dependencies.has_value()) << c.id;
        EXPECT_EQ(*entry.runtime_dependencies, c.dependencies) << c.id;
    }
}

TEST_F(LevelAssetCatalogTest, SpecialEntriesAreInteractiveExceptTextAndWoodenBlock) {
    for (const CatalogEntry &entry : Catalog::all_entries()) {
        // Picks the specials by category, because scanned pieces also have ids that begin with
        // "module:".
        if (entry.category != "Special") continue;
        ASSERT_TRUE(entry.interactive.has_value()) << entry.id;
        // Only the floating text and the plain cube are passive; every other special must report
        // itself interactive.
        const bool passive = entry.id == Catalog::TEXT_ID || entry.id == Catalog::CUBE_ID;
        EXPECT_EQ(*entry.interactive, !passive) << entry.id;
        EXPECT_FALSE(entry.animated) << entry.id;
        EXPECT_FALSE(entry.unique) << entry.id;
        // A search from position 0 that returns 0 means the path starts with this folder.
        EXPECT_EQ(entry.scene_path.rfind("Module/Special/", 0), 0u) << entry.id;
    }
    // An id does not always match its scene's file name: "special_tilting_platform" loads
    // "tilting_maze" and "special_cube" loads "simple_cube". Deriving one from the other would
    // break these entries.
    EXPECT_EQ(Catalog::entry(Catalog::TILTING_PLATFORM_ID).scene_path,
              "Module/Special/tilting_maze");
    EXPECT_EQ(Catalog::entry(Catalog::CUBE_ID).scene_path, "Module/Special/simple_cube");
    EXPECT_EQ(Catalog::entry(Catalog::PNEUMATIC_ELBOW_45_ID).title, "Pneumatic Bend 45°");
}

TEST_F(LevelAssetCatalogTest, ScannedPiecesTakeCategoryTitleAndAnimationFromTheirNames) {
    struct Case {
        const char *file, *id, *title, *category, *description;
        bool animated;
    };
    // A title drops the leading "module" or "mesh", splits at underscores and hyphens, capitalises
    // words and puts a space before a number: "arm1" gives "Arm 1", yet "deck2x" gives "Deck 2x".
    // Where a name holds several keywords, one wins: half-pipe over turn, rail over ramp, beam
    // over curve. A name with no known keyword, such as "mesh_arm2_fast", lands in Platforms. Ids
    // keep the file name's upper and lower case, while the keywords match in either.
    const std::vector<Case> cases = {
        {"module_clean_deck.scn", "module:module_clean_deck", "Clean Deck", "Platforms",
         "Wood course module", false},
        {"module_clean_turn_90_left.scn", "module:module_clean_turn_90_left", "Clean Turn 90 Left",
         "Turns", "Wood course module", false},
        {"module_clean_slope_up.scn", "module:module_clean_slope_up", "Clean Slope Up",
         "Ramps & Drops", "Wood course module", false},
        {"module_clean_landing.scn", "module:module_clean_landing", "Clean Landing", "Platforms",
         "Wood course module", false},
        {"arm1.scn", "module:arm1", "Arm 1", "Animated", "Animated obstacle", true},
        {"Module_Halfpipe_Turn.scn", "module:Module_Halfpipe_Turn", "Halfpipe Turn", "Half-pipe",
         "Wood course module", false},
        {"rail_ramp.scn", "module:rail_ramp", "Rail Ramp", "Rails & Balance", "Wood course module",
         false},
        // The animated test reads the whole name, the title rule the name without its prefix.
        {"mesh_arm2_fast.scn", "module:mesh_arm2_fast", "Arm 2 Fast", "Platforms",
         "Wood course module", false},
        {"ARM_sweeper.scn", "module:ARM_sweeper", "Arm Sweeper", "Animated", "Animated obstacle",
         true},
        {"module-beam-curve.scn", "module:module-beam-curve", "Beam Curve", "Rails & Balance",
         "Wood course module", false},
        {"module_clean_jump_7.scn", "module:module_clean_jump_7", "Clean Jump 7", "Ramps & Drops",
         "Wood course module", false},
        {"deck2x.scn", "module:deck2x", "Deck 2x", "Platforms", "Wood course module", false},
    };
    test::FixturePackage fixture = test::full_package();
    // Leaves only the files of the table in the module folder; the scenes for system and special
    // entries stay in place.
    fixture.module_files.clear();
    for (const Case &c : cases) fixture.module_files.push_back(c.file);
    test::install_catalog(fixture);
    for (const Case &c : cases) {
        CatalogEntry entry = Catalog::entry(c.id);
        EXPECT_EQ(entry.title, c.title) << c.file;
        EXPECT_EQ(entry.category, c.category) << c.file;
        EXPECT_EQ(entry.description, c.description) << c.file;
        EXPECT_EQ(entry.animated, c.animated) << c.file;
        // The lookup by id must agree with the flag stored in the entry.
        EXPECT_EQ(Catalog::is_animated(c.id), c.animated) << c.file;
        // A scanned piece keeps its extension in the scene path, unlike system and special
        // entries, whose paths have none.
        EXPECT_EQ(entry.scene_path, std::string("Module/") + c.file) << c.file;
        EXPECT_FALSE(entry.runtime_dependencies.has_value()) << c.file;
        EXPECT_FALSE(entry.interactive.has_value()) << c.file;
        EXPECT_FALSE(entry.unique) << c.file;
    }
}

TEST_F(LevelAssetCatalogTest, FilesThatAreNotScenesAndRepeatedIdsGiveNoEntry) {
    test::FixturePackage fixture = test::full_package();
    // "notes.txt" is not a packed scene; "module_clean_deck.tscn" repeats an id in another form
    // and sorts after the first one, which wins.
    fixture.module_files = {"notes.txt", "module_clean_deck.scn", "module_clean_deck.tscn", ""};
    test::install_catalog(fixture);
    std::vector<std::string> scanned;
    // Scanned pieces have no single category of their own, so they are found as whatever is
    // neither Gameplay nor Special.
    for (const CatalogEntry &entry : Catalog::all_entries())
        if (entry.category != "Gameplay" && entry.category != "Special")
            scanned.push_back(entry.id);
    EXPECT_EQ(scanned, std::vector<std::string>{"module:module_clean_deck"});
    EXPECT_FALSE(Catalog::has_asset("module:notes"));
    // The surviving entry must point to the first file, not merely carry the id that both names
    // would give.
    EXPECT_EQ(Catalog::scene_path("module:module_clean_deck"), "Module/module_clean_deck.scn");
}

TEST_F(LevelAssetCatalogTest, APieceCannotTakeTheIdOfASpecialModule) {
    test::FixturePackage fixture = test::full_package();
    // This file name would produce "module:special_cannon", the id of the built-in cannon. The
    // special entry has to win, or existing cannons would load the wrong scene.
    fixture.module_files = {"special_cannon.scn"};
    test::install_catalog(fixture);
    EXPECT_EQ(Catalog::entry(Catalog::CANNON_ID).scene_path, "Module/Special/cannon");
    // 3 system entries and 22 specials remain; the clashing piece adds no second entry.
    EXPECT_EQ(Catalog::all_entries().size(), 25u);
}

TEST_F(LevelAssetCatalogTest, AMissingSceneDropsItsEntryAndItsObjectsBecomeUnavailable) {
    test::FixturePackage fixture = test::full_package();
    // Only the scenes go; the fan's behaviour file stays in the package, which shows that an entry
    // depends on its scene.
    fixture.scenes.erase("Module/Special/fan");
    fixture.scenes.erase("Dev/checkpoint");
    test::install_catalog(fixture);
    EXPECT_FALSE(Catalog::has_asset(Catalog::FAN_ID));
    EXPECT_FALSE(Catalog::has_asset(Catalog::CHECKPOINT_ID));
    EXPECT_TRUE(Catalog::has_asset(Catalog::CANNON_ID));
    // 33 entries less the fan and the checkpoint.
    EXPECT_EQ(Catalog::all_entries().size(), 31u);
    // The settings table does not depend on the package.
    EXPECT_EQ(Catalog::settings_fields(Catalog::FAN_ID).size(), 4u);
}

TEST_F(LevelAssetCatalogTest, ABehaviourMissingFromThePackageIsLeftOutOfTheDependencies) {
    test::FixturePackage fixture = test::full_package();
    // The opposite of a missing scene: the scene stays and only the behaviour goes. The cannon
    // remains listed, and its dependencies shrink to the files that the package really has.
    fixture.files.erase("Module/Special/cannon");
    test::install_catalog(fixture);
    EXPECT_EQ(*Catalog::entry(Catalog::CANNON_ID).runtime_dependencies,
              (std::vector<std::string>{"Module/Special/workshop_visuals",
                                        "Module/Special/special_feedback",
                                        "Module/Special/special_feedback_burst"}));
}

TEST_F(LevelAssetCatalogTest, UnknownIdsAndThePlayerGiveEmptyAnswers) {
    // Covers an id with a known prefix but no entry, an unknown piece, an empty id and a bare
    // prefix. Each query must give its empty answer, so callers can ask about any id without
    // checking it first.
    for (const char *id : {"system:player", "module:nothing", "", "module:special_"}) {
        EXPECT_FALSE(Catalog::has_asset(id)) << id;
        EXPECT_TRUE(Catalog::entry(id).empty()) << id;
        EXPECT_EQ(Catalog::scene_path(id), "") << id;
        EXPECT_FALSE(Catalog::is_animated(id)) << id;
        EXPECT_TRUE(Catalog::settings_fields(id).empty()) << id;
    }
}

TEST_F(LevelAssetCatalogTest, ReturnedCopiesDoNotChangeTheCatalog) {
    std::vector<SettingsField> fields = Catalog::settings_fields(Catalog::CANNON_ID);
    // Changes both an element and the list itself; the fresh query below must still give the
    // default of 22.
    fields[0].default_value = 99.0;
    fields.clear();
    EXPECT_EQ(Catalog::settings_fields(Catalog::CANNON_ID)[0].default_value, 22.0);

    CatalogEntry entry = Catalog::entry(Catalog::TEXT_ID);
    // Clears a list nested inside the entry, so a copy that shared its inner data with the catalog
    // would be caught.
    entry.runtime_dependencies->clear();
    entry.title = "changed";
    EXPECT_EQ(Catalog::entry(Catalog::TEXT_ID).title, "Floating Text");
    // Five files of its own, the behaviour and four fonts, plus the three shared ones.
    EXPECT_EQ(Catalog::entry(Catalog::TEXT_ID).runtime_dependencies->size(), 8u);

    std::vector<CatalogEntry> all = Catalog::all_entries();
    // The first entry is the start portal, so its path is looked up again by id.
    all[0].scene_path.clear();
    EXPECT_EQ(Catalog::scene_path(Catalog::START_ID), "Dev/map_start_stop");
}

TEST_F(LevelAssetCatalogTest, AnEmptyPackageGivesAnEmptyCatalogThatTriesAgain) {
    std::atomic<int> listings = 0;
    test::FixturePackage fixture;
    CatalogPackage package = fixture.package();
    // Keeps the original callback before it is replaced, so the counting wrapper has something to
    // forward to.
    auto list = package.list_files;
    package.list_files = [&listings, list](const std::string &folder) {
        ++listings;
        return list(folder);
    };
    Catalog::install_package(package);
    EXPECT_TRUE(Catalog::all_entries().empty());
    EXPECT_TRUE(Catalog::all_entries().empty());
    // Two reads cause two listings: an empty result is not kept as a finished catalog, so a
    // package whose files turn up later can still be picked up.
    EXPECT_EQ(listings.load(), 2);
}

// The game's own package reads the packaged resource tree: scenes are ".scn" files, and a
// behaviour is any other file of the module's name.
TEST_F(LevelAssetCatalogTest, ThePackagedResourceTreeIsReadThroughTheResourcePaths) {
    // The files hold a single "x" because only their names and places matter here; no scene is
    // loaded.
    test::TempFolder assets;
    // The cannon has both a scene and a behaviour file, the cube only a scene. "notes.txt" is no
    // scene, and the file under "Module/Sub" must stay out because the folder scan does not
    // descend.
    for (const char *file : {"Dev/map_start_stop.scn", "Dev/checkpoint.scn",
                             "Module/Special/cannon.scn", "Module/Special/cannon.gd",
                             "Module/Special/simple_cube.scn", "Module/module_clean_deck.scn",
                             "Module/arm1.scn", "Module/notes.txt", "Module/Sub/module_hidden.scn"})
        assets.write(file, "x");
    const char *previous = std::getenv("VELMORA_ASSETS");
    // Copies the value before setenv() runs, which may invalidate the pointer from getenv(). From
    // here on the pointer only tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    setenv("VELMORA_ASSETS", assets.path("").c_str(), 1);
    // A scene built in code counts like a packaged one.
    engine::ResourceLoader::instance().register_scene("Module/Special/trampoline",
                                                      [] { return new engine::Node(); });
    Catalog::install_package(CatalogPackage::from_resources());
    // Installing does not list anything; this first read does. It must therefore come while the
    // variable points to the temporary folder and the trampoline is still registered.
    const std::vector<CatalogEntry> entries = Catalog::all_entries();
    // The loader is shared by the whole process, so the extra scene is removed before any check
    // can end the test early.
    engine::ResourceLoader::instance().unregister_scene("Module/Special/trampoline");
    // An unset variable is removed again rather than set to an empty value, as the two are
    // different states.
    if (previous)
        setenv("VELMORA_ASSETS", saved.c_str(), 1);
    else
        unsetenv("VELMORA_ASSETS");

    // One portal scene file yields both the start and the finish entry, and the trampoline is
    // listed although it exists only in code.
    EXPECT_EQ(ids(entries), (std::vector<std::string>{"system:start", "system:finish",
                                                      "system:checkpoint", Catalog::CANNON_ID,
                                                      Catalog::TRAMPOLINE_ID, Catalog::CUBE_ID,
                                                      "module:arm1", "module:module_clean_deck"}));
    // Protects the indexed reads below, which would run past the end of a shorter list.
    ASSERT_GE(entries.size(), 6u);
    // The ".gd" file satisfies the extension-less name, so the cannon's own behaviour comes first,
    // before the shared files.
    EXPECT_EQ(entries[3].runtime_dependencies->front(), "Module/Special/cannon");
    // Neither a scene of the same name nor a registered scene is a behaviour file.
    EXPECT_NE(entries[4].runtime_dependencies->front(), "Module/Special/trampoline");
    EXPECT_NE(entries[5].runtime_dependencies->front(), "Module/Special/simple_cube");
    // The last piece in sorted order keeps the ".scn" of the file it was scanned from.
    EXPECT_EQ(entries.back().scene_path, "Module/module_clean_deck.scn");
}

// A worker must never build the list: it would race the main thread's readers.
TEST_F(LevelAssetCatalogTest, AWorkerReadsAnUnbuiltCatalogAsEmptyAndNeverBuildsIt) {
    // Counts how often the module folder is listed, which stands for how often the catalog is
    // built.
    std::atomic<int> listings = 0;
    CatalogPackage package = test::full_package().package();
    auto list = package.list_files;
    package.list_files = [&listings, list](const std::string &folder) {
        ++listings;
        return list(folder);
    };
    // Makes this the building thread and leaves the catalog unbuilt until its first read.
    Catalog::install_package(package);

    // Starts as true, so the check below fails unless the worker really ran and wrote false.
    bool worker_saw_cannon = true;
    // Joining at once means the plain bool is never written and read at the same time.
    std::thread([&] { worker_saw_cannon = Catalog::has_asset(Catalog::CANNON_ID); }).join();
    EXPECT_FALSE(worker_saw_cannon);
    EXPECT_EQ(listings.load(), 0);

    // The same question on the installing thread builds the list, after which a worker can see the
    // cannon too.
    EXPECT_TRUE(Catalog::has_asset(Catalog::CANNON_ID));
    std::thread([&] { worker_saw_cannon = Catalog::has_asset(Catalog::CANNON_ID); }).join();
    EXPECT_TRUE(worker_saw_cannon);

    std::thread([] { Catalog::refresh(); }).join();  // refused off the building thread
    std::thread([&] { worker_saw_cannon = Catalog::has_asset(Catalog::CANNON_ID); }).join();
    EXPECT_TRUE(worker_saw_cannon);
    // The single listing is the build made by this thread. Had the worker's refresh been accepted,
    // the last read would have found an empty catalog or a second listing would have been counted.
    EXPECT_EQ(listings.load(), 1);
}

TEST_F(LevelAssetCatalogTest, ManyWorkersReadWhileTheMainThreadRefreshes) {
    std::atomic<bool> stop = false;
    // Workers only count bad reads, and the result is checked once after they have all been
    // joined.
    std::atomic<int> inconsistent = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                // Takes its own copy of the list, so a refresh in the meantime cannot change what
                // is being measured. The whole list is the 3 + 22 + 8 entries of the full package.
                std::vector<CatalogEntry> entries = Catalog::all_entries();
                // Either empty (between a refresh and the rebuild) or whole.
                if (!entries.empty() && entries.size() != 33u) ++inconsistent;
            }
        });
    }
    // Runs on the thread that installed the package, the only one whose refresh takes effect.
    for (int i = 0; i < 50; ++i) Catalog::refresh();
    // Must come before the joins: the workers loop until they see the flag, so joining first would
    // wait forever.
    stop = true;
    for (std::thread &worker : workers) worker.join();
    EXPECT_EQ(inconsistent.load(), 0);
}

// Each settings field as the inspector and the modules expect it: kind, range and default.
TEST(LevelSettingsTable, EveryFieldHasTheKindRangeAndDefaultOfItsAsset) {
    // One expected field: its asset and key find it, and the other columns are compared with what
    // the catalog returns.
    struct Row {
        const char *asset, *key, *type;
        double min, max, default_value, step;
        const char *suffix, *title;
    };
    // A key is unique only within its asset. "width" runs from 8 to 18 for the platform but from 2
    // to 6 for the bridge, and "target_size" stays below 1 for the miniature gate and above 1 for
    // the giant one. Lookups therefore need asset and key together.
    const std::vector<Row> numbers = {
        {Catalog::CANNON_ID, "launch_speed", "float", 8, 40, 22, 1, "m/s", "LAUNCH POWER"},
        {Catalog::CANNON_ID, "elevation_degrees", "float", 0, 80, 25, 5, "°", "FIRING ANGLE"},
        {Catalog::CANNON_ID, "capture_duration", "float", 0.2, 1.5, 0.55, 0.05, "s",
         "HOLD BEFORE FIRING"},
        {Catalog::CANNON_ID, "rearm_delay", "float", 0.2, 5, 1.2, 0.1, "s", "RELOAD TIME"},
        {Catalog::TRAMPOLINE_ID, "bounce_speed", "float", 6, 30, 12, 1, "m/s", "BOUNCE POWER"},
        {Catalog::ACCELERATOR_ID, "target_speed", "float", 8, 40, 24, 0.5, "m/s", "BOOST SPEED"},
        {Catalog::ACCELERATOR_ID, "acceleration", "float", 8, 100, 48, 1, "m/s²", "BOOST STRENGTH"},
        {Catalog::FAN_ID, "wind_acceleration", "float", 0, 60, 22, 1, "m/s²", "WIND POWER"},
        {Catalog::FAN_ID, "max_wind_speed", "float", 1, 35, 18, 0.5, "m/s", "WIND SPEED"},
        {Catalog::FAN_ID, "wind_length", "float", 1, 16, 7, 0.5, "m", "WIND REACH"},
        {Catalog::FAN_ID, "wind_radius", "float", 0.6, 3, 1.5, 0.1, "m", "WIND RADIUS"},
        {Catalog::PRESSURE_SWITCH_ID, "open_duration", "float", 0, 120, 0, 0.5, "s",
         "DOOR OPEN TIME"},
        {Catalog::FRAGILE_TILE_ID, "break_delay", "float", 0.15, 5, 0.8, 0.05, "s",
         "TIME BEFORE COLLAPSE"},
        {Catalog::FRAGILE_TILE_ID, "respawn_delay", "float", 0.5, 30, 4, 0.25, "s",
         "TIME BEFORE RETURN"},
        {Catalog::PUSHABLE_CUBE_ID, "body_mass", "float", 0.1, 10, 0.65, 0.05, "kg",
         "BLOCK WEIGHT"},
        {Catalog::DESTRUCTIBLE_BLOCK_ID, "break_speed", "float", 1, 20, 4, 0.25, "m/s",
         "BREAKING SPEED"},
        {Catalog::TILTING_PLATFORM_ID, "max_tilt_degrees", "float", 0, 45, 30, 0.5, "°",
         "MAXIMUM TILT"},
        {Catalog::TILTING_PLATFORM_ID, "response_speed", "float", 0.3, 6, 2, 0.1, "",
         "TILT RESPONSE"},
        {Catalog::TILTING_PLATFORM_ID, "width", "float", 8, 18, 10, 0.5, "m", "PLATFORM WIDTH"},
        {Catalog::TILTING_PLATFORM_ID, "depth", "float", 10, 24, 12, 0.5, "m", "PLATFORM LENGTH"},
        {Catalog::UNFOLDING_BRIDGE_ID, "panel_count", "int", 4, 32, 10, 1, "", "NUMBER OF PANELS"},
        {Catalog::UNFOLDING_BRIDGE_ID, "panel_length", "float", 0.8, 2.5, 1.4, 0.1, "m",
         "PANEL LENGTH"},
        {Catalog::UNFOLDING_BRIDGE_ID, "width", "float", 2, 6, 3.4, 0.1, "m", "BRIDGE WIDTH"},
        {Catalog::UNFOLDING_BRIDGE_ID, "unfold_speed", "float", 0.5, 5, 2.6, 0.1, "",
         "UNFOLD SPEED"},
        {Catalog::UNFOLDING_BRIDGE_ID, "fold_delay", "float", 0.25, 8, 1.2, 0.25, "s",
         "FOLD DELAY"},
        {Catalog::UNFOLDING_BRIDGE_ID, "ahead_distance", "float", 3, 15, 7, 0.5, "m", "OPEN AHEAD"},
        {Catalog::SIZE_MINIATURE_ID, "target_size", "float", 0.35, 0.95, 0.45, 0.05, "×",
         "BALL SIZE"},
        {Catalog::SIZE_GIANT_ID, "target_size", "float", 1.05, 2.5, 2, 0.05, "×", "BALL SIZE"},
        {Catalog::BRAKE_ZONE_ID, "stop_duration", "float", 0.15, 2, 0.35, 0.05, "s",
         "FULL STOP DURATION"},
    };
    std::vector<Row> rows = numbers;
    // The four tube pieces share two identical fields, so their rows are generated: 29 listed rows
    // and 4 x 2 tube rows make 37.
    for (const char *tube : {Catalog::PNEUMATIC_INTAKE_ID, Catalog::PNEUMATIC_STRAIGHT_ID,
                             Catalog::PNEUMATIC_ELBOW_45_ID, Catalog::PNEUMATIC_ELBOW_90_ID}) {
        rows.push_back(
            {tube, "transit_speed", "float", 4, 30, 12, 0.5, "m/s", "TUBE TRAVEL SPEED"});
        rows.push_back({tube, "exit_speed", "float", 4, 35, 16, 0.5, "m/s", "TUBE EXIT SPEED"});
    }
    for (const Row &row : rows) {
        // Without this flag a missing key would pass unnoticed, as the loop would simply skip
        // every field.
        bool found = false;
        for (const SettingsField &field : Catalog::settings_fields(row.asset)) {
            if (field.key != row.key) continue;
            found = true;
            EXPECT_EQ(field.type_name(), row.type) << row.asset << " " << row.key;
            // The explicit type is set only for whole-number fields, here "panel_count". A float
            // field leaves it empty, and type_name() still answers "float".
            EXPECT_EQ(field.type.has_value(), std::string(row.type) == "int") << row.key;
            EXPECT_DOUBLE_EQ(*field.min, row.min) << row.asset << " " << row.key;
            EXPECT_DOUBLE_EQ(*field.max, row.max) << row.asset << " " << row.key;
            // Holds for the int field as well: the default of "panel_count" is stored as 10.0, so
            // code that reads it must not expect an integer value.
            ASSERT_TRUE(field.default_value.is_number_float()) << row.key;
            EXPECT_DOUBLE_EQ(field.default_value.get<double>(), row.default_value) << row.key;
            EXPECT_DOUBLE_EQ(*field.step, row.step) << row.key;
            EXPECT_EQ(*field.suffix, row.suffix) << row.key;
            EXPECT_EQ(field.title, row.title) << row.key;
            EXPECT_FALSE(field.help.empty()) << row.key;
            // A default that did not fit its own range would make every new object invalid.
            EXPECT_TRUE(VelmoraLevelDefinition::setting_is_valid(field.default_value, field))
                << row.asset << " " << row.key;
        }
        EXPECT_TRUE(found) << row.asset << " " << row.key;
    }
}

TEST(LevelSettingsTable, FieldsComeInTableOrderForEachAsset) {
    struct Case {
        const char *asset;
        std::vector<std::string> keys;
    };
    // Also covers fields without a numeric range, and assets with no settings at all. The normal
    // size gate has none, although the miniature and giant gates each have a "target_size".
    const std::vector<Case> cases = {
        {Catalog::CANNON_ID,
         {"launch_speed", "elevation_degrees", "capture_duration", "rearm_delay"}},
        {Catalog::PRESSURE_SWITCH_ID, {"link_id", "open_duration"}},
        {Catalog::TELEPORTER_ID, {"link_id"}},
        {Catalog::SWITCH_DOOR_ID, {"link_id"}},
        {Catalog::TILTING_PLATFORM_ID, {"max_tilt_degrees", "response_speed", "width", "depth"}},
        {Catalog::UNFOLDING_BRIDGE_ID,
         {"panel_count", "panel_length", "width", "unfold_speed", "fold_delay", "ahead_distance"}},
        {Catalog::PNEUMATIC_ELBOW_90_ID, {"transit_speed", "exit_speed"}},
        {Catalog::TEXT_ID, {"text_content", "text_color", "font_id"}},
        {Catalog::SIZE_NORMAL_ID, {}},
        {Catalog::CUBE_ID, {}},
        {Catalog::START_ID, {}},
        {Catalog::CHECKPOINT_ID, {}},
        {"module:module_clean_deck", {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> keys;
        for (const SettingsField &field : Catalog::settings_fields(c.asset))
            keys.push_back(field.key);
        // Compares whole lists, so a new field or a changed order must be entered here too.
        EXPECT_EQ(keys, c.keys) << c.asset;
    }
}

TEST(LevelSettingsTable, TextFieldsCarryTheirLimitsPatternsAndChoices) {
    // Holds what differs between the three linked assets; the rest of their link field is the
    // same.
    struct Link {
        const char *asset, *default_value, *help;
    };
    // The switch and the door start with the same name, so a newly placed pair is linked before
    // anyone edits it. The teleporter's own default keeps it apart from them.
    for (const Link &link : std::initializer_list<Link>{
             {Catalog::TELEPORTER_ID, "portal-a",
              "Give exactly two teleporters the same link name. Each pair needs its own name. Use "
              "letters, numbers, hyphens or underscores."},
             {Catalog::PRESSURE_SWITCH_ID, "door-a",
              "Use the same link name on this switch and every door it should open. Use letters, "
              "numbers, hyphens or underscores."},
             {Catalog::SWITCH_DOOR_ID, "door-a",
              "Use the same link name as its pressure switch. Several doors can share one switch. "
              "Use letters, numbers, hyphens or underscores."}}) {
        // The link name is the first field of each of these assets; for the pressure switch the
        // open duration follows it.
        SettingsField field = Catalog::settings_fields(link.asset).front();
        // Comparing the whole JSON object also catches an unexpected extra key. The length limit
        // and the pattern agree on 40 characters, and the pattern additionally refuses an empty
        // name, spaces and dots.
        EXPECT_EQ(field.to_json(), engine::Json({{"key", "link_id"},
                                                 {"type", "string"},
                                                 {"title", "LINK NAME"},
                                                 {"help", link.help},
                                                 {"max_length", 40},
                                                 {"pattern", "^[A-Za-z0-9_-]{1,40}$"},
                                                 {"default", link.default_value}}))
            << link.asset;
    }
    std::vector<SettingsField> text = Catalog::settings_fields(Catalog::TEXT_ID);
    // Ends the test before the indexed reads if a field is missing.
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0].type_name(), "string");
    EXPECT_EQ(text[0].title, "TEXT");
    EXPECT_TRUE(text[0].is_multiline());
    // The text allows 500 characters where a link name allows 40, and it is the multiline one.
    EXPECT_EQ(text[0].text_max_length(), 500);
    EXPECT_EQ(text[0].default_value, "Your text");
    EXPECT_EQ(text[1].type_name(), "color");
    EXPECT_EQ(text[1].title, "TEXT COLOR");
    EXPECT_EQ(text[1].default_value, "#51e3efff");
    EXPECT_EQ(text[2].type_name(), "choice");
    EXPECT_EQ(text[2].title, "FONT");
    EXPECT_EQ(text[2].default_value, "sans");
    // Values and labels are matched by position: the stored "mono" is shown as "Monospace". Adding
    // or moving a choice means changing both lists alike, and the default "sans" must remain among
    // the values.
    EXPECT_EQ(*text[2].values, (std::vector<std::string>{"sans", "serif", "mono", "display"}));
    EXPECT_EQ(*text[2].labels,
              (std::vector<std::string>{"Sans serif", "Serif", "Monospace", "Display"}));
}

}  // namespace
}  // namespace velmora
