// A colour as float RGBA (0..1 per channel in the usual case; energies above 1 are allowed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // Reads "rgb", "rgba", "rrggbb" or "rrggbbaa" hex digits, with or without a leading '#',
    // in either case. Anything else (wrong length, a non-hex digit) gives no colour.
    static std::optional<Color> from_html(std::string_view text);
    static bool html_is_valid(std::string_view text) { return from_html(text).has_value(); }
    // From 8-bit channels, 0..255 each.
    static constexpr Color from_rgba8(int r8, int g8, int b8, int a8 = 255) {
        return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
    }
    // From a 24-bit 0xRRGGBB value, as colours are written in code (bits above 24 are ignored),
    // with `alpha` as it is given. The same channels as from_html() gives for that text.
    static constexpr Color from_rgb24(std::uint32_t rgb, float alpha = 1.0f) {
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
                alpha};
    }

    // Lower-case hex without '#': "rrggbbaa", or "rrggbb" when `with_alpha` is false.
    // Channels are clamped to 0..1 and rounded to the nearest 8-bit step.
    std::string to_html(bool with_alpha = true) const;

    constexpr float &operator[](int i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    constexpr float operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    constexpr Color operator*(const Color &o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color &o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color &o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr bool operator==(const Color &o) const = default;

    constexpr Color lerp(const Color &to, float weight) const {
        return {r + (to.r - r) * weight, g + (to.g - g) * weight, b + (to.b - b) * weight,
                a + (to.a - a) * weight};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    bool is_equal_approx(const Color &o) const;
};

}  // namespace engine
