#include "engine/io/json.h"

#include "engine/io/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Deepest array/object nesting of a text, counting only brackets outside strings. Cheap, and it
// refuses a hostile text before any recursive code sees it.
bool nesting_within(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Decimal digits (no leading zeros, at least one) and the exponent of the first digit.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// Splits "d.ddde+XX" as written by to_chars/printf in scientific form.
Decimal split_scientific(std::string_view text) {
    Decimal out;
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') out.digits += c;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    out.exponent);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    return out;
}

std::string layout(const Decimal &d, bool negative) {
    std::string out = negative ? "-" : "";
    const int n = int(d.digits.size());
    const int point = d.exponent + 1;  // digits before the decimal point
    if (d.exponent >= -4 && d.exponent < 16) {
        if (point <= 0) {
            out += "0.";
            out.append(std::size_t(-point), '0');
            out += d.digits;
        } else if (point >= n) {
            out += d.digits;
            out.append(std::size_t(point - n), '0');
            out += ".0";
        } else {
            out += d.digits.substr(0, std::size_t(point));
            out += '.';
            out += d.digits.substr(std::size_t(point));
        }
        return out;
    }
    out += d.digits[0];
    if (n > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+',
                  std::abs(d.exponent));
    out += exponent;
    return out;
}

void write_string(std::string &out, std::string_view raw) {
    std::string repaired;
    std::string_view text = raw;
    if (!is_valid_utf8(raw)) {
        repaired = sanitize_utf8(raw);
        text = repaired;
    }
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

class Writer {
public:
    Writer(JsonForm form, JsonReals reals) : _form(form), _reals(reals) {
        if (form == JsonForm::Tabs) _indent = "\t";
        if (form == JsonForm::TwoSpaces) _indent = "  ";
    }

    void write(const Json &value, int level) {
        switch (value.type()) {
            case Json::value_t::object:
                return write_object(value, level);
            case Json::value_t::array:
                return write_array(value, level);
            case Json::value_t::string:
                return write_string(out, value.get_ref<const std::string &>());
            case Json::value_t::boolean:
                out += value.get<bool>() ? "true" : "false";
                return;
            case Json::value_t::number_integer:
                out += std::to_string(value.get<int64_t>());
                return;
            case Json::value_t::number_unsigned:
                out += std::to_string(value.get<uint64_t>());
                return;
            case Json::value_t::number_float:
                out += canonical_real(value.get<double>(), _reals);
                return;
            default:
                out += "null";
                return;  // null, discarded, binary
        }
    }

    std::string out;

private:
    void newline(int level) {
        if (_form == JsonForm::Compact) return;
        out += '\n';
        for (int i = 0; i < level; ++i) out += _indent;
    }

    void write_array(const Json &value, int level) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json &item : value) {
            if (!first) out += ',';
            first = false;
            newline(level + 1);
            write(item, level + 1);
        }
        newline(level);
        out += ']';
    }

    void write_object(const Json &value, int level) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        // Keys are already in byte order; a key that is not UTF-8 is written repaired, which can
        // move it, so such objects are sorted again on the repaired keys.
        const auto &map = value.get_ref<const Json::object_t &>();
        const bool all_valid = std::all_of(
            map.begin(), map.end(), [](const auto &member) { return is_valid_utf8(member.first); });
        std::vector<std::pair<std::string, const Json *>> repaired;
        if (!all_valid) {
            for (const auto &[key, item] : map) repaired.emplace_back(sanitize_utf8(key), &item);
            std::stable_sort(repaired.begin(), repaired.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }
        out += '{';
        bool first = true;
        const auto member = [&](std::string_view key, const Json *item) {
            if (!first) out += ',';
            first = false;
            newline(level + 1);
            write_string(out, key);
            out += _form == JsonForm::Compact ? ":" : ": ";
            write(*item, level + 1);
        };
        if (all_valid) {
            for (const auto &[key, item] : map) member(key, &item);
        } else {
            for (const auto &[key, item] : repaired) member(key, item);
        }
        newline(level);
        out += '}';
    }

    JsonForm _form;
    JsonReals _reals;
    std::string _indent;
};

}  // namespace

bool json_nesting_within(std::string_view text, int max_depth) {
    return nesting_within(text, max_depth);
}

JsonParseResult parse_json(std::string_view text, int max_depth) {
    JsonParseResult result;
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
    if (!nesting_within(text, max_depth)) {
        result.error = "JSON nesting is too deep";
        return result;
    }
    std::string repaired;
    if (!is_valid_utf8(text)) {
        repaired = sanitize_utf8(text);
        text = repaired;
    }
    try {
        result.value = Json::parse(text.begin(), text.end(), nullptr, true, false);
        result.ok = true;
    } catch (const std::exception &error) {
        result.value = nullptr;
        result.error = error.what();
    }
    return result;
}

std::string canonical_real(double value, JsonReals reals) {
    if (!std::isfinite(value)) return "null";
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    char buffer[64];
    if (reals == JsonReals::Short) {
        std::snprintf(buffer, sizeof buffer, "%.13e", magnitude);
        return layout(split_scientific(buffer), negative);
    }
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    return layout(split_scientific(std::string_view(buffer, std::size_t(end - buffer))), negative);
}

std::string canonical_json(const Json &value, JsonForm form, JsonReals reals) {
    Writer writer(form, reals);
    writer.write(value, 0);
    return std::move(writer.out);
}

std::string json_text(const Json &object, std::string_view key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace engine
