/*
 * Turns a view into an RGB image by sending a ray through each pixel's centre and colouring it by
 * the ray's height. Rays above the horizon start from the clear sky colour, then get the high
 * wisps and the lower clouds mixed over it; rays below take the cloud sea, and a thin band between
 * takes a plain horizon colour. The cloud functions find where a unit ray meets a flat layer by
 * dividing by its y, so paint_sky must pick the branch before calling them. Sun direction and
 * palette are shared constants, and the same view gives the same picture.
 */
#include "sky_picture.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace velmora::asset_maker {

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a * (1 - t) + b * t;
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Needs a non-zero vector: a zero one multiplies 0 by infinity and gives NaN.
Vec3 normalize(Vec3 v) {
    return v * (1.0f / std::sqrt(dot(v, v)));
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// The edges must differ, since their distance is the divisor.
float smoothstep(float a, float b, float v) {
    const float t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

constexpr Vec3 ZENITH{0.20f, 0.42f, 0.80f};
constexpr Vec3 HIGH_SKY{0.38f, 0.62f, 0.92f};
constexpr Vec3 HORIZON{0.80f, 0.88f, 0.96f};
constexpr Vec3 WARM_HORIZON{1.00f, 0.84f, 0.64f};
constexpr Vec3 SUNLIT{1.00f, 0.97f, 0.91f};
constexpr Vec3 CLOUD_SHADE{0.56f, 0.63f, 0.78f};
constexpr Vec3 CLOUD_WARM_SHADE{0.78f, 0.66f, 0.62f};

// The sun sits low and to the right of the view's centre.
const Vec3 SUN = normalize({0.48f, 0.36f, 1.0f});

Vec3 sky_colour(Vec3 dir) {
    const float up = clamp01(dir.y);
    Vec3 flat_sun = normalize({SUN.x, 0, SUN.z});
    // The tiny y keeps a ray pointing straight up from becoming a zero vector.
    Vec3 flat_dir = normalize({dir.x, 0.0001f, dir.z});
    const float toward_sun = std::pow(clamp01(dot(flat_dir, flat_sun)), 3.0f);
    Vec3 horizon = mix(HORIZON, WARM_HORIZON, 0.25f + 0.55f * toward_sun);
    // The two blends overlap between 0.18 and 0.22, so the gradient shows no seam where one hands
    // over to the next.
    Vec3 colour = mix(horizon, HIGH_SKY, smoothstep(0.0f, 0.22f, up));
    colour = mix(colour, ZENITH, smoothstep(0.18f, 0.9f, up));
    const float sun = clamp01(dot(dir, SUN));
    // Wide glow, tight glow, then the disc, which is full within about 0.6 degrees of the sun and
    // gone by 0.8. The sums may pass 1; to_byte clamps them.
    colour = colour + Vec3{1.0f, 0.80f, 0.52f} * (0.16f * std::pow(sun, 8.0f));
    colour = colour + Vec3{1.0f, 0.93f, 0.80f} * (0.35f * std::pow(sun, 300.0f));
    colour = colour + Vec3{1.0f, 1.0f, 0.96f} * (1.5f * smoothstep(0.99990f, 0.99994f, sun));
    return colour;
}

// Cumulus coverage at a point of the layer: 0 clear sky, 1 thick cloud. Fewer octaves far away,
// where the finest ones would only alias.
float cumulus(float x, float z, int octaves) {
    // Bending the sample point with slow noise first makes the cloud outlines curl.
    const float wx = x + 0.35f * fbm(x * 0.6f + 7.1f, z * 0.6f, 3, 11);
    const float wz = z + 0.35f * fbm(x * 0.6f, z * 0.6f - 3.3f, 3, 12);
    const float shape = fbm(wx * 0.8f, wz * 0.8f, octaves, 21, 0.58f);
    const float clusters = 0.5f + 0.5f * fbm(x * 0.22f, z * 0.22f, 2, 31);
    // The slow cluster noise shifts the threshold, gathering clouds into groups. With shape 0 and
    // clusters 0.5 the sum is 0.08, a coverage of about 0.18.
    return smoothstep(0.0f, 0.30f, shape + 0.5f * clusters - 0.17f);
}

float cirrus(float x, float z) {
    const float warp = 0.8f * fbm(x * 0.2f, z * 0.2f, 3, 41);
    // z runs over eight times as fast as x, which draws the noise out into streaks along x.
    const float streak = fbm((x + warp) * 0.35f, (z + warp) * 3.0f, 5, 43, 0.55f);
    return smoothstep(0.15f, 0.7f, streak) *
           smoothstep(0.0f, 0.6f, fbm(x * 0.15f, z * 0.15f, 2, 47) + 0.3f);
}

// The colour is not premultiplied: paint_sky mixes it in by alpha.
struct Layer {
    float alpha;
    Vec3 colour;
};

// Cloud bases overhead: dense parts in shade, thin edges bright where the sun shines through.
Layer overhead(Vec3 dir, float drift) {
    const float height = 1.0f;
    // Requires dir.y above 0. The ray meets the layer at t = 1 straight up and at t = 250 when
    // dir.y is 0.004.
    const float t = height / dir.y;
    const float x = dir.x * t + drift, z = dir.z * t + drift * 0.3f;
    const float distance = t;
    // Straight up this gives int(8.5) = 8 octaves, at distance 7 int(5.5) = 5, and far out the
    // floor of 4.
    const int octaves = std::clamp(int(10.0f - std::log2(1 + distance) * 1.5f), 4, 9);
    const float d = cumulus(x, z, octaves);
    if (d <= 0.0f) return {0, {}};
    Vec3 flat_sun = normalize({SUN.x, 0, SUN.z});
    float depth = 0;
    // Four samples toward the sun, 0.05 to 0.20 away, add up to a depth of 0 to 4, so light falls
    // from 1 to about 0.22.
    for (int k = 1; k <= 4; ++k) {
        const float step = 0.05f * float(k);
        depth += cumulus(x + flat_sun.x * step, z + flat_sun.z * step, std::min(octaves, 5));
    }
    const float light = std::exp(-depth * 0.38f);
    const float sun = clamp01(dot(dir, SUN));
    const float rim = std::pow(1 - d, 2.0f) * (0.35f + 0.9f * std::pow(sun, 6.0f));
    Vec3 shade = mix(CLOUD_SHADE, CLOUD_WARM_SHADE, 0.35f * std::pow(sun, 4.0f));
    Vec3 colour = mix(shade, SUNLIT, clamp01(0.35f + 0.8f * light + rim));
    // Far clouds sink into the haze of the horizon.
    const float haze = smoothstep(1.5f, 9.0f, distance);
    colour = mix(colour, sky_colour(dir), haze * 0.75f);
    // Cover is solid from d = 0.625 up; full haze, at distance 9, leaves 40 percent of it.
    const float alpha = clamp01(d * 1.6f) * (1 - haze * 0.6f);
    return {alpha, colour};
}

Layer high_wisps(Vec3 dir, float drift) {
    // This layer is three times as high as the cumulus. Its wisps start to fade at dir.y 0.5 and
    // are gone at 0.1, before the streaks crowd together near the horizon.
    const float t = 3.0f / dir.y;
    const float x = dir.x * t + drift * 0.4f, z = dir.z * t;
    const float w = cirrus(x, z) * (1 - smoothstep(6.0f, 30.0f, t));
    return {w * 0.45f, mix(SUNLIT, Vec3{1.0f, 0.93f, 0.86f}, 0.4f)};
}

// The sea of cloud tops below: lit from above, rounded by the slope of the density toward the
// sun, fading into the bright haze at the horizon.
Layer cloud_sea(Vec3 dir, float drift) {
    // dir.y must be negative here, which makes t positive.
    const float t = -0.5f / dir.y;
    const float x = dir.x * t + drift * 0.5f, z = dir.z * t;
    const int octaves = std::clamp(int(8.0f - std::log2(1 + t) * 1.4f), 3, 7);
    // Rounded tops: the square root swells the crests and keeps the valleys narrow.
    auto tops = [&](float px, float pz) {
        const float wx = px + 0.4f * fbm(px * 0.3f, pz * 0.3f, 2, 63);
        return std::sqrt(clamp01(0.55f + 0.9f * fbm(wx * 0.55f, pz * 0.55f, octaves, 61, 0.55f)));
    };
    const float h = tops(x, z);
    // The sampling step widens with distance, as the octave count drops.
    const float e = 0.015f * (1 + t * 0.15f);
    Vec3 flat_sun = normalize({SUN.x, 0, SUN.z});
    const float toward = tops(x + flat_sun.x * e, z + flat_sun.z * e);
    const float slope = std::clamp((toward - h) / e * 0.05f, -1.0f, 1.0f);
    const float light = clamp01(0.1f + 0.85f * h * h + 0.8f * slope);
    Vec3 shadow = Vec3{0.58f, 0.66f, 0.84f};
    Vec3 colour = mix(shadow, SUNLIT, light);
    colour = mix(colour, WARM_HORIZON,
                 0.12f * std::pow(clamp01(dot(normalize({dir.x, 0, dir.z}), flat_sun)), 4.0f));
    // This is 0 at the horizon and 1 from 0.09 below it, so it weights the cloud colour: 25
    // percent at the horizon, all of it further down. The base colour and offset match the horizon
    // band in paint_sky; change them together.
    const float haze = smoothstep(0.0f, 0.09f, -dir.y);
    colour = mix(sky_colour({dir.x, 0.0f, dir.z}) + Vec3{0.06f, 0.05f, 0.03f}, colour,
                 0.25f + 0.75f * haze);
    return {1.0f, colour};
}

// Dither is added before rounding: 0.5 becomes 127.5, which lands on 127 with -0.4 and on 128 with
// 0.4.
uint8_t to_byte(float value, float dither) {
    return uint8_t(std::clamp(int(std::lround(value * 255.0f + dither)), 0, 255));
}

}  // namespace

RgbImage paint_sky(const SkyView &view) {
    RgbImage image;
    image.width = view.width;
    image.height = view.height;
    image.pixels.resize(size_t(view.width) * size_t(view.height) * 3);
    // Half the horizontal angle, so the view spans 80 degrees across; the vertical span follows
    // from the aspect.
    const float tan_half = std::tan(40.0f * 3.14159265f / 180.0f);
    const float aspect = float(view.height) / float(view.width);
    const float pitch = 10.0f * 3.14159265f / 180.0f;
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(view.yaw), sy = std::sin(view.yaw);
    for (int j = 0; j < view.height; ++j) {
        for (int i = 0; i < view.width; ++i) {
            const float nx = ((float(i) + 0.5f) / float(view.width) * 2 - 1) * tan_half;
            const float ny = (1 - (float(j) + 0.5f) / float(view.height) * 2) * tan_half * aspect;
            // Pitch comes before yaw, so the horizon stays level whichever way the view turns. The
            // right side of the yaw step is built whole before d changes, so both terms read the
            // old x and z.
            Vec3 d{nx, ny * cp + sp, -ny * sp + cp};
            d = {d.x * cy + d.z * sy, d.y, -d.x * sy + d.z * cy};
            const Vec3 dir = normalize(d);
            Vec3 colour;
            // The narrow gap around 0 keeps the divisions by dir.y from sending the sample points
            // out to huge distances.
            if (dir.y > 0.004f) {
                colour = sky_colour(dir);
                const Layer wisps = high_wisps(dir, view.drift);
                colour = mix(colour, wisps.colour, wisps.alpha);
                // Mixed after the wisps because this lower layer lies in front of them.
                const Layer clouds = overhead(dir, view.drift);
                colour = mix(colour, clouds.colour, clouds.alpha);
            } else if (dir.y < -0.004f) {
                colour = cloud_sea(dir, view.drift).colour;
            } else {
                colour = sky_colour({dir.x, 0.0f, dir.z}) + Vec3{0.06f, 0.05f, 0.03f};
            }
            // Ordered noise of under one step keeps the long gradients free of bands.
            const float dither = hash_unit(i, j, 97) - 0.5f;
            uint8_t *px = &image.pixels[(size_t(j) * size_t(view.width) + size_t(i)) * 3];
            // One dither value serves all three channels, so the noise adds no colour speckle.
            px[0] = to_byte(colour.x, dither);
            px[1] = to_byte(colour.y, dither);
            px[2] = to_byte(colour.z, dither);
        }
    }
    return image;
}

}  // namespace velmora::asset_maker
