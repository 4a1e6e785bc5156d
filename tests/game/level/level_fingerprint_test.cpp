/*
 * Pins the two hashes of a level record, the content id and the geometry fingerprint: their form,
 * their exact values for one fixture, and which edits move them. The edit tests copy one base
 * level per case, change a single thing and compare both hashes with those of the base. The last
 * two tests take the hashes through the storage form, first by encoding and decoding, then by
 * handing the stored text to a Python script that computes them on its own. The fixture installs
 * the asset catalog before each test, because objects of unknown assets are left out of the
 * hashes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>

#include "catalog_fixture.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"
#include "level_fixture_levels.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using Definition = VelmoraLevelDefinition;
using Package = VelmoraLevelPackage;
using Catalog = LevelAssetCatalog;
using engine::Json;

class LevelFingerprintTest : public ::testing::Test {
protected:
    void SetUp() override { test::install_full_catalog(); }
};

// Gives the record as parsed, without cleaning. The parse flag is not looked at, so a test that
// must not run on a missing or broken file has to check the value itself.
Json fixture_level(const char *name) {
    return engine::parse_json(test::fixture_text(name)).value;
}

TEST_F(LevelFingerprintTest, HashesHaveTheirFixedForm) {
    Json level = test::complete_level();
    // regex_match has to match the whole text, so this also fixes the length at 64 lowercase hex
    // digits.
    EXPECT_TRUE(
        std::regex_match(Definition::geometry_fingerprint(level), std::regex("[0-9a-f]{64}")));
    EXPECT_TRUE(std::regex_match(Package::content_id(level), std::regex("import-[0-9a-f]{64}")));
    // Any record has a value, also one that is not a level at all.
    EXPECT_EQ(Package::content_id(Json(3)), Package::content_id(Json::object()));
    // A value that is not an object counts as an empty level. Two unreadable levels therefore have
    // equal hashes, which matters to tests that compare files.
    EXPECT_EQ(Definition::geometry_fingerprint(Json("x")),
              Definition::geometry_fingerprint(Definition::create_empty()));
}

// Stored cover markers, library fingerprints and cache file names depend on these values: they
// must never change for the same course.
TEST_F(LevelFingerprintTest, TheEditorFixtureKeepsItsHashesForEver) {
    // Hashed straight from the parsed file, so the normalising inside the hash functions is part
    // of what these values pin.
    Json level = fixture_level("editor_course.velmora");
    EXPECT_EQ(Package::content_id(level),
              "import-690ac425a0bd83a0d7a7c066cf3d3f9bc6cb59d5cfc2fb58af52a0bc0b305d35");
    EXPECT_EQ(Definition::geometry_fingerprint(level),
              "edc07c644b09fa56a56b604fde777d4e8022f8708a2ebf477ffdb56b5d39a671");
}

TEST_F(LevelFingerprintTest, IdentityDatesTestFlagCoverAndRightsDoNotChangeTheContentId) {
    const Json base = test::complete_level();
    const std::string id = Package::content_id(base);
    const std::string geometry = Definition::geometry_fingerprint(base);
    struct Case {
        const char *key;
        Json value;
        // changes_geometry is false in every row: members outside the object list do not reach the
        // geometry fingerprint.
        bool changes_content, changes_geometry;
    };
    // Rows come in contrasting groups. Title "Other Steps" changes the id, while "  Sky Steps  "
    // trims back to the base title. Lives 6 changes it, while 5.0 is the same number as the 5 in
    // the base. An unknown track or environment falls back to the default and so leaves the id
    // alone.
    const std::vector<Case> cases = {
        {"level_id", "other-id", false, false},
        {"created_at", "2001-01-01T00:00:00", false, false},
        {"updated_at", "2001-01-01T00:00:00", false, false},
        {"test_passed", true, false, false},
        {"thumbnail_hash", std::string(64, 'f'), false, false},
        {"rights", Json({{"accepted", true}}), false, false},
        {"environment", "night", false, false},
        {"unknown_member", 1, false, false},
        {"title", "Other Steps", true, false},
        {"title", "  Sky Steps  ", false, false},
        {"creator", "Someone", true, false},
        {"lives", 6, true, false},
        {"lives", 5.0, false, false},
        {"music", "theme1", true, false},
        {"music", "not-a-track", false, false},
    };
    for (const Case &c : cases) {
        Json level = base;
        level[c.key] = c.value;
        // The outcome of the comparison is checked against the flag, so a hash that moves when it
        // should not fails just like one that stays when it should move.
        EXPECT_EQ(Package::content_id(level) != id, c.changes_content) << c.key;
        EXPECT_EQ(Definition::geometry_fingerprint(level) != geometry, c.changes_geometry) << c.key;
    }
}

TEST_F(LevelFingerprintTest, ObjectChangesBelowTheVectorStepChangeNothing) {
    const Json base = test::complete_level();
    const std::string id = Package::content_id(base);
    const std::string geometry = Definition::geometry_fingerprint(base);
    struct Case {
        const char *what;
        std::function<void(Json &)> change;
        // One flag serves both hashes, since an edit to an object must move both or neither.
        bool changes;
    };
    // Object 0 is the Start and object 1 the Finish at (0, 0, 40). A shift of 0.00004 rounds back
    // to 0, while 0.0001 is kept. Left-out objects change nothing, but the order and the ids of
    // the kept ones count. Speed 1 is the default, so writing it out equals leaving it away.
    const std::vector<Case> cases = {
        {"moved by 0.00004 m", [](Json &l) { l["objects"][1]["position"][0] = 0.00004; }, false},
        {"moved by 0.0001 m", [](Json &l) { l["objects"][1]["position"][0] = 0.0001; }, true},
        {"position written as reals",
         [](Json &l) {
             l["objects"][1]["position"] = Json::array({0.0, 0.0, 40.0});
         },
         false},
        {"an object of an unknown asset",
         [](Json &l) { l["objects"].push_back(test::object("u", "module:unknown")); }, false},
        {"an element that is not an object", [](Json &l) { l["objects"].push_back(7); }, false},
        {"the player", [](Json &l) { l["objects"].push_back(test::object("p", "system:player")); },
         false},
        {"an unknown member on an object", [](Json &l) { l["objects"][0]["note"] = "x"; }, false},
        {"a cube added",
         [](Json &l) { l["objects"].push_back(test::object("c", Catalog::CUBE_ID)); }, true},
        {"objects swapped", [](Json &l) { std::swap(l["objects"][0], l["objects"][1]); }, true},
        {"animation speed 1", [](Json &l) { l["objects"][0]["animation_speed"] = 1; }, false},
        {"animation speed 2", [](Json &l) { l["objects"][0]["animation_speed"] = 2; }, true},
        {"renamed object", [](Json &l) { l["objects"][0]["object_id"] = "begin"; }, true},
    };
    for (const Case &c : cases) {
        Json level = base;
        c.change(level);
        EXPECT_EQ(Package::content_id(level) != id, c.changes) << c.what;
        EXPECT_EQ(Definition::geometry_fingerprint(level) != geometry, c.changes) << c.what;
    }
}

TEST_F(LevelFingerprintTest, SettingsThatNormaliseAlikeHashAlike) {
    Json a = test::complete_level();
    Json b = a;
    Json text = test::object("t", Catalog::TEXT_ID);
    text["text_color"] = "#AABBCCDD";
    text["font_id"] = "Serif";
    // push_back stores a copy, so the edits to text below reach only the object added to b.
    a["objects"].push_back(text);
    text["text_color"] = "#aabbccdd";
    text["font_id"] = "sans";
    b["objects"].push_back(text);
    EXPECT_EQ(Package::content_id(a), Package::content_id(b));
    EXPECT_EQ(Definition::geometry_fingerprint(a), Definition::geometry_fingerprint(b));
}

TEST_F(LevelFingerprintTest, HashesAgreeAcrossARoundTripAndAnIntRealRewrite) {
    const Json original = fixture_level("editor_course.velmora");
    const Json rewritten = fixture_level("editor_course_rewritten.velmora");
    // Without these checks two files that fail to parse would both hash as empty levels and seem
    // to agree.
    ASSERT_TRUE(original.is_object());
    ASSERT_TRUE(rewritten.is_object());
    // Encoding cleans the record and renews updated_at, which neither hash takes in.
    const Json round_trip = Definition::decode(Definition::encode(original));
    for (const Json *other : {&rewritten, &round_trip}) {
        EXPECT_EQ(Package::content_id(*other), Package::content_id(original));
        EXPECT_EQ(Definition::geometry_fingerprint(*other),
                  Definition::geometry_fingerprint(original));
    }
}

// Both hashes written from the rules alone, by Python's own JSON writer, must agree.
TEST_F(LevelFingerprintTest, AnIndependentImplementationGivesTheSameHashes) {
    test::TempFolder folder;
    for (const char *name :
         {"editor_course.velmora", "editor_course_rewritten.velmora", "handmade_minimal.velmora"}) {
        const Json level = fixture_level(name);
        // The script gets the cleaned storage form while the expected hashes come from the raw
        // record, so agreement also shows that cleaning keeps the hashes.
        const std::string stored = folder.write("stored.velmora", Definition::encode(level));
        const std::string command =
            "python3 " + test::fixture_path("content_id.py") + " '" + stored + "'";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<std::string> lines;
        // The longest expected line is "import-" and 64 digits, 71 characters, so one fgets call
        // takes a whole line.
        char line[256] = {};
        while (fgets(line, sizeof line, pipe)) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            lines.push_back(text);
        }
        // pclose waits for the script and returns its exit status; a script that failed is
        // reported here and not as a wrong hash.
        ASSERT_EQ(pclose(pipe), 0) << command;
        // The script prints the content id first and the geometry fingerprint second. The count
        // must hold before the lines are indexed.
        ASSERT_EQ(lines.size(), 2u) << command;
        EXPECT_EQ(lines[0], Package::content_id(level)) << name;
        EXPECT_EQ(lines[1], Definition::geometry_fingerprint(level)) << name;
    }
}

}  // namespace
}  // namespace velmora
