/*
 * Gives each child its minimum size at a whole-pixel position; with top-left placement the
 * container asks for no space of its own.
 */
#include "engine/ui/center_container.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CenterContainer::set_use_top_left(bool enabled) {
    _use_top_left = enabled;
    update_minimum_size();
    queue_sort();
}

Vector2 CenterContainer::_minimum_size() const {
    if (_use_top_left) return {};
    return _largest_child_minimum_size();
}

void CenterContainer::_sort_children() {
    for (Control *c : _sortable_children()) {
        Vector2 m = c->combined_minimum_size();
        Vector2 at = _use_top_left ? -m * 0.5f : (size() - m) * 0.5f;
        // Rounded down: a 21 px child in 100 px starts at 39, not 39.5.
        fit_child_in_rect(c, Rect2(Vector2(std::floor(at.x), std::floor(at.y)), m));
    }
}

}  // namespace engine
