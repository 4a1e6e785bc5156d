// Keeps its children inside margins (theme constants "margin_left", "margin_top",
// "margin_right", "margin_bottom"), each child filling the inner rectangle.
#pragma once

#include "engine/ui/container.h"

namespace engine {

class MarginContainer final : public Container {
public:
    const char *class_name() const override { return "MarginContainer"; }
    void set_margin_all(int margin);

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"MarginContainer"}; }

private:
    float _margin(const char *name) const { return float(get_theme_constant(name)); }
};

}  // namespace engine
