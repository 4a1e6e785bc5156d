/*
 * Checks the UTF-8 text helpers: counting, cutting, repairing, trimming, case mapping, character
 * classes, white space, natural ordering and whole-text patterns. The helpers take and return byte
 * strings, but the tests expect them to work on code points and to treat broken bytes in a defined
 * way instead of failing. Most tests run a table of inputs and expected results. Non-ASCII text is
 * often written as byte escapes, so the exact encoding under test is visible.
 */
#include "engine/io/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace engine;

TEST(Unicode, LengthAndCutCountCodePointsAndNeverSplitASequence) {
    struct Case {
        const char *text;
        std::size_t length;
        std::size_t cut;
        const char *cut_text;
    };
    // A hex escape takes as many hex digits as follow it, so "\xFF" and "b" must stay separate
    // literals; joined, the b would become part of the escape.
    const Case cases[] = {
        {"", 0, 3, ""},
        {"abc", 3, 2, "ab"},
        {"h\xC3\xA9llo", 5, 2, "h\xC3\xA9"},                 // é is two bytes
        {"\xF0\x9F\x98\x80x", 2, 1, "\xF0\x9F\x98\x80"},     // an emoji is four bytes
        {"\xE6\x97\xA5\xE6\x9C\xAC", 2, 1, "\xE6\x97\xA5"},  // CJK
        {"a\xFF"
         "b",
         3, 2, "a\xEF\xBF\xBD"},                   // a stray byte is one character
        {"a\xF0\x9F\x98", 2, 5, "a\xEF\xBF\xBD"},  // a truncated sequence is one too
    };
    for (const Case &c : cases) {
        EXPECT_EQ(utf8_length(c.text), c.length) << c.text;
        // Cutting also repairs: the truncated emoji comes back as U+FFFD although the limit of 5
        // exceeds the length of 2, so a text that needs no shortening can still change.
        EXPECT_EQ(utf8_cut(c.text, c.cut), c.cut_text) << c.text;
    }
}

TEST(Unicode, SanitizeReplacesEachMaximalIllFormedSubsequence) {
    struct Case {
        std::string text;
        std::string clean;
    };
    const std::string R = "\xEF\xBF\xBD";
    // One replacement stands for the longest start of a valid sequence. E2 82 could begin one, so
    // the pair gives a single mark, while A0 may not follow ED, so each of those three bytes gets
    // its own. In the last row the second F0 cannot continue the first sequence, so the emoji
    // after it survives.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xEF\xBF\xBD", R},                  // a genuine U+FFFD stays valid
        {"\xC0\xAF", R + R},                  // overlong lead bytes are never valid
        {"\xED\xA0\x80", R + R + R},          // an encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xE2\x82x", R + "x"},               // truncated three-byte sequence
        {"\xF0\x9F\x98"
         "\xF0\x9F\x98\x80",
         R + "\xF0\x9F\x98\x80"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sanitize_utf8(c.text), c.clean) << c.text;
        // Valid means exactly that sanitizing changes nothing, which ties the two functions
        // together on the same rows.
        EXPECT_EQ(is_valid_utf8(c.text), c.text == c.clean) << c.text;
    }
}

TEST(Unicode, TrimRemovesOnlyCodesUpTo32) {
    // Codes 1 and 31 at the ends go along with the ordinary white space, while the space inside
    // the text stays.
    EXPECT_EQ(trim_text(" \t\r\n\x01 Ab c\x1f "), "Ab c");
    // A no-break space and an ideographic space are not trimmed.
    EXPECT_EQ(trim_text("\xC2\xA0x\xE3\x80\x80"), "\xC2\xA0x\xE3\x80\x80");
    EXPECT_EQ(trim_text("   "), "");
}

TEST(Unicode, CaseMappingIsFullUnicode) {
    struct Case {
        const char *text;
        const char *lower;
        const char *upper;
    };
    const Case cases[] = {
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // Été
        {"Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e",
         "STRASSE"},  // ß upper-cases to SS
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",
         "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},  // final sigma
        {"abc123", "abc123", "ABC123"},
    };
    for (const Case &c : cases) {
        // The capital sigma at the end of the word becomes the final form CF 82, not CF 83, so
        // lower-casing must look at the neighbouring letters and not map each code point alone.
        EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
        // The result may have more characters than the input: the six of "Straße" become seven.
        EXPECT_EQ(to_upper(c.text), c.upper) << c.text;
    }
    // Locale-aware upper case: Turkish dotted capital I.
    EXPECT_EQ(to_upper("istanbul", "tr"), "\xC4\xB0STANBUL");
    // Without a locale the plain mapping applies, and the Turkish one from the call before does
    // not linger.
    EXPECT_EQ(to_upper("istanbul"), "ISTANBUL");
}

TEST(Unicode, CategoriesZAndCf) {
    for (char32_t c : {U' ', U'\u00A0', U'\u2028', U'\u2029', U'\u3000'})
        EXPECT_TRUE(is_separator(c));
    for (char32_t c : {U'\u200B', U'\u200D', U'\uFEFF', U'\u00AD'})
        EXPECT_TRUE(is_format_character(c));
    // A tab is a control character, so it belongs to neither class; collapse_whitespace has to
    // treat it separately.
    for (char32_t c : {U'a', U'\t', U'_'}) {
        EXPECT_FALSE(is_separator(c));
        EXPECT_FALSE(is_format_character(c));
    }
}

TEST(Unicode, CollapseMergesWhiteSpaceSeparatorsAndFormatCharacters) {
    struct Case {
        const char *text;
        const char *collapsed;
    };
    const Case cases[] = {
        {"  a  b ", "a b"},
        {"a\t\n\xC2\xA0\xE2\x80\x8B"
         "b",
         "a b"},  // tab, line feed, NBSP, zero-width space
        {"\xE2\x80\x8B\xE2\x80\x8B", ""},
        {"x\xE3\x80\x80y", "x y"},
    };
    // Runs at either end vanish instead of becoming a space, so a text of two zero-width spaces
    // collapses to nothing.
    for (const Case &c : cases) EXPECT_EQ(collapse_whitespace(c.text), c.collapsed) << c.text;
}

TEST(Unicode, StripControlsRemovesCodesBelow32OrTurnsChosenOnesIntoSpaces) {
    // The literal is split after \x01 because the b that follows is a hex digit.
    EXPECT_EQ(strip_controls("a\x01"
                             "b\nc\r\td"),
              "abcd");
    // Each chosen control becomes its own space, so "\r\t" leaves two. The \x01 is not in the list
    // and is still removed.
    EXPECT_EQ(strip_controls("a\x01"
                             "b\nc\r\td",
                             "\n\r\t"),
              "ab c  d");
    // The two bytes of é are above 127 and must not be mistaken for controls, as could happen if
    // they were compared as signed chars.
    EXPECT_EQ(strip_controls("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(Unicode, NaturalOrderIgnoresCaseAndComparesDigitRunsAsNumbers) {
    std::vector<std::string> names = {"Level 10",
                                      "level 9",
                                      "Level 1",
                                      "alpha",
                                      "Beta",
                                      "level 010b",
                                      "level 10a",
                                      "\xC3\x89"
                                      "cole"};
    std::stable_sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        // 010 counts as 10, so "level 10a" and "level 010b" are decided by the letters after the
        // number, and "Level 10", which ends there, comes before both. The accented É sorts by its
        // code point, after the plain letters.
        return natural_compare_nocase(a, b) < 0;
    });
    const std::vector<std::string> expected = {"alpha",
                                               "Beta",
                                               "Level 1",
                                               "level 9",
                                               "Level 10",
                                               "level 10a",
                                               "level 010b",
                                               "\xC3\x89"
                                               "cole"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(natural_compare_nocase("ABC", "abc"), 0);
    // These numbers do not fit in 64 bits, so digit runs cannot be compared by converting them to
    // an integer. Comparing them as plain text would put the 1 before the 9 and give the opposite
    // answer.
    EXPECT_EQ(natural_compare_nocase("x99999999999999999999999", "x100000000000000000000000"), -1);
    EXPECT_EQ(natural_compare_nocase("a", "a1"), -1);
}

TEST(Unicode, PatternMustMatchTheWholeText) {
    const char *link = "^[A-Za-z0-9_-]{1,40}$";
    struct Case {
        const char *text;
        bool matches;
    };
    const Case cases[] = {
        {"door-a", true},
        {"portal_1", true},
        {"", false},
        {"a b", false},
        {"caf\xC3\xA9", false},
        {"x\n", false},
        {"0123456789012345678901234567890123456789", true},
        {"01234567890123456789012345678901234567890", false},
    };
    // The digit rows have 40 and 41 characters, either side of the limit. The "x\n" row matters
    // because in many regex dialects $ also matches before a final line feed.
    for (const Case &c : cases) EXPECT_EQ(matches_pattern(c.text, link), c.matches) << c.text;
    // Here b* matches nothing, then a, any character and c cover the whole text.
    EXPECT_TRUE(matches_pattern("abc", "b*a.c"));  // unanchored patterns still match whole texts
    EXPECT_FALSE(matches_pattern("xabc", "abc"));
    // A pattern that cannot be compiled matches nothing instead of raising an error.
    EXPECT_FALSE(matches_pattern("abc", "([a-"));  // does not compile
}

}  // namespace
