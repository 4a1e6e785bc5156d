// UTC date-times in the stored form "YYYY-MM-DDTHH:MM:SS" (no zone, no fraction) and their
// conversion to and from Unix seconds, without the C library's time-zone state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Years outside 0..9999 are clamped to the first or last second of that range, so the text
// always has the fixed form.
std::string utc_datetime_from_unix(std::int64_t unix_seconds);
// nullopt unless `text` is exactly the stored form with a real calendar date and a time of day
// 00:00:00..23:59:59.
std::optional<std::int64_t> unix_from_utc_datetime(std::string_view text);

}  // namespace engine
