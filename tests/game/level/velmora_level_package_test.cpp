/*
 * Checks that a level survives the trip through Package::encode and Package::decode, and that bad
 * input is refused with an exact error text. The round-trip tests compare cover, content id and
 * cleaned level with values worked out directly from the source level. The refusal tests mostly
 * take a complete level or a good share file and damage one thing, so that the message can be
 * traced to that damage. The catalog is installed before each test. The error strings are compared
 * whole, so rewording a message means changing it here too.
 */
#include "game/level/velmora_level_package.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "engine/io/base64.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "level_fixture_levels.h"

namespace velmora {
namespace {

using Definition = VelmoraLevelDefinition;
using Package = VelmoraLevelPackage;
using engine::Json;

class VelmoraLevelPackageTest : public ::testing::Test {
protected:
    void SetUp() override { test::install_full_catalog(); }

    std::string cover() const { return test::fixture_text("covers/baseline_960x540.jpg"); }

    // Wraps a level by hand instead of through Package::encode, so that decode can be given levels
    // which encode might refuse. The level is taken by value, which leaves the caller's copy
    // intact for further cases.
    static Json envelope(Json level) {
        return {{"format", "velmora-level-share"}, {"version", 1}, {"level", std::move(level)}};
    }
};

TEST_F(VelmoraLevelPackageTest, AnEncodedShareFileDecodesToTheSameCourseAndCover) {
    Json level = test::complete_level();
    level["level_id"] = "draft-1-abc";
    LevelPackageResult packed = Package::encode(level, cover());
    ASSERT_TRUE(packed.ok) << packed.error;
    EXPECT_EQ(packed.file_name, "Sky Steps.velmora");
    // A search with rfind from position 0 can match only at the very start, so this is a prefix
    // test. It fixes both the tab indentation and "format" as the first member.
    EXPECT_EQ(packed.text.rfind("{\n\t\"format\": \"velmora-level-share\",", 0), 0u);

    LevelPackageResult unpacked = Package::decode(packed.text);
    ASSERT_TRUE(unpacked.ok) << unpacked.error;
    // The cover comes back as the raw image bytes, not as the Base64 text that a share file
    // carries.
    EXPECT_EQ(unpacked.cover, cover());
    // The expected id is computed from the level that was never packed, so packing and unpacking
    // must leave alone whatever the id is derived from.
    EXPECT_EQ(unpacked.content_id, Package::content_id(level));
    EXPECT_EQ(unpacked.level["title"], "Sky Steps");
    EXPECT_TRUE(Definition::validate(unpacked.level).valid);
    // The version read back as a real is still version 1.
    std::string real_version = packed.text;
    // The opening quote in the pattern keeps "schema_version" from matching.
    const std::size_t at = real_version.find("\"version\": 1");
    ASSERT_NE(at, std::string::npos);
    // The pattern is 12 characters long, so at + 12 is the place right behind the digit and "1"
    // becomes "1.0". The assertion above matters here: npos + 12 would wrap round to 11 and put
    // the text in the wrong place.
    real_version.insert(at + 12, ".0");
    EXPECT_TRUE(Package::decode(real_version).ok) << real_version.substr(0, 80);

    // Definition::encode writes the level alone, without envelope or cover. Decode takes this form
    // as well and leaves the cover empty.
    LevelPackageResult bare = Package::decode(Definition::encode(level));
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_TRUE(bare.cover.empty());
    // One file had a cover and an envelope, the other neither, yet the ids agree. Neither of the
    // two may therefore enter the id.
    EXPECT_EQ(bare.content_id, unpacked.content_id);
    LevelPackageResult no_cover = Package::decode(Package::encode(level).text);
    ASSERT_TRUE(no_cover.ok) << no_cover.error;
    EXPECT_TRUE(no_cover.cover.empty());
}

TEST_F(VelmoraLevelPackageTest, EncodingRefusesIncompleteLevelsAndUnfitCovers) {
    // The name "ab" is one character short of the minimum of three, and an empty level has no
    // portals. All three complaints are expected in one string, joined by single spaces.
    Json incomplete = Definition::create_empty("ab");
    LevelPackageResult result = Package::encode(incomplete);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "The level name must contain at least 3 characters. The level must contain exactly "
              "one Start Portal. The level must contain exactly one Finish Portal.");

    const std::string png = test::fixture_text("covers/png_960x540.png");
    EXPECT_EQ(Package::encode(test::complete_level(), png).error,
              "The cover must be a JPEG image up to 1920 × 1080.");

    Json colliding = test::complete_level();
    // The two ids have 97 characters and differ only in the last, so they are distinct as written
    // and become equal once cut to 96 or fewer.
    colliding["objects"].push_back(test::object(std::string(96, 'a') + "1", "module:special_cube"));
    colliding["objects"].push_back(test::object(std::string(96, 'a') + "2", "module:special_cube"));
    EXPECT_EQ(Package::encode(colliding).error,
              "The level contains conflicting object identifiers.");

    Json huge = test::complete_level();
    Json text = test::object("t", "module:special_text");
    // 500 characters of four UTF-8 bytes each: the limit counts bytes, not characters.
    std::string wide;
    for (int i = 0; i < 500; ++i) wide += "\U0001D4B2";
    text["text_content"] = wide;
    // Each text takes 500 × 4 = 2,000 bytes, so 8,500 of them make 17,000,000 bytes, just over the
    // 16 MiB limit of 16,777,216. Counted in characters they would be only 4,250,000 and would
    // pass.
    for (int i = 0; i < 8500; ++i) {
        // Each copy gets its own id, so that the size is what is refused and not a conflict of
        // identifiers.
        text["object_id"] = "t" + std::to_string(i);
        huge["objects"].push_back(text);
    }
    EXPECT_EQ(Package::encode(huge).error,
              "This shared file exceeds the 16 MiB import safety limit.");

    // Publication details nested as deep as a stored level may hold them still fit a share
    // file up to one level short of the readers' limit, and are refused beyond.
    auto nested = [](int depth) {
        // The depth counts the wrappers around an empty object: nested(2) gives {"n": {"n": {}}},
        // which is three objects, one inside the other.
        Json value = Json::object();
        for (int i = 0; i < depth; ++i) value = Json({{"n", std::move(value)}});
        return value;
    };
    Json deepest = test::complete_level();
    // This value holds JSON_DEFAULT_MAX_DEPTH - 2 objects, counting the empty innermost one. The
    // level and the envelope around it add two more.
    deepest["rights"] = nested(engine::JSON_DEFAULT_MAX_DEPTH - 3);
    LevelPackageResult fits = Package::encode(deepest);
    ASSERT_TRUE(fits.ok) << fits.error;
    // Whatever encode lets through has to be readable again, so its depth limit must not be looser
    // than the one decode applies.
    EXPECT_TRUE(Package::decode(fits.text).ok);
    Json too_deep = test::complete_level();
    // A single wrapper more than the case above, which puts the two cases on either side of the
    // limit.
    too_deep["rights"] = nested(engine::JSON_DEFAULT_MAX_DEPTH - 2);
    EXPECT_EQ(Package::encode(too_deep).error, "The level is nested too deeply to be shared.");
}

TEST_F(VelmoraLevelPackageTest, DecodingRefusesEachKindOfBadFileWithItsMessage) {
    // The base level is already cleaned and complete, so that a case built from it fails for its
    // own damage and not for something left over.
    const Json good = Definition::sanitize_for_storage(test::complete_level());
    auto dump = [](const Json &value) { return engine::canonical_json(value); };
    // Works on a copy of the good level, so one case cannot leak into the next. It can set a
    // member but not remove one.
    auto with_level = [&](const char *key, Json value) {
        Json level = good;
        level[key] = std::move(value);
        return dump(envelope(level));
    };
    auto with_cover = [&](Json thumbnail) {
        Json file = envelope(good);
        file["thumbnail"] = std::move(thumbnail);
        return dump(file);
    };
    // The Base64 here is always well formed. A refusal must therefore come from looking at the
    // image bytes themselves.
    auto jpeg_cover = [&](const std::string &bytes) {
        return with_cover({{"mime_type", "image/jpeg"}, {"base64", engine::base64_encode(bytes)}});
    };
    std::string big_frame = test::fixture_text("covers/baseline_960x540.jpg");
    // Claim 1921 columns in the frame header of an otherwise good JPEG.
    const std::size_t sof = big_frame.find("\xFF\xC0");
    // In a JPEG the frame marker takes two bytes, the segment length two, the sample precision one
    // and the height two, so the width starts at offset 7, high byte first. 1921 is 0x0781,
    // written as 07 and 81, one column more than the 1920 allowed.
    big_frame[sof + 7] = static_cast<char>(1921 >> 8);
    big_frame[sof + 8] = static_cast<char>(1921 & 0xFF);
    std::string cut = test::fixture_text("covers/baseline_960x540.jpg");
    // Half of the bytes are dropped. The message expected for this cover differs from the one for
    // a wrong size or type, so the two kinds of failure have to stay apart.
    cut.resize(cut.size() / 2);
    Json colliding = good;
    colliding["objects"].push_back(test::object(std::string(96, 'b') + "1", "module:special_cube"));
    colliding["objects"].push_back(test::object(std::string(96, 'b') + "2", "module:special_cube"));

    struct Case {
        const char *what;
        std::string text;
        std::string error;
    };
    // A list at the root and brackets nested too deeply get the same message as text that is not
    // JSON. The deeply nested level also lacks its title and portals, so its message shows that
    // depth is judged before content. Versions 1.5 and "1" are refused, although the round-trip
    // test accepts 1.0: the number must equal 1 and must be a number.
    const std::vector<Case> cases = {
        {"empty", "", "Choose a non-empty .velmora text file smaller than 16 MiB."},
        {"too large", std::string(Package::MAX_TEXT_BYTES + 1, ' '),
         "Choose a non-empty .velmora text file smaller than 16 MiB."},
        {"not JSON", "velmora", "This file is not valid .velmora JSON text."},
        {"a list", "[]", "This file is not valid .velmora JSON text."},
        {"nested too deep", std::string(5000, '[') + std::string(5000, ']'),
         "This file is not valid .velmora JSON text."},
        {"level nested too deep",
         "{\"format\": \"velmora-level-share\", \"version\": 1, \"level\": {\"rights\": " +
             std::string(200, '[') + std::string(200, ']') + "}}",
         "This file is not valid .velmora JSON text."},
        {"another format", dump({{"format", "zip"}, {"version", 1}, {"level", good}}),
         "This shared level format or version is not supported."},
        {"another version",
         dump({{"format", "velmora-level-share"}, {"version", 2}, {"level", good}}),
         "This shared level format or version is not supported."},
        {"a fractional version",
         dump({{"format", "velmora-level-share"}, {"version", 1.5}, {"level", good}}),
         "This shared level format or version is not supported."},
        {"version as text",
         dump({{"format", "velmora-level-share"}, {"version", "1"}, {"level", good}}),
         "This shared level format or version is not supported."},
        {"no level", dump({{"format", "velmora-level-share"}, {"version", 1}}),
         "The shared file has no level."},
        {"level not an object",
         dump({{"format", "velmora-level-share"}, {"version", 1}, {"level", "x"}}),
         "The shared file has no level."},
        {"title not text", with_level("title", 5), "The level contains an invalid title field."},
        {"music not text", with_level("music", Json::array()),
         "The level contains an invalid music field."},
        {"created_at null", with_level("created_at", nullptr),
         "The level contains an invalid created_at field."},
        {"version missing", dump(envelope([&] {
             // The member has to be absent here, not null, which with_level cannot do; hence the
             // copy and the erase.
             Json l = good;
             l.erase("schema_version");
             return l;
         }())),
         "The level version is invalid."},
        {"version text", with_level("schema_version", "1"), "The level version is invalid."},
        {"incomplete", with_level("objects", Json::array()),
         "The level must contain exactly one Start Portal. The level must contain exactly one "
         "Finish Portal."},
        {"cover not an object", with_cover("abc"), "The shared cover is invalid."},
        {"cover of another type", with_cover({{"mime_type", "image/png"}, {"base64", ""}}),
         "The shared cover is invalid."},
        {"cover without data", with_cover({{"mime_type", "image/jpeg"}}),
         "The shared cover is invalid."},
        {"cover not Base64", with_cover({{"mime_type", "image/jpeg"}, {"base64", "@@@@"}}),
         "The shared cover is invalid."},
        {"cover too wide", jpeg_cover(big_frame), "The shared cover is invalid or too large."},
        {"cover a PNG", jpeg_cover(test::fixture_text("covers/png_960x540.png")),
         "The shared cover is invalid or too large."},
        {"cover cut short", jpeg_cover(cut), "The shared cover could not be read."},
        {"cover arithmetic", jpeg_cover(test::fixture_text("covers/arithmetic_960x540.jpg")),
         "The shared cover is invalid or too large."},
        {"ids that collide once cut", dump(envelope(colliding)),
         "The level contains conflicting object identifiers."},
    };
    // EXPECT is used instead of ASSERT so that one failing case does not hide the others. The
    // label tells which case it was.
    for (const Case &c : cases) {
        LevelPackageResult result = Package::decode(c.text);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
    }
}

// A share file written by another program: other layout, member order and indentation.
TEST_F(VelmoraLevelPackageTest, AShareFileWrittenElsewhereDecodesWithItsCover) {
    LevelPackageResult result = Package::decode(test::fixture_text("share_with_cover.velmora"));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.cover, test::fixture_text("covers/baseline_960x540.jpg"));
    // A literal id pins the way ids are computed. The tests that compare with Package::content_id
    // would still pass if that computation changed, but this one would not.
    EXPECT_EQ(result.content_id,
              "import-690ac425a0bd83a0d7a7c066cf3d3f9bc6cb59d5cfc2fb58af52a0bc0b305d35");
}

// A file written by hand or by another program: whole numbers where reals belong, members no
// object carries, settings out of their form. What the reader gives is what cleaning gives.
TEST_F(VelmoraLevelPackageTest, AnUncleanLevelDecodesToItsCleanedRecordAndItsContentId) {
    Json level = test::complete_level();
    level["lives"] = 3.0;
    level["title"] = "  Sky Steps  ";
    level["editor_note"] = "dropped";
    Json text = test::object("text", "module:special_text", Json::array({1, -0.0, 2.5}));
    text["text_color"] = "#AABBCCDD";
    text["text_content"] = "line\r\nline";
    text["unknown"] = Json::array({1, 2});
    // The id has 120 characters, beyond the length at which ids are cut, but no other object
    // shares its beginning, so the cut causes no conflict.
    Json bridge = test::object(std::string(120, 'b'), "module:special_unfolding_bridge");
    bridge["panel_count"] = 7.0;
    bridge["width"] = 3;
    bridge["animation_speed"] = 2;
    level["objects"].push_back(text);
    level["objects"].push_back(bridge);
    // The factors differ by at most 0.00008. Rounded to four decimals they are all 1, while at
    // five decimals they would still differ.
    level["objects"][0]["scale"] = Json::array({1.00004, 1, 0.99996});
    // The level must be valid as it stands, or decode would refuse it and nothing would be learned
    // about cleaning. The streamed message is evaluated only on failure, so errors[0] is not read
    // from an empty list.
    ASSERT_TRUE(Definition::validate(level).valid) << Definition::validate(level).errors[0];

    // The same level is read once inside an envelope and once bare; both paths must clean it
    // alike.
    for (const Json &file : {envelope(level), level}) {
        LevelPackageResult result = Package::decode(engine::canonical_json(file));
        ASSERT_TRUE(result.ok) << result.error;
        Json expected = Definition::sanitize_for_storage(level);
        // Only updated_at is left out, on both sides. All other members must match to the
        // character in the canonical text.
        expected.erase("updated_at");
        result.level.erase("updated_at");
        EXPECT_EQ(engine::canonical_json(result.level), engine::canonical_json(expected));
        EXPECT_EQ(result.content_id, Package::content_id(level));
        // The unclean level and the cleaned one, here without updated_at, have to give the same
        // id, so cleaning must not alter it.
        EXPECT_EQ(result.content_id, Package::content_id(result.level));
    }
}

TEST_F(VelmoraLevelPackageTest, ALeadingByteOrderMarkIsAccepted) {
    LevelPackageResult result =
        Package::decode("\xEF\xBB\xBF" + Definition::encode(test::complete_level()));
    EXPECT_TRUE(result.ok) << result.error;
    // Only one: after it, a second mark is not JSON text.
    result =
        Package::decode("\xEF\xBB\xBF\xEF\xBB\xBF" + Definition::encode(test::complete_level()));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "This file is not valid .velmora JSON text.");
}

TEST_F(VelmoraLevelPackageTest, FileNamesAreSafeOnEverySystem) {
    struct Case {
        const char *title, *name;
    };
    // Outer spaces are trimmed, while each forbidden or control character becomes one underscore.
    // Only a single dot is dropped from the end: "dots..." keeps two, and the dot of the extension
    // makes them three again. A title of which nothing remains, such as ".", falls back to
    // "Level".
    for (const Case &c :
         std::initializer_list<Case>{{"Sky Steps", "Sky Steps.velmora"},
                                     {"  a/b\\c:d*e?f\"g<h>i|j  ", "a_b_c_d_e_f_g_h_i_j.velmora"},
                                     {"line\nbreak\ttab", "line_break_tab.velmora"},
                                     {"dots...", "dots...velmora"},
                                     {"end.", "end.velmora"},
                                     {"", "Level.velmora"},
                                     {"   ", "Level.velmora"},
                                     {".", "Level.velmora"},
                                     {"Cœur ☁️", "Cœur ☁️.velmora"}})
        EXPECT_EQ(Package::file_name(c.title), c.name) << c.title;
    const std::string long_name = Package::file_name(std::string(70, 'n'));
    // The limit of 64 applies to the title alone; the extension is added after the cut.
    EXPECT_EQ(long_name, std::string(64, 'n') + ".velmora");
    // The é stands at position 71, behind the cut, so no part of it may show in the name.
    EXPECT_EQ(Package::file_name(std::string(70, 'e') + "é"), std::string(64, 'e') + ".velmora");
}

}  // namespace
}  // namespace velmora
