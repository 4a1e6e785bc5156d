#include "engine/ui/panel_container.h"

#include <algorithm>

namespace engine {

void PanelContainer::_draw() {
    draw_style_box(*get_theme_stylebox("panel"), anchorable_rect());
}

Vector2 PanelContainer::_minimum_size() const {
    Vector2 max;
    for (Node *child : children()) {
        auto *c = dynamic_cast<Control *>(child);
        if (!c || !c->is_visible()) continue;
        Vector2 m = c->combined_minimum_size();
        max = {std::max(max.x, m.x), std::max(max.y, m.y)};
    }
    return max + get_theme_stylebox("panel")->minimum_size();
}

void PanelContainer::_sort_children() {
    Rect2 inner = get_theme_stylebox("panel")->content_rect(anchorable_rect());
    for (Control *c : _sortable_children()) fit_child_in_rect(c, inner);
}

}  // namespace engine
