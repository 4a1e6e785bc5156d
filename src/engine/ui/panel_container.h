// Draws its "panel" style box and keeps its children inside the box's content margins.
#pragma once

#include "engine/ui/container.h"

namespace engine {

class PanelContainer : public Container {
public:
    PanelContainer() { set_mouse_filter(MouseFilter::Stop); }
    const char *class_name() const override { return "PanelContainer"; }

protected:
    void _draw() override;
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"PanelContainer"}; }
};

}  // namespace engine
