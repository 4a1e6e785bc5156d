/*
 * Follows one module description from the registry into the places that use it: the level catalog,
 * the settings table, the class database and the scene loader. A small module made for the test is
 * added first and then looked up in each of them. The other tests check that a known id is refused
 * and that the built-in modules keep their order. The registry is shared by the tests in a
 * process, so the last one filters the test module out.
 */
#include "game/modules/module_registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/level_settings_table.h"
#include "game/modules/special_module.h"

namespace velmora {
namespace {

// A module with two settings that exists only in this test.
class FakeModule final : public SpecialModule {
public:
    // The starting values of both settings repeat the defaults given in `fake_description`; keep
    // the two in step.
    double speed = 5.0;
    std::string link = "fake-a";
    // Counts the calls of `_apply_mode`, so a test can tell a stored preview flag from an applied
    // one.
    int applied_modes = 0;

    // Accepts a value only when both key and type fit; anything else returns false and leaves the
    // fields as they were.
    bool set_setting(std::string_view key, const engine::Variant &value) override {
        if (key == "speed" && value.is<double>()) {
            speed = value.as_real();
            return true;
        }
        if (key == "link_id" && value.is<std::string>()) {
            link = value.as_string();
            return true;
        }
        return false;
    }
    engine::Variant get_setting(std::string_view key) const override {
        if (key == "speed") return speed;
        if (key == "link_id") return link;
        // An unknown key gives an empty variant, not an error.
        return {};
    }
    const char *class_name() const override { return "FakeModule"; }

protected:
    void _ready() override { finish_setup(); }
    void _apply_mode() override { ++applied_modes; }
};

ModuleDescription fake_description() {
    ModuleDescription module;
    module.id = "module:special_fake";
    module.title = "Fake Module";
    module.scene = "fake";
    module.description = "Only for this test.";
    // The range 1 to 9 and the default 5 come back further down as catalog fields and as class
    // properties. The link takes no key here; it is found later as "link_id".
    module.settings = {settings::number("speed", "SPEED", 1.0, 9.0, 5.0, 0.5, "m/s", "How fast."),
                       settings::link("fake-a", "Pairs fakes.")};
    // The settings are copied into the closure because `module` is a local that is gone when the
    // registration runs; a reference would dangle.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<FakeModule>(db, "FakeModule", settings);
    };
    // Makes a new module on each call, so scene instances share no state.
    module.build_scene = [] { return new FakeModule(); };
    return module;
}

TEST(ModuleRegistry, OneDescriptionAndOneLineGiveTheCatalogEntryTheSettingsAndTheClass) {
    ASSERT_TRUE(ModuleRegistry::add(fake_description()));

    LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    const CatalogEntry entry = LevelAssetCatalog::entry("module:special_fake");
    EXPECT_EQ(entry.title, "Fake Module");
    EXPECT_EQ(entry.category, "Special");
    EXPECT_EQ(entry.scene_path, "Module/Special/fake");
    EXPECT_EQ(entry.description, "Only for this test.");
    EXPECT_EQ(entry.interactive, true);
    // Added after the built-in modules: the last special module, before the scanned pieces.
    std::string last_special;
    // Each special entry overwrites the one before, so the last in catalog order is left.
    for (const CatalogEntry &listed : LevelAssetCatalog::all_entries())
        if (listed.category == "Special") last_special = listed.id;
    EXPECT_EQ(last_special, "module:special_fake");

    const std::vector<SettingsField> fields = LevelSettingsTable::fields("module:special_fake");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].key, "speed");
    EXPECT_DOUBLE_EQ(*fields[0].max, 9.0);
    EXPECT_EQ(fields[1].key, "link_id");
    EXPECT_EQ(fields[1].default_value, "fake-a");

    const engine::ClassDB &classes = engine::ClassDB::instance();
    ASSERT_TRUE(classes.class_exists("FakeModule"));
    EXPECT_TRUE(classes.is_parent_class("FakeModule", "Node3D"));
    const engine::PropertyInfo *speed = classes.find_property("FakeModule", "speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->type, engine::Variant::Type::REAL);
    EXPECT_TRUE(speed->has_range);
    EXPECT_DOUBLE_EQ(speed->range_min, 1.0);
    EXPECT_DOUBLE_EQ(speed->range_max, 9.0);
    EXPECT_EQ(speed->default_value, engine::Variant(5.0));
    ASSERT_NE(classes.find_property("FakeModule", "link_id"), nullptr);

    // The scene the builder instances answers the settings by key and the preview operation.
    std::shared_ptr<engine::PackedScene> scene =
        engine::ResourceLoader::instance().load_scene("Module/Special/fake");
    ASSERT_NE(scene, nullptr);
    // The instance never enters a tree, so the test owns it and must free it.
    std::unique_ptr<engine::Node> instance(scene->instantiate());
    auto *fake = dynamic_cast<FakeModule *>(instance.get());
    ASSERT_NE(fake, nullptr);
    // Settings go in by name through the class database, and the fields are read directly, which
    // proves that the values arrived.
    EXPECT_TRUE(classes.set(*fake, "speed", engine::Variant(7.5)));
    EXPECT_TRUE(classes.set(*fake, "link_id", engine::Variant("pair-b")));
    EXPECT_DOUBLE_EQ(fake->speed, 7.5);
    EXPECT_EQ(fake->link, "pair-b");
    ASSERT_TRUE(classes.call(*fake, "set_preview_mode", {engine::Variant(true)}).has_value());
    EXPECT_TRUE(fake->is_preview());
    EXPECT_EQ(fake->applied_modes, 0);  // not in the tree yet: only stored
}

TEST(ModuleRegistry, ADescriptionWithAKnownIdIsRefused) {
    ModuleDescription twice;
    twice.id = LevelAssetCatalog::CANNON_ID;
    twice.title = "Second Cannon";
    twice.scene = "cannon_again";
    EXPECT_FALSE(ModuleRegistry::add(twice));
    // The entry already there must win: the title is still the cannon's, not "Second Cannon".
    EXPECT_EQ(ModuleRegistry::find(LevelAssetCatalog::CANNON_ID)->title, "Ball Cannon");
}

TEST(ModuleRegistry, BuiltInModulesComeInCatalogOrderWithTheirScenes) {
    // Leaving the test module out keeps the count at 22 whether or not the first test has run in
    // this process.
    std::vector<std::string> scenes;
    for (const ModuleDescription *module : ModuleRegistry::modules())
        if (module->id != "module:special_fake") scenes.push_back(module->scene_path());
    // Stops here on a wrong count, since `front` and `back` need a list that is not empty.
    ASSERT_EQ(scenes.size(), 22u);
    EXPECT_EQ(scenes.front(), "Module/Special/cannon");
    EXPECT_EQ(scenes.back(), "Module/Special/simple_cube");
}

}  // namespace
}  // namespace velmora
