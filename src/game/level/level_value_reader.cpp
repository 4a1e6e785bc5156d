/*
 * Converts a JSON member of unknown kind into a text, a number or a flag. Callers first look the
 * member up and then hand the resulting pointer on, so a null pointer stands for an absent member
 * and each conversion tests for it before touching the value. The conversions also check the
 * stored kind before a typed read, because a mismatched read would throw.
 */
#include "game/level/level_value_reader.h"

#include <cmath>
#include <limits>
#include <utility>

namespace velmora {

const engine::Json *LevelValueReader::member(const engine::Json &record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

engine::Json *LevelValueReader::member(engine::Json &record, std::string_view key) {
    // as_const selects the const overload; without it this function would call itself. The cast is
    // sound because the record came in non-const.
    return const_cast<engine::Json *>(member(std::as_const(record), key));
}

std::string LevelValueReader::text_form(const engine::Json *value, std::string_view missing) {
    if (!value) return std::string(missing);
    switch (value->type()) {
        case engine::Json::value_t::string:
            return value->get_ref<const std::string &>();
        case engine::Json::value_t::boolean:
            return value->get<bool>() ? "true" : "false";
        case engine::Json::value_t::number_integer:
            return std::to_string(value->get<std::int64_t>());
        case engine::Json::value_t::number_unsigned:
            return std::to_string(value->get<std::uint64_t>());
        case engine::Json::value_t::number_float:
            return engine::canonical_real(value->get<double>());
        default:
            return engine::canonical_json(*value);
    }
}

std::string_view LevelValueReader::text_view(const engine::Json *value, std::string &storage,
                                             std::string_view missing) {
    // The view points into the JSON value, so it ends when that value is changed or destroyed;
    // `storage` stays untouched.
    if (value && value->is_string()) return value->get_ref<const std::string &>();
    storage = text_form(value, missing);
    return storage;
}

bool LevelValueReader::is_number(const engine::Json *value) {
    return value && value->is_number();
}

std::optional<double> LevelValueReader::number(const engine::Json *value) {
    if (!is_number(value)) return std::nullopt;
    return value->get<double>();
}

std::optional<double> LevelValueReader::finite_number(const engine::Json *value) {
    std::optional<double> n = number(value);
    if (n && !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::int64_t LevelValueReader::whole_number(const engine::Json *value) {
    if (!value) return 0;
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    // is_number_integer() is also true for unsigned values, so this branch comes first; otherwise
    // 2^63 would turn negative instead of giving MAX.
    if (value->is_number_unsigned()) {
        std::uint64_t u = value->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(MAX) ? MAX : static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double d = std::trunc(value->get<double>());
        // NaN fails both range comparisons below, and casting it would be undefined.
        if (std::isnan(d)) return 0;
        // 2^63 is exactly representable; anything at or above it saturates.
        if (d >= 9223372036854775808.0) return MAX;
        if (d <= -9223372036854775808.0) return MIN;
        // In range by now, so the cast is defined: -2.7 was cut to -2.0 and gives -2.
        return static_cast<std::int64_t>(d);
    }
    return 0;
}

bool LevelValueReader::truthy(const engine::Json *value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    return false;
}

}  // namespace velmora
