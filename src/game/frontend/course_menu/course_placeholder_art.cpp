#include "game/frontend/course_menu/course_placeholder_art.h"

#include <cmath>
#include <vector>

#include "game/frontend/course_menu/menu_style.h"

namespace velmora {

namespace {

engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// A small repeatable number per course and salt, so each course keeps its own drawing.
float course_noise(int level, int salt) {
    // Unsigned arithmetic wraps on overflow, which is well defined. The shift drops the low 8 bits
    // and the remainder keeps the result between 0 and 0.999. Level 0 with salt 1 gives x = 40503,
    // then 40503 >> 8 = 158, so 0.158.
    const unsigned x = unsigned(level) * 2654435761u ^ unsigned(salt) * 40503u;
    return float((x >> 8) % 1000u) / 1000.0f;
}

}  // namespace

CoursePlaceholderArt::CoursePlaceholderArt() {
    set_name("PreviewPlaceholder");
    set_mouse_filter(MouseFilter::Ignore);
}

void CoursePlaceholderArt::set_course(int level, engine::Color accent) {
    // Courses can share an accent, so the number is compared too; an unchanged pair costs no
    // redraw.
    if (_level == level && _accent == accent) return;
    _level = level;
    _accent = accent;
    queue_redraw();
}

void CoursePlaceholderArt::_draw() {
    const engine::Vector2 s = size();
    if (s.x <= 0 || s.y <= 0) return;
    const engine::Color top(0.03f, 0.07f, 0.12f, 1.0f);
    const engine::Color horizon = mix(top, _accent, 0.42f);
    const engine::Color ground(0.02f, 0.04f, 0.06f, 1.0f);
    const float horizon_y = s.y * 0.62f;
    draw_polygon({{0, 0}, {s.x, 0}, {s.x, horizon_y}, {0, horizon_y}},
                 {top, top, horizon, horizon});
    draw_polygon({{0, horizon_y}, {s.x, horizon_y}, {s.x, s.y}, {0, s.y}},
                 {mix(horizon, ground, 0.55f), mix(horizon, ground, 0.55f), ground, ground});

    // A low sun and a few stars above the horizon.
    const float sun_x = s.x * (0.2f + 0.6f * course_noise(_level, 1));
    draw_circle({sun_x, horizon_y}, s.y * 0.16f, menu_style::with_alpha(_accent, 0.22f));
    draw_circle({sun_x, horizon_y}, s.y * 0.09f, menu_style::with_alpha(_accent, 0.45f));
    // Salts 10 to 23 and 40 to 53 belong to the stars, apart from those of the sun, islands and
    // track. The 0.8 factor keeps the star centres above the horizon.
    for (int i = 0; i < 14; ++i) {
        const engine::Vector2 star(s.x * course_noise(_level, 10 + i),
                                   horizon_y * 0.8f * course_noise(_level, 40 + i));
        draw_circle(star, std::max(0.8f, s.y * 0.008f), engine::Color(1, 1, 1, 0.35f));
    }

    // Floating islands on the horizon.
    for (int i = 0; i < 3; ++i) {
        const float cx = s.x * (0.15f + 0.35f * float(i) + 0.1f * course_noise(_level, 70 + i));
        const float w = s.x * (0.1f + 0.08f * course_noise(_level, 80 + i));
        const float h = s.y * 0.05f;
        const float y = horizon_y - s.y * 0.04f * course_noise(_level, 90 + i);
        draw_colored_polygon({{cx - w, y},
                              {cx + w, y},
                              {cx + w * 0.4f, y + h * 2.2f},
                              {cx - w * 0.3f, y + h * 1.6f}},
                             engine::Color(0.02f, 0.05f, 0.07f, 0.9f));
        draw_line({cx - w, y}, {cx + w, y}, menu_style::with_alpha(_accent, 0.5f),
                  std::max(1.0f, s.y * 0.008f));
    }

    // The track: a ribbon swinging from the near left to the far right, its bends set by the
    // course number.
    std::vector<engine::Vector2> track;
    // Between 0.6 and 2 full swings, starting at a phase of up to about one turn.
    const float a = 0.6f + 1.4f * course_noise(_level, 2);
    const float b = course_noise(_level, 3) * 6.28f;
    for (int i = 0; i <= 32; ++i) {
        const float t = float(i) / 32.0f;
        const float x = s.x * (0.04f + 0.92f * t);
        const float y = s.y * (0.94f - 0.3f * t) + std::sin(t * 6.28f * a + b) * s.y * 0.07f;
        track.push_back({x, y});
    }
    const float width = std::max(2.0f, s.y * 0.035f);
    // Three strokes over the same points, widest first, so the dark edge and the pale centre line
    // both stay visible. At a height of 100 they are 6.3, 3.5 and 1 wide.
    draw_polyline(track, engine::Color(0.0f, 0.0f, 0.0f, 0.45f), width * 1.8f, true);
    draw_polyline(track, menu_style::with_alpha(menu_style::lightened(_accent, 0.2f), 0.9f), width,
                  true);
    draw_polyline(track, engine::Color(1, 1, 1, 0.55f), std::max(1.0f, width * 0.25f), true);
    // The ball at the start and the finish ring at the end.
    draw_circle(track.front() + engine::Vector2(s.x * 0.03f, -width * 1.4f), width * 1.1f,
                engine::Color(0.96f, 0.98f, 1.0f, 0.95f));
    draw_arc(track.back() + engine::Vector2(-s.x * 0.02f, -width * 2.2f), width * 1.8f, 0.0f,
             6.2832f, 24, menu_style::with_alpha(_accent, 0.95f), std::max(1.5f, width * 0.4f),
             true);
}

}  // namespace velmora
