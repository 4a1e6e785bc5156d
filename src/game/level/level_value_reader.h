// Tolerant readers for members of level and object records, which may hold a value of any kind:
// a file from another player is outside data, and parsed numbers may be reals where whole numbers
// are meant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json.h"

namespace velmora {

class LevelValueReader final {
public:
    // The member, or nullptr when `record` is not an object or lacks it. A JSON null counts as
    // missing.
    static const engine::Json *member(const engine::Json &record, std::string_view key);
    // The same member, for a reader that owns the record and may take its parts.
    static engine::Json *member(engine::Json &record, std::string_view key);

    // Texts as they are; whole numbers in decimal, reals in their shortest round-trip form,
    // booleans as "true"/"false", lists and objects as compact canonical JSON; `missing` when the
    // value is absent.
    static std::string text_form(const engine::Json *value, std::string_view missing = "");
    // text_form() without a copy for a string: a view into the value, or into `storage` (which
    // must outlive the view) for anything else.
    static std::string_view text_view(const engine::Json *value, std::string &storage,
                                      std::string_view missing = "");

    // Whole numbers and reals; booleans, texts, lists and objects are not numbers.
    static bool is_number(const engine::Json *value);
    // The number as a real; nullopt when it is not a number.
    static std::optional<double> number(const engine::Json *value);
    static std::optional<double> finite_number(const engine::Json *value);

    // A whole number: ints as they are (saturated to the 64-bit signed range), reals cut toward
    // zero (saturated), anything else 0.
    static std::int64_t whole_number(const engine::Json *value);

    // True for `true` and for a non-zero number; false for everything else.
    static bool truthy(const engine::Json *value);
};

}  // namespace velmora
