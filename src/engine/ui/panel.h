// A control that draws its "panel" style box behind its children.
#pragma once

#include "engine/ui/control.h"

namespace engine {

class Panel final : public Control {
public:
    const char *class_name() const override { return "Panel"; }

protected:
    void _draw() override { draw_style_box(*get_theme_stylebox("panel"), anchorable_rect()); }
    std::vector<std::string> _theme_types() const override { return {"Panel"}; }
};

}  // namespace engine
