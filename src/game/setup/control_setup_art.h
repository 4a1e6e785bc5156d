// The small animated drawings of the touch setup wizard: the movement and camera choices (a
// 4- or 8-way pad, a stick, two camera buttons), the controller and keyboard notes and the
// devices drawing of its third step. Drawn from vector shapes in a 100 x 100 square centred and
// scaled into the element, on a clock of its own; the pointer passes through.
#pragma once

#include <string>

#include "engine/math/color.h"
#include "engine/ui/control.h"

namespace velmora {

class ControlSetupArt final : public engine::Control {
public:
    static constexpr float DESIGN = 100.0f;

    explicit ControlSetupArt(std::string kind = "dpad_8");
    const char *class_name() const override { return "ControlSetupArt"; }

    void set_kind(const std::string &kind);
    const std::string &kind() const { return _kind; }
    void set_accent(const engine::Color &accent);
    const engine::Color &accent() const { return _accent; }
    // Moves the clock on (per frame, or by an owner or test).
    void advance(double delta);
    double time() const { return _time; }

    // The pad arrow lit now, 0 pointing up and counting clockwise; -1 for other drawings.
    int lit_arrow() const;
    // The arrows of the pad drawing: 4 for "dpad_4", else 8.
    int arrow_count() const;
    // The camera button lit now: 0 the left one, 1 the right one.
    int lit_camera_button() const;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw() override;

private:
    engine::Vector2 _at(float x, float y) const;
    void _circle(float x, float y, float r, const engine::Color &c);
    void _ring(float x, float y, float r, const engine::Color &c, float width);
    void _line(float x1, float y1, float x2, float y2, const engine::Color &c, float width);
    void _draw_pad();
    void _draw_stick();
    void _draw_buttons();
    void _draw_controller(float cx, float cy, float scale);
    void _draw_keyboard(float cx, float cy, float scale);
    void _draw_devices();

    std::string _kind;
    engine::Color _accent;
    double _time = 0.0;
    float _unit = 1.0f;
    engine::Vector2 _centre;
};

}  // namespace velmora
