/*
 * Fixes how level records are built, stored and read back. create_empty and create_object fill in
 * defaults, set_object_transform turns an engine transform into lists of numbers and
 * object_transform reverses it, and normalize_setting repairs a value that setting_is_valid would
 * refuse. Reading falls back to a default on bad input, and writing snaps vectors to four
 * decimals, so many tests check that a stored value survives another pass unchanged. The fixture
 * installs the asset catalog first, since setting fields, ranges and defaults are looked up in it.
 */
#include "game/level/velmora_level_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <regex>

#include "catalog_fixture.h"
#include "engine/io/utc_date.h"
#include "game/level/level_asset_catalog.h"

namespace velmora {
namespace {

using Definition = VelmoraLevelDefinition;
using Catalog = LevelAssetCatalog;
using engine::Json;

class VelmoraLevelDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { test::install_full_catalog(); }
};

// Finds a setting by key and returns it by value, so a test can keep the field, point to it from
// its table or change its own copy.
SettingsField field_of(const char *asset, const char *key) {
    for (const SettingsField &field : Catalog::settings_fields(asset))
        if (field.key == key) return field;
    // ADD_FAILURE is used because the fatal gtest macros need a function that returns void. The
    // test is marked as failed and goes on with a default-built field.
    ADD_FAILURE() << "no field " << key << " on " << asset;
    return {};
}

constexpr double PI = std::numbers::pi;

TEST_F(VelmoraLevelDefinitionTest, AnEmptyRecordHoldsEveryDefault) {
    Json level = Definition::create_empty();
    EXPECT_EQ(level["schema"], "velmora-community-level");
    EXPECT_EQ(level["schema_version"], 1);
    // The kind is checked apart from the value, so that a stored 1.0 cannot pass for the integer
    // 1.
    EXPECT_TRUE(level["schema_version"].is_number_integer());
    EXPECT_EQ(level["level_id"], "");
    EXPECT_EQ(level["title"], "Untitled Course");
    EXPECT_EQ(level["creator"], "Player");
    EXPECT_EQ(level["lives"], 5);
    EXPECT_TRUE(level["lives"].is_number_integer());
    EXPECT_EQ(level["environment"], "default_sky");
    EXPECT_EQ(level["music"], "none");
    EXPECT_EQ(level["test_passed"], false);
    EXPECT_EQ(level["thumbnail_hash"], "");
    EXPECT_EQ(level["objects"], Json::array());
    EXPECT_EQ(level["rights"], Json::object());
    // A new record has not been edited yet, so both stamps must show the same time.
    EXPECT_EQ(level["created_at"], level["updated_at"]);
    EXPECT_TRUE(engine::unix_from_utc_datetime(level["created_at"].get<std::string>()).has_value());
    // The 14 members are the ones read above. Adding a member to the record therefore fails here
    // until an expectation for it is written.
    EXPECT_EQ(level.size(), 14u);
    EXPECT_EQ(Definition::create_empty("My Course")["title"], "My Course");
}

TEST_F(VelmoraLevelDefinitionTest, DisplayTitleReplacesOnlyTheDefaultNames) {
    struct Case {
        const char *title, *shown;
    };
    // The name is trimmed and compared without regard to case, so "\tUNTITLED LEVEL\n" becomes
    // "Untitled Course". Inner spaces are not folded: "Untitled  Course" with two spaces is no
    // default name here. A title that does not match comes back untouched, outer spaces included.
    for (const Case &c : std::initializer_list<Case>{{"  Blank Canvas  ", "Untitled Course"},
                                                     {"\tUNTITLED LEVEL\n", "Untitled Course"},
                                                     {"untitled course", "Untitled Course"},
                                                     {"  My Course  ", "  My Course  "},
                                                     {"Untitled  Course", "Untitled  Course"},
                                                     {"", ""},
                                                     {"Untitled Course!", "Untitled Course!"}})
        EXPECT_EQ(Definition::display_title(c.title), c.shown) << c.title;
}

TEST_F(VelmoraLevelDefinitionTest, ANewCannonCarriesItsDefaultSettingsAndTheIdentityTransform) {
    Json cannon = Definition::create_object(Catalog::CANNON_ID, engine::Transform3D(), "cannon-1");
    EXPECT_EQ(cannon["object_id"], "cannon-1");
    EXPECT_EQ(cannon["asset_id"], "module:special_cannon");
    EXPECT_EQ(cannon["position"], Json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(cannon["rotation_degrees"], Json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(cannon["scale"], Json::array({1.0, 1.0, 1.0}));
    EXPECT_EQ(cannon["animation_speed"], 1.0);
    EXPECT_EQ(cannon["launch_speed"], 22.0);
    EXPECT_EQ(cannon["elevation_degrees"], 25.0);
    EXPECT_EQ(cannon["capture_duration"], 0.55);
    EXPECT_EQ(cannon["rearm_delay"], 1.2);
    // Range settings such as this one are stored as floating-point numbers even when whole;
    // panel_count below is a whole-number setting and is stored as an integer.
    EXPECT_TRUE(cannon["launch_speed"].is_number_float());
    // Six members that describe any object (id, asset, three transform lists and animation speed)
    // plus the cannon's four settings.
    EXPECT_EQ(cannon.size(), 10u);

    Json bridge = Definition::create_object(Catalog::UNFOLDING_BRIDGE_ID, {}, "b");
    EXPECT_TRUE(bridge["panel_count"].is_number_integer());
    EXPECT_EQ(bridge["panel_count"], 10);
    Json text = Definition::create_object(Catalog::TEXT_ID, {}, "t");
    EXPECT_EQ(text["text_content"], "Your text");
    EXPECT_EQ(text["text_color"], "#51e3efff");
    EXPECT_EQ(text["font_id"], "sans");
}

TEST_F(VelmoraLevelDefinitionTest, ObjectSettingsFollowTheTableOrderAndIgnoreUnknownAssets) {
    // link_id is left out and open_duration is too large, so the result has to supply the default
    // "door-a" for the first and pull 500 down to the maximum of 120 for the second.
    Json object = {{"asset_id", Catalog::PRESSURE_SWITCH_ID}, {"open_duration", 500}};
    auto settings = Definition::object_settings(object);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].first, "link_id");
    EXPECT_EQ(settings[0].second, "door-a");
    EXPECT_EQ(settings[1].first, "open_duration");
    EXPECT_EQ(settings[1].second, 120.0);
    // An unknown asset, a record that is not an object and an asset_id that is not text all give
    // an empty list instead of an error.
    EXPECT_TRUE(Definition::object_settings({{"asset_id", "module:unknown"}}).empty());
    EXPECT_TRUE(Definition::object_settings(Json::array()).empty());
    EXPECT_TRUE(Definition::object_settings({{"asset_id", 7}}).empty());
}

TEST_F(VelmoraLevelDefinitionTest, ListsBecomeVectorsOnlyWhenTheyHoldThreeUsableNumbers) {
    const engine::Vector3 fallback(7, 8, 9);
    struct Case {
        Json list;
        engine::Vector3 expected;
    };
    // One bad component discards the whole list: [1, "2", 3] gives the fallback (7, 8, 9), not a
    // mix of both. The length must be exactly three, and true or null does not count as a number.
    // Components must also fit a 32-bit float, so 3.4e38 passes and 1e39 does not. The largest
    // unsigned 64-bit integer fits, rounded to 1.8446744e19.
    const std::vector<Case> cases = {
        {Json::array({1, 2.5, -3}), {1, 2.5f, -3}},
        {Json::array({1, "2", 3}), fallback},
        {Json::array({1, 2}), fallback},
        {Json::array({1, 2, 3, 4}), fallback},
        {Json::array({1, 2, 1e39}), fallback},
        {Json::array({1, 2, -1e39}), fallback},
        {Json::array({1, true, 3}), fallback},
        {Json::array({1, nullptr, 3}), fallback},
        {Json::array({1, Json::array({2}), 3}), fallback},
        {Json("1,2,3"), fallback},
        {Json::object(), fallback},
        {Json(), fallback},
        {Json::array({std::numeric_limits<double>::infinity(), 0, 0}), fallback},
        {Json::array({std::numeric_limits<double>::quiet_NaN(), 0, 0}), fallback},
        {Json::array({3.4e38, 0, 0}), {3.4e38f, 0, 0}},
        {Json::array({18446744073709551615ull, 0, 0}), {1.8446744e19f, 0, 0}},
    };
    for (const Case &c : cases) {
        engine::Vector3 v = Definition::list_to_vector(c.list, fallback);
        EXPECT_EQ(v, c.expected) << c.list.dump();
    }
}

TEST_F(VelmoraLevelDefinitionTest, StoredVectorsAreSnappedToTenThousandths) {
    struct Case {
        Json in;
        Json out;
    };
    // Components are rounded to the nearest 0.0001: 1.23456 is 12345.6 steps, which rounds to
    // 12346 and gives 1.2346. Values under half a step become zero, and a list that is too short
    // gives the fallback, zero here.
    const std::vector<Case> cases = {
        {Json::array({1.23456, 0, 0}), Json::array({1.2346, 0.0, 0.0})},
        {Json::array({-1.23456, 0.00004, -0.00004}), Json::array({-1.2346, 0.0, 0.0})},
        {Json::array({0.00006, -0.00006, 2}), Json::array({0.0001, -0.0001, 2.0})},
        // Snapping starts from the 32-bit component: 0.00005 is held just below the half step.
        {Json::array({0.00005, 1, 2}), Json::array({0.0, 1.0, 2.0})},
        {Json::array({1, 2}), Json::array({0.0, 0.0, 0.0})},
    };
    for (const Case &c : cases) {
        Json out = Definition::normalized_vector_list(c.in, engine::Vector3::zero());
        // Stops the test on a wrong size, because the loop below indexes three elements.
        ASSERT_EQ(out.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(out[i].is_number_float()) << c.in.dump();
            // The tolerance is far finer than 32-bit precision: 1.2346 kept as a float could be
            // off by about 5e-8 and would fail. The snapped value must therefore be stored as a
            // double.
            EXPECT_NEAR(out[i].get<double>(), c.out[i].get<double>(), 1e-12) << c.in.dump();
        }
        // Snapping is stable: a stored list reads back to itself.
        EXPECT_EQ(Definition::normalized_vector_list(out, engine::Vector3::zero()), out);
    }
}

TEST_F(VelmoraLevelDefinitionTest, AHalfTurnAboutYIsStoredAsOneEightyDegrees) {
    Json object = Json::object();
    engine::Transform3D turned(engine::Basis::from_euler({0, static_cast<float>(PI), 0}), {});
    Definition::set_object_transform(object, turned);
    EXPECT_EQ(object["rotation_degrees"][0], 0.0);
    EXPECT_EQ(object["rotation_degrees"][2], 0.0);
    // The float nearest to pi lies slightly above it, so the angle may be read back as -180. That
    // is the same turn, and either sign is accepted.
    EXPECT_DOUBLE_EQ(std::fabs(object["rotation_degrees"][1].get<double>()), 180.0);
    EXPECT_EQ(object["scale"], Json::array({1.0, 1.0, 1.0}));
}

TEST_F(VelmoraLevelDefinitionTest, TransformsSurviveARecordRoundTrip) {
    struct Case {
        engine::Vector3 degrees, scale, origin;
    };
    // The middle angle limits are kept in mind: pitch about x stays inside -90 to 90 degrees, with
    // 89 close to the edge, so the angles read back can be compared one by one with those put in.
    // The scales are uneven to show that rotation and scale are separated correctly.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {{30, 45, 60}, {2, 1, 1}, {1.5f, -2, 3}},
        {{-20, 170, 5}, {0.5f, 3, 0.25f}, {100, 0.25f, -7}},
        {{89, 10, 0}, {1, 1, 1}, {0, 0, 0}},
        {{0, -90, 90}, {1, 2, 3}, {0, 10, 0}},
    };
    for (const Case &c : cases) {
        // The table is in degrees, as records are, while from_euler takes radians.
        const engine::Vector3 radians = c.degrees * static_cast<float>(PI / 180.0);
        engine::Transform3D transform(engine::Basis::from_euler(radians).scaled_local(c.scale),
                                      c.origin);
        Json object = Json::object();
        Definition::set_object_transform(object, transform);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(object["rotation_degrees"][axis].get<double>(), c.degrees[axis], 1e-3);
            // The tolerance equals one snapping step of 0.0001. Angles get 1e-3 above because they
            // are worked out from the 32-bit basis.
            EXPECT_NEAR(object["scale"][axis].get<double>(), c.scale[axis], 1e-4);
            EXPECT_NEAR(object["position"][axis].get<double>(), c.origin[axis], 1e-4);
        }
        engine::Transform3D back = Definition::object_transform(object);
        EXPECT_TRUE(back.basis.is_equal_approx(transform.basis, 1e-3f)) << c.degrees.x;
        EXPECT_TRUE(back.origin.is_equal_approx(transform.origin, 1e-4f));
        // Writing the read-back transform again gives the same record.
        Json again = Json::object();
        Definition::set_object_transform(again, back);
        // Exact equality is intended: loading and saving again must not let the numbers drift,
        // however often it is done.
        EXPECT_EQ(again, object) << object.dump();
    }
}

// Pitched straight up or down, turns about y and z are one turn: z is written as 0 and y carries
// it, and the stored angles still give the same rotation.
TEST_F(VelmoraLevelDefinitionTest, AQuarterTurnAboutXPutsTheWholeTurnIntoY) {
    for (float pitch : {90.0f, -90.0f}) {
        // Both 30 and 40 are non-zero so that there is a z turn to be moved into y.
        const engine::Vector3 radians =
            engine::Vector3(pitch, 30, 40) * static_cast<float>(PI / 180.0);
        const engine::Basis basis = engine::Basis::from_euler(radians);
        Json object = Json::object();
        Definition::set_object_transform(object, {basis, {}});
        // Wider than the 1e-3 used for ordinary angles: the sine is almost flat near 90 degrees,
        // so a tiny rounding error in the basis becomes a larger error in the angle.
        EXPECT_NEAR(object["rotation_degrees"][0].get<double>(), pitch, 1e-2) << pitch;
        EXPECT_EQ(object["rotation_degrees"][2].get<double>(), 0.0) << pitch;
        // The y angle is not compared on its own, because the two turns add or subtract depending
        // on the sign of the pitch. The rebuilt basis is what has to match.
        EXPECT_TRUE(Definition::object_transform(object).basis.is_equal_approx(basis, 1e-3f))
            << object.dump();
    }
}

TEST_F(VelmoraLevelDefinitionTest, AMirroredBasisKeepsItsRotationWhenStored) {
    const engine::Vector3 radians(0.3f, 0.7f, -0.2f);
    // The product of the scales is -2, so the basis is mirrored. A mirror along one axis can also
    // be written as one along all three plus a half turn, so signs cannot in general be recovered
    // from a basis. Negating all three axes matches the form that is stored, and -1 and -2 come
    // back as they were.
    engine::Basis mirrored = engine::Basis::from_euler(radians).scaled_local({-1, -2, -1});
    Json object = Json::object();
    Definition::set_object_transform(object, {mirrored, {}});
    EXPECT_NEAR(object["scale"][0].get<double>(), -1.0, 1e-4);
    EXPECT_NEAR(object["scale"][1].get<double>(), -2.0, 1e-4);
    EXPECT_TRUE(Definition::object_transform(object).basis.is_equal_approx(mirrored, 1e-3f));
}

TEST_F(VelmoraLevelDefinitionTest, SettingTheTransformLeavesOtherMembersAlone) {
    // The scale starts as text to show that the three transform members are replaced whatever they
    // held, while the id and the launch speed stay as they are.
    Json object = {{"object_id", "a"},
                   {"asset_id", Catalog::CANNON_ID},
                   {"launch_speed", 30.0},
                   {"scale", "broken"}};
    Definition::set_object_transform(object, engine::Transform3D::from_origin({1, 2, 3}));
    EXPECT_EQ(object["launch_speed"], 30.0);
    EXPECT_EQ(object["object_id"], "a");
    EXPECT_EQ(object["position"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(object["scale"], Json::array({1.0, 1.0, 1.0}));
}

TEST_F(VelmoraLevelDefinitionTest, ObjectTransformFallsBackPerMember) {
    // Just the position is usable. "90" is text, so the rotation becomes zero, and a scale of two
    // numbers becomes one on each axis. The basis is then the identity, while the origin is still
    // (1, 2, 3).
    Json object = {{"position", Json::array({1, 2, 3})},
                   {"rotation_degrees", Json::array({0, "90", 0})},
                   {"scale", Json::array({2, 2})}};
    engine::Transform3D transform = Definition::object_transform(object);
    EXPECT_EQ(transform.origin, engine::Vector3(1, 2, 3));
    EXPECT_TRUE(transform.basis.is_equal_approx(engine::Basis()));
}

TEST_F(VelmoraLevelDefinitionTest, NormalizeSettingBringsValuesIntoTheirFieldsKindAndRange) {
    const SettingsField launch = field_of(Catalog::CANNON_ID, "launch_speed");
    const SettingsField panels = field_of(Catalog::UNFOLDING_BRIDGE_ID, "panel_count");
    // Two assets share the key link_id but have different defaults, door-a and portal-a, so a
    // field has to be looked up by asset as well as by key.
    const SettingsField link = field_of(Catalog::SWITCH_DOOR_ID, "link_id");
    const SettingsField portal = field_of(Catalog::TELEPORTER_ID, "link_id");
    const SettingsField text = field_of(Catalog::TEXT_ID, "text_content");
    const SettingsField color = field_of(Catalog::TEXT_ID, "text_color");
    const SettingsField font = field_of(Catalog::TEXT_ID, "font_id");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        // Points to the locals above, which must outlive the table.
        const SettingsField *field;
        Json value;
        Json expected;
    };
    // Finite numbers are clamped, so a launch speed of 55 becomes 40 and 3.5 becomes 8. Infinity,
    // text, true and null give the default 22 instead. Whole-number fields round halves up: 10.5
    // gives 11, where rounding to even would give 10. Link names are trimmed and cut to 40
    // characters, but a forbidden character, as in "door b", brings back the default. Text content
    // keeps its outer spaces, has its line ends turned into \n and is cut to 500. Font ids must
    // match exactly, including case.
    const std::vector<Case> cases = {
        {&launch, 55, 40.0},
        {&launch, 3.5, 8.0},
        {&launch, 30, 30.0},
        {&launch, "30", 22.0},
        {&launch, inf, 22.0},
        {&launch, -inf, 22.0},
        {&launch, true, 22.0},
        {&launch, nullptr, 22.0},
        {&launch, Json::array({30}), 22.0},
        {&panels, 10.5, 11},
        {&panels, 10.4, 10},
        {&panels, 11.5, 12},
        {&panels, 10.0, 10},
        {&panels, 1000, 32},
        {&panels, -5, 4},
        {&panels, "12", 10},
        {&panels, 18446744073709551615ull, 32},
        {&link, "  door-b  ", "door-b"},
        {&link, "door b", "door-a"},
        {&link, "", "door-a"},
        {&link, "   ", "door-a"},
        {&link, std::string(41, 'x'), std::string(40, 'x')},
        {&link, "tür", "door-a"},
        {&link, 12, "door-a"},
        {&portal, "bad name", "portal-a"},
        {&text, "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {&text, "  spaced  ", "  spaced  "},
        {&text, std::string(501, 'y'), std::string(500, 'y')},
        {&text, std::string(600, 'y') + "é", std::string(500, 'y')},
        {&text, 5, "Your text"},
        {&color, "#AABBCCDD", "#aabbccdd"},
        {&color, "#51e3ef", "#51e3efff"},
        {&color, "51e3efff0", "#51e3efff"},
        {&color, "#51e3efgg", "#51e3efff"},
        {&color, 0x51e3efff, "#51e3efff"},
        {&font, "serif", "serif"},
        {&font, "Serif", "sans"},
        {&font, "comic", "sans"},
        {&font, 1, "sans"},
    };
    for (const Case &c : cases) {
        Json out = Definition::normalize_setting(c.value, *c.field);
        EXPECT_EQ(out, c.expected) << c.field->key << " " << c.value.dump();
        // Compares the JSON kind as well: a panel count given as 10.0 must come out as the integer
        // 10, and a launch speed given as 30 as a floating-point number.
        EXPECT_EQ(out.type(), c.expected.type()) << c.field->key << " " << c.value.dump();
        // Ties the two functions together: what normalize_setting returns must pass
        // setting_is_valid for the same field.
        EXPECT_TRUE(Definition::setting_is_valid(out, *c.field)) << c.field->key;
    }
    // Code points are counted, not bytes: 40 two-byte letters fit a 40-character text.
    SettingsField wide = text;
    // The limit is lowered on a copy to keep the rows short. Each é takes two bytes in UTF-8, so a
    // cut after three bytes would leave half a letter.
    wide.max_length = 3;
    EXPECT_EQ(Definition::normalize_setting("ééé", wide), "ééé");
    EXPECT_EQ(Definition::normalize_setting("éééé", wide), "ééé");
}

TEST_F(VelmoraLevelDefinitionTest, SettingIsValidAcceptsOnlyValuesThatAlreadyFit) {
    const SettingsField launch = field_of(Catalog::CANNON_ID, "launch_speed");
    const SettingsField panels = field_of(Catalog::UNFOLDING_BRIDGE_ID, "panel_count");
    const SettingsField link = field_of(Catalog::SWITCH_DOOR_ID, "link_id");
    const SettingsField color = field_of(Catalog::TEXT_ID, "text_color");
    const SettingsField font = field_of(Catalog::TEXT_ID, "font_id");
    struct Case {
        const SettingsField *field;
        Json value;
        bool valid;
    };
    // This check does not repair: " door-b" is refused although normalize_setting would trim it,
    // and so is a panel count of 10.5, which it would round. Some values pass in a form that
    // normalizing would change, such as 10.0 for a whole number or a color in capitals. Both ends
    // of a range are allowed: 8 and 40.0 pass for the launch speed, 40.01 does not.
    const std::vector<Case> cases = {
        {&panels, 10.5, false},
        {&panels, 10.0, true},
        {&panels, 10, true},
        {&panels, 33, false},
        {&launch, true, false},
        {&launch, 8, true},
        {&launch, 40.0, true},
        {&launch, 40.01, false},
        {&launch, "22", false},
        {&link, "door-b", true},
        {&link, " door-b", false},
        {&link, "", false},
        {&link, std::string(41, 'a'), false},
        {&link, "a\n", false},
        {&color, "#AABBCCDD", true},
        {&color, "#aabbcc", false},
        {&color, "#aabbccdd ", false},
        {&font, "sans", true},
        {&font, "Sans", false},
        {&font, "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Definition::setting_is_valid(c.value, *c.field), c.valid)
            << c.field->key << " " << c.value.dump();
}

TEST_F(VelmoraLevelDefinitionTest, NewIdentifiersJoinPrefixSecondsAndTwentyHexDigits) {
    const std::string id = Definition::new_identifier("draft");
    EXPECT_TRUE(std::regex_match(id, std::regex("draft-[0-9]+-[0-9a-f]{20}"))) << id;
    // Two ids made in a row can carry the same second, so the hex digits have to make the
    // difference.
    EXPECT_NE(Definition::new_identifier("draft"), id);
}

}  // namespace
}  // namespace velmora
