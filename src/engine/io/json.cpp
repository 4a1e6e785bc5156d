/*
 * Parses JSON text defensively and writes JSON values back in one canonical form. Reading strips a
 * byte-order mark, checks the nesting and repairs bad UTF-8 before the JSON library sees the text,
 * and reports failure in the result instead of throwing parse errors. Writing walks the value
 * recursively and appends to a single string, with integers, reals and strings each formatted by
 * their own routine. Reals go through a split into digits and exponent, so both precisions share
 * one layout.
 */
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
    // Only the limit is judged here. Mismatched or surplus closing brackets are left for the
    // parser to report.
    int depth = 0;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // A string's contents hold no nesting; only its end and escapes need a look.
            while (p < end) {
                const char d = *p++;
                if (d == '"') break;
                // Skips the escaped character, so the quote in \" does not end the string and
                // brackets after it are not counted.
                if (d == '\\' && p < end) ++p;
            }
        } else if (c == '[' || c == '{') {
            // With max_depth 1, "[1]" passes and "[[1]]" stops at the second bracket.
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Decimal digits (no leading zeros, at least one) and the exponent of the first digit. Held
// in place: a level writes tens of thousands of reals, and each would otherwise allocate.
struct Decimal {
    char digits[40];
    int count = 0;
    int exponent = 0;
};

// Splits "d.ddde+XX" as written by to_chars/printf in scientific form.
Decimal split_scientific(std::string_view text) {
    Decimal out;
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9' && out.count < int(sizeof out.digits)) out.digits[out.count++] = c;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    out.exponent);
    while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
    return out;
}

// Exponents from -4 to 15 are written plainly and others in scientific form. Digits 125 give
// "1250.0" for exponent 3, "12.5" for exponent 1 and "0.0125" for exponent -2; digits 15 with
// exponent 20 give "1.5e+20".
void layout(std::string &out, const Decimal &d, bool negative) {
    if (negative) out += '-';
    const int n = d.count;
    const int point = d.exponent + 1;  // digits before the decimal point
    if (d.exponent >= -4 && d.exponent < 16) {
        if (point <= 0) {
            out += "0.";
            out.append(std::size_t(-point), '0');
            out.append(d.digits, std::size_t(n));
        } else if (point >= n) {
            out.append(d.digits, std::size_t(n));
            out.append(std::size_t(point - n), '0');
            // Whole numbers keep a fraction, so they read back as reals rather than integers.
            out += ".0";
        } else {
            out.append(d.digits, std::size_t(point));
            out += '.';
            out.append(d.digits + point, std::size_t(n - point));
        }
        return;
    }
    // Here a single digit is written without a point, as in "1e-05"; the exponent has a sign and
    // at least two digits.
    out += d.digits[0];
    if (n > 1) {
        out += '.';
        out.append(d.digits + 1, std::size_t(n - 1));
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+',
                  std::abs(d.exponent));
    out += exponent;
}

void append_real(std::string &out, double value, JsonReals reals) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss; it is
    // written "-0.0".
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    char buffer[64];
    // Short rounds to 14 significant digits, which hides arithmetic noise: 0.1 + 0.2 is written
    // 0.3. The other form takes the fewest digits that read back to the same double, here
    // 0.30000000000000004.
    if (reals == JsonReals::Short) {
        std::snprintf(buffer, sizeof buffer, "%.13e", magnitude);
        return layout(out, split_scientific(buffer), negative);
    }
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    layout(out, split_scientific(std::string_view(buffer, std::size_t(end - buffer))), negative);
}

void write_string(std::string &out, std::string_view raw) {
    std::string repaired;
    std::string_view text = raw;
    // Plain ASCII, most keys and values, needs no UTF-8 check.
    const bool ascii = std::all_of(raw.begin(), raw.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && !is_valid_utf8(raw)) {
        repaired = sanitize_utf8(raw);
        text = repaired;
    }
    out += '"';
    // Runs that need no escape go in whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The cast matters where char is signed: bytes of a multi-byte character would be negative
        // there and be taken for control characters.
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
        // Writes the characters waiting before this one, then starts the next run just after it.
        // The append after the loop writes the last run.
        out.append(text.data() + run, i - run);
        run = i + 1;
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
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
                out += escape;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

class Writer {
public:
    Writer(JsonForm form, JsonReals reals) : _form(form), _reals(reals) {
        if (form == JsonForm::Tabs) _indent = "\t";
        if (form == JsonForm::TwoSpaces) _indent = "  ";
    }

    // `level` is the depth of the value itself; containers write their members at level + 1 and
    // their closing bracket at `level`. The caller has already placed the cursor, so nothing is
    // indented here.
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
                return write_integer(value.get<int64_t>());
            case Json::value_t::number_unsigned:
                return write_integer(value.get<uint64_t>());
            case Json::value_t::number_float:
                return append_real(out, value.get<double>(), _reals);
            default:
                out += "null";
                return;  // null, discarded, binary
        }
    }

    std::string out;

private:
    template <class Integer>
    void write_integer(Integer value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, std::size_t(end - buffer));
    }

    void newline(int level) {
        // Compact form has no line breaks at all, so the array and object writers can call this
        // without checking the form.
        if (_form == JsonForm::Compact) return;
        out += '\n';
        for (int i = 0; i < level; ++i) out += _indent;
    }

    void write_array(const Json &value, int level) {
        // An empty container stays on one line in every form; otherwise the two newline calls
        // would split its brackets.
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
        // Holds pointers to the members' values, not copies; they stay valid because the object is
        // not changed while it is written.
        std::vector<std::pair<std::string, const Json *>> repaired;
        if (!all_valid) {
            for (const auto &[key, item] : map) repaired.emplace_back(sanitize_utf8(key), &item);
            // Two different broken keys can be repaired to the same text. Both are still written,
            // and the stable sort keeps them in their former order.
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
            // Only the indented forms put a space after the colon.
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
    // Comparing a substr copes with text shorter than the mark, including empty text.
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
    // One mark is skipped, no more: the parser below would quietly skip a second one as well.
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
        result.error = "JSON text begins with more than one byte-order mark";
        return result;
    }
    // Has to run before the parse: values nested without limit would also burden the recursive
    // writer later.
    if (!nesting_within(text, max_depth)) {
        result.error = "JSON nesting is too deep";
        return result;
    }
    std::string repaired;
    // Damaged UTF-8 is repaired rather than refused, so the parsed strings may differ from the
    // input bytes.
    if (!is_valid_utf8(text)) {
        repaired = sanitize_utf8(text);
        text = repaired;
    }
    try {
        // The last two arguments make the parser throw on errors and reject comments. `ok` is set
        // only once the parse has returned.
        result.value = Json::parse(text.begin(), text.end(), nullptr, true, false);
        result.ok = true;
    } catch (const std::exception &error) {
        // A failed parse leaves a null value together with the parser's message.
        result.value = nullptr;
        result.error = error.what();
    }
    return result;
}

std::string canonical_real(double value, JsonReals reals) {
    std::string out;
    append_real(out, value, reals);
    return out;
}

std::string canonical_json(const Json &value, JsonForm form, JsonReals reals) {
    Writer writer(form, reals);
    writer.write(value, 0);
    // A member is not moved implicitly on return, so without the move the whole text would be
    // copied.
    return std::move(writer.out);
}

void append_canonical_json(std::string &out, const Json &value, JsonForm form, JsonReals reals) {
    Writer writer(form, reals);
    // The writer takes over the caller's string, so new text lands behind what is already there
    // and reuses its capacity; the second swap hands it back.
    writer.out.swap(out);
    writer.write(value, 0);
    out.swap(writer.out);
}

// A missing key, a value that is not a string and a non-object all give empty text, the same as a
// string that really is empty.
std::string json_text(const Json &object, std::string_view key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace engine
