/*
 * Measures and lays out from the same style box: its minimum size is added to the largest child's,
 * and its content rectangle is given whole to each sortable child.
 */
#include "engine/ui/panel_container.h"

#include <algorithm>

namespace engine {

void PanelContainer::_draw() {
    draw_style_box(*get_theme_stylebox("panel"), anchorable_rect());
}

Vector2 PanelContainer::_minimum_size() const {
    return _largest_child_minimum_size() + get_theme_stylebox("panel")->minimum_size();
}

void PanelContainer::_sort_children() {
    Rect2 inner = get_theme_stylebox("panel")->content_rect(anchorable_rect());
    for (Control *c : _sortable_children()) fit_child_in_rect(c, inner);
}

}  // namespace engine
