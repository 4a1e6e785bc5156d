/*
 * Expands a template in one pass from left to right, giving each recognized directive the next
 * unused argument. A second index reads ahead over the directive, and the main position moves past
 * it only when both a known letter and an argument are there. Each argument then renders itself
 * according to the type it holds.
 */
#include "engine/io/safe_format.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {

// The width is a minimum that includes the sign, and longer numbers are not cut. Zeros go after
// the sign and spaces before it: -5 at width 4 gives "-005" or "  -5".
std::string pad(std::string digits, int width, bool zero_pad) {
    const bool negative = !digits.empty() && digits[0] == '-';
    if (int(digits.size()) >= width) return digits;
    const std::size_t fill = std::size_t(width) - digits.size();
    if (!zero_pad) return std::string(fill, ' ') + digits;
    return negative ? "-" + std::string(fill, '0') + digits.substr(1)
                    : std::string(fill, '0') + digits;
}

}  // namespace

std::string FormatArg::as_integer_text(int width, bool zero_pad) const {
    if (const auto *text = std::get_if<std::string>(&_value)) return *text;
    std::int64_t number = 0;
    if (const auto *whole = std::get_if<std::int64_t>(&_value)) {
        number = *whole;
    } else {
        const double real = std::get<double>(_value);
        // 2^63 as a double; the cast of anything outside the range is undefined.
        if (std::isfinite(real) && std::fabs(real) < 9223372036854775808.0)
            number = std::int64_t(real);
    }
    return pad(std::to_string(number), width, zero_pad);
}

std::string FormatArg::as_text() const {
    if (const auto *text = std::get_if<std::string>(&_value)) return *text;
    if (const auto *whole = std::get_if<std::int64_t>(&_value)) return std::to_string(*whole);
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room and only its end pointer is used.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(_value)).ptr;
    return std::string(buffer, end);
}

std::string safe_format(std::string_view pattern, const std::vector<FormatArg> &args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t next_arg = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[0][width]d or %s
        std::size_t j = i + 1;
        bool zero_pad = false;
        if (j < pattern.size() && pattern[j] == '0') {
            zero_pad = true;
            ++j;
        }
        int width = 0;
        std::size_t width_digits = 0;
        // Stopping after two digits bounds the padding and keeps `width` from overflowing. In
        // "%123d" the "3" stands where the letter should be, so the whole directive is copied as
        // text.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width_digits < 2) {
            width = width * 10 + (pattern[j] - '0');
            ++j;
            ++width_digits;
        }
        const bool known = j < pattern.size() && (pattern[j] == 'd' || pattern[j] == 's');
        // Only the "%" is copied and scanning resumes right after it, with no argument used up:
        // "%x%d" with 7 gives "%x7".
        if (!known || next_arg >= args.size()) {
            out += c;
            ++i;
            continue;
        }
        const FormatArg &arg = args[next_arg++];
        // A width before "s" is accepted but has no effect, so "%5s" inserts the text unpadded.
        out += pattern[j] == 'd' ? arg.as_integer_text(width, zero_pad) : arg.as_text();
        i = j + 1;
    }
    return out;
}

}  // namespace engine
