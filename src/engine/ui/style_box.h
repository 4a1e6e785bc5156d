// The look of a control's box: what it draws behind the content and the margins it keeps around
// the content. Style boxes are shared between controls and themes; copy one before editing it
// for a single control (`duplicate`).
#pragma once

#include <array>
#include <memory>

#include "engine/math/rect2.h"
#include "engine/math/vector2.h"

namespace engine {

class CanvasCommandList;

enum class Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };

class StyleBox {
public:
    virtual ~StyleBox() = default;
    virtual void draw(CanvasCommandList &canvas, const Rect2 &rect) const = 0;
    virtual std::shared_ptr<StyleBox> duplicate() const = 0;

    // A negative margin means "the style's own default" (a flat box's border width).
    void set_content_margin(Side side, float value) { _content_margin[int(side)] = value; }
    void set_content_margin_all(float value) { _content_margin.fill(value); }
    float content_margin(Side side) const { return _content_margin[int(side)]; }
    float margin(Side side) const {
        float m = _content_margin[int(side)];
        return m >= 0 ? m : default_margin(side);
    }
    Vector2 minimum_size() const {
        return {margin(Side::Left) + margin(Side::Right), margin(Side::Top) + margin(Side::Bottom)};
    }
    Vector2 offset() const { return {margin(Side::Left), margin(Side::Top)}; }
    // The area left for content inside a rectangle drawn with this style.
    Rect2 content_rect(const Rect2 &rect) const {
        return rect.grow_sides(-margin(Side::Left), -margin(Side::Top), -margin(Side::Right),
                               -margin(Side::Bottom));
    }

protected:
    virtual float default_margin(Side) const { return 0.0f; }

private:
    std::array<float, 4> _content_margin{-1, -1, -1, -1};
};

}  // namespace engine
