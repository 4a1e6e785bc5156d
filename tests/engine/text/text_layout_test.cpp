/*
 * Checks text layout from shaping through line breaking and ellipsis to alignment, using the
 * system's default font and its fallback faces. Expected widths are measured with width_of instead
 * of being written as numbers, so the tests hold whatever the font's metrics are. Most tests build
 * one TextLayout and then inspect its lines, whose glyphs are in visual order from left to right
 * and whose start, end and cluster values are byte offsets into the UTF-8 text.
 */
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/text/system_fonts.h"

using namespace engine;

namespace {

std::shared_ptr<const Font> font() {
    return SystemFonts::default_font();
}

// Repeated families collapse in the set, so equality with a one-element set means that every glyph
// came from that family.
std::set<std::string> families_of(const TextLayout &layout) {
    std::set<std::string> out;
    for (const auto &line : layout.lines())
        for (const auto &g : line.glyphs) out.insert(g.face->family());
    return out;
}

// Returns the source bytes of the line. An added ellipsis is not among them, and a space at a wrap
// stays in while a hard line break does not.
std::string line_text(const TextLayout &layout, int i) {
    const auto &line = layout.lines()[size_t(i)];
    return layout.shaped()->text().substr(line.start, line.end - line.start);
}

// No width limit is set, so this is the natural width of the text and can serve as a ruler for the
// limits in the tests below.
float width_of(const std::string &text, float size) {
    TextLayoutOptions options;
    options.size = size;
    return TextLayout(text, font(), options).width();
}

TextLayoutOptions wrapped(float size, float width, TextBreakMode mode) {
    TextLayoutOptions options;
    options.size = size;
    options.width = width;
    options.break_mode = mode;
    return options;
}

}  // namespace

TEST(TextShaping, ScriptsTakeTheirFallbackFaces) {
    ASSERT_TRUE(font());
    struct Case {
        const char *text;
        const char *family;
    };
    for (auto [text, family] : std::initializer_list<Case>{
             {"مرحبا", "Noto Naskh Arabic"},
             {"नमस्ते", "Noto Sans Devanagari"},
             {"ქართული", "Noto Sans Georgian"},
             {"שלום", "Noto Sans Hebrew"},
             {"日本語", "Noto Sans CJK SC"},
             {"Straße", "Noto Sans"},
         }) {
        TextLayout layout(text, font(), TextLayoutOptions{});
        EXPECT_EQ(families_of(layout), std::set<std::string>{family}) << text;
        // The family alone is not enough: a face can be chosen and still lack one of the glyphs.
        EXPECT_FALSE(layout.shaped()->has_missing_glyphs()) << text;
    }
}

TEST(TextShaping, InterfaceSymbolsAllHaveAFace) {
    // Signs the screens draw as text: separators, dashes, arrows, keys of the on-screen keyboard.
    ASSERT_TRUE(font());
    for (const char *sign :
         {"·", "–", "—", "…", "•", "↑", "←", "↓", "→", "−", "×", "’", "≡", "␣", "⌫", "│", "ç"}) {
        TextLayout layout(sign, font(), TextLayoutOptions{});
        // A sign can have a glyph and still take no room, so the width is checked too.
        EXPECT_FALSE(layout.shaped()->has_missing_glyphs()) << sign;
        EXPECT_GT(layout.width(), 0.0f) << sign;
    }
}

TEST(TextShaping, ArabicRunsRightToLeftWithLatinInsideLeftToRight) {
    // "مرحبا abc" : the paragraph is right to left; the Latin word keeps its own order and sits
    // at the visual left, after the Arabic word in reading order.
    const std::string text = "مرحبا abc";
    // No direction is passed, so the layout takes it from the text, which starts with an Arabic
    // letter.
    TextLayout layout(text, font(), TextLayoutOptions{});
    ASSERT_EQ(layout.line_count(), 1);
    const auto &line = layout.lines()[0];
    EXPECT_TRUE(line.rtl);
    // The five Arabic letters take two bytes each, so the space is at byte 10 and "abc" starts at
    // 11. Clusters from 11 up are Latin, those below 10 Arabic, and the space falls in neither
    // list.
    const uint32_t abc = uint32_t(text.find("abc"));
    std::vector<uint32_t> latin, arabic;
    for (const auto &g : line.glyphs) {
        if (g.cluster >= abc)
            latin.push_back(g.cluster);
        else if (g.cluster < abc - 1)
            arabic.push_back(g.cluster);
    }
    ASSERT_EQ(latin.size(), 3u);
    EXPECT_TRUE(std::is_sorted(latin.begin(), latin.end()));
    ASSERT_FALSE(arabic.empty());
    // Walking the glyphs from left to right, Arabic clusters must fall, so the check runs over the
    // reversed list.
    EXPECT_TRUE(std::is_sorted(arabic.rbegin(), arabic.rend()));
    // Visual order: "abc" leftmost, the first Arabic letter rightmost.
    EXPECT_EQ(line.glyphs.front().cluster, abc);
    EXPECT_EQ(line.glyphs.back().cluster, 0u);
}

TEST(TextShaping, ForcedLeftToRightKeepsArabicWordsInReadingOrderLeftToRight) {
    // The fourth argument fixes the paragraph direction instead of leaving it to the text.
    TextLayout layout("abc مرحبا", font(), TextLayoutOptions{}, TextDirection::LeftToRight);
    ASSERT_EQ(layout.line_count(), 1);
    EXPECT_FALSE(layout.lines()[0].rtl);
    EXPECT_EQ(layout.lines()[0].glyphs.front().cluster, 0u);
}

TEST(TextShaping, CodePointNoFaceHasIsReportedMissing) {
    // U+10FFFD is a private use code point with no standard character. The "a" before it has a
    // glyph, so a single missing one is enough to set the flag.
    TextLayout layout("a\U0010FFFD", font(), TextLayoutOptions{});
    EXPECT_TRUE(layout.shaped()->has_missing_glyphs());
}

TEST(TextShaping, MalformedUtf8DoesNotStopLayout) {
    // The byte 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that the end of the
    // string cuts off. The bad bytes must still add width after "ok" rather than vanish.
    TextLayout layout(std::string("ok\xff\xc3"), font(), TextLayoutOptions{});
    EXPECT_EQ(layout.line_count(), 1);
    EXPECT_GT(layout.width(), width_of("ok", 16));
}

TEST(TextLayoutBreaking, WidthsScaleWithSizeWithoutReshaping) {
    // Both layouts share this one shaped text; only the size in the options changes, and 40 / 10
    // gives the factor 4.
    auto shaped = std::make_shared<ShapedText>("Geschwindigkeitsbegrenzung", font());
    TextLayoutOptions options;
    options.size = 10;
    float at10 = TextLayout(shaped, options).width();
    options.size = 40;
    EXPECT_NEAR(TextLayout(shaped, options).width(), at10 * 4, 0.01);
}

TEST(TextLayoutBreaking, WordModeOverflowsAndSmartModeCutsALongWord) {
    // "aaaa" then a twelve-letter word on a line that fits six of its letters.
    const float size = 20;
    // The extra 0.5 added to this width below keeps rounding from pushing out the sixth letter,
    // yet is too little for a seventh.
    const float six = width_of("bbbbbb", size);
    TextLayout word("aaaa bbbbbbbbbbbb", font(), wrapped(size, six + 0.5f, TextBreakMode::Word));
    ASSERT_EQ(word.line_count(), 2);
    EXPECT_EQ(line_text(word, 0), "aaaa ");
    EXPECT_EQ(line_text(word, 1), "bbbbbbbbbbbb");
    // Word mode does not cut inside a word, so the second line runs past the limit.
    EXPECT_GT(word.width(), six + 0.5f);

    TextLayout smart("aaaa bbbbbbbbbbbb", font(),
                     wrapped(size, six + 0.5f, TextBreakMode::WordSmart));
    // The long word still starts on its own line and is then cut into 6 + 6 letters, which gives
    // three lines.
    ASSERT_EQ(smart.line_count(), 3);
    EXPECT_EQ(line_text(smart, 0), "aaaa ");
    EXPECT_EQ(line_text(smart, 1), "bbbbbb");
    EXPECT_EQ(line_text(smart, 2), "bbbbbb");
    EXPECT_LE(smart.width(), six + 0.5f);
}

TEST(TextLayoutBreaking, ThaiBreaksBetweenWordsWithoutSpaces) {
    // Two Thai words written together; the line fits the first word only.
    const float size = 20;
    const float first = width_of("สวัสดี", size);
    TextLayout layout("สวัสดีครับ", font(), wrapped(size, first + 0.5f, TextBreakMode::Word));
    // Thai puts no space between these words, so a breaker that looked only for spaces would leave
    // one line.
    ASSERT_EQ(layout.line_count(), 2);
    EXPECT_EQ(line_text(layout, 0), "สวัสดี");
    EXPECT_EQ(line_text(layout, 1), "ครับ");
}

TEST(TextLayoutBreaking, HardBreaksStartNewLinesAndHeightsStack) {
    TextLayoutOptions options;
    options.size = 20;
    options.line_spacing = 3;
    TextLayout layout("one\ntwo\r\n\nfour", font(), options);
    // "\r\n" is one break and the "\n" after it makes an empty line: "one", "two", "", "four".
    // Counting "\r" and "\n" apart would give five.
    ASSERT_EQ(layout.line_count(), 4);
    EXPECT_EQ(line_text(layout, 1), "two");
    EXPECT_EQ(line_text(layout, 2), "");
    const float line = font()->height(20);
    // Spacing goes between lines only, so four lines have three gaps of 3. The empty line has full
    // height, which puts the top of the fourth line at three whole steps.
    EXPECT_NEAR(layout.height(), 4 * line + 3 * 3, 0.01);
    EXPECT_NEAR(layout.lines()[3].top, 3 * (line + 3), 0.01);
}

TEST(TextLayoutEllipsis, CutsAtTheLastGraphemeThatFitsWithTheEllipsis) {
    const float size = 16;
    const float ellipsis = width_of("\u2026", size);
    struct Case {
        TextOverrun overrun;
        float room;  // width of the text kept, before the ellipsis
        const char *kept;
    };
    // With 0.2 to spare the "b" fits; with 0.2 too little it goes, and the space before it goes as
    // well. The word mode has the same room as the first case but drops the "b", since it is only
    // part of "brown".
    for (auto [overrun, kept_width, kept] : std::initializer_list<Case>{
             {TextOverrun::Ellipsis, width_of("The quick b", size) + 0.2f, "The quick b"},
             {TextOverrun::Ellipsis, width_of("The quick b", size) - 0.2f, "The quick"},
             {TextOverrun::WordEllipsis, width_of("The quick b", size) + 0.2f, "The quick"},
         }) {
        TextLayoutOptions options;
        options.size = size;
        // The ellipsis takes its share of the width, so exactly kept_width remains for the text.
        options.width = kept_width + ellipsis;
        options.overrun = overrun;
        TextLayout layout("The quick brown fox", font(), options);
        ASSERT_EQ(layout.line_count(), 1);
        EXPECT_EQ(line_text(layout, 0), kept);
        EXPECT_TRUE(layout.lines()[0].ellipsis);
        EXPECT_TRUE(layout.truncated());
        EXPECT_LE(layout.width(), options.width + 0.001f);
        // The ellipsis follows the kept text directly: a leftover space would make the line wider
        // than this sum.
        EXPECT_NEAR(layout.width(), width_of(kept, size) + ellipsis, 0.01) << kept;
    }
}

TEST(TextLayoutEllipsis, TextThatFitsIsLeftWhole) {
    TextLayoutOptions options;
    options.size = 16;
    options.width = width_of("The quick", 16) + 1;
    options.overrun = TextOverrun::Ellipsis;
    TextLayout layout("The quick", font(), options);
    EXPECT_FALSE(layout.truncated());
    // Nine characters, the space included, give nine glyphs; an added ellipsis or a dropped letter
    // would change the count.
    EXPECT_EQ(layout.lines()[0].glyphs.size(), 9u);
}

TEST(TextLayoutEllipsis, LineLimitEndsTheLastKeptLineWithAnEllipsis) {
    auto options = wrapped(16, width_of("alpha beta", 16) + 0.5f, TextBreakMode::Word);
    options.max_lines = 2;
    options.overrun = TextOverrun::Ellipsis;
    TextLayout layout("alpha beta gamma delta epsilon", font(), options);
    ASSERT_EQ(layout.line_count(), 2);
    // Only the line where the text is cut off gets the ellipsis. The first line is also followed
    // by more text, but that text continues on the next line.
    EXPECT_TRUE(layout.lines()[1].ellipsis);
    EXPECT_FALSE(layout.lines()[0].ellipsis);
    // The ellipsis counts towards the limit, so the last line has to give up text to make room for
    // it.
    EXPECT_LE(layout.lines()[1].width, options.width + 0.001f);
}

TEST(TextLayoutAlignment, LinesAlignInsideTheWidth) {
    struct Case {
        HorizontalAlignment alignment;
        float factor;
    };
    const float w = width_of("abc", 20);
    for (auto [alignment, factor] : std::initializer_list<Case>{{HorizontalAlignment::Left, 0},
                                                                {HorizontalAlignment::Center, 0.5f},
                                                                {HorizontalAlignment::Right, 1}}) {
        TextLayoutOptions options;
        options.size = 20;
        options.width = 200;
        options.alignment = alignment;
        TextLayout layout("abc", font(), options);
        // The factor is the share of free space left of the text. If "abc" were 40 wide, 160 would
        // be free and x would be 0, 80 and 160.
        EXPECT_NEAR(layout.lines()[0].x, (200 - w) * factor, 0.01);
    }
}
