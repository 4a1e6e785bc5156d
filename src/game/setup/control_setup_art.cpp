/*
 * Draws an animated vector picture of one input method, chosen by the string _kind, with all
 * motion computed from the accumulated _time rather than stored per part. Each frame _process
 * calls advance, which adds to _time and queues a redraw. _draw then derives _unit and _centre
 * from the control's size and picks one picture routine. Those routines work in design units
 * around the centre and convert through _at, so they depend on _draw having set both fields first.
 */
#include "game/setup/control_setup_art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/setup/setup_style.h"

namespace velmora {

using engine::Color;
using engine::Vector2;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr Color DIM = Color::from_rgb24(0x3b5566);
constexpr Color DARK = Color::from_rgb24(0x0b1a26);
constexpr Color BODY_EDGE = Color::from_rgb24(0xa8e6f5);

Color with_alpha(Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace

ControlSetupArt::ControlSetupArt(std::string kind)
    : _kind(std::move(kind)), _accent(setup_style::ACCENT) {
    // Mouse input is ignored so that the picture does not take clicks meant for other controls.
    set_mouse_filter(MouseFilter::Ignore);
    set_process_mode(ProcessMode::ALWAYS);
}

void ControlSetupArt::_ready() {
    set_process(true);
}

// _time is left alone, so the new picture joins the running animation instead of starting from
// zero.
void ControlSetupArt::set_kind(const std::string &kind) {
    _kind = kind;
    queue_redraw();
}

void ControlSetupArt::set_accent(const Color &accent) {
    _accent = accent;
    queue_redraw();
}

void ControlSetupArt::advance(double delta) {
    _time += delta;
    queue_redraw();
}

void ControlSetupArt::_process(double delta) {
    advance(delta);
}

int ControlSetupArt::arrow_count() const {
    return _kind == "dpad_4" ? 4 : 8;
}

// Returns the index of the highlighted arrow, or -1 for kinds that show no pad. The excluded names
// must match the branches in _draw, where every other string falls through to the pad. At _time 4,
// floor(4.8) is 4, which gives arrow 4 of eight but wraps to arrow 0 of four.
int ControlSetupArt::lit_arrow() const {
    const bool pad = _kind != "joystick" && _kind != "buttons" && _kind != "controller" &&
                     _kind != "keyboard" && _kind != "devices";
    if (!pad) return -1;
    return static_cast<int>(std::floor(1.2 * _time)) % arrow_count();
}

// The sine's sign swaps sides about every 1.75 seconds. At time zero the sine is 0, not negative,
// so the right button (1) starts lit.
int ControlSetupArt::lit_camera_button() const {
    return std::sin(1.8 * _time) < 0.0 ? 0 : 1;
}

Vector2 ControlSetupArt::_at(float x, float y) const {
    return _centre + Vector2(x, y) * _unit;
}

void ControlSetupArt::_circle(float x, float y, float r, const Color &c) {
    draw_circle(_at(x, y), r * _unit, c, true, -1.0f, true);
}

void ControlSetupArt::_ring(float x, float y, float r, const Color &c, float width) {
    draw_circle(_at(x, y), r * _unit, c, false, width * _unit, true);
}

void ControlSetupArt::_line(float x1, float y1, float x2, float y2, const Color &c, float width) {
    draw_line(_at(x1, y1), _at(x2, y2), c, width * _unit, true);
}

void ControlSetupArt::_draw() {
    const Vector2 area = size();
    // A collapsed control is skipped before the scale is computed, leaving _unit and _centre at
    // their previous values.
    if (area.x < 1.0f || area.y < 1.0f) return;
    // Scaling by the shorter side keeps proportions: a 200 by 100 area gives a unit of 100 /
    // DESIGN and a centre of (100, 50).
    _unit = std::min(area.x, area.y) / DESIGN;
    _centre = area / 2.0f;
    if (_kind == "joystick")
        _draw_stick();
    else if (_kind == "buttons")
        _draw_buttons();
    else if (_kind == "controller")
        _draw_controller(0, 0, 1);
    else if (_kind == "keyboard")
        _draw_keyboard(0, 0, 1);
    else if (_kind == "devices")
        _draw_devices();
    else
        _draw_pad();
}

void ControlSetupArt::_draw_pad() {
    _circle(0, 0, 39, with_alpha(_accent, 0.06f));
    const int count = arrow_count();
    const int lit = lit_arrow();
    for (int i = 0; i < count; ++i) {
        // Subtracting a quarter turn puts arrow 0 at the top, since y grows downward, and later
        // indices run clockwise. With eight arrows, index 2 gets angle 0 and points right.
        const float angle = 2.0f * PI * float(i) / float(count) - PI / 2.0f;
        const Vector2 base(27.0f * std::cos(angle), 27.0f * std::sin(angle));
        const Vector2 tip = base + Vector2(std::cos(angle), std::sin(angle)) * 8.0f;
        // The two rear corners sit 2.4 radians, about 137 degrees, either side of the pointing
        // direction, which makes a slim arrowhead.
        const Vector2 a = base + Vector2(std::cos(angle + 2.4f), std::sin(angle + 2.4f)) * 8.0f;
        const Vector2 b = base + Vector2(std::cos(angle - 2.4f), std::sin(angle - 2.4f)) * 8.0f;
        draw_colored_polygon({_at(tip.x, tip.y), _at(a.x, a.y), _at(b.x, b.y)},
                             i == lit ? _accent : DIM);
    }
    _circle(0, 0, 9, DARK);
    _circle(0, 0, 3, _accent);
}

void ControlSetupArt::_draw_stick() {
    const float r = 31.0f;
    const float t = static_cast<float>(_time);
    _circle(0, 0, r, DARK);
    _ring(0, 0, r, with_alpha(_accent, 0.5f), 1.6f);
    // The knob circles at 12.4 units and has a radius of about 14.3, so it reaches 26.7 and stays
    // inside the 31-unit rim.
    const Vector2 knob = Vector2(std::sin(1.3f * t), std::cos(1.3f * t)) * (0.4f * r);
    _line(0, 0, knob.x, knob.y, with_alpha(_accent, 0.35f), 0.38f * r);
    _circle(knob.x, knob.y, 0.46f * r, _accent);
    _circle(knob.x, knob.y, 0.18f * r, Color(0.94f, 0.99f, 1.0f));
}

void ControlSetupArt::_draw_buttons() {
    const int lit = lit_camera_button();
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -24.0f : 24.0f;
        // The sign s mirrors the chevron so that each one points away from the centre.
        const float s = side == 0 ? -1.0f : 1.0f;
        const bool on = side == lit;
        _circle(x, 0, 20, with_alpha(_accent, on ? 0.2f : 0.07f));
        _ring(x, 0, 20, on ? _accent : DIM, 1.5f);
        draw_polyline({_at(x - 3 * s, -7), _at(x + 4 * s, 0), _at(x - 3 * s, 7)}, _accent,
                      2.0f * _unit, true);
    }
}

// cx and cy are design-unit offsets and scale shrinks the drawing about that point. The lambda p
// scales positions only, so each radius and line width must be multiplied by scale separately.
void ControlSetupArt::_draw_controller(float cx, float cy, float scale) {
    static const Vector2 OUTLINE[] = {{-32, -18}, {-21, -24}, {-12, -18}, {12, -18}, {21, -24},
                                      {32, -18},  {42, 17},   {37, 28},   {27, 29},  {13, 13},
                                      {-13, 13},  {-27, 29},  {-37, 28},  {-42, 17}};
    const auto p = [&](float x, float y) { return _at(cx + x * scale, cy + y * scale); };
    std::vector<Vector2> body;
    for (const Vector2 &point : OUTLINE) body.push_back(p(point.x, point.y));
    draw_colored_polygon(body, DARK);
    draw_closed_polyline(body, BODY_EDGE, 1.5f * scale * _unit, true);
    draw_line(p(-31, -3), p(-17, -3), _accent, 3 * scale * _unit, true);
    draw_line(p(-24, -10), p(-24, 4), _accent, 3 * scale * _unit, true);
    // Each face button stays lit for half a second, clockwise from the right. At _time 1.3,
    // floor(2.6) is 2, the left button.
    const int lit = static_cast<int>(std::floor(2.0 * _time)) % 4;
    for (int i = 0; i < 4; ++i) {
        const float angle = float(i) * PI / 2.0f;
        draw_circle(p(24 + 7 * std::cos(angle), -3 + 7 * std::sin(angle)), 2.4f * scale * _unit,
                    i == lit ? _accent : DIM, true, -1, true);
    }
    const float t = static_cast<float>(_time);
    for (int side : {-1, 1}) {
        draw_circle(p(11.0f * float(side), 6), 6.4f * scale * _unit, Color::from_rgb24(0x050d14),
                    true, -1, true);
        // side serves as both the x sign and a phase offset, so the two sticks sway differently
        // sideways while moving together vertically.
        const Vector2 wander = Vector2(std::sin(1.8f * t + float(side)), std::cos(1.4f * t)) * 2.0f;
        draw_circle(p(11.0f * float(side) + wander.x, 6 + wander.y), 4.0f * scale * _unit, _accent,
                    true, -1, true);
    }
}

void ControlSetupArt::_draw_keyboard(float cx, float cy, float scale) {
    const auto p = [&](float x, float y) { return _at(cx + x * scale, cy + y * scale); };
    auto body = setup_style::box(DARK, BODY_EDGE, 1.0f * scale * _unit, 4 * scale * _unit, 0, 0);
    const Vector2 corner = p(-43, -20);
    draw_style_box(*body, engine::Rect2(corner, Vector2(86, 40) * scale * _unit));
    // The highlight runs along each row, then down, covering 30 keys in 7.5 seconds. At _time 3.5
    // the index is 14, which is row 1, column 4.
    const int lit = static_cast<int>(std::floor(4.0 * _time)) % 30;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 10; ++col) {
            // The 2.65 and 2.55 offsets are half a key's size, turning key centres into the
            // top-left corners that the rectangles need.
            const Vector2 at = p(-37 + 7.6f * float(col) - 2.65f, -14 + 8 * float(row) - 2.55f);
            draw_rect(engine::Rect2(at, Vector2(5.3f, 5.1f) * scale * _unit),
                      col + 10 * row == lit ? _accent : DIM);
        }
    }
    draw_rect(engine::Rect2(p(-19, 11), Vector2(37, 4) * scale * _unit),
              Color(0.85f, 0.93f, 0.97f));
}

void ControlSetupArt::_draw_devices() {
    const float t = static_cast<float>(_time);
    for (float r : {22.0f, 36.0f, 49.0f}) _ring(0, -3, r, with_alpha(_accent, 0.07f), 0.6f);
    for (int i = 0; i < 3; ++i) {
        const float start = 0.24f * t + float(i) * 2.0f * PI / 3.0f;
        draw_arc(_at(0, -3), 36 * _unit, start, start + 0.52f, 12, with_alpha(_accent, 0.6f),
                 0.8f * _unit, true);
    }
    // The keyboard's bob has a 1.2 radian phase lead over the controller's, so they do not rise
    // and fall in step.
    _draw_controller(-18, -13 + 1.3f * std::sin(t), 0.65f);
    _draw_keyboard(17, 24 + 1.2f * std::sin(t + 1.2f), 0.62f);
    auto phone = setup_style::box(Color(0, 0, 0, 0), _accent, 1.0f * _unit, 3 * _unit, 0, 0);
    phone->draw_center = false;
    draw_style_box(*phone, engine::Rect2(_at(23, -34), Vector2(16, 27) * _unit));
    _line(28, -30, 34, -30, _accent, 1);
    // phase climbs from 0 to 1 every two seconds, then restarts. At _time 3 it is 0.5, giving
    // radius 8 and alpha 0.5. The arc has faded out by the time its radius jumps back to 3, which
    // hides the restart.
    const float phase = static_cast<float>(0.5 * _time - std::floor(0.5 * _time));
    draw_arc(_at(10, 1), (3 + 10 * phase) * _unit, -0.7f, 0.7f, 10,
             with_alpha(_accent, 1.0f - phase), 1.0f * _unit, true);
}

}  // namespace velmora
