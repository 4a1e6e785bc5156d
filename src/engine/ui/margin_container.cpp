/*
 * Reserves the four theme margins around the largest child when measuring and takes them off again
 * when laying out, so the children share one inner rectangle and overlap.
 */
#include "engine/ui/margin_container.h"

#include <algorithm>

namespace engine {

void MarginContainer::set_margin_all(int margin) {
    for (const char *name : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        add_theme_constant_override(name, margin);
}

// With margins of 8 on every side, a largest child of 100 by 40 gives 116 by 56.
Vector2 MarginContainer::_minimum_size() const {
    return _largest_child_minimum_size() +
           Vector2(_margin("margin_left") + _margin("margin_right"),
                   _margin("margin_top") + _margin("margin_bottom"));
}

void MarginContainer::_sort_children() {
    const float l = _margin("margin_left"), t = _margin("margin_top"), r = _margin("margin_right"),
                b = _margin("margin_bottom");
    Rect2 inner(l, t, size().x - l - r, size().y - t - b);
    for (Control *c : _sortable_children()) fit_child_in_rect(c, inner);
}

}  // namespace engine
