/*
 * Converts between Unix seconds and fixed-form UTC text using integer arithmetic alone. Both
 * directions split the time into whole days and seconds of the day, and a pair of inverse
 * functions maps days to calendar dates. Formatting clamps its input, while parsing rejects
 * whatever is not a real date and time.
 */
#include "engine/io/utc_date.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day falls at the end of the year and month offsets need
    // no leap test.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days before dividing; the era's last day, 146096, becomes 145999 and
    // gives year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year, undoing the shift to March.
    y = std::int64_t(yoe) + era * 400 + (m <= 2);
}

bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table directly.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

}  // namespace

std::string utc_datetime_from_unix(std::int64_t unix_seconds) {
    static const std::int64_t FIRST = days_from_civil(0, 1, 1) * 86400;
    static const std::int64_t LAST = days_from_civil(9999, 12, 31) * 86400 + 86399;
    const std::int64_t t = std::clamp(unix_seconds, FIRST, LAST);
    std::int64_t days = t / 86400;
    std::int64_t rest = t % 86400;
    // Division truncates toward zero, so -1 gives day 0 and rest -1; this turns it into day -1 and
    // 86399, or 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civil_from_days(days, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(y), m, d,
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return text;
}

std::optional<std::int64_t> unix_from_utc_datetime(std::string_view text) {
    static constexpr std::string_view SHAPE = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != SHAPE.size()) return std::nullopt;
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (SHAPE[i] == 'd' ? !digit : text[i] != SHAPE[i]) return std::nullopt;
    }
    // Relies on the shape check above, which has proved that these positions hold digits.
    const auto number = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    // The month is tested first, so short-circuiting keeps a bad one away from the table lookup.
    if (month < 1 || month > 12 || day < 1 || unsigned(day) > days_in_month(year, unsigned(month)))
        return std::nullopt;
    // A leap second written as 60 is rejected.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return days_from_civil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 +
           minute * 60 + second;
}

}  // namespace engine
