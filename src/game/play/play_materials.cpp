/*
 * Builds the play materials from code, drawing their textures pixel by pixel. An integer hash
 * feeds a wrapping noise, the noise shapes the wood grain, and put() turns each colour into four
 * bytes of a buffer that becomes a texture. No random state or clock is read, so equal arguments
 * give equal pixels. Nothing is cached: a call to a textured material draws its texture again, so
 * callers that need one look many times should keep the pointer.
 */
#include "game/play/play_materials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"

namespace velmora {

namespace {

constexpr float PI = 3.14159265358979f;

// Relies on unsigned arithmetic, where overflow wraps by definition; with signed integers the
// multiplications would be undefined.
std::uint32_t hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Keeps the low 24 bits, which a float holds exactly, and divides by their maximum, so the result
// runs from 0 to 1 with both ends included.
float hash01(int x, int y, int seed) {
    return float(hash(std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^
                      std::uint32_t(seed) * 83492791u) &
                 0xffffff) /
           float(0xffffff);
}

// Smooth value noise on a grid of `cells` across a tile that wraps around.
float noise(float u, float v, int cells_u, int cells_v, int seed) {
    const float x = u * float(cells_u), y = v * float(cells_v);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // The double remainder also wraps negative cells: with 4 cells, -1 becomes 3 and 4 becomes 0.
    // The last cell therefore blends into the first and the tile repeats without a visible edge.
    auto at = [&](int i, int j) {
        return hash01(((i % cells_u) + cells_u) % cells_u, ((j % cells_v) + cells_v) % cells_v,
                      seed);
    };
    // The curve is flat at both ends of a cell, which hides the grid: 0.25 becomes 0.15625, while
    // 0 and 1 stay put.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// The index counts pixels, not bytes. Clamping comes before the cast because a float outside the
// byte's range has no defined conversion; adding 0.5 rounds, so 0.5 is stored as 128 and 1.0 as
// 255.
void put(std::vector<std::uint8_t> &pixels, int index, engine::Color c) {
    pixels[index * 4 + 0] = std::uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
    pixels[index * 4 + 1] = std::uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
    pixels[index * 4 + 2] = std::uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    pixels[index * 4 + 3] = 255;
}

engine::Color mix(engine::Color a, engine::Color b, float t) {
    return engine::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1);
}

std::shared_ptr<engine::Texture> ball_texture() {
    constexpr int W = 256, H = 128;
    std::vector<std::uint8_t> pixels(W * H * 4);
    const engine::Color ivory(0.96f, 0.93f, 0.86f, 1), teal(0.0f, 0.55f, 0.62f, 1),
        coral(0.95f, 0.36f, 0.22f, 1);
    for (int y = 0; y < H; ++y) {
        // The half pixel samples row centres, so the first row lies just inside the pole.
        const float latitude = (float(y) + 0.5f) / H * PI - PI / 2;  // -pi/2 .. pi/2
        for (int x = 0; x < W; ++x) {
            const float longitude = (float(x) + 0.5f) / W * 2 * PI;
            engine::Color c = ivory;
            // A broad band round the equator with thin coral edges.
            const float band = std::fabs(latitude);
            // Latitude is in radians: 0.34 is about 19 degrees, or nearly 14 of the 128 rows on
            // each side of the equator.
            if (band < 0.34f)
                c = teal;
            else if (band < 0.42f)
                c = coral;
            // Two dots on the poles' sides make the spin visible about every axis.
            for (float dot_longitude : {0.0f, PI}) {
                const float dx = std::cos(latitude) * std::sin(longitude - dot_longitude);
                const float dz = std::cos(latitude) * std::cos(longitude - dot_longitude);
                const float dy = std::sin(latitude);
                const float up = std::fabs(dy);
                (void)dx;
                if (up > 0.93f && dz > -2.0f) c = coral;
            }
            put(pixels, y * W + x, c);
        }
    }
    return engine::Texture::from_rgba(W, H, std::move(pixels));
}

}  // namespace

// The plank count must be at least 1, because noise() takes remainders by multiples of it and the
// seam width divides by it.
std::shared_ptr<engine::Texture> PlayMaterials::wood_texture(engine::Color light,
                                                             engine::Color dark, int planks) {
    constexpr int N = 256;
    std::vector<std::uint8_t> pixels(N * N * 4);
    for (int y = 0; y < N; ++y) {
        const float v = (float(y) + 0.5f) / N;
        // With 4 planks, v = 0.6 gives 2.4: plank 2, at 0.4 of its width. The minimum guards the
        // last index against rounding.
        const int plank = std::min(planks - 1, int(v * float(planks)));
        const float within = v * float(planks) - float(plank);
        // One brightness per plank, from 0.82 to 1.12; put() clamps whatever rises above white.
        const float tone = 0.82f + 0.3f * hash01(plank, 0, 7);
        for (int x = 0; x < N; ++x) {
            const float u = (float(x) + 0.5f) / N;
            // Grain: long stretched rings, wavering with low-frequency noise.
            const float warp = noise(u, v, 4, planks * 2, plank + 11) * 2.4f;
            // Nine rings cross a plank before warping. The plank number seeds the warp, so the
            // grain does not run on into the neighbour.
            const float rings = 0.5f + 0.5f * std::sin((within * 9.0f + warp) * 2.0f * PI);
            const float fibre = noise(u, v, 64, planks * 24, 3);
            float t = 0.55f * rings * rings + 0.25f * fibre;
            // Dark seams between the planks and at the staggered plank ends.
            const float seam = std::min(within, 1.0f - within) * float(N) / float(planks);
            // Joints fall at u = 0.5, 0.13 and 0.76 for planks 0, 1 and 2, then the pattern starts
            // over. The tolerance of 0.004 makes them about two pixels wide.
            const float end_u = std::fmod(u + 0.37f * float(plank % 3), 1.0f);
            const bool end_joint = std::fabs(end_u - 0.5f) < 0.004f;
            engine::Color c = mix(light, dark, std::clamp(t, 0.0f, 1.0f));
            c = engine::Color(c.r * tone, c.g * tone, c.b * tone, 1);
            if (seam < 1.4f || end_joint) c = mix(c, dark, 0.75f);
            put(pixels, y * N + x, c);
        }
    }
    auto texture = engine::Texture::from_rgba(N, N, std::move(pixels));
    // World-space mapping runs far past one tile, so the texture has to repeat.
    texture->set_repeat(true);
    return texture;
}

std::shared_ptr<engine::StandardMaterial> PlayMaterials::ball_material() {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_texture = ball_texture();
    material->roughness = 0.22f;
    material->metallic = 0.05f;
    return material;
}

std::shared_ptr<engine::Mesh> PlayMaterials::ball_mesh(float radius) {
    auto mesh = std::make_shared<engine::SphereMesh>();
    mesh->set_radius(radius);
    // The height must stay twice the radius, or the mesh is no longer a sphere.
    mesh->set_height(radius * 2.0f);
    mesh->set_radial_segments(48);
    mesh->set_rings(24);
    mesh->set_material(ball_material());
    return mesh;
}

std::shared_ptr<engine::StandardMaterial> PlayMaterials::deck_wood(float plank_scale) {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_texture = wood_texture(engine::Color(0.86f, 0.64f, 0.38f, 1),
                                            engine::Color(0.55f, 0.34f, 0.16f, 1), 4);
    material->uv1_triplanar = true;
    // Mapping by world position lines the grain up across neighbouring pieces, but a piece that
    // moves slides through the pattern.
    material->uv1_world_triplanar = true;
    material->uv1_triplanar_sharpness = 4.0f;
    // The scale is repeats per metre, so 2 m per texture gives 0.5. The floor of 0.01 prevents a
    // division by zero.
    const float s = 1.0f / std::max(plank_scale, 0.01f);
    material->uv1_scale = engine::Vector3(s, s, s);
    material->roughness = 0.72f;
    return material;
}

std::shared_ptr<engine::StandardMaterial> PlayMaterials::dark_wood() {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_texture = wood_texture(engine::Color(0.52f, 0.33f, 0.18f, 1),
                                            engine::Color(0.28f, 0.16f, 0.08f, 1), 2);
    material->uv1_triplanar = true;
    material->uv1_world_triplanar = true;
    material->uv1_scale = engine::Vector3(0.7f, 0.7f, 0.7f);
    material->roughness = 0.8f;
    return material;
}

std::shared_ptr<engine::StandardMaterial> PlayMaterials::stone() {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_color = engine::Color(0.78f, 0.8f, 0.84f, 1);
    material->roughness = 0.6f;
    return material;
}

std::shared_ptr<engine::StandardMaterial> PlayMaterials::plain(engine::Color color,
                                                               float roughness) {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_color = color;
    material->roughness = roughness;
    return material;
}

}  // namespace velmora
