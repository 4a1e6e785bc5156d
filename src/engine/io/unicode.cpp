/*
 * Reads and rewrites UTF-8 text, with one strict decoder beneath the validation, counting,
 * cutting, collapsing and comparison functions. The decoder always moves forward by at least one
 * byte, which is what ends the loops built on it. Case mapping passes through ICU strings and
 * sanitizes its input first, while trimming and control stripping work on plain bytes. The
 * functions share no state between threads; the compiled patterns kept for matching belong to each
 * thread.
 */
#include "engine/io/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Bounds of the second byte of a sequence, which rule out overlong forms, surrogates and values
// above U+10FFFF (the table of well-formed UTF-8 byte sequences).
struct LeadInfo {
    // Bytes in the whole sequence, or 0 when the byte cannot start one.
    int length;
    unsigned char second_low;
    unsigned char second_high;
};

// E0 and ED are tested before the general E1 to EF range because their second byte has tighter
// bounds; moving ED below it would let surrogates through. Continuation bytes, C0, C1 and F5
// upward fall to the last line as invalid.
LeadInfo lead_info(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

icu::Locale icu_locale(std::string_view locale) {
    if (locale.empty()) return icu::Locale::getRoot();
    return icu::Locale(std::string(locale).c_str());
}

std::string to_utf8(const icu::UnicodeString &text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString from_utf8(std::string_view text) {
    std::string clean = sanitize_utf8(text);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), int32_t(clean.size())));
}

bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

namespace {

// Requires pos to be inside the text. The valid flag is needed because a genuine U+FFFD in the
// input returns the same value as an ill-formed sequence.
char32_t decode(std::string_view text, std::size_t &pos, bool &valid) {
    valid = true;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    const LeadInfo info = lead_info(lead);
    if (info.length == 1) {
        ++pos;
        return lead;
    }
    if (info.length == 0) {
        ++pos;
        valid = false;
        return REPLACEMENT_CHARACTER;
    }
    // The mask keeps the payload bits of the lead byte, and each later byte adds six. For E2 82 AC
    // the value goes 0x2, 0x82, 0x20AC, the euro sign.
    char32_t value = lead & (0xFF >> (info.length + 1));
    std::size_t i = pos + 1;
    for (int k = 1; k < info.length; ++k, ++i) {
        const unsigned char low = k == 1 ? info.second_low : 0x80;
        const unsigned char high = k == 1 ? info.second_high : 0xBF;
        if (i >= text.size() || byte(i) < low || byte(i) > high) {
            // The offending byte is not consumed, since it may start a character: E2 82 41 gives
            // one replacement and then "A".
            pos = i;  // the maximal subpart so far is one replacement
            valid = false;
            return REPLACEMENT_CHARACTER;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    pos = i;
    return value;
}

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t &pos) {
    bool valid = true;
    return decode(text, pos, valid);
}

void append_utf8(std::string &out, char32_t c) {
    // Surrogates and values past the Unicode range have no UTF-8 form, so replacing them keeps the
    // appended bytes valid.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte and the lower six, 0x29,
        // into the continuation byte.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    bool valid = true;
    while (pos < text.size()) {
        // Runs of ASCII, most of any JSON text, are skipped eight bytes at a time.
        while (pos + 8 <= text.size()) {
            std::uint64_t block;
            // The copy avoids an unaligned read through a cast pointer. Byte order does not
            // matter, as the mask tests the top bit of all eight bytes.
            std::memcpy(&block, text.data() + pos, sizeof block);
            if (block & 0x8080808080808080ull) break;
            pos += 8;
        }
        if (pos >= text.size()) break;
        // Reached when the block holds a non-ASCII byte further on or fewer than eight bytes
        // remain, so ASCII is stepped over singly.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        decode(text, pos, valid);
        if (!valid) return false;
    }
    return true;
}

std::string sanitize_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    // Only a starting size: one bad byte grows to the three bytes of U+FFFD, so the string may
    // still reallocate.
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) append_utf8(out, next_code_point(text, pos));
    return out;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    // Each ill-formed subsequence counts as one, which matches the length of the sanitized text.
    for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

std::string utf8_cut(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) next_code_point(text, pos);
    // The limit counts code points, not bytes: cutting "a", FF, "b" to 2 returns "a" and U+FFFD,
    // four bytes in all.
    return sanitize_utf8(text.substr(0, pos));
}

std::string trim_text(std::string_view text) {
    // Testing bytes is enough, because every byte of a multi-byte sequence is 0x80 or higher and
    // cannot be taken for a space.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string to_lower(std::string_view text, std::string_view locale) {
    icu::UnicodeString value = from_utf8(text);
    // The locale changes some mappings, such as Turkish "I" to dotless "ı", and the result may
    // differ in length from the input.
    value.toLower(icu_locale(locale));
    return to_utf8(value);
}

std::string to_upper(std::string_view text, std::string_view locale) {
    icu::UnicodeString value = from_utf8(text);
    value.toUpper(icu_locale(locale));
    return to_utf8(value);
}

bool is_separator(char32_t c) {
    const int8_t type = u_charType(UChar32(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool is_format_character(char32_t c) {
    return u_charType(UChar32(c)) == U_FORMAT_CHAR;
}

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_run = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = next_code_point(text, pos);
        // The last test adds the control characters that Unicode does not class as white space,
        // such as U+0001.
        if (u_isUWhiteSpace(UChar32(c)) || is_separator(c) || is_format_character(c) || c <= 32) {
            if (!in_run) out += ' ';
            in_run = true;
        } else {
            append_utf8(out, c);
            in_run = false;
        }
    }
    // Runs are already single spaces, so this drops at most one at each end.
    return trim_text(out);
}

std::string strip_controls(std::string_view text, std::string_view to_space) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 32) {
            out += c;
        } else if (to_space.find(c) != std::string_view::npos) {
            out += ' ';
        }
    }
    return sanitize_utf8(out);
}

// Returns 0 for texts that differ only in case or leading zeros, such as "a01" and "A1", so 0 does
// not mean the strings are identical.
int natural_compare_nocase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t ni = i;
        std::size_t nj = j;
        const char32_t ca = next_code_point(a, ni);
        const char32_t cb = next_code_point(b, nj);
        if (is_ascii_digit(ca) && is_ascii_digit(cb)) {
            // Compare the two digit runs as numbers of any length: skip leading zeros, then the
            // longer run is larger, then the first differing digit decides.
            std::size_t ea = i;
            std::size_t eb = j;
            while (ea < a.size() && is_ascii_digit(char32_t(a[ea]))) ++ea;
            while (eb < b.size() && is_ascii_digit(char32_t(b[eb]))) ++eb;
            // The last digit is always kept, so "000" compares as "0" rather than as an empty run.
            std::size_t za = i;
            std::size_t zb = j;
            while (za + 1 < ea && a[za] == '0') ++za;
            while (zb + 1 < eb && b[zb] == '0') ++zb;
            const std::string_view da = a.substr(za, ea - za);
            const std::string_view db = b.substr(zb, eb - zb);
            // In "file 9" against "file 10" the runs have one and two digits, so the first is
            // smaller without converting either, and no run can overflow.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (const int order = da.compare(db); order != 0) return order < 0 ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        // Folds one code point to one code point, so "ß" does not equal "ss" here.
        const UChar32 fa = u_foldCase(UChar32(ca), U_FOLD_CASE_DEFAULT);
        const UChar32 fb = u_foldCase(UChar32(cb), U_FOLD_CASE_DEFAULT);
        if (fa != fb) return fa < fb ? -1 : 1;
        i = ni;
        j = nj;
    }
    // One side has run out with everything before it equal, so the side with text left is the
    // larger.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool matches_pattern(std::string_view text, std::string_view pattern) {
    // Compiling costs far more than matching, and callers check thousands of values against the
    // same few patterns; each thread keeps its own compiled ones (none when a pattern does not
    // compile), so no lock is taken.
    constexpr std::size_t KEPT_PATTERNS = 64;
    thread_local std::unordered_map<std::string, std::optional<std::regex>> compiled;
    auto it = compiled.find(std::string(pattern));
    if (it == compiled.end()) {
        // Dropping everything bounds the memory without tracking use. The iterator this
        // invalidates is assigned again after the insertion.
        if (compiled.size() >= KEPT_PATTERNS) compiled.clear();
        std::optional<std::regex> expression;
        try {
            expression.emplace(std::string(pattern), std::regex::ECMAScript);
        } catch (const std::exception &) {
            // The empty entry is stored too, so a bad pattern is compiled once and not again on
            // each call while it stays cached.
            expression.reset();
        }
        it = compiled.emplace(std::string(pattern), std::move(expression)).first;
    }
    if (!it->second) return false;
    try {
        // Matching can throw as well, for instance when the expression grows too complex, and that
        // counts as no match.
        return std::regex_match(text.begin(), text.end(), *it->second);
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace engine
