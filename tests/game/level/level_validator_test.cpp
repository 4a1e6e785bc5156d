/*
 * Runs level records through three checks of rising strictness: validate_for_test, validate, and
 * validate with true as its second argument, called the publication check here. Most tests are
 * tables in which a row changes one member or object of a good record and compares the complete
 * error list, so the wording, number and order of messages are all fixed. The fixture installs the
 * asset catalog before a test body runs, because the checks look up asset ids and their settings
 * there. Records come from create_empty or from the shared helpers in the test namespace.
 */
#include "game/level/level_validator.h"

#include <gtest/gtest.h>

#include <limits>

#include "catalog_fixture.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "level_fixture_levels.h"

namespace velmora {
namespace {

using Definition = VelmoraLevelDefinition;
using Catalog = LevelAssetCatalog;
using engine::Json;
using Errors = std::vector<std::string>;

// Also expected when a level has two Start Portals: the complete check gives the same message for
// none and for too many, while the test check has its own wording for a second one.
constexpr const char *NO_START = "The level must contain exactly one Start Portal.";
constexpr const char *NO_FINISH = "The level must contain exactly one Finish Portal.";

class LevelValidatorTest : public ::testing::Test {
protected:
    // gtest calls this before each test body, so a test does not depend on which other tests ran
    // first or on their order.
    void SetUp() override { test::install_full_catalog(); }
};

TEST_F(LevelValidatorTest, AnEmptyLevelPassesTheTestCheckAndLacksOnlyItsPortals) {
    Json level = Definition::create_empty();
    // A draft may be tried out before it is finished, so missing portals are no error here. The
    // same record fails the complete check below with both portal messages, Start before Finish.
    ValidationResult test = Definition::validate_for_test(level);
    EXPECT_TRUE(test.valid);
    EXPECT_TRUE(test.errors.empty());
    ValidationResult complete = Definition::validate(level);
    EXPECT_FALSE(complete.valid);
    EXPECT_EQ(complete.errors, (Errors{NO_START, NO_FINISH}));
}

TEST_F(LevelValidatorTest, PortalCountsDependOnTheCheck) {
    struct Case {
        std::vector<const char *> assets;
        // Errors expected from validate_for_test and from validate, in that order.
        Errors test, complete;
    };
    // The test check objects to a second portal of a kind but accepts a missing one; the complete
    // check wants exactly one of each. With start, start, finish the first says to keep one Start
    // Portal and the second gives NO_START, with no word about the finish.
    const std::vector<Case> cases = {
        {{"system:start"}, {}, {NO_FINISH}},
        {{"system:start", "system:finish"}, {}, {}},
        {{"system:start", "system:start", "system:finish"},
         {"Keep one Start Portal so the player has one starting point."},
         {NO_START}},
        {{"system:start", "system:finish", "system:finish"},
         {"Keep one Finish Portal to mark the end of the course."},
         {NO_FINISH}},
        {{"system:finish"}, {}, {NO_START}},
    };
    for (const Case &c : cases) {
        Json level = test::complete_level();
        // Drops the objects that came with the complete level, so the portals are just those named
        // in the row.
        level["objects"] = Json::array();
        int n = 0;
        // Ids run o1, o2, o3. They must differ, since a repeated id would add an
        // invalid-identifier error to the expected lists.
        for (const char *asset : c.assets)
            level["objects"].push_back(test::object("o" + std::to_string(++n), asset));
        EXPECT_EQ(Definition::validate_for_test(level).errors, c.test) << level["objects"].dump();
        EXPECT_EQ(Definition::validate(level).errors, c.complete) << level["objects"].dump();
    }
}

TEST_F(LevelValidatorTest, CourseWideMembersGiveTheirMessages) {
    struct Case {
        const char *key;
        Json value;
        // Errors from the test check, the complete check and the publication check. An empty list
        // means the value passes that check.
        Errors test, complete, publication;
    };
    // One character over the limit of 48 that the publication message names.
    const std::string long_title(49, 'a');
    const char *too_long = "The level name is too long.";
    const char *name_text = "The level name must be text.";
    const char *min3 = "The level name must contain at least 3 characters.";
    const char *creator = "The creator name is invalid.";
    const char *lives = "Choose a whole number of lives, or 0 for unlimited lives.";
    const char *music = "Choose a music track from the game library.";
    // The test check lets unfinished values pass but refuses wrong kinds and excess: a title of
    // "ab" or a blank creator passes it, while 49 letters, the number 12345 or a creator of 33
    // characters do not. Lives may be 0 to 2147483647 and must be whole, so 7.0 passes and 2.5,
    // "5" and true fail. A schema_version of 1.7 is accepted where the text "1" is not. For
    // publication, test_passed may be the number 1 but not the text "yes", and default names are
    // matched without regard to case or repeated spaces.
    const std::vector<Case> cases = {
        {"title",
         "ab",
         {},
         {min3},
         {"Give your level a name with at least 3 characters before publishing."}},
        {"title",
         long_title,
         {too_long},
         {too_long},
         {"The level name must contain no more than 48 characters."}},
        {"title", 12345, {name_text}, {name_text}, {"Give your level a name before publishing."}},
        {"title",
         nullptr,
         {},
         {min3},
         {"Give your level a name with at least 3 characters before publishing."}},
        {"title",
         "Untitled Course",
         {},
         {},
         {"Replace the default name with your own level name before publishing."}},
        {"title",
         "BLANK CANVAS",
         {},
         {},
         {"Replace the default name with your own level name before publishing."}},
        {"title",
         "Untitled    Course",
         {},
         {},
         {"Replace the default name with your own level name before publishing."}},
        {"title",
         "a\xE2\x80\x8B"
         "b",
         {},
         {},
         {}},
        {"title",
         "  a  ",
         {},
         {min3},
         {"Give your level a name with at least 3 characters before publishing."}},
        {"creator", "", {}, {creator}, {creator}},
        {"creator", "   ", {}, {creator}, {creator}},
        {"creator", std::string(33, 'c'), {creator}, {creator}, {creator}},
        {"creator", std::string(32, 'c'), {}, {}, {}},
        {"music", "theme5", {music}, {music}, {music}},
        {"music", 1, {music}, {music}, {music}},
        {"music", "bonus", {}, {}, {}},
        {"lives", 2.5, {lives}, {lives}, {lives}},
        {"lives", -1, {lives}, {lives}, {lives}},
        {"lives", 2147483648LL, {lives}, {lives}, {lives}},
        {"lives", "5", {lives}, {lives}, {lives}},
        {"lives", true, {lives}, {lives}, {lives}},
        {"lives", 0, {}, {}, {}},
        {"lives", 2147483647, {}, {}, {}},
        {"lives", 7.0, {}, {}, {}},
        {"schema",
         "other-format",
         {"Unsupported level format."},
         {"Unsupported level format."},
         {"Unsupported level format."}},
        {"schema_version",
         2,
         {"Unsupported level version."},
         {"Unsupported level version."},
         {"Unsupported level version."}},
        {"schema_version",
         "1",
         {"Unsupported level version."},
         {"Unsupported level version."},
         {"Unsupported level version."}},
        {"schema_version", 1.7, {}, {}, {}},
        {"test_passed", false, {}, {}, {"Complete a successful test run before publishing."}},
        {"test_passed", "yes", {}, {}, {"Complete a successful test run before publishing."}},
        {"test_passed", 1, {}, {}, {}},
    };
    for (const Case &c : cases) {
        // A fresh record for each row keeps one row's bad value out of the next, so the expected
        // lists need to name just the member under test.
        Json level = test::publishable_level();
        level[c.key] = c.value;
        // Many rows share a key, so the value is added to the failure text to tell them apart.
        const std::string what = std::string(c.key) + "=" + c.value.dump();
        EXPECT_EQ(Definition::validate_for_test(level).errors, c.test) << what;
        EXPECT_EQ(Definition::validate(level).errors, c.complete) << what;
        // The stricter pass takes over the title wording: 49 letters give the 48-character message
        // here and "too long" in the two checks above.
        EXPECT_EQ(Definition::validate(level, true).errors, c.publication) << what;
    }
}

TEST_F(LevelValidatorTest, AZeroWidthSpaceBetweenTwoLettersCountsAsASpace) {
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one piece, \x8Bb would swallow the letter b. The three bytes are the UTF-8 form of U+200B,
    // the zero-width space.
    Json title =
        "a\xE2\x80\x8B"
        "b";
    // Counted as "a b", the title has three characters and just meets the minimum.
    EXPECT_EQ(Definition::publication_title_error(title), "");
    // Outer spaces are dropped before counting, which leaves one character.
    EXPECT_EQ(Definition::publication_title_error(Json(" a ")),
              "Give your level a name with at least 3 characters before publishing.");
    // A zero-width space followed by a no-break space (C2 A0) folds into one plain space, so the
    // title matches the default name "Untitled Level".
    EXPECT_EQ(Definition::publication_title_error(Json("Untitled\xE2\x80\x8B\xC2\xA0Level")),
              "Replace the default name with your own level name before publishing.");
    EXPECT_EQ(Definition::publication_title_error(Json("My Course")), "");
}

TEST_F(LevelValidatorTest, AnObjectListThatIsNotAListStopsTheCheck) {
    Json level = test::publishable_level();
    // A JSON object that holds a valid portal is still refused, because the container has to be an
    // array.
    level["objects"] = Json::object({{"start", test::object("s", "system:start")}});
    // A second fault shows what stopping means: errors found before the object list are kept, and
    // no portal messages follow the list error.
    level["lives"] = -3;
    EXPECT_EQ(Definition::validate(level).errors,
              (Errors{"Choose a whole number of lives, or 0 for unlimited lives.",
                      "The object list is invalid."}));
    // A missing list is treated as an empty one, so the portal count does run and gives both
    // portal messages instead of the list error.
    level.erase("objects");
    EXPECT_EQ(
        Definition::validate(level).errors,
        (Errors{"Choose a whole number of lives, or 0 for unlimited lives.", NO_START, NO_FINISH}));
}

TEST_F(LevelValidatorTest, ObjectProblemsAreNumberedByTheirPlaceInTheList) {
    // Finite as a double but above the largest 32-bit float, about 3.4e38. It must give the
    // numeric-range message, whereas infinity gives the non-finite one.
    const double huge = 1e39;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Json object;
        Errors errors;
    };
    // Takes the object by value and returns the changed copy, so calls can be nested and `cube`
    // stays intact for the other rows.
    auto with = [](Json object, const char *key, Json value) {
        object[key] = std::move(value);
        return object;
    };
    auto without = [](Json object, const char *key) {
        object.erase(key);
        return object;
    };
    const Json cube = test::object("x", Catalog::CUBE_ID);
    // An object with an unavailable asset gets no further messages: asset_id 5 with a scale of 1
    // reports the asset alone. Among the vectors the first fault wins, so a two-number position
    // hides a zero scale. Special settings are reported one by one, and the cannon row gives two
    // errors in field order. A scale of 0.0001 still passes, while 0 and -1 do not, and animation
    // speed is limited to 0.1 to 4.
    const std::vector<Case> cases = {
        {Json(7), {"Object 2 is invalid."}},
        {Json::array(), {"Object 2 is invalid."}},
        {with(cube, "object_id", ""), {"Object 2 has an invalid identifier."}},
        {without(cube, "object_id"), {"Object 2 has an invalid identifier."}},
        {with(cube, "object_id", "start"), {"Object 2 has an invalid identifier."}},
        {with(cube, "asset_id", "system:player"), {"Object 2 uses an unavailable asset."}},
        {with(cube, "asset_id", "module:missing"), {"Object 2 uses an unavailable asset."}},
        {with(with(cube, "asset_id", 5), "scale", 1), {"Object 2 uses an unavailable asset."}},
        {with(cube, "position", Json::array({1, 2})), {"Object 2 has an invalid position."}},
        {without(cube, "rotation_degrees"), {"Object 2 has an invalid rotation_degrees."}},
        {with(cube, "scale", "1,1,1"), {"Object 2 has an invalid scale."}},
        {with(cube, "position", Json::array({1, "2", 3})),
         {"Object 2 has a non-numeric position."}},
        {with(cube, "position", Json::array({1, true, 3})),
         {"Object 2 has a non-numeric position."}},
        {with(cube, "rotation_degrees", Json::array({inf, 0, 0})),
         {"Object 2 has a non-finite rotation_degrees."}},
        {with(cube, "position", Json::array({1, 2, huge})),
         {"Object 2 has a position outside the engine's numeric range."}},
        {with(cube, "scale", Json::array({1, 0, 1})), {"Object 2 is scaled too close to zero."}},
        {with(cube, "scale", Json::array({-1, 1, 1})), {"Object 2 is scaled too close to zero."}},
        {with(cube, "scale", Json::array({0.0001, 1, 1})), {}},
        {with(with(cube, "position", Json::array({1, 2})), "scale", Json::array({0, 0, 0})),
         {"Object 2 has an invalid position."}},
        {with(cube, "animation_speed", 0.05),
         {"Object 2 has an invalid animation speed (0.1 to 4)."}},
        {with(cube, "animation_speed", "1"),
         {"Object 2 has an invalid animation speed (0.1 to 4)."}},
        {with(cube, "animation_speed", 4), {}},
        {with(test::object("x", Catalog::TEXT_ID), "text_content", std::string(501, 't')),
         {"Object 2 has an invalid special-module setting: TEXT."}},
        {with(test::object("x", Catalog::SWITCH_DOOR_ID), "link_id", "door b"),
         {"Object 2 has an invalid special-module setting: LINK NAME."}},
        {with(test::object("x", Catalog::UNFOLDING_BRIDGE_ID), "panel_count", 10.5),
         {"Object 2 has an invalid special-module setting: NUMBER OF PANELS."}},
        {with(with(test::object("x", Catalog::CANNON_ID), "launch_speed", 100), "rearm_delay", "1"),
         {"Object 2 has an invalid special-module setting: LAUNCH POWER.",
          "Object 2 has an invalid special-module setting: RELOAD TIME."}},
        {test::object("x", Catalog::CANNON_ID), {}},
    };
    for (const Case &c : cases) {
        Json level = Definition::create_empty("Numbered");
        // The object under test sits between the portals, so its messages say "Object 2", counting
        // from one. The first portal's id is "start", which is what makes the row with that id a
        // duplicate.
        level["objects"] = Json::array({test::object("start", "system:start"), c.object,
                                        test::object("finish", "system:finish")});
        EXPECT_EQ(Definition::validate_for_test(level).errors, c.errors) << c.object.dump();
    }
}

TEST_F(LevelValidatorTest, OnlyTheSecondOfTwoEqualIdsIsReportedAndBadElementsStillCount) {
    Json level = test::complete_level();
    // "junk" keeps its place, so the next object is number 3, and its id repeats that of object 1.
    // Object 4 has an unknown asset, yet its id "b" is remembered and makes object 5 the
    // duplicate. Both portals still count even though object 5 has a bad id, hence no portal
    // message.
    level["objects"] =
        Json::array({test::object("a", "system:start"), "junk", test::object("a", Catalog::CUBE_ID),
                     test::object("b", "module:gone"), test::object("b", "system:finish")});
    EXPECT_EQ(
        Definition::validate(level).errors,
        (Errors{"Object 2 is invalid.", "Object 3 has an invalid identifier.",
                "Object 4 uses an unavailable asset.", "Object 5 has an invalid identifier."}));
}

TEST_F(LevelValidatorTest, RecordsOfTheWrongKindAreReportedNotFatal) {
    // Null, a number, text, an array and an empty object: in each of them the schema member cannot
    // be found.
    for (const Json &level :
         {Json(), Json(3), Json("level"), Json::array({1, 2}), Json::object()}) {
        ValidationResult result = Definition::validate(level, true);
        EXPECT_FALSE(result.valid) << level.dump();
        // Just the first message is compared. The schema is judged before the other members, so it
        // leads the list whatever else is reported.
        EXPECT_EQ(result.errors.front(), "Unsupported level format.") << level.dump();
    }
}

}  // namespace
}  // namespace velmora
