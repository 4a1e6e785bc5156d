// A style box that draws nothing and only keeps content margins.
#pragma once

#include "engine/ui/style_box.h"

namespace engine {

class StyleBoxEmpty final : public StyleBox {
public:
    void draw(CanvasCommandList &, const Rect2 &) const override {}
    std::shared_ptr<StyleBox> duplicate() const override {
        return std::make_shared<StyleBoxEmpty>(*this);
    }
};

}  // namespace engine
