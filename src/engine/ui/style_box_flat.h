// A flat box: background colour, per-side border widths in one colour, rounded corners, an
// offset shadow, and margins that grow the drawn area beyond the control's rectangle.
#pragma once

#include <array>

#include "engine/math/color.h"
#include "engine/ui/style_box.h"

namespace engine {

class StyleBoxFlat final : public StyleBox {
public:
    enum Corner { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

    void draw(CanvasCommandList &canvas, const Rect2 &rect) const override;
    std::shared_ptr<StyleBox> duplicate() const override {
        return std::make_shared<StyleBoxFlat>(*this);
    }

    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;  // false: only the frame (and shadow) is drawn
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    bool border_blend = false;
    std::array<float, 4> border_width{0, 0, 0, 0};  // left, top, right, bottom
    std::array<float, 4> corner_radius{0, 0, 0,
                                       0};  // top-left, top-right, bottom-right, bottom-left
    int corner_detail = 8;
    std::array<float, 4> expand_margin{0, 0, 0, 0};  // left, top, right, bottom
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0;
    Vector2 shadow_offset;
    bool anti_aliasing = true;

    void set_border_width_all(float width) { border_width.fill(width); }
    void set_corner_radius_all(float radius) { corner_radius.fill(radius); }
    void set_expand_margin_all(float margin) { expand_margin.fill(margin); }
    float border(Side side) const { return border_width[int(side)]; }

protected:
    float default_margin(Side side) const override { return border_width[int(side)]; }
};

}  // namespace engine
