#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/node_3d.h"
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

// A tube carries the scale of the tube before it into the next one, and only a tube joins a tube.
TEST_F(CourseToolsTest, ATubeAfterAScaledTubeTakesItsScale) {
    const std::string straight = LevelAssetCatalog::PNEUMATIC_STRAIGHT_ID;
    const Transform3D doubled(Basis::from_scale({2, 2, 2}), Vector3(0, 3, 0));
    const PlacementResult placed = Tools::connect_after(straight, doubled, straight);
    ASSERT_TRUE(placed.connected);
    EXPECT_EQ(placed.kind, "tube");
    expect_near(placed.transform.basis.get_scale(), Vector3(2, 2, 2));
    // A 6 m straight along -z, twice as long: its exit 12 m out, the next one's 12 m further.
    expect_near(placed.previous_exit, Vector3(0, 3, -12));
    expect_near(placed.transform.origin, Vector3(0, 3, -12));
    expect_near(placed.new_exit, Vector3(0, 3, -24));
    expect_near(placed.new_exit_basis.get_scale(), Vector3(1, 1, 1));

    // An elbow after the doubled straight keeps the scale as well.
    const PlacementResult bend =
        Tools::connect_after(straight, doubled, LevelAssetCatalog::PNEUMATIC_ELBOW_90_ID);
    ASSERT_TRUE(bend.connected);
    expect_near(bend.transform.basis.get_scale(), Vector3(2, 2, 2));

    // A sheared source (stretched along x after a turn) has no right-angled exit to join.
    const Transform3D sheared(
        Basis::from_scale({2, 1, 1}) * Basis::from_axis_angle(Vector3::up(), 0.6f), Vector3());
    EXPECT_FALSE(Tools::connect_after(straight, sheared, straight).connected);
    // Track after tube and tube after track.
    EXPECT_FALSE(
        Tools::connect_after(straight, Transform3D(), "module:module_clean_deck").connected);
    EXPECT_FALSE(
        Tools::connect_after("module:module_clean_deck", Transform3D(), straight).connected);
}

// A piece made for this test: its Entry sits two levels down, under a scaled deck that carries
// the entry heading; the root and the node nearer the marker carry other headings, and the Exit
// takes the root's own heading. The root stands 1 m along x.
class HeadingPieceTest : public CourseToolsTest {
protected:
    static constexpr const char *SCENE = "Module/test_heading_piece";
    static constexpr const char *ASSET = "module:test_heading_piece";

    void SetUp() override {
        CourseToolsTest::SetUp();
        engine::ResourceLoader::instance().register_scene(SCENE, [] {
            auto *root = new engine::Node3D();
            root->set_name("HeadingPiece");
            root->set_position({1, 0, 0});
            root->set_meta("entry_heading_degrees", 45.0);
            root->set_meta("exit_heading_degrees", 180.0);
            auto *deck = new engine::Node3D();
            deck->set_name("Deck");
            deck->set_position({0, 0, 2});
            deck->set_scale({2, 2, 2});
            deck->set_meta("entry_heading_degrees", 90.0);
            auto *inner = new engine::Node3D();
            inner->set_name("Inner");
            inner->set_position({0, 1, 0});
            inner->set_meta("entry_heading_degrees", 30.0);
            auto *entry = new engine::Node3D();
            entry->set_name("Entry");
            entry->set_position({0, 0, -3});
            auto *exit = new engine::Node3D();
            exit->set_name("Exit");
            exit->set_position({0, 0, 4});
            inner->add_child(entry);
            deck->add_child(inner);
            root->add_child(deck);
            root->add_child(exit);
            return root;
        });
        CatalogPackage package = CatalogPackage::from_resources();
        package.list_files = [list = package.list_files](const std::string &folder) {
            std::vector<std::string> files = list(folder);
            if (folder == LevelAssetCatalog::MODULE_DIRECTORY)
                files.push_back("test_heading_piece.scn");
            return files;
        };
        LevelAssetCatalog::install_package(std::move(package));
        ASSERT_TRUE(LevelAssetCatalog::has_asset(ASSET));
    }
    void TearDown() override {
        engine::ResourceLoader::instance().unregister_scene(SCENE);
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }
};

TEST_F(HeadingPieceTest, TheHeadingNearestTheRootTurnsTheFrameAboutItsOwnUp) {
    const ConnectorFrames frames = Tools::connectors(ASSET);
    ASSERT_TRUE(frames.entry && frames.exit);
    EXPECT_EQ(frames.kind, "");
    // The Deck's quarter turn, not the root's 45 degrees nor the inner node's 30: travel along
    // +x, up still up, the deck's scale gone from the basis but not from the position.
    expect_near(frames.entry->basis.z, Vector3(1, 0, 0));
    expect_near(frames.entry->basis.x, Vector3(0, 0, -1));
    expect_near(frames.entry->basis.y, Vector3(0, 1, 0));
    expect_near(frames.entry->origin, Vector3(1, 2, -4));
    // No ancestor below the root has the exit heading: the root's half turn holds.
    expect_near(frames.exit->basis.z, Vector3(0, 0, -1));
    expect_near(frames.exit->basis.x, Vector3(-1, 0, 0));
    expect_near(frames.exit->origin, Vector3(1, 0, 4));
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
