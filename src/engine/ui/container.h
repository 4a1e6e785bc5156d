// A control that places its children itself: whenever a child's minimum size, visibility or
// size flags change, or the container resizes, it queues a sort that the viewport runs before
// the frame is drawn (or at once outside a viewport, for controls built off-tree).
#pragma once

#include "engine/ui/control.h"

namespace engine {

class Container : public Control {
public:
    Signal<> pre_sort_children;
    Signal<> sort_children;

    Container();
    const char *class_name() const override { return "Container"; }

    void queue_sort();
    bool is_sort_queued() const { return _sort_queued; }
    // Sorts now if queued.
    void sort_if_queued();

protected:
    // Place every child with fit_child_in_rect.
    virtual void _sort_children() {}
    void _size_changed() override { queue_sort(); }
    void _notification(int what) override;
    // The visible child controls, in order, that this container places.
    std::vector<Control *> _sortable_children() const;
    // Width and height each of the largest minimum size among those children.
    Vector2 _largest_child_minimum_size() const;
    void _child_minimum_size_changed(Control *) override { _child_changed(); }

private:
    friend class Control;
    void _child_changed() {
        update_minimum_size();
        queue_sort();
    }
    bool _sort_queued = false;
};

}  // namespace engine
