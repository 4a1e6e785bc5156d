// What every module of this set shares: the builder's order of set-up, preview before the tree,
// settings by key, and the catalog entry its description gives.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/physics/area_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/level_settings_table.h"
#include "game/modules/module_registry.h"
#include "game/modules/floating_text/floating_text.h"
#include "game/modules/pneumatic_tube/pneumatic_tube_geometry.h"
#include "game/modules/special_module.h"
#include "module_world.h"

namespace velmora {
namespace {

// An id added here joins the preview, settings, defaults and catalog tests at once, through the
// two list builders below. It therefore has to be a module with settings whose sensors all monitor
// during play.
const char *const BUILT[] = {
    LevelAssetCatalog::CANNON_ID,           LevelAssetCatalog::TRAMPOLINE_ID,
    LevelAssetCatalog::ACCELERATOR_ID,      LevelAssetCatalog::FAN_ID,
    LevelAssetCatalog::BRAKE_ZONE_ID,       LevelAssetCatalog::PRESSURE_SWITCH_ID,
    LevelAssetCatalog::SWITCH_DOOR_ID,      LevelAssetCatalog::DESTRUCTIBLE_BLOCK_ID,
    LevelAssetCatalog::PUSHABLE_CUBE_ID,    LevelAssetCatalog::FRAGILE_TILE_ID,
    LevelAssetCatalog::TILTING_PLATFORM_ID, LevelAssetCatalog::UNFOLDING_BRIDGE_ID,
    LevelAssetCatalog::TELEPORTER_ID};
// The tube pieces keep stepping in the editor's view, so they sit out the first test.
const char *const TUBES[] = {
    LevelAssetCatalog::PNEUMATIC_INTAKE_ID, LevelAssetCatalog::PNEUMATIC_STRAIGHT_ID,
    LevelAssetCatalog::PNEUMATIC_ELBOW_45_ID, LevelAssetCatalog::PNEUMATIC_ELBOW_90_ID};

// The size gates share one behaviour whose factor range is wider than each gate's setting.
const char *const SIZE_GATES[] = {LevelAssetCatalog::SIZE_MINIATURE_ID,
                                  LevelAssetCatalog::SIZE_GIANT_ID,
                                  LevelAssetCatalog::SIZE_NORMAL_ID};

// Used by the preview test. The gates are kept out of with_settings because the tests there
// compare the class's range with the table's, which differ for a gate.
std::vector<const char *> with_size_gates() {
    std::vector<const char *> ids(std::begin(BUILT), std::end(BUILT));
    ids.insert(ids.end(), std::begin(SIZE_GATES), std::end(SIZE_GATES));
    return ids;
}

// Every built module with settings.
std::vector<const char *> with_settings() {
    // The text module is added on its own as it is in neither array. The plain cube is absent
    // because it has no behaviour to hold settings.
    std::vector<const char *> ids(std::begin(BUILT), std::end(BUILT));
    ids.insert(ids.end(), std::begin(TUBES), std::end(TUBES));
    ids.push_back(LevelAssetCatalog::TEXT_ID);
    return ids;
}

// Collects the areas at any depth below the node, each before those nested inside it. The node
// itself is not tested, so a module whose root is an area would not have that root in the result.
std::vector<engine::Area3D *> sensors(engine::Node &node) {
    std::vector<engine::Area3D *> out;
    for (engine::Node *child : node.children(true)) {
        if (auto *area = dynamic_cast<engine::Area3D *>(child)) out.push_back(area);
        for (engine::Area3D *inner : sensors(*child)) out.push_back(inner);
    }
    return out;
}

TEST(ModuleContract, AModuleInPreviewBeforeTheTreeIsInertOnceInIt) {
    for (const char *id : with_size_gates()) {
        const std::string path = ModuleRegistry::find(id)->scene_path();
        test::ModuleWorld world;
        // Preview is switched on while the module is still outside the tree, the order this test
        // is about. The flag has to be remembered until the module enters and then keep its
        // sensors and physics step off.
        engine::Node3D *module = test::ModuleWorld::instance_module(path, true, {});
        ASSERT_NE(module, nullptr) << id;
        auto *special = dynamic_cast<SpecialModule *>(module);
        ASSERT_NE(special, nullptr) << id;
        EXPECT_TRUE(special->is_preview()) << id;
        world.course()->add_child(module);
        world.step(2);
        EXPECT_FALSE(module->is_physics_processing()) << id;
        // A module without areas passes this loop untested, which leaves the physics check above
        // as its only proof of being inert.
        for (engine::Area3D *sensor : sensors(*module))
            EXPECT_FALSE(sensor->is_monitoring()) << id << " " << sensor->name();
        // Leaving preview on the same module shows that the early preview only held it back. A
        // module that skipped its set-up in preview and never caught up would fail here.
        special->set_preview_mode(false);
        world.step(2);
        EXPECT_TRUE(module->is_physics_processing()) << id;
        for (engine::Area3D *sensor : sensors(*module))
            EXPECT_TRUE(sensor->is_monitoring()) << id << " " << sensor->name();
    }
}

TEST(ModuleContract, SettingsBeforeAndAfterSetupGiveTheSameModule) {
    engine::ClassDB &classes = engine::ClassDB::instance();
    for (const char *id : with_settings()) {
        const ModuleDescription *description = ModuleRegistry::find(id);
        std::map<std::string, engine::Variant> values;
        // Each number is 100 above its maximum, so a field ending at 16 gets 116. Both routes must
        // then treat the excess alike. The results are compared with each other and not with the
        // maximum, so this test shows agreement, not the limit itself.
        for (const SettingsField &field : description->settings)
            values[field.key] = field.is_number()
                                    ? engine::Variant(*field.max + 100.0)  // out of range
                                    : engine::Variant(std::string("link-b"));
        test::ModuleWorld world;
        engine::Node3D *before = world.add_module(description->scene_path(), false, values);
        engine::Node3D *after = world.add_module(description->scene_path());
        // The step lets the second module finish its set-up with default values, so the settings
        // that follow reach a running module. Without it both modules could take the same path and
        // the comparison would prove little.
        world.step();
        // An out-of-range value must still be accepted: set has to return true even where the
        // module then limits the number.
        for (const auto &[key, value] : values) EXPECT_TRUE(classes.set(*after, key, value));
        for (const SettingsField &field : description->settings) {
            engine::Variant a, b;
            ASSERT_TRUE(classes.get(*before, field.key, a)) << id << " " << field.key;
            ASSERT_TRUE(classes.get(*after, field.key, b)) << id << " " << field.key;
            EXPECT_EQ(a, b) << id << " " << field.key;
        }
    }
}

TEST(ModuleContract, DefaultsAndRangesOfTheClassesAreThoseOfTheSettingsTable) {
    engine::ClassDB &classes = engine::ClassDB::instance();
    for (const char *id : with_settings()) {
        test::ModuleWorld world;
        const ModuleDescription *description = ModuleRegistry::find(id);
        engine::Node3D *module = world.add_module(description->scene_path());
        // The fields come from the settings table by id, while the values come from a module
        // placed without settings. A default or limit changed on one side only is caught here.
        for (const SettingsField &field : LevelSettingsTable::fields(id)) {
            engine::Variant value;
            ASSERT_TRUE(classes.get(*module, field.key, value)) << id << " " << field.key;
            // Text fields have a default but no range, so min and max must not be read for them.
            if (!field.is_number()) {
                EXPECT_EQ(value.as_string(), field.default_value.get<std::string>()) << id;
                continue;
            }
            EXPECT_DOUBLE_EQ(value.as_real(), field.default_value.get<double>())
                << id << " " << field.key;
            const engine::PropertyInfo *property =
                classes.find_property(module->class_name(), field.key);
            ASSERT_NE(property, nullptr);
            EXPECT_DOUBLE_EQ(property->range_min, *field.min);
            EXPECT_DOUBLE_EQ(property->range_max, *field.max);
        }
    }
}

// Counts the node itself and everything below it, so a leaf gives 1. The children are listed with
// the same argument as in sensors.
int subtree_size(const engine::Node &node) {
    int size = 1;
    for (const engine::Node *child : node.children(true)) size += subtree_size(*child);
    return size;
}

// A course prepared for play is packed with its modules' links to their scenes cleared. Whatever
// a module's scene supplies must come through the copy, and what a module builds for itself
// must be built once again, not lost and not doubled.
TEST(ModuleContract, APackedCopyOfACourseWithoutSceneLinksKeepsEachModulesNodes) {
    // Paths are relative to the module's root. A new module needs an entry here, or the lookup in
    // the loop below stops the test.
    const std::string tube = PneumaticTubeGeometry::GROUP_NAME;
    const std::vector<std::string> gate = {"CraftedArch", "FrameCollision", "SizeSymbol"};
    const std::map<std::string, std::vector<std::string>> named = {
        {LevelAssetCatalog::CANNON_ID,
         {"Carriage", "BarrelPivot/BarrelVisual/Tube", "BarrelPivot/BarrelCollision",
          "BarrelPivot/Muzzle", "EntranceRamp", "Intake"}},
        {LevelAssetCatalog::TRAMPOLINE_ID,
         {"Platform", "Platform/Shape", "ContactCandidates", "BounceVisual/Mat"}},
        {LevelAssetCatalog::ACCELERATOR_ID,
         {"Platform", "Platform/Shape", "ContactCandidates", "Arrows"}},
        {LevelAssetCatalog::FAN_ID,
         {"Platform", "Platform/Shape", "WindCandidates", "WindCandidates/Column", "Rotor"}},
        {LevelAssetCatalog::BRAKE_ZONE_ID,
         {"Platform", "Platform/Shape", "Candidates", "Details/Ring"}},
        {LevelAssetCatalog::PRESSURE_SWITCH_ID,
         {"Platform", "Platform/Shape", "ContactCandidates", "Visual/Light"}},
        {LevelAssetCatalog::SWITCH_DOOR_ID, {"Frame", "Panel/Body", "Panel/Body/Shape", "Safety"}},
        {LevelAssetCatalog::TELEPORTER_ID, {"Trigger", "Surface", "Frame/Glow", "FrameCollision"}},
        {LevelAssetCatalog::DESTRUCTIBLE_BLOCK_ID,
         {"Body", "Body/Shape", "Body/Visual/Bands", "Candidates"}},
        {LevelAssetCatalog::PUSHABLE_CUBE_ID, {"Body", "Body/Shape", "Body/Wood"}},
        {LevelAssetCatalog::FRAGILE_TILE_ID, {"Platform", "Candidates", "Visual/Warning"}},
        {LevelAssetCatalog::CUBE_ID, {"Body", "Body/Shape", "Body/Wood"}},
        {LevelAssetCatalog::TILTING_PLATFORM_ID,
         {"TiltPlatformAssembly", "TiltPlatformAssembly/TiltingDeck"}},
        {LevelAssetCatalog::UNFOLDING_BRIDGE_ID, {"BridgeAssembly"}},
        {LevelAssetCatalog::PNEUMATIC_INTAKE_ID, {tube}},
        {LevelAssetCatalog::PNEUMATIC_STRAIGHT_ID, {tube}},
        {LevelAssetCatalog::PNEUMATIC_ELBOW_45_ID, {tube}},
        {LevelAssetCatalog::PNEUMATIC_ELBOW_90_ID, {tube}},
        {LevelAssetCatalog::SIZE_MINIATURE_ID, gate},
        {LevelAssetCatalog::SIZE_GIANT_ID, gate},
        {LevelAssetCatalog::SIZE_NORMAL_ID, gate},
        {LevelAssetCatalog::TEXT_ID, {FloatingText::LABEL_NAME}},
    };
    int checked = 0;
    for (const ModuleDescription *description : ModuleRegistry::modules()) {
        if (description->id == "module:special_fake") continue;  // added by the registry's test
        const auto found = named.find(description->id);
        ASSERT_NE(found, named.end()) << description->id << " has no case here";
        ++checked;
        const std::string &id = description->id;
        test::ModuleWorld world;
        auto *content = world.course()->create_child<engine::Node3D>("CourseContent");
        engine::Node3D *module =
            test::ModuleWorld::instance_module(description->scene_path(), false, {});
        ASSERT_NE(module, nullptr) << id;
        content->add_child(module);
        // The module gets its parent first, then its owner, and its scene path is cleared last.
        // All three come before pack, so that the packed course holds the module's nodes
        // themselves and not a link to its scene.
        module->set_owner(content);
        module->set_scene_file_path("");
        world.step();
        // Counted after a step, when the module has built its own nodes. The copy gets a step as
        // well before it is counted, so both are measured in the same state.
        const int nodes = subtree_size(*module);
        auto packed = std::make_shared<engine::PackedScene>();
        ASSERT_EQ(packed->pack(content), engine::OK) << id;
        // The original leaves the tree and is freed before the copy is made, so the copy cannot
        // lean on its nodes and only one of the two ever runs in the world.
        content->parent()->remove_child(content);
        content->free();
        engine::Node *copy = packed->instantiate();
        ASSERT_NE(copy, nullptr) << id;
        world.course()->add_child(copy);
        world.step();
        // The content node held one module, so the copy must too. This has to hold before child(0)
        // is taken.
        ASSERT_EQ(copy->child_count(), 1) << id;
        engine::Node *again = copy->child(0);
        // The names and the count catch different faults. A lost node fails by name, while one
        // built a second time beside its packed twin leaves the names intact: a module of 6 nodes
        // that rebuilt 2 would count 8.
        for (const std::string &node : found->second)
            EXPECT_NE(again->get_node(node), nullptr) << id << " " << node;
        EXPECT_EQ(subtree_size(*again), nodes) << id;
    }
    // The reverse of the lookup above: an entry whose module is no longer registered makes the map
    // larger than the number checked.
    EXPECT_EQ(checked, static_cast<int>(named.size()));
}

TEST(ModuleContract, TheCatalogListsTheBuiltModulesFromThePackagedResourcesWithoutWarnings) {
    test::ModuleWorld world;  // registers the game's classes and scenes
    // Cleared after the world's set-up, so the warnings looked for below can only come from
    // building the catalog.
    world.tree().clear_logs();
    LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    std::vector<const char *> listed = with_settings();
    listed.push_back(LevelAssetCatalog::CUBE_ID);  // a plain scene, no behaviour
    listed.insert(listed.end(), std::begin(SIZE_GATES), std::end(SIZE_GATES));
    for (const char *id : listed) {
        // The first call, made on the main thread, is what builds the list from the new package.
        // The calls after it read the finished list.
        EXPECT_TRUE(LevelAssetCatalog::has_asset(id)) << id;
        const std::string scene = LevelAssetCatalog::scene_path(id);
        EXPECT_FALSE(world.tree().logged(engine::LogLevel::Warning,
                                         "Level editor asset is missing: " + scene))
            << scene;
    }
    // A worker never builds the list: after a new package it reads the list as empty until the
    // main thread has built it, then sees the modules too.
    LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    // Starts as true so that the expected false must have been written by the worker. Each thread
    // is joined before seen is read, so the two never touch it at the same time.
    bool seen = true;
    std::thread([&] { seen = LevelAssetCatalog::has_asset(LevelAssetCatalog::CANNON_ID); }).join();
    EXPECT_FALSE(seen);
    // This call from the main thread builds the list. Without it the second worker would still
    // find the list empty.
    EXPECT_TRUE(LevelAssetCatalog::has_asset(LevelAssetCatalog::CANNON_ID));
    // A different id than before, so the worker must see the whole list and not just the one entry
    // already asked for.
    std::thread([&] { seen = LevelAssetCatalog::has_asset(LevelAssetCatalog::FAN_ID); }).join();
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace velmora
