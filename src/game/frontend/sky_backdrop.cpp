#include "game/frontend/sky_backdrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"

namespace velmora {

namespace {

using engine::Color;
using engine::Vector2;

// Top to bottom: night blue above, teal in the middle, a warm haze at the horizon.
constexpr struct {
    float at;
    Color colour;
} SKY_STOPS[] = {
    {0.00f, Color::from_rgba8(0x0b, 0x1f, 0x3a)}, {0.45f, Color::from_rgba8(0x1d, 0x5a, 0x7a)},
    {0.78f, Color::from_rgba8(0x4f, 0x9d, 0xb4)}, {0.93f, Color::from_rgba8(0xd9, 0xb8, 0x8f)},
    {1.00f, Color::from_rgba8(0xe9, 0xc9, 0x9a)},
};

}  // namespace

SkyBackdrop::SkyBackdrop(const std::string &picture_path) {
    set_mouse_filter(MouseFilter::Ignore);
    auto &loader = engine::ResourceLoader::instance();
    if (loader.exists(picture_path)) {
        engine::Error error = engine::OK;
        _picture = loader.load(picture_path, engine::CacheMode::REUSE, &error)
                       .get<engine::Texture>();
    }
}

void SkyBackdrop::draw_glow(engine::Vector2 centre, float radius, engine::Color colour) {
    // A fan of triangles fading from the centre's colour to nothing at the rim: one smooth
    // gradient instead of visible rings.
    constexpr int SEGMENTS = 48;
    const engine::Color rim(colour.r, colour.g, colour.b, 0.0f);
    for (int i = 0; i < SEGMENTS; ++i) {
        const float a0 = float(i) / SEGMENTS * 6.2831853f, a1 = float(i + 1) / SEGMENTS * 6.2831853f;
        draw_polygon({centre, centre + Vector2(std::cos(a0), std::sin(a0)) * radius,
                      centre + Vector2(std::cos(a1), std::sin(a1)) * radius},
                     {colour, rim, rim});
    }
}

void SkyBackdrop::_draw() {
    const Vector2 s = size();
    if (s.x <= 0 || s.y <= 0) return;
    if (_picture && _picture->get_width() > 0 && _picture->get_height() > 0) {
        // Cover: the picture's aspect kept, the overflow cut evenly on both sides.
        const float pw = float(_picture->get_width()), ph = float(_picture->get_height());
        const float ratio = std::max(s.x / pw, s.y / ph);
        const Vector2 shown(s.x / ratio, s.y / ratio);
        const engine::Rect2 source(Vector2((pw - shown.x) * 0.5f, (ph - shown.y) * 0.5f), shown);
        draw_texture_rect(_picture, engine::Rect2(Vector2(), s), Color(1, 1, 1, 1), source);
        return;
    }
    for (std::size_t i = 0; i + 1 < std::size(SKY_STOPS); ++i) {
        const float y0 = SKY_STOPS[i].at * s.y, y1 = SKY_STOPS[i + 1].at * s.y;
        const Color a = SKY_STOPS[i].colour, b = SKY_STOPS[i + 1].colour;
        draw_polygon({Vector2(0, y0), Vector2(s.x, y0), Vector2(s.x, y1), Vector2(0, y1)},
                     {a, a, b, b});
    }
    // A low sun glow to the right of the centre, in rings that fade outwards.
    const Vector2 sun(s.x * 0.68f, s.y * 0.86f);
    const float reach = std::max(s.x, s.y) * 0.42f;
    draw_glow(sun, reach, Color(1.0f, 0.86f, 0.62f, 0.30f));
    // Soft cloud bands: long, flat, translucent ellipses drawn as polygons.
    const auto cloud = [&](float cx, float cy, float rx, float ry, float alpha) {
        std::vector<Vector2> points;
        for (int k = 0; k < 40; ++k) {
            const float a = float(k) / 40.0f * 6.2831853f;
            points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
        draw_colored_polygon(points, Color(0.93f, 0.96f, 1.0f, alpha));
    };
    cloud(s.x * 0.18f, s.y * 0.62f, s.x * 0.26f, s.y * 0.035f, 0.10f);
    cloud(s.x * 0.30f, s.y * 0.66f, s.x * 0.20f, s.y * 0.025f, 0.08f);
    cloud(s.x * 0.80f, s.y * 0.55f, s.x * 0.22f, s.y * 0.03f, 0.08f);
    cloud(s.x * 0.62f, s.y * 0.72f, s.x * 0.30f, s.y * 0.028f, 0.10f);
    cloud(s.x * 0.45f, s.y * 0.30f, s.x * 0.34f, s.y * 0.02f, 0.05f);
}

}  // namespace velmora
