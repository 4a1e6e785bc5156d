#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/editor_course_tools.h"
#include "game/level/editor_icons.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Tools = EditorCourseTools;
using Level = VelmoraLevelDefinition;
using engine::Basis;
using engine::Json;
using engine::Transform3D;
using engine::Vector3;

class CourseToolsTest : public TreeTest {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }
    static void expect_near(const Vector3 &a, const Vector3 &b, float tolerance = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};

TEST_F(CourseToolsTest, BlankAndUnknownStartersGiveAStartPortalAlone) {
    for (const char *id : {"blank", "no-such-starter"}) {
        const Json level = Tools::create_starter(id);
        EXPECT_EQ(level["title"], "Untitled Course") << id;
        ASSERT_EQ(level["objects"].size(), 1u) << id;
        EXPECT_EQ(level["objects"][0]["asset_id"], "system:start");
        EXPECT_EQ(level["objects"][0]["object_id"], "starter-start");
        expect_near(Level::object_transform(level["objects"][0]).origin, Vector3());
    }
}

// Every piece of a starter is entered exactly where the piece before it is left, and the level
// is a complete course.
TEST_F(CourseToolsTest, TheStarterPiecesChain) {
    for (const char *id : {"rolling", "turns"}) {
        const Json level = Tools::create_starter(id);
        const Json &objects = level["objects"];
        ASSERT_EQ(objects.size(), 7u) << id;
        EXPECT_EQ(objects[5]["object_id"], "starter-start");
        EXPECT_EQ(objects[6]["object_id"], "starter-finish");
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(objects[i]["object_id"], "starter-" + std::to_string(i));
            const std::string before = objects[i - 1]["asset_id"];
            const std::string after = objects[i]["asset_id"];
            const Transform3D left =
                Level::object_transform(objects[i - 1]) * *Tools::connectors(before).exit;
            const Transform3D entered =
                Level::object_transform(objects[i]) * *Tools::connectors(after).entry;
            expect_near(entered.origin, left.origin, 2e-3f);
            expect_near(entered.basis.z, left.basis.z, 2e-3f);
        }
        EXPECT_TRUE(Level::validate(level).valid) << id;
    }
    EXPECT_EQ(Tools::create_starter("turns")["title"], "Sky Turns");
}

TEST_F(CourseToolsTest, SnappingKeepsTrackPiecesAtUnitScaleAndRefusesMismatches) {
    const Transform3D stretched(Basis::from_scale({2, 1, 1}), Vector3());
    PlacementResult placed =
        Tools::connect_after("module:module_clean_deck", stretched, "module:module_clean_deck");
    ASSERT_TRUE(placed.connected);
    EXPECT_EQ(placed.kind, "track");
    expect_near(placed.transform.basis.get_scale(), Vector3(1, 1, 1));
    expect_near(placed.previous_exit, Vector3(0, 0, 8));
    expect_near(placed.new_exit, Vector3(0, 0, 24));
    // No exit, or an incoming asset without entry and exit.
    EXPECT_FALSE(
        Tools::connect_after("system:start", Transform3D(), "module:module_clean_deck").connected);
    EXPECT_FALSE(
        Tools::connect_after("module:module_clean_deck", Transform3D(), "system:finish").connected);
}

TEST_F(CourseToolsTest, APieceWithoutMarkersIsSearchedOnce) {
    const int before = Tools::connector_searches();
    EXPECT_TRUE(Tools::connectors("module:special_cannon").empty());
    EXPECT_TRUE(Tools::connectors("module:special_cannon").empty());
    EXPECT_EQ(Tools::connector_searches(), before + 1);
}

TEST_F(CourseToolsTest, ThumbnailPaths) {
    EXPECT_EQ(Tools::thumbnail_path("system:start"), "Community/Assets/Objects/system_start.webp");
    EXPECT_EQ(Tools::thumbnail_path("module:special_cannon"),
              "Community/Assets/Objects/module_special_cannon.webp");
}

TEST_F(CourseToolsTest, IconsLoadOnceAndStyleTheirButtons) {
    for (const char *name :
         {"arrow-left", "arrow-right", "arrow-up", "layers", "scaling", "maximize", "play",
          "pause",      "save",        "focus",    "copy",   "trash-2", "camera",   "move",
          "rotate-3d",  "hand",        "compass",  "undo-2", "redo-2",  "plus"})
        EXPECT_NE(EditorIcons::texture(name), nullptr) << name;
    const int loads = EditorIcons::load_count();
    EXPECT_EQ(EditorIcons::texture("no-such-icon"), nullptr);
    EXPECT_EQ(EditorIcons::texture("no-such-icon"), nullptr);
    EXPECT_EQ(EditorIcons::load_count(), loads + 1);

    engine::Button icon_only, captioned;
    icon_only.set_text("Duplicate");
    captioned.set_text("Test level");
    EditorIcons::apply(icon_only, "copy", "Duplicate selected object");
    EditorIcons::apply(captioned, "play", "Test level", false);
    EXPECT_EQ(icon_only.text(), "");
    EXPECT_GE(icon_only.custom_minimum_size().x, 44.0f);
    EXPECT_GE(icon_only.custom_minimum_size().y, 44.0f);
    EXPECT_EQ(icon_only.name(), "DuplicateSelectedObject");
    EXPECT_EQ(icon_only.tooltip_text(), "Duplicate selected object");
    EXPECT_EQ(captioned.text(), "Test level");
    EXPECT_NE(captioned.icon(), nullptr);
}

}  // namespace
}  // namespace velmora::test
