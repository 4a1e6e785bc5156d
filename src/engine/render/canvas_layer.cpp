#include "engine/render/canvas_layer.h"

#include "engine/render/canvas_item.h"

namespace engine {

void CanvasLayer::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    visibility_changed.emit();
    // Items under the layer see their visible-in-tree state change with it.
    for (Node *child : children(true))
        if (auto *item = dynamic_cast<CanvasItem *>(child))
            item->propagate_notification(NOTIFICATION_VISIBILITY_CHANGED);
}

}  // namespace engine
