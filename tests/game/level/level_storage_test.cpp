/*
 * Checks how level records are cleaned for storage, written as text, read back and saved to files.
 * Single members, objects, whole records and hostile texts go through cleaning, encoding and
 * decoding, and the results must have the stored form and stay the same when cleaned again. The
 * object-level functions of LevelStorage are held against each other, since copying, in-place
 * cleaning and the "already clean" answer must agree. Each cleaning renews updated_at, so
 * comparisons of whole records drop or overwrite it. The catalog is installed before each test
 * because cleaning leaves out objects whose asset it does not know.
 */
#include "game/level/level_storage.h"

#include <gtest/gtest.h>

#include <limits>

#include "catalog_fixture.h"
#include "engine/io/utc_date.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "level_fixture_levels.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using Definition = VelmoraLevelDefinition;
using Catalog = LevelAssetCatalog;
using engine::Json;

class LevelStorageTest : public ::testing::Test {
protected:
    void SetUp() override { test::install_full_catalog(); }
};

// Two cleanings of one record may differ in this member alone. The record is taken by value, so
// the caller's copy keeps its date.
Json without_updated_at(Json level) {
    level.erase("updated_at");
    return level;
}

TEST_F(LevelStorageTest, CleaningForcesEveryCourseWideMemberIntoItsForm) {
    struct Case {
        const char *key;
        Json value;
        // The expected value counts with its JSON kind: 2 here means a whole number, not 2.0.
        Json cleaned;
    };
    // Lives are cut toward zero and held between 0 and 2147483647: 9.99 gives 9, -0.9 gives 0, and
    // 1e300 gives the upper end. A text or a boolean gives the default 5. Texts are trimmed, cut
    // and trimmed again: 31 letters, two tabs and a letter are cut to 32 characters, and dropping
    // the tab left at the end gives 31. The hash with a leading blank shows that trimming comes
    // first, as cutting first would leave 63 letters and not 64. created_at is neither trimmed nor
    // cut.
    const std::vector<Case> cases = {
        {"environment", "night_sky", "default_sky"},
        {"environment", 3, "default_sky"},
        {"music", "theme9", "none"},
        {"music", "menu", "menu"},
        {"music", Json::array({"theme1"}), "none"},
        {"rights", "accepted", Json::object()},
        {"rights", Json::array({1}), Json::object()},
        {"rights", Json({{"accepted", true}, {"terms_version", 2}}),
         Json({{"accepted", true}, {"terms_version", 2}})},
        {"lives", 2.5, 2},
        {"lives", -1, 0},
        {"lives", "7", 5},
        {"lives", true, 5},
        {"lives", 1e300, 2147483647},
        {"lives", 2147483648LL, 2147483647},
        {"lives", 18446744073709551615ull, 2147483647},
        {"lives", -0.9, 0},
        {"lives", 9.99, 9},
        {"test_passed", true, true},
        {"test_passed", 2, true},
        {"test_passed", 0.0, false},
        {"test_passed", "true", false},
        {"level_id", "  id-1  ", "id-1"},
        {"level_id", std::string(100, 'i'), std::string(96, 'i')},
        {"level_id", 42, "42"},
        {"title", "  Spaced Title \n", "Spaced Title"},
        {"title", std::string(60, 't'), std::string(48, 't')},
        // A cut that ends on a blank is trimmed again, so the stored title is stable.
        {"title", std::string(47, 't') + " x", std::string(47, 't')},
        {"creator", std::string(31, 'c') + "\t\tc", std::string(31, 'c')},
        {"title", 1.5, "1.5"},
        {"title", Json::array({1, "a"}), "[1,\"a\"]"},
        {"title", false, "false"},
        {"creator", "   ", ""},
        {"creator", std::string(40, 'c'), std::string(32, 'c')},
        {"thumbnail_hash", " " + std::string(70, 'a'), std::string(64, 'a')},
        {"created_at", "2020-01-02T03:04:05", "2020-01-02T03:04:05"},
        {"created_at", "  not a date  ", "  not a date  "},
        {"created_at", std::string(1000, 'd'), std::string(1000, 'd')},
        {"created_at", 20200102, "20200102"},
        {"schema", "something-else", "velmora-community-level"},
        {"schema_version", 99, 1},
    };
    for (const Case &c : cases) {
        // Each row starts from a fresh level, so one bad member cannot affect the next row.
        Json level = test::complete_level();
        level[c.key] = c.value;
        Json cleaned = Definition::sanitize_for_storage(level);
        EXPECT_EQ(cleaned[c.key], c.cleaned) << c.key << "=" << c.value.dump();
        // Comparing values alone would let 2 pass for 2.0, so the kind is compared as well.
        EXPECT_EQ(cleaned[c.key].type(), c.cleaned.type()) << c.key << "=" << c.value.dump();
    }
}

TEST_F(LevelStorageTest, CleaningKeepsOnlyTheKnownMembersAndLeavesTheInputAlone) {
    Json level = test::complete_level();
    level["extra"] = "dropped";
    // The three members erased here must come back with their defaults.
    level.erase("created_at");
    level.erase("title");
    level.erase("creator");
    // Kept to show that cleaning works on a copy and does not write to the record it is given.
    const Json before = level;
    Json cleaned = Definition::sanitize_for_storage(level);
    EXPECT_EQ(level, before);
    EXPECT_FALSE(cleaned.contains("extra"));
    // The 14 members include the three that were erased and filled in again, and leave out
    // "extra".
    EXPECT_EQ(cleaned.size(), 14u);
    EXPECT_EQ(cleaned["title"], "Untitled Course");
    EXPECT_EQ(cleaned["creator"], "Player");
    // The value is the time of the run and cannot be predicted, so it is enough that it reads as a
    // date.
    EXPECT_TRUE(engine::unix_from_utc_datetime(cleaned["created_at"].get<std::string>()));
    EXPECT_TRUE(engine::unix_from_utc_datetime(cleaned["updated_at"].get<std::string>()));

    // Null, a number, a text and a list each clean to an empty level of this format, so callers
    // need not check for an object first.
    for (const Json &odd : {Json(), Json(5), Json("text"), Json::array({1})}) {
        Json from_odd = Definition::sanitize_for_storage(odd);
        EXPECT_EQ(from_odd["schema"], "velmora-community-level") << odd.dump();
        EXPECT_EQ(from_odd["objects"], Json::array()) << odd.dump();
    }
}

TEST_F(LevelStorageTest, CleanedObjectsHoldOnlyTheirMembersInTheirKinds) {
    Json level = test::complete_level();
    Json bridge =
        test::object("  bridge  ", Catalog::UNFOLDING_BRIDGE_ID, Json::array({1.23456, 2, 3}));
    // The kinds are crossed on purpose: a real for the whole-number panel_count and a whole number
    // for the real width. Cleaning must turn each into the kind of its setting.
    bridge["panel_count"] = 12.0;
    bridge["width"] = 3;
    bridge["animation_speed"] = 9;
    bridge["unknown"] = "dropped";
    bridge["scale"] = Json::array({0, 1, 1});
    // Of these five elements the number, the player and the unknown asset are left out, which
    // leaves the bridge and the cube.
    level["objects"] = Json::array({bridge, 5, test::object("p", "system:player"),
                                    test::object("u", "module:unknown"),
                                    test::object(std::string(120, 'x'), Catalog::CUBE_ID)});
    // Index 4 is the cube in the raw list; after cleaning it is object 1.
    level["objects"][4]["rotation_degrees"] = "bad";
    level["objects"][4]["animation_speed"] = "fast";
    Json objects = Definition::sanitize_for_storage(level)["objects"];
    ASSERT_EQ(objects.size(), 2u);

    const Json &cleaned = objects[0];
    EXPECT_EQ(cleaned["object_id"], "  bridge  ");
    // The coordinate is narrowed to a float before it is snapped, so the expected value has to
    // take the same path.
    EXPECT_EQ(cleaned["position"][0], Definition::snap(static_cast<double>(1.23456f)));
    EXPECT_EQ(cleaned["scale"], Json::array({0.0, 1.0, 1.0}));  // not raised: validation's job
    // The 9 in the input is lowered to the highest speed, 4.
    EXPECT_EQ(cleaned["animation_speed"], 4.0);
    EXPECT_TRUE(cleaned["panel_count"].is_number_integer());
    EXPECT_EQ(cleaned["panel_count"], 12);
    EXPECT_TRUE(cleaned["width"].is_number_float());
    EXPECT_EQ(cleaned["width"], 3.0);
    EXPECT_FALSE(cleaned.contains("unknown"));
    // Six members are common to objects: id, asset, position, rotation, scale and speed. The other
    // six are the bridge's own settings, all filled in although the input gave just panel_count
    // and width.
    EXPECT_EQ(cleaned.size(), 6u + 6u);

    const Json &cube = objects[1];
    EXPECT_EQ(cube["object_id"], std::string(96, 'x'));
    EXPECT_EQ(cube["rotation_degrees"], Json::array({0.0, 0.0, 0.0}));
    // A speed that is not a number falls back to 1.0, written as a real.
    EXPECT_EQ(cube["animation_speed"], 1.0);
    EXPECT_TRUE(cube["animation_speed"].is_number_float());
}

// Objects of every awkward kind, parsed from text as a reader meets them.
std::vector<Json> awkward_objects() {
    // Between them the rows hold members of the wrong kind, vectors of the wrong length or with a
    // bad element, numbers at the edge of their type, negative zero and line breaks. The player,
    // the unknown asset and the plain text are there to be left out, so tests that use this list
    // cover refused objects too.
    const char *texts[] = {
        R"({"object_id": "  bridge  ", "asset_id": "module:special_unfolding_bridge",
            "position": [1.23456, 2, 3], "rotation_degrees": [0, 90, 0], "scale": [0, 1, 1],
            "panel_count": 12.0, "width": 3, "animation_speed": 9, "unknown": "dropped"})",
        R"({"object_id": {"id": 1}, "asset_id": "module:special_text", "text_content": [1],
            "text_color": {"r": 1}, "font_id": null, "position": [1e308, -1e308, 0],
            "rotation_degrees": [1, 2, 3, 4], "scale": "big", "animation_speed": 1e400})",
        R"({"object_id": "t", "asset_id": "module:special_text", "text_content": "a\r\nb\rc",
            "text_color": "#AABBCCDD", "font_id": "no such font", "position": [-0.0, 0, 0]})",
        R"({"object_id": "a", "asset_id": "module:special_unfolding_bridge",
            "panel_count": -9223372036854775808, "width": 1e-320, "fold_delay": -0.0})",
        R"({"object_id": "door", "asset_id": "module:special_switch_door", "link_id": "door b",
            "position": null, "scale": [1, "x", 1], "rotation_degrees": [3.4e38, 1e39, 0]})",
        R"({"object_id": "", "asset_id": "system:start", "animation_speed": "fast"})",
        R"({"asset_id": "module:special_cannon", "launch_speed": 1e9, "elevation_degrees": -5,
            "object_id": "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"})",
        R"({"object_id": 7, "asset_id": "system:finish", "position": [0.00005, 0.00015, 8193.00004]})",
        R"({"object_id": "gone", "asset_id": "system:player"})",
        R"({"object_id": "gone", "asset_id": "module:unknown"})",
        R"({"object_id": "gone", "asset_id": 5})",
        R"("not an object")",
    };
    std::vector<Json> objects;
    for (const char *text : texts) objects.push_back(engine::parse_json(text).value);
    // An id of 120 characters is over the stored length of 96, so this object is kept but its id
    // is cut.
    objects.push_back(test::object(std::string(120, 'x'), Catalog::CUBE_ID));
    return objects;
}

TEST_F(LevelStorageTest, CleaningInPlaceGivesWhatCleaningACopyGives) {
    for (const Json &raw : awkward_objects()) {
        Json copied;
        // clean_object answers whether the object stays in the level; the copy is compared only
        // when it does.
        const bool kept = LevelStorage::clean_object(raw, copied);
        Json in_place = raw;
        EXPECT_EQ(LevelStorage::clean_object_in_place(in_place), kept) << raw.dump();
        // A refused object must come out of the in-place call exactly as it went in.
        if (kept)
            // Compared as written, where 1 and 1.0 or 0.0 and -0.0 differ.
            EXPECT_EQ(engine::canonical_json(in_place), engine::canonical_json(copied))
                << raw.dump();
        else
            EXPECT_EQ(in_place, raw);
    }
    // A whole list: the objects left out go, the order of the rest stays.
    Json list = Json::array();
    for (const Json &raw : awkward_objects()) list.push_back(raw);
    Json level = test::complete_level();
    level["objects"] = list;
    // Cleaning a whole level is the reference: the list cleaned in place must end up with the same
    // objects in the same order.
    const Json expected = Definition::sanitize_for_storage(level)["objects"];
    std::vector<std::string> seen;
    // The callback writes each object down at the moment it is called, so the comparison below
    // shows that it sees the cleaned form and not the raw one.
    LevelStorage::clean_list_in_place(
        list, [&](const Json &object) { seen.push_back(engine::canonical_json(object)); });
    EXPECT_EQ(engine::canonical_json(list), engine::canonical_json(expected));
    // Stops here when the counts differ, because the loop indexes both lists together.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], engine::canonical_json(expected[i]));
}

TEST_F(LevelStorageTest, AnObjectCleansToItselfOnlyWhenCleaningItAgainChangesNothing) {
    std::vector<Json> objects;
    for (const Json &raw : awkward_objects()) {
        Json cleaned;
        // Only kept objects go on, already cleaned. The records added below are the ones that
        // still need cleaning.
        if (LevelStorage::clean_object(raw, cleaned)) objects.push_back(cleaned);
    }
    // Hand-made records that look cleaned but are not what cleaning writes.
    Json cube;
    ASSERT_TRUE(LevelStorage::clean_object(test::object("c", Catalog::CUBE_ID), cube));
    // Copies the clean cube and replaces one member, so each record below differs from a clean one
    // in a single respect.
    const auto changed = [&](const char *key, Json value) {
        Json object = cube;
        object[key] = std::move(value);
        return object;
    };
    // Each record is off by little: a whole 1 where 1.0 is stored, a negative zero, a shift too
    // small to be kept, a scale in whole numbers, an id one character over 96, and a colour in
    // capitals. Several of these equal the clean value under a plain comparison, so the answer has
    // to look at how a value is written.
    const Json not_clean[] = {
        changed("animation_speed", 1),
        changed("position", Json::array({-0.0, 0.0, 0.0})),
        changed("position", Json::array({0.00004, 0.0, 0.0})),
        changed("scale", Json::array({1, 1, 1})),
        changed("object_id", std::string(97, 'x')),
        [&] {
            Json text;
            // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda
            // returns a record.
            EXPECT_TRUE(LevelStorage::clean_object(test::object("t", Catalog::TEXT_ID), text));
            text["text_color"] = "#AABBCCDD";
            return text;
        }(),
    };
    for (const Json &object : not_clean) {
        EXPECT_FALSE(LevelStorage::cleans_to_itself(object)) << object.dump();
        objects.push_back(object);
    }
    for (const Json &object : objects) {
        Json again;
        ASSERT_TRUE(LevelStorage::clean_object(object, again)) << object.dump();
        // A yes must be right, as a caller who trusts it would skip the cleaning. A no for an
        // object that is already clean passes here, since cleaning it once more does no harm.
        if (LevelStorage::cleans_to_itself(object))
            EXPECT_EQ(engine::canonical_json(again), engine::canonical_json(object))
                << object.dump();
    }
    // Keeps the function from passing the loop above by answering no to everything.
    EXPECT_TRUE(LevelStorage::cleans_to_itself(cube));
}

TEST_F(LevelStorageTest, AValidLevelKeepsItsMeaningThroughCleaning) {
    Json level = test::complete_level();
    Json text = test::object("t", Catalog::TEXT_ID);
    // One character over the limit of 500, which makes the level invalid until cleaning cuts it.
    text["text_content"] = std::string(501, 'z');
    Json door = test::object("d", Catalog::SWITCH_DOOR_ID);
    // A link id with a blank is not accepted; cleaning replaces it with the default "door-a".
    door["link_id"] = "door b";
    level["objects"].push_back(text);
    level["objects"].push_back(door);
    EXPECT_FALSE(Definition::validate(level).valid);
    Json cleaned = Definition::sanitize_for_storage(level);
    // The Start and the Finish are objects 0 and 1, so the text is object 2 and the door object 3.
    EXPECT_EQ(cleaned["objects"][2]["text_content"], std::string(500, 'z'));
    EXPECT_EQ(cleaned["objects"][3]["link_id"], "door-a");
    // The message is built only when the check fails, so errors[0] is not read for a valid level.
    EXPECT_TRUE(Definition::validate(cleaned).valid) << Definition::validate(cleaned).errors[0];
}

TEST_F(LevelStorageTest, IdsCutToTheirStoredLengthCanCollideAndAreReportedAgain) {
    Json level = test::complete_level();
    // Both ids have 97 characters and differ in the last one, so cutting them to 96 makes them
    // equal.
    level["objects"].push_back(test::object(std::string(96, 'a') + "1", Catalog::CUBE_ID));
    level["objects"].push_back(test::object(std::string(96, 'a') + "2", Catalog::CUBE_ID));
    EXPECT_TRUE(Definition::validate(level).valid);
    // Objects are counted from 1 in messages: Start, Finish and two cubes. The second holder of
    // the shared id, object 4, is the one reported.
    EXPECT_EQ(Definition::validate(Definition::sanitize_for_storage(level)).errors,
              std::vector<std::string>{"Object 4 has an invalid identifier."});
}

// The publication record is free-form: whatever object a file holds is kept as it is, up to the
// deepest nesting a reader accepts, and the stored text reads back.
TEST_F(LevelStorageTest, RightsAreCopiedWhole) {
    // Wraps an empty object from the inside out: nested(0) is {} and nested(2) is {"n": {"n":
    // {}}}.
    auto nested = [](int depth) {
        Json value = Json::object();
        for (int i = 0; i < depth; ++i) value = Json({{"n", std::move(value)}});
        return value;
    };
    Json wide = Json::object();
    // 5000 different keys with 20 characters each, about 100000 characters of values, to show that
    // neither the count nor the size is cut.
    for (int i = 0; i < 5000; ++i) wide["k" + std::to_string(i)] = std::string(20, 'v');
    struct Case {
        const char *what;
        Json rights;
    };
    const std::vector<Case> cases = {
        {"the publication record",
         Json({{"terms_version", 3}, {"accepted", true}, {"accepted_at", "2026-12-31T01:00:00"}})},
        {"nested seventeen deep", nested(17)},
        // The level itself and the innermost object are two more levels of nesting.
        {"nested to the reader's limit", nested(engine::JSON_DEFAULT_MAX_DEPTH - 2)},
        {"one long text", Json({{"text", std::string(70000, 'x')}})},
        {"many members", wide},
    };
    for (const Case &c : cases) {
        Json level = test::complete_level();
        level["rights"] = c.rights;
        EXPECT_EQ(Definition::sanitize_for_storage(level)["rights"], c.rights) << c.what;
        // The trip through text also meets the reader's depth limit, which cleaning in memory does
        // not show.
        EXPECT_EQ(Definition::decode(Definition::encode(level))["rights"], c.rights) << c.what;
    }
}

TEST_F(LevelStorageTest, TheStorageFormIsTabIndentedWithSortedKeysAndWholeNumbers) {
    Json level = Definition::create_empty("Tabs");
    level["lives"] = 3.0;
    // The bridge is given no settings, so the panel count of 10 and the width of 3.4 looked for
    // below are defaults that cleaning fills in.
    level["objects"].push_back(test::object("b", Catalog::UNFOLDING_BRIDGE_ID));
    const std::string text = Definition::encode(level);
    // A search from the end that may start only at position 0 is a test for a prefix. created_at
    // comes first because the keys are sorted.
    EXPECT_EQ(text.rfind("{\n\t\"created_at\": ", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("\n\t\"lives\": 3,\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t\"schema_version\": 1,\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t\t\t\"panel_count\": 10,\n"), std::string::npos);
    // No comma follows: width sorts last among the bridge's members.
    EXPECT_NE(text.find("\n\t\t\t\"width\": 3.4\n"), std::string::npos);
    // A real with a whole value keeps its decimal point, while lives and panel_count are written
    // without one.
    EXPECT_NE(text.find("\"animation_speed\": 1.0,"), std::string::npos);
    EXPECT_EQ(text.find("\n "), std::string::npos) << "indented with tabs only";
}

TEST_F(LevelStorageTest, TheEditorFixtureIsWrittenBackByteForByte) {
    const std::string stored = test::fixture_text("editor_course.velmora");
    ASSERT_FALSE(stored.empty());
    Json level = Definition::decode(stored);
    ASSERT_FALSE(level.empty());
    level["updated_at"] = "2026-12-31T01:00:00";
    // Encoding cleans again, which renews updated_at; put the stored one back for the compare.
    std::string encoded = Definition::encode(level);
    Json reread = engine::parse_json(encoded).value;
    // The compare holds because the fixture file stores this same date.
    reread["updated_at"] = "2026-12-31T01:00:00";
    // Putting the date back changed the parsed record, so the text is written anew, in the
    // tab-indented form the file has.
    EXPECT_EQ(engine::canonical_json(reread, engine::JsonForm::Tabs), stored);
}

TEST_F(LevelStorageTest, DecodeOfEncodeEqualsTheCleanedRecordForEveryFixture) {
    for (const char *name :
         {"editor_course.velmora", "editor_course_rewritten.velmora", "handmade_minimal.velmora"}) {
        Json parsed = engine::parse_json(test::fixture_text(name)).value;
        ASSERT_TRUE(parsed.is_object()) << name;
        Json cleaned = Definition::sanitize_for_storage(parsed);
        Json round_trip = Definition::decode(Definition::encode(parsed));
        // A record without a creation date is given the time of each cleaning, and the two
        // cleanings compared here may fall on either side of a second.
        const auto comparable = [&](Json level) {
            level = without_updated_at(std::move(level));
            // A creation date that the file does hold stays in the compare and must survive both
            // ways.
            if (!parsed.contains("created_at")) level.erase("created_at");
            return level;
        };
        EXPECT_EQ(comparable(round_trip), comparable(cleaned)) << name;
        EXPECT_TRUE(Definition::validate(round_trip).valid) << name;
        // Cleaning a cleaned record changes nothing but the date.
        EXPECT_EQ(without_updated_at(Definition::sanitize_for_storage(cleaned)),
                  without_updated_at(cleaned))
            << name;
    }
}

TEST_F(LevelStorageTest, ARewrittenFileDecodesToTheSameCourse) {
    Json original = Definition::decode(test::fixture_text("editor_course.velmora"));
    Json rewritten = Definition::decode(test::fixture_text("editor_course_rewritten.velmora"));
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(rewritten.empty());
    // Each decode stamped its own time into updated_at, so it is taken out on both sides.
    EXPECT_EQ(without_updated_at(rewritten), without_updated_at(original));
}

TEST_F(LevelStorageTest, DecodeRefusesTextsThatAreNotLevelsOfThisFormat) {
    // A text that decodes, so that the cut and the trailing brace are the sole reasons for
    // refusing the last two cases.
    const std::string valid = Definition::encode(test::complete_level());
    // 200000 open brackets would exhaust the stack of a reader that recurses without a depth
    // limit.
    std::string deep(200000, '[');
    struct Case {
        const char *what;
        std::string text;
    };
    // The version must be the number 1: a 2, the text "1", true and a missing member are all
    // refused.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"a list", "[1, 2, 3]"},
        {"a number", "12"},
        {"not JSON", "{\"schema\": "},
        {"another schema", R"({"schema": "other", "schema_version": 1})"},
        {"version 2", R"({"schema": "velmora-community-level", "schema_version": 2})"},
        {"version as text", R"({"schema": "velmora-community-level", "schema_version": "1"})"},
        {"version missing", R"({"schema": "velmora-community-level"})"},
        {"version true", R"({"schema": "velmora-community-level", "schema_version": true})"},
        {"deep nesting", deep},
        {"deep nesting inside a level",
         R"({"schema": "velmora-community-level", "schema_version": 1, "rights": )" +
             std::string(10000, '[') + std::string(10000, ']') + "}"},
        {"cut short", valid.substr(0, valid.size() / 2)},
        {"trailing garbage", valid + "}"},
    };
    // A refused text gives an empty object and no error value, which is why callers test the
    // result with empty().
    for (const Case &c : cases) EXPECT_EQ(Definition::decode(c.text), Json::object()) << c.what;
}

TEST_F(LevelStorageTest, DecodeAcceptsAWholeRealVersionAndRenewsTheDate) {
    // 1.0 counts as version 1 and is stored as a whole number. The old date must be replaced
    // already on decoding.
    Json level = Definition::decode(
        R"({"schema": "velmora-community-level", "schema_version": 1.0, "updated_at": "2000-01-01T00:00:00"})");
    ASSERT_FALSE(level.empty());
    EXPECT_NE(level["updated_at"], "2000-01-01T00:00:00");
    EXPECT_EQ(level["schema_version"], 1);
}

TEST_F(LevelStorageTest, HostileMembersNeverBreakReadingCleaningOrValidating) {
    // Three kinds of broken UTF-8: a lead byte without its continuation byte, a four-byte
    // character cut after three bytes, and an encoded surrogate half.
    const std::string bad_utf8 = "bad \xC3\x28 \xF0\x9F\x92 \xED\xA0\x80 end";
    // The values are raw JSON text and not Json values, so that 1e400, numbers beyond 64 bits and
    // broken bytes reach the parser as written.
    const std::vector<std::pair<const char *, std::string>> members = {
        {"title", "\"" + bad_utf8 + "\""},
        {"title", "1e400"},
        {"title", "-0"},
        {"creator", "{\"a\": [[[[[[[[]]]]]]]]}"},
        {"lives", "1e308"},
        {"lives", "-1e308"},
        {"lives", "123456789012345678901234567890"},
        {"lives", "18446744073709551616"},
        {"schema_version", "18446744073709551617"},
        {"music", "null"},
        {"objects", "\"objects\""},
        {"objects", "[null, true, 1, \"x\", [], {}]"},
        {"objects",
         R"([{"object_id": {"id": 1}, "asset_id": "module:special_text", "text_content": [1],
              "text_color": {"r": 1}, "font_id": null, "position": [1e308, -1e308, 0],
              "rotation_degrees": [1, 2, 3, 4], "scale": "big", "animation_speed": 1e400}])"},
        {"objects",
         R"([{"object_id": "a", "asset_id": "module:special_unfolding_bridge",
              "panel_count": -9223372036854775808, "width": 1e-320, "fold_delay": -0.0}])"},
        {"objects", "[{\"object_id\": \"" + bad_utf8 + "\", \"asset_id\": \"system:start\"}]"},
        {"rights", "{\"deep\": " + std::string(120, '[') + std::string(120, ']') + "}"},
        {"created_at", "[1, 2]"},
        {"thumbnail_hash", "{\"x\": 1}"},
    };
    for (const auto &[key, value] : members) {
        // The member is added behind a valid schema and version. The schema_version row therefore
        // makes that key appear twice.
        const std::string text = R"({"schema": "velmora-community-level", "schema_version": 1, ")" +
                                 std::string(key) + "\": " + value + "}";
        Json level = Definition::decode(text);
        Json parsed = engine::parse_json(text).value;
        // The results are dropped: these calls just have to return for whatever the parser gave,
        // cleaned or not.
        Definition::validate(parsed, true);
        Definition::validate_for_test(parsed);
        Definition::geometry_fingerprint(parsed);
        if (level.empty()) continue;  // refused as a whole: acceptable for any hostile text
        // Whatever was accepted is stored in a form that reads back to itself.
        Json again = Definition::decode(Definition::encode(level));
        EXPECT_EQ(without_updated_at(again), without_updated_at(level)) << key << ": " << value;
        // Accepted records hold text here even where the input gave a number, a list or an object.
        for (const char *text_member : {"title", "creator", "level_id", "created_at"})
            EXPECT_TRUE(level[text_member].is_string()) << key;
    }
}

TEST_F(LevelStorageTest, FilesAreWrittenInTheStorageFormAndReadBackCleaned) {
    test::TempFolder folder;
    const std::string path = folder.path("course.velmora");
    Json level = test::complete_level();
    // The blanks must be gone after loading, which shows that a record is cleaned on its way
    // through the file.
    level["title"] = "  Saved  ";
    ASSERT_EQ(Definition::save_file(path, level), engine::OK);
    Json loaded = Definition::load_file(path);
    EXPECT_EQ(loaded["title"], "Saved");
    EXPECT_EQ(loaded["objects"].size(), 2u);
    EXPECT_TRUE(Definition::validate(loaded).valid);

    // A missing file and one that is not JSON look alike to the caller: both give an empty object.
    EXPECT_EQ(Definition::load_file(folder.path("missing.velmora")), Json::object());
    EXPECT_EQ(Definition::load_file(folder.write("junk.velmora", "not json")), Json::object());
    EXPECT_EQ(Definition::load_file(folder.path("")), Json::object());
    // Saving does not create missing folders; it reports the failure through its return value.
    EXPECT_NE(Definition::save_file(folder.path("no/such/folder/x.velmora"), level), engine::OK);
}

}  // namespace
}  // namespace velmora
