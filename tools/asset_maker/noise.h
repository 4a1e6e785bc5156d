// Gradient noise and fractal sums for the procedural pictures. Pure functions of their inputs
// (integer hashing, no global state), so a picture is the same on every run. A period > 0 wraps
// the lattice along its axis, which makes a texture tile seamlessly.
#pragma once

#include <cmath>
#include <cstdint>

namespace velmora::asset_maker {

inline uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= uint32_t(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= uint32_t(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    return h ^ (h >> 16);
}

inline float hash_unit(int32_t x, int32_t y, uint32_t seed) {
    return float(hash3(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}

inline int32_t wrap(int32_t v, int32_t period) {
    if (period <= 0) return v;
    v %= period;
    return v < 0 ? v + period : v;
}

// Gradient noise in about -1..1.
inline float gradient_noise(float x, float y, uint32_t seed, int32_t period_x = 0,
                            int32_t period_y = 0) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = x - fx, ty = y - fy;
    auto corner = [&](int32_t cx, int32_t cy, float dx, float dy) {
        const float angle =
            hash_unit(wrap(ix + cx, period_x), wrap(iy + cy, period_y), seed) * 6.28318530718f;
        return std::cos(angle) * dx + std::sin(angle) * dy;
    };
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const float u = fade(tx), v = fade(ty);
    const float a = corner(0, 0, tx, ty), b = corner(1, 0, tx - 1, ty);
    const float c = corner(0, 1, tx, ty - 1), d = corner(1, 1, tx - 1, ty - 1);
    return 1.41421356f * ((a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v);
}

// A fractal sum of `octaves` layers, each twice the frequency and `gain` times the amplitude of
// the one before, normalised to about -1..1.
inline float fbm(float x, float y, int octaves, uint32_t seed, float gain = 0.5f,
                 int32_t period_x = 0, int32_t period_y = 0) {
    float sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * gradient_noise(x, y, seed + uint32_t(i) * 101u, period_x, period_y);
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        period_x *= 2;
        period_y *= 2;
    }
    return sum / norm;
}

}  // namespace velmora::asset_maker
