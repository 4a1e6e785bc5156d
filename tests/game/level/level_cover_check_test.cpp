/*
 * Runs the publication cover check on a level and a picture path and compares its answer with
 * exact message texts. The fixture starts from a level whose stored marker matches its geometry,
 * so a test that leaves the level alone exercises the picture file, and one that edits it
 * exercises the marker. Pictures come from stored covers or are built on the spot and written to a
 * temporary folder.
 */
#include "game/level/level_cover_check.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "engine/io/image.h"
#include "game/level/velmora_level_definition.h"
#include "level_fixture_levels.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using Definition = VelmoraLevelDefinition;
using engine::Json;

// These texts are compared in full, so rewording a message in the check means changing it here
// too.
constexpr const char *NO_COVER = "Capture a level cover before publishing.";
constexpr const char *CHANGED =
    "The level changed after its cover was captured. Capture a new cover before publishing.";
constexpr const char *TOO_LARGE =
    "The level cover is missing, unreadable or too large. Capture a new cover.";
constexpr const char *NOT_AN_IMAGE =
    "The level cover is not a valid image. Capture a new cover before publishing.";
constexpr const char *WRONG_FRAME =
    "The level cover must use a 16:9 frame between 320 x 180 and 1920 x 1080. Capture a new "
    "cover.";

class LevelCoverCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::install_full_catalog();
        level = test::publishable_level();
        // The fingerprint is taken before the marker is stored, so a match relies on the marker
        // not being part of the geometry.
        level["thumbnail_hash"] = Definition::geometry_fingerprint(level);
    }

    // The cover check's single message, or "" when the cover passed.
    std::string message_for(const std::string &path) const {
        // Also holds the result to its contract on every call: valid exactly when there are no
        // errors, never more than one error, and no bytes handed back on refusal.
        CoverCheckResult result = Definition::validate_publication_cover(level, path);
        EXPECT_EQ(result.valid, result.errors.empty());
        EXPECT_LE(result.errors.size(), 1u);
        if (result.valid) return "";
        EXPECT_TRUE(result.bytes.empty());
        return result.errors.front();
    }

    std::string cover(const std::string &name) const {
        return test::fixture_path("covers/" + name);
    }

    // GoogleTest builds a new fixture object for each test, so edits to the level do not carry
    // over.
    Json level;
    test::TempFolder folder;
};

TEST_F(LevelCoverCheckTest, PicturesMadeByStandardToolsAreJudgedByTheirContent) {
    struct Case {
        const char *file;
        const char *message;
    };
    // The PNG named .jpg passes, so the extension does not decide. The 1000x540 file is readable
    // but has a ratio of about 1.85 against 1.78 for 16:9, hence the frame message.
    for (const Case &c : std::initializer_list<Case>{{"baseline_960x540.jpg", ""},
                                                     {"progressive_960x540.jpg", ""},
                                                     {"png_960x540.png", ""},
                                                     {"webp_960x540.webp", ""},
                                                     {"png_named_as_jpeg.jpg", ""},
                                                     {"arithmetic_960x540.jpg", NOT_AN_IMAGE},
                                                     {"truncated_960x540.jpg", NOT_AN_IMAGE},
                                                     {"truncated_960x540.png", NOT_AN_IMAGE},
                                                     {"truncated_960x540.webp", NOT_AN_IMAGE},
                                                     {"gif_960x540.gif", NOT_AN_IMAGE},
                                                     {"baseline_1000x540.jpg", WRONG_FRAME},
                                                     {"make_covers.sh", NOT_AN_IMAGE}})
        EXPECT_EQ(message_for(cover(c.file)), c.message) << c.file;
}

TEST_F(LevelCoverCheckTest, AValidCoverComesBackWithItsBytes) {
    CoverCheckResult result =
        Definition::validate_publication_cover(level, cover("baseline_960x540.jpg"));
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(result.bytes, test::fixture_text("covers/baseline_960x540.jpg"));
}

TEST_F(LevelCoverCheckTest, TheMarkerMustBeThereAndMatchTheGeometry) {
    const std::string good = cover("baseline_960x540.jpg");
    level["thumbnail_hash"] = "";
    EXPECT_EQ(message_for(good), NO_COVER);
    level["thumbnail_hash"] = 42;
    EXPECT_EQ(message_for(good), NO_COVER);
    // Blanks around the marker are tolerated. The fingerprint is computed here while the marker
    // still holds 42, and must come out the same afterwards.
    level["thumbnail_hash"] = "  " + Definition::geometry_fingerprint(level) + "\n";
    EXPECT_EQ(message_for(good), "");
    level["objects"][1]["position"] = Json::array({0, 0, 41});
    EXPECT_EQ(message_for(good), CHANGED);
    // A title is not geometry: the cover still fits.
    level["thumbnail_hash"] = Definition::geometry_fingerprint(level);
    level["title"] = "Another Name";
    EXPECT_EQ(message_for(good), "");
}

TEST_F(LevelCoverCheckTest, MissingEmptyAndOversizedFilesAreRefusedBeforeTheyAreRead) {
    EXPECT_EQ(message_for(""), NO_COVER);
    EXPECT_EQ(message_for(folder.path("nothing.jpg")), NO_COVER);
    // An existing file of zero bytes gets the size message, while a path with no file counts as no
    // cover at all.
    EXPECT_EQ(message_for(folder.write("empty.jpg", "")), TOO_LARGE);
    std::string big = test::fixture_text("covers/baseline_960x540.jpg");
    // One byte over the limit, with a real JPEG still at the front, so only the size can be the
    // reason for refusal.
    big.resize(2500001, '\0');
    EXPECT_EQ(message_for(folder.write("big.jpg", big)), TOO_LARGE);
}

// Fills a JPEG with comment segments up to exactly `size` bytes.
std::string padded_jpeg(const std::string &jpeg, std::size_t size) {
    // The size must equal the JPEG's own or exceed it by at least 4, the smallest segment; a
    // smaller size would wrap the unsigned subtraction below.
    std::string padding;
    std::size_t missing = size - jpeg.size();
    while (missing > 0) {
        // A segment is a two-byte marker plus at most 65535 bytes, the most its 16-bit length can
        // state.
        std::size_t segment = std::min<std::size_t>(missing, 65537);
        // A rest of 1 to 3 bytes could not hold a marker and a length, so this segment gives up 4.
        // With 65539 missing, 65537 would leave 2; taking 65533 leaves 6, which fits.
        if (missing - segment > 0 && missing - segment < 4) segment -= 4;
        // The stated length counts its own two bytes but not the marker: a 6-byte segment states 4
        // and carries 2 bytes of filler.
        const std::size_t length = segment - 2;
        padding += '\xFF';
        padding += '\xFE';
        padding += static_cast<char>(length >> 8);
        padding += static_cast<char>(length & 0xFF);
        padding.append(length - 2, 'c');
        missing -= segment;
    }
    // The padding goes right after the two-byte start-of-image marker, which has to stay first.
    return jpeg.substr(0, 2) + padding + jpeg.substr(2);
}

TEST_F(LevelCoverCheckTest, AFullSizeJpegOfExactlyTheLargestSizePasses) {
    // Largest frame and largest file size together, so both upper limits are shown to be
    // inclusive.
    const std::string jpeg = engine::Image(1920, 1080, 0x336699ff).encode_jpeg(0.86);
    const std::string exact = padded_jpeg(jpeg, 2500000);
    ASSERT_EQ(exact.size(), 2500000u);
    EXPECT_EQ(message_for(folder.write("exact.jpg", exact)), "");
    EXPECT_EQ(message_for(folder.write("over.jpg", padded_jpeg(jpeg, 2500001))), TOO_LARGE);
}

TEST_F(LevelCoverCheckTest, TheFrameMustBeSixteenByNineWithinTheAllowedSizes) {
    struct Case {
        int width, height;
        bool passes;
    };
    // At height 720 exact 16:9 is 1280 wide; 1300 is still accepted and 1302 is not, which pins
    // the ratio tolerance. 319x180, 1921x1080 and 1920x1081 are closer to 16:9 than 1300x720, so
    // they fail on the size limits instead.
    for (const Case &c : std::initializer_list<Case>{{960, 540, true},
                                                     {320, 180, true},
                                                     {1920, 1080, true},
                                                     {1300, 720, true},
                                                     {319, 180, false},
                                                     {1921, 1080, false},
                                                     {1000, 540, false},
                                                     {1302, 720, false},
                                                     {1920, 1081, false},
                                                     {640, 640, false}}) {
        const std::string png = engine::Image(c.width, c.height, 0x204060ff).encode_png();
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(message_for(folder.write(name + ".png", png)), c.passes ? "" : WRONG_FRAME)
            << name;
    }
}

TEST_F(LevelCoverCheckTest, AHeaderStatingAHugePictureIsAnsweredWithoutDecodingIt) {
    // A PNG signature and IHDR that claim a 16:9 picture of 3840 x 2160 pixels, and nothing else:
    // refused for its frame before any pixel is decoded.
    std::string png = test::fixture_text("covers/png_960x540.png").substr(0, 33);
    // PNG stores numbers with the high byte first, so 3840 becomes 00 00 0F 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    // Width sits at byte 16 and height at byte 20, after the 8-byte signature and the chunk's
    // length and type. The chunk's checksum is left as it was, so the expected answer relies on
    // the size being judged before the checksum matters.
    put32(16, 3840);
    put32(20, 2160);
    EXPECT_EQ(message_for(folder.write("huge.png", png)), WRONG_FRAME);
}

}  // namespace
}  // namespace velmora
