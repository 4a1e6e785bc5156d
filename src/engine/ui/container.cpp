/*
 * Gathers layout requests into one pending flag and runs the subclass's placement once when
 * sort_if_queued is called. Children entering, leaving or changing order raise the flag; the first
 * two also refresh the minimum size. Without a viewport the flag simply stays set.
 */
#include "engine/ui/container.h"

#include <algorithm>

#include "engine/ui/gui_viewport.h"

namespace engine {

Container::Container() {
    set_mouse_filter(MouseFilter::Pass);
    child_entered_tree.connect(this, [this](Node *) { _child_changed(); });
    child_exiting_tree.connect(this, [this](Node *) { _child_changed(); });
    child_order_changed.connect(this, [this]() { queue_sort(); });
}

void Container::queue_sort() {
    if (_sort_queued) return;
    _sort_queued = true;
    if (GuiViewport *viewport = gui_viewport()) viewport->queue_sort(this);
}

void Container::sort_if_queued() {
    if (!_sort_queued) return;
    // Cleared before placing, so a request made during the sort queues another.
    _sort_queued = false;
    pre_sort_children.emit();
    _sort_children();
    sort_children.emit();
    queue_redraw();
}

void Container::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_ENTER_TREE) {
        // A flag left over from outside the tree would make queue_sort return early, and the
        // viewport would not hear of this container.
        _sort_queued = false;
        queue_sort();
    }
}

std::vector<Control *> Container::_sortable_children() const {
    std::vector<Control *> out;
    for (Node *child : children()) {
        auto *control = dynamic_cast<Control *>(child);
        // A top-level child places itself against the viewport, whatever its parent is.
        if (control && control->is_visible() && !control->is_set_as_top_level())
            out.push_back(control);
    }
    return out;
}

Vector2 Container::_largest_child_minimum_size() const {
    Vector2 max;
    for (Control *child : _sortable_children()) {
        const Vector2 m = child->combined_minimum_size();
        max = {std::max(max.x, m.x), std::max(max.y, m.y)};
    }
    return max;
}

}  // namespace engine
