/*
 * Colours each pixel from its position in the unit square: a ring phase swayed by noise picks
 * between early and late wood, a slow figure noise lightens the early wood, and fine fibres vary
 * the brightness.
 */
#include "wood_texture.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace velmora::asset_maker {

namespace {

float smoothstep(float a, float b, float v) {
    const float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Rgb EARLY_WOOD{0.87f, 0.74f, 0.55f};
constexpr Rgb LATE_WOOD{0.68f, 0.49f, 0.30f};
constexpr Rgb PALE{0.92f, 0.82f, 0.65f};

// Whole rings across the picture, so that the ring phase also wraps at the edge.
constexpr int RINGS = 9;

}  // namespace

RgbImage paint_wood(int size) {
    RgbImage image;
    image.width = image.height = size;
    image.pixels.resize(size_t(size) * size_t(size) * 3);
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const float u = (float(i) + 0.5f) / float(size), v = (float(j) + 0.5f) / float(size);
            // The grain runs down the picture; rings sway across it slowly and wobble finely.
            const float sway = fbm(u * 3, v * 2, 4, 5, 0.5f, 3, 2);
            const float wobble = fbm(u * 8, v * 24, 3, 7, 0.5f, 8, 24);
            const float ring = u * RINGS + 0.7f * sway + 0.03f * wobble;
            // The fraction is the place within one ring. Since RINGS is whole, u going from 0 to 1
            // adds exactly 9 and the phase meets itself at the edge.
            const float phase = ring - std::floor(ring);
            // The dark band builds slowly and ends sharply, like a real ring: phase 0.85 gives
            // about 0.84, and by 1.0 it is back to 0.
            const float late = smoothstep(0.7f, 0.9f, phase) * (1 - smoothstep(0.93f, 1.0f, phase));
            // In each fbm call here the scale of u and v equals the period passed for that axis.
            // Change one without the other and a seam appears.
            const float fibre = fbm(u * 256, v * 6, 3, 9, 0.55f, 256, 6);
            const float figure = fbm(u * 2, v * 5, 3, 13, 0.5f, 2, 5);
            Rgb colour = mix(EARLY_WOOD, LATE_WOOD, 0.75f * late);
            // The factor 1 - late keeps the pale figure from washing out the dark rings.
            colour = mix(colour, PALE, std::clamp(0.25f + 0.35f * figure, 0.0f, 1.0f) * (1 - late));
            // Fibres change the brightness by up to about 7 percent in early wood and 4 percent in
            // full late wood.
            const float shade = 1.0f + 0.07f * fibre - 0.03f * late * fibre;
            const float dither = hash_unit(i, j, 17) - 0.5f;
            uint8_t *px = &image.pixels[(size_t(j) * size_t(size) + size_t(i)) * 3];
            px[0] = uint8_t(std::clamp(int(std::lround(colour.r * shade * 255 + dither)), 0, 255));
            px[1] = uint8_t(std::clamp(int(std::lround(colour.g * shade * 255 + dither)), 0, 255));
            px[2] = uint8_t(std::clamp(int(std::lround(colour.b * shade * 255 + dither)), 0, 255));
        }
    }
    return image;
}

}  // namespace velmora::asset_maker
