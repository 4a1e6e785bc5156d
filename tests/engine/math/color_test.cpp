/*
 * Checks how colours are read from and written to hex text, and how they are read from packed
 * 24-bit integers. The reader returns an optional, so malformed text shows up as an empty result
 * instead of some fallback colour. Parsed colours are compared with ones built from 8-bit
 * channels, and a last test requires the integer and text readers to agree exactly.
 */
#include "engine/math/color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

using engine::Color;

TEST(Color, ParsesHexTexts) {
    struct Case {
        const char *text;
        Color expected;
    };
    // Short texts double every digit: "f80" reads as ff, 88, 00, and a fourth digit 8 becomes
    // alpha 88.
    for (auto [text, expected] : std::initializer_list<Case>{
             {"41e9ff", Color::from_rgba8(0x41, 0xe9, 0xff)},
             {"#41E9FF", Color::from_rgba8(0x41, 0xe9, 0xff)},
             {"10252fff", Color::from_rgba8(0x10, 0x25, 0x2f, 0xff)},
             {"#51e3ef80", Color::from_rgba8(0x51, 0xe3, 0xef, 0x80)},
             {"#00000000", Color(0, 0, 0, 0)},
             {"f80", Color::from_rgba8(0xff, 0x88, 0x00)},
             {"#f808", Color::from_rgba8(0xff, 0x88, 0x00, 0x88)},
         }) {
        auto parsed = Color::from_html(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_TRUE(parsed->is_equal_approx(expected)) << text;
    }
}

TEST(Color, RefusesMalformedTexts) {
    for (const char *text : {"", "#", "41e9f", "41e9fff", "#41e9ffx0", "zzzzzz", "41e9ff ",
                             " 41e9ff", "##41e9ff", "0x41e9ff", "41e9ff00aa"}) {
        EXPECT_FALSE(Color::from_html(text).has_value()) << text;
    }
}

TEST(Color, WritesLowerCaseHexRoundingAndClamping) {
    EXPECT_EQ(Color::from_html("#10252FFF")->to_html(), "10252fff");
    EXPECT_EQ(Color::from_html("41e9ff")->to_html(false), "41e9ff");
    // 1.5 clamps to ff, -0.2 clamps to 00, and 0.5 * 255 = 127.5 rounds up to 128, which is 80 in
    // hex.
    EXPECT_EQ(Color(1.5f, -0.2f, 0.5f, 1.0f).to_html(), "ff0080ff");
}

TEST(Color, ReadsA24BitValueAsItsHexTextReads) {
    // Exactly equal, not nearly: code that moves between the two forms must draw the same.
    struct Case {
        std::uint32_t rgb;
        const char *text;
    };
    // The last row fills the top byte yet expects plain 63f2b0, so bits above the low 24 must be
    // ignored.
    for (auto [rgb, text] : std::initializer_list<Case>{{0x41e9ff, "41e9ff"},
                                                        {0x000000, "000000"},
                                                        {0xffffff, "ffffff"},
                                                        {0x0b1c27, "0b1c27"},
                                                        {0x807f01, "807f01"},
                                                        {0xff000000u | 0x63f2b0, "63f2b0"}}) {
        EXPECT_EQ(Color::from_rgb24(rgb), *Color::from_html(text)) << text;
    }
    EXPECT_EQ(Color::from_rgb24(0x0b1c27, 0.94f), Color::from_html("0b1c27")->with_alpha(0.94f));
    static_assert(Color::from_rgb24(0xff0000) == Color(1, 0, 0, 1));
}
