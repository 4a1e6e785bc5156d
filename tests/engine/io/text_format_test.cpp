/*
 * Pins the conversion between Unix seconds and UTC date texts, and the filling of printf-like
 * patterns by safe_format. Date cases run in both directions, which must agree. The formatting
 * tests also feed wrong patterns and mismatched arguments, where the parts that cannot be filled
 * must come out unchanged.
 */
#include "engine/io/safe_format.h"
#include "engine/io/utc_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace engine;

TEST(UtcDate, ConvertsBothWaysOnKnownInstants) {
    struct Case {
        std::int64_t unix;
        const char *text;
    };
    // Values checked against Python's calendar.timegm.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00"},
        {951868799, "2000-02-29T23:59:59"},
        {2147483648, "2038-01-19T03:14:08"},
        {-1, "1969-12-31T23:59:59"},
        {253402300799, "9999-12-31T23:59:59"},
        {1709296245, "2024-03-01T12:30:45"},
        {-62167219200, "0000-01-01T00:00:00"},
    };
    // The rows sit on edges: 2147483648 is one more than a signed 32-bit count holds, and -1 must
    // step back a whole day and land on its last second rather than round towards the epoch.
    for (const Case &c : cases) {
        EXPECT_EQ(utc_datetime_from_unix(c.unix), c.text);
        EXPECT_EQ(unix_from_utc_datetime(c.text), c.unix) << c.text;
    }
    // Instants outside the years 0000 to 9999 are clamped to the nearest end, since the text has
    // only four digits for the year.
    EXPECT_EQ(utc_datetime_from_unix(std::numeric_limits<std::int64_t>::max()),
              "9999-12-31T23:59:59");
    EXPECT_EQ(utc_datetime_from_unix(std::numeric_limits<std::int64_t>::min()),
              "0000-01-01T00:00:00");
}

TEST(UtcDate, RefusesAnythingButTheExactForm) {
    for (const char *text :
         {"", "2024-03-01 12:30:45", "2024-03-01T12:30:45Z", "2024-03-01T12:30:45.5",
          "2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-00-10T00:00:00",
          "2024-04-31T00:00:00", "2024-03-01T24:00:00", "2024-03-01T12:60:00",
          "2024-03-01T12:30:60", "+024-03-01T12:30:45", "2024-3-01T12:30:45"}) {
        EXPECT_EQ(unix_from_utc_datetime(text), std::nullopt) << text;
    }
    // Counterpart of the refused 2023-02-29: the day is valid in a leap year.
    EXPECT_TRUE(unix_from_utc_datetime("2024-02-29T00:00:00").has_value());
}

TEST(SafeFormat, FillsTheKnownDirectives) {
    EXPECT_EQ(safe_format("%d CONTROLLERS READY", {3}), "3 CONTROLLERS READY");
    EXPECT_EQ(safe_format("BONUS B%d", {1}), "BONUS B1");
    EXPECT_EQ(safe_format("%02d:%02d.%03d", {1, 5, 7}), "01:05.007");
    // The sign counts towards the width, so -5 in three places is -05. The next case shows that a
    // longer number is not cut.
    EXPECT_EQ(safe_format("%03d", {-5}), "-05");
    EXPECT_EQ(safe_format("%03d", {12345}), "12345");
    EXPECT_EQ(safe_format("Unable to write %s: %s", {"a.json", "No space"}),
              "Unable to write a.json: No space");
    EXPECT_EQ(safe_format("100%% of %s", {"it"}), "100% of it");
    EXPECT_EQ(safe_format("%s|%s|%s", {7, 0.5, std::string("t")}), "7|0.5|t");
}

TEST(SafeFormat, AWrongTemplateNeverCrashesOrReadsPastItsArguments) {
    struct Case {
        const char *pattern;
        std::vector<FormatArg> args;
        const char *shown;
    };
    const Case cases[] = {
        {"%s and %s", {"x"}, "x and %s"},  // one argument short
        {"%d", {}, "%d"},
        {"%d%%%", {3}, "3%%"},                 // a lone percent at the end stays
        {"%x %n %p %s", {"a"}, "%x %n %p a"},  // unknown directives stay and take no argument
        {"%", {"x"}, "%"},
        {"%05", {1}, "%05"},
        {"%123d", {1}, "%123d"},  // widths beyond two digits are not directives
        {"%s", {"x", "extra"}, "x"},
    };
    // In "%d%%%" the 3 fills %d, the next two percents make one, and the last stays, which gives
    // "3%%".
    for (const Case &c : cases) EXPECT_EQ(safe_format(c.pattern, c.args), c.shown) << c.pattern;
}

TEST(SafeFormat, IntegerDirectiveToleratesRealsAndTexts) {
    EXPECT_EQ(safe_format("%d", {2.9}), "2");
    // The fraction is dropped towards zero; rounding down would give -3.
    EXPECT_EQ(safe_format("%d", {-2.9}), "-2");
    EXPECT_EQ(safe_format("%d", {std::nan("")}), "0");
    // A real too large for an integer gives 0, as NaN does.
    EXPECT_EQ(safe_format("%d", {1e300}), "0");
    EXPECT_EQ(safe_format("%02d", {"seven"}), "seven");
}

}  // namespace
