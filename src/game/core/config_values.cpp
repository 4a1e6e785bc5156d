/*
 * Reads typed values from a config file in two layers. The read_ functions look up a section and
 * key and return the fallback when nothing is stored; otherwise they pass the value to the
 * matching to_ function. Those try the variant's own kind first, then convert the other kinds, and
 * return the fallback when no conversion fits. Ranges are left to the caller.
 */
#include "game/core/config_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmora::config_values {

namespace {

// Accepts a number only when it uses up the whole text, so "0.5" parses and "0.5x" does not.
// strtod also takes "nan" and "inf", so callers that need a finite value must test for it. `out`
// is written on success only.
bool parse_real(const std::string &text, double &out) {
    if (text.empty()) return false;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    out = value;
    return true;
}

}  // namespace

bool to_bool(const engine::Variant &value, bool fallback) {
    if (const bool *b = value.get_if<bool>()) return *b;
    if (const std::int64_t *i = value.get_if<std::int64_t>()) return *i != 0;
    // NaN compares unequal to zero, so without the second test it would read as true.
    if (const double *r = value.get_if<double>()) return *r != 0.0 && !std::isnan(*r);
    if (const std::string *s = value.get_if<std::string>()) {
        // The match is exact: "True" or "yes" gives the fallback.
        if (*s == "true" || *s == "1") return true;
        if (*s == "false" || *s == "0") return false;
    }
    return fallback;
}

std::int64_t to_int(const engine::Variant &value, std::int64_t fallback) {
    if (const std::int64_t *i = value.get_if<std::int64_t>()) return *i;
    if (const bool *b = value.get_if<bool>()) return *b ? 1 : 0;
    if (const double *r = value.get_if<double>()) {
        // Only a finite value inside the int range converts; anything else is not a number here.
        if (std::isfinite(*r) && std::fabs(*r) < 9.0e18) return static_cast<std::int64_t>(*r);
        return fallback;
    }
    if (const std::string *s = value.get_if<std::string>()) {
        std::int64_t out = 0;
        const char *first = s->data();
        const char *last = s->data() + s->size();
        // Whole numbers are parsed as integers first, because a double cannot hold every 64-bit
        // value exactly. "12.7" stops at the point, fails the `ptr == last` test and goes on to
        // the real parse, which truncates it to 12.
        auto [ptr, ec] = std::from_chars(first, last, out);
        if (ec == std::errc() && ptr == last) return out;
        double real = 0.0;
        if (parse_real(*s, real) && std::isfinite(real) && std::fabs(real) < 9.0e18)
            return static_cast<std::int64_t>(real);
    }
    return fallback;
}

double to_real(const engine::Variant &value, double fallback) {
    // NaN and infinity pass through unchanged, so callers have to handle them.
    if (const double *r = value.get_if<double>()) return *r;
    if (const std::int64_t *i = value.get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const bool *b = value.get_if<bool>()) return *b ? 1.0 : 0.0;
    if (const std::string *s = value.get_if<std::string>()) {
        double out = 0.0;
        if (parse_real(*s, out)) return out;
    }
    return fallback;
}

std::string to_text(const engine::Variant &value, const std::string &fallback) {
    if (const std::string *s = value.get_if<std::string>()) return *s;
    // Numbers and flags are written as the config file would write them; other kinds, such as
    // dictionaries, give the fallback.
    if (value.is<bool>() || value.is<std::int64_t>() || value.is<double>())
        return engine::ConfigFile::encode_value(value);
    return fallback;
}

bool read_bool(const engine::ConfigFile &file, std::string_view section, std::string_view key,
               bool fallback) {
    const engine::Variant *value = file.find_value(section, key);
    return value ? to_bool(*value, fallback) : fallback;
}

std::int64_t read_int(const engine::ConfigFile &file, std::string_view section,
                      std::string_view key, std::int64_t fallback) {
    const engine::Variant *value = file.find_value(section, key);
    return value ? to_int(*value, fallback) : fallback;
}

double read_real(const engine::ConfigFile &file, std::string_view section, std::string_view key,
                 double fallback) {
    const engine::Variant *value = file.find_value(section, key);
    return value ? to_real(*value, fallback) : fallback;
}

std::string read_text(const engine::ConfigFile &file, std::string_view section,
                      std::string_view key, const std::string &fallback) {
    const engine::Variant *value = file.find_value(section, key);
    return value ? to_text(*value, fallback) : fallback;
}

}  // namespace velmora::config_values
