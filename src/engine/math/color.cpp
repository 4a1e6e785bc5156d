/*
 * Converts colours between float channels and hex text and compares them with a tolerance. Parsing
 * checks the length before it decodes a digit, so the eight-entry buffer is large enough, and a
 * bad digit ends it with no colour. Writing goes through to_byte(), so an energy above 1 is
 * written as ff and reads back as 1.
 */
#include "engine/math/color.h"

#include <algorithm>
#include <cmath>

#include "engine/math/math_funcs.h"

namespace engine {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int to_byte(float channel) {
    // Clamping first keeps the result within two hex digits. 0.5 becomes 127.5, which lround takes
    // to 128, written as "80".
    return static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::optional<Color> Color::from_html(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    int digits[8];
    if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        digits[i] = hex_digit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // Digits fill the channels from red on, so alpha keeps this 1 when the text has three or six
    // digits.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (text.size() <= 4) {
        // Short form: each digit stands for itself repeated ("f80" is "ff8800").
        for (size_t i = 0; i < text.size(); ++i) channels[i] = digits[i] * 17 / 255.0f;
    } else {
        for (size_t i = 0; i < text.size() / 2; ++i) {
            channels[i] = (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
        }
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

std::string Color::to_html(bool with_alpha) const {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    auto put = [&](float channel) {
        int byte = to_byte(channel);
        out.push_back(HEX[byte >> 4]);
        out.push_back(HEX[byte & 15]);
    };
    put(r);
    put(g);
    put(b);
    if (with_alpha) put(a);
    return out;
}

bool Color::is_equal_approx(const Color &o) const {
    return engine::is_equal_approx(r, o.r) && engine::is_equal_approx(g, o.g) &&
           engine::is_equal_approx(b, o.b) && engine::is_equal_approx(a, o.a);
}

}  // namespace engine
