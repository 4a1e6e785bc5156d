/*
 * Pins the exact bytes canonical_json and canonical_real write, and what parse_json accepts,
 * refuses or repairs. The writer must give one text per value: members sorted, reals always
 * recognisable as reals, and non-finite numbers as null. The parser reports through ok, value and
 * error instead of throwing, keeps ints apart from reals and limits nesting. Several tests send
 * the output of one side through the other, so a change to number formatting affects both.
 */
#include "engine/io/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using engine::canonical_json;
using engine::canonical_real;
using engine::Json;
using engine::JsonForm;
using engine::JsonReals;
using engine::parse_json;

// Expected texts were produced once by an independent writer (Python 3's json.dumps with
// sort_keys=True, ensure_ascii=False; the short column from json.dumps(float("%.13e" % x))).
TEST(CanonicalJson, RealsMatchTheReferenceWriter) {
    // round_trip has as few digits as still read back to the same double; short_form is rounded to
    // 14 significant digits.
    struct Case {
        double value;
        const char *round_trip;
        const char *short_form;
    };
    // The rows sit around the switch to exponents: 1e15 and 0.0001 are written in full, 1e16 and
    // 0.00001 are not. 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself
    // already becomes ...992. The short form of 0.1 + 0.2 drops the trailing 4 and ends as 0.3.
    const Case cases[] = {
        {1.0, "1.0", "1.0"},
        {0.1, "0.1", "0.1"},
        {1e-7, "1e-07", "1e-07"},
        {1e22, "1e+22", "1e+22"},
        {1e16, "1e+16", "1e+16"},
        {1e15, "1000000000000000.0", "1000000000000000.0"},
        {123456789.125, "123456789.125", "123456789.125"},
        {-0.0, "-0.0", "-0.0"},
        {0.0, "0.0", "0.0"},
        {5e-324, "5e-324", "4.9406564584125e-324"},  // 14 digits finer than a subnormal holds
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623e+308"},
        {0.0001, "0.0001", "0.0001"},
        {0.00001, "1e-05", "1e-05"},
        {2.5, "2.5", "2.5"},
        {100.0, "100.0", "100.0"},
        {1.0 / 3.0, "0.3333333333333333", "0.33333333333333"},
        {-2.5e-5, "-2.5e-05", "-2.5e-05"},
        {9007199254740993.0, "9007199254740992.0", "9007199254741000.0"},
        {0.1 + 0.2, "0.30000000000000004", "0.3"},
        {1234567890123456789.0, "1.2345678901234568e+18", "1.2345678901235e+18"},
        {12345.678901234567, "12345.678901234567", "12345.678901235"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canonical_real(c.value), c.round_trip) << c.round_trip;
        EXPECT_EQ(canonical_real(c.value, JsonReals::Short), c.short_form) << c.round_trip;
        // Documents use the round-trip form unless told otherwise.
        EXPECT_EQ(canonical_json(Json(c.value)), c.round_trip);
    }
}

TEST(CanonicalJson, RoundTripRealsReadBackAsTheSameRealAndNeverAsInts) {
    for (double value : {1.0, 0.1, 1e-7, 1e22, 1e15, -0.0, 5e-324, 1.0 / 3.0, 123456.0}) {
        const auto parsed = parse_json(canonical_real(value));
        ASSERT_TRUE(parsed.ok) << value;
        // The ".0" or the exponent in the text is what keeps 1.0 and 123456.0 from coming back as
        // ints.
        ASSERT_TRUE(parsed.value.is_number_float()) << value;
        const double back = parsed.value.get<double>();
        // Compares the bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof back), 0) << value;
    }
}

TEST(CanonicalJson, NonFiniteRealsAreWrittenAsNull) {
    // JSON has no notation for these values, so they cannot be read back as numbers.
    EXPECT_EQ(canonical_json(Json::array({std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity()})),
              "[null,null,null]");
}

// Members are listed out of order and include an empty object, an empty array, nested containers
// and the extreme 64-bit ints. Non-ASCII keys show how sorting treats them, and the string mixes
// characters that need escaping with 0x7F, which does not.
Json reference_document() {
    return Json{
        {"zeta", Json::array({1, 2.0, Json{{"é", true}, {"a", nullptr}}})},
        {"Ärger", "x\"y\\z\n\t\x01\x7f"},
        {"a", Json::object()},
        {"b", Json::array()},
        {"😀", -3},
        {"ä", std::numeric_limits<std::uint64_t>::max()},
        {"n", std::numeric_limits<std::int64_t>::min()},
        {"z", Json{{"y", Json::array({Json::array()})}, {"x", 0.5}}},
    };
}

TEST(CanonicalJson, DocumentsMatchTheReferenceWriterInEveryForm) {
    const Json doc = reference_document();
    // Keys sort by code point: "z" comes before the longer "zeta", and both before the accented
    // capital (U+00C4), its small form (U+00E4) and the emoji. Non-ASCII text is written as it is,
    // and of the two control bytes just 0x01 becomes an escape.
    EXPECT_EQ(canonical_json(doc, JsonForm::Compact),
              "{\"a\":{},\"b\":[],\"n\":-9223372036854775808,\"z\":{\"x\":0.5,\"y\":[[]]},"
              "\"zeta\":[1,2.0,{\"a\":null,\"é\":true}],\"Ärger\":\"x\\\"y\\\\z\\n\\t\\u0001\x7f\","
              "\"ä\":18446744073709551615,\"😀\":-3}");
    // Empty containers stay on one line as {} and [], a space follows each colon, and the text
    // ends without a line break.
    EXPECT_EQ(
        canonical_json(doc, JsonForm::Tabs),
        "{\n\t\"a\": {},\n\t\"b\": [],\n\t\"n\": -9223372036854775808,\n\t\"z\": {\n\t\t\"x\": "
        "0.5,\n\t\t\"y\": [\n\t\t\t[]\n\t\t]\n\t},\n\t\"zeta\": [\n\t\t1,\n\t\t2.0,\n\t\t{\n\t\t\t"
        "\"a\": null,\n\t\t\t\"é\": true\n\t\t}\n\t],\n\t\"Ärger\": "
        "\"x\\\"y\\\\z\\n\\t\\u0001\x7f\","
        "\n\t\"ä\": 18446744073709551615,\n\t\"😀\": -3\n}");
    // Differs from the tab form in the indentation alone.
    EXPECT_EQ(
        canonical_json(doc, JsonForm::TwoSpaces),
        "{\n  \"a\": {},\n  \"b\": [],\n  \"n\": -9223372036854775808,\n  \"z\": {\n    \"x\": "
        "0.5,\n    \"y\": [\n      []\n    ]\n  },\n  \"zeta\": [\n    1,\n    2.0,\n    {\n      "
        "\"a\": null,\n      \"é\": true\n    }\n  ],\n  \"Ärger\": "
        "\"x\\\"y\\\\z\\n\\t\\u0001\x7f\","
        "\n  \"ä\": 18446744073709551615,\n  \"😀\": -3\n}");
}

TEST(CanonicalJson, SameValueGivesTheSameBytesWhateverTheInputOrder) {
    // The two texts differ in member order and white space, at both object levels. Array elements
    // keep their order, since that is part of the value.
    const auto a = parse_json(R"({"b": [1, 2.5, {"y": 1, "x": 2}], "a": "t"})");
    const auto b = parse_json("{\"a\":\"t\",\n\"b\":[1,2.5,{\"x\":2,\"y\":1}]}");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(canonical_json(a.value, JsonForm::Tabs), canonical_json(b.value, JsonForm::Tabs));
    EXPECT_EQ(canonical_json(a.value), R"({"a":"t","b":[1,2.5,{"x":2,"y":1}]})");
}

TEST(CanonicalJson, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
    // 0xFF can never occur in UTF-8 and 0xC3 lacks its second byte; each turns into one U+FFFD (EF
    // BF BD), in the key as well as in the value.
    const Json value{{"k\xff", "a\xc3"}};
    EXPECT_EQ(canonical_json(value), "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD\"}");
}

TEST(ParseJson, KeepsIntsAndRealsApart) {
    struct Case {
        const char *text;
        Json::value_t type;
    };
    // A point or an exponent makes a real, even where the value is whole. Ints without a minus
    // sign are unsigned, which leaves room for values from 2^63 up that a signed 64-bit int cannot
    // hold.
    const Case cases[] = {
        {"3", Json::value_t::number_unsigned},
        {"-3", Json::value_t::number_integer},
        {"3.0", Json::value_t::number_float},
        {"3e0", Json::value_t::number_float},
        {"9223372036854775808", Json::value_t::number_unsigned},   // 2^63
        {"18446744073709551615", Json::value_t::number_unsigned},  // 2^64 - 1
        {"-9223372036854775808", Json::value_t::number_integer},
    };
    for (const Case &c : cases) {
        const auto parsed = parse_json(c.text);
        ASSERT_TRUE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.value.type(), c.type) << c.text;
        // Every text is written back unchanged except "3e0", recognised by its second character,
        // which becomes "3.0". For "3" that character is the terminating zero, so the access stays
        // within the string.
        EXPECT_EQ(canonical_json(parsed.value), c.text[1] == 'e' ? "3.0" : c.text) << c.text;
    }
    EXPECT_EQ(parse_json("9223372036854775808").value.get<std::uint64_t>(), 9223372036854775808ull);
}

TEST(ParseJson, IgnoresALeadingByteOrderMark) {
    const auto parsed = parse_json("\xEF\xBB\xBF{\"a\": 1}");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value["a"], 1);
    // One mark only: a text that still begins with one after it is no JSON.
    const auto twice = parse_json("\xEF\xBB\xBF\xEF\xBB\xBF{\"a\": 1}");
    EXPECT_FALSE(twice.ok);
    EXPECT_FALSE(twice.error.empty());
}

TEST(ParseJson, FailuresAreValuesNotExceptions) {
    // Besides broken syntax and trailing text, the list has 1e400, which is too large for a
    // double, and an escape for half of a surrogate pair, which stands for no character.
    for (const char *text :
         {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":1} x", "1e400", "\"\\ud800\""}) {
        const auto parsed = parse_json(text);
        EXPECT_FALSE(parsed.ok) << text;
        // After a failure the value is null, so no half-built document reaches a caller.
        EXPECT_TRUE(parsed.value.is_null()) << text;
        EXPECT_FALSE(parsed.error.empty()) << text;
    }
}

TEST(ParseJson, RefusesNestingBeyondTheLimitButNotBracketsInStrings) {
    // Gives depth opening brackets followed by as many closing ones: nested(2) is "[[]]", valid
    // JSON whose nesting is exactly its argument.
    const auto nested = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    // The default limit is inclusive: 128 levels pass and 129 do not. The second argument of
    // parse_json replaces it, as 5 does below.
    EXPECT_TRUE(parse_json(nested(128)).ok);
    EXPECT_FALSE(parse_json(nested(129)).ok);
    EXPECT_FALSE(parse_json(nested(10000)).ok);
    EXPECT_TRUE(parse_json(nested(5), 5).ok);
    EXPECT_FALSE(parse_json(nested(6), 5).ok);
    // Brackets and escaped quotes inside strings do not count.
    EXPECT_TRUE(parse_json("[\"" + std::string(500, '[') + "\\\"[[[\"]").ok);
}

TEST(ParseJson, ReplacesBytesThatAreNotUtf8InsteadOfFailing) {
    // 0xFF gives one replacement character, and the cut-off three-byte sequence E2 82 gives one
    // for both bytes. The literal is split before "b" because the compiler would otherwise read
    // that letter as another digit of the \xff escape.
    const auto parsed = parse_json(
        "{\"name\": \"a\xff"
        "b\xe2\x82\"}");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value["name"],
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
