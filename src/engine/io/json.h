// JSON values, a bounded parser that keeps ints and reals apart, and the canonical writer whose
// bytes stored digests and file names depend on.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

// Objects keep their members in a std::map, so iteration is in UTF-8 byte order, which is
// code-point order.
using Json = nlohmann::json;

// Outside texts (server replies, shared levels, the clipboard) are refused beyond this nesting.
inline constexpr int JSON_DEFAULT_MAX_DEPTH = 128;

// A parse that failed carries `ok == false`, a null `value` and a short English `error`; callers
// decide what a failure means (most turn it into an empty object).
struct JsonParseResult {
    bool ok = false;
    Json value;
    std::string error;
};

// Parses one JSON text. One leading UTF-8 byte-order mark is skipped (a second one fails the
// parse); integers stay integers
// (signed 64-bit, or unsigned 64-bit above INT64_MAX), numbers with a fraction or exponent are
// reals; bytes that are not UTF-8 inside strings become U+FFFD instead of failing the parse; a
// text nested deeper than `max_depth` arrays/objects fails. Never throws.
JsonParseResult parse_json(std::string_view text, int max_depth = JSON_DEFAULT_MAX_DEPTH);
// Whether parse_json() would accept the text's nesting (brackets inside strings do not count).
bool json_nesting_within(std::string_view text, int max_depth = JSON_DEFAULT_MAX_DEPTH);

enum class JsonForm {
    Compact,    // no whitespace between tokens
    Tabs,       // one tab per level, "key": value, one member per line
    TwoSpaces,  // as Tabs with two spaces per level
};

enum class JsonReals {
    // Shortest text that reads back as the same double.
    RoundTrip,
    // Rounded to 14 significant digits: stable under last-bit noise from float arithmetic.
    Short,
};

// The canonical text of `value`. Keys are written in code-point order; ints as ints; reals as
// digits laid out in fixed notation when the decimal exponent lies in [-4, 16) (a whole real keeps
// ".0" so it reads back as a real) and as d.ddde+XX otherwise; NaN and infinities (which JSON
// cannot hold) are written as null. Strings are UTF-8 with only '"', '\' and controls escaped;
// bytes that are not UTF-8 are written as U+FFFD. Empty arrays and objects are "[]" and "{}" in
// every form. These bytes must never change: stored hashes are taken over them.
std::string canonical_json(const Json &value, JsonForm form = JsonForm::Compact,
                           JsonReals reals = JsonReals::RoundTrip);
// canonical_json() written at the end of `out`, for texts built or hashed piece by piece.
void append_canonical_json(std::string &out, const Json &value, JsonForm form = JsonForm::Compact,
                           JsonReals reals = JsonReals::RoundTrip);

// One real as the canonical writer writes it.
// The text of `object[key]`, or "" when `object` is no object or the member is absent or not a
// string: the lenient read of hand-editable stores and server replies.
std::string json_text(const Json &object, std::string_view key);

std::string canonical_real(double value, JsonReals reals = JsonReals::RoundTrip);

}  // namespace engine
