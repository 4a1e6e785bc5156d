/*
 * Sizes a popup to its largest visible child plus the panel's margins, then gives each child
 * control the same inner rectangle, so children lie over one another instead of being stacked.
 */
#include "engine/ui/popup_panel.h"

#include <algorithm>

namespace engine {

void PopupPanel::_draw() {
    draw_style_box(*get_theme_stylebox("panel"), anchorable_rect());
}

Vector2 PopupPanel::_minimum_size() const {
    Vector2 max;
    for (Node *child : children(true)) {
        auto *c = dynamic_cast<Control *>(child);
        if (!c || !c->is_visible()) continue;
        Vector2 m = c->combined_minimum_size();
        max = {std::max(max.x, m.x), std::max(max.y, m.y)};
    }
    return max + get_theme_stylebox("panel")->minimum_size();
}

void PopupPanel::_size_changed() {
    Rect2 inner = get_theme_stylebox("panel")->content_rect(anchorable_rect());
    // Hidden children are fitted as well, although they do not count towards the minimum size.
    for (Node *child : children(true))
        if (auto *c = dynamic_cast<Control *>(child)) fit_child_in_rect(c, inner);
}

}  // namespace engine
