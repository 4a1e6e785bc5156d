/*
 * Keeps the drawing state of a canvas item and works out its visibility, z-index and transform by
 * walking up the tree. The setters here mostly just store a value and mark the recording stale.
 * `update_draw` later replaces the recorded commands in one go, however many changes came before
 * it.
 */
#include "engine/render/canvas_item.h"

#include "engine/render/canvas_layer.h"

namespace engine {

void CanvasItem::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // The redraw is queued and `hidden` emitted before the notification reaches the children, and
    // `_visible` already holds the new value for every listener.
    queue_redraw();
    if (!visible) hidden.emit();
    _propagate_visibility_changed();
}

void CanvasItem::_propagate_visibility_changed() {
    propagate_notification(NOTIFICATION_VISIBILITY_CHANGED);
}

void CanvasItem::_notification(int what) {
    if (what == NOTIFICATION_VISIBILITY_CHANGED) {
        visibility_changed.emit();
        _visibility_changed();
    } else if (what == NOTIFICATION_ENTER_TREE) {
        queue_redraw();
    }
}

CanvasItem *CanvasItem::parent_item() const {
    // A canvas layer between two items starts a new canvas: the inner item has no parent item.
    Node *p = parent();
    if (!p || dynamic_cast<CanvasLayer *>(p)) return nullptr;
    return dynamic_cast<CanvasItem *>(p);
}

bool CanvasItem::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    const CanvasItem *item = this;
    const Node *top = this;
    while (item) {
        if (!item->_visible) return false;
        top = item;
        item = item->parent_item();
    }
    // `top` is the last item of the parent chain. From there only the nearest canvas layer counts;
    // a hidden layer further out is not looked at.
    for (Node *p = top->parent(); p; p = p->parent())
        if (auto *layer = dynamic_cast<CanvasLayer *>(p)) return layer->is_visible();
    return true;
}

void CanvasItem::set_modulate(const Color &color) {
    if (_modulate == color) return;
    _modulate = color;
    queue_redraw();
}

void CanvasItem::set_self_modulate(const Color &color) {
    if (_self_modulate == color) return;
    _self_modulate = color;
    queue_redraw();
}

void CanvasItem::set_z_index(int z) {
    _z_index = z < Z_MIN ? Z_MIN : (z > Z_MAX ? Z_MAX : z);
    queue_redraw();
}

void CanvasItem::set_z_as_relative(bool relative) {
    _z_relative = relative;
}

void CanvasItem::set_as_top_level(bool top_level) {
    _top_level = top_level;
    queue_redraw();
}

int CanvasItem::effective_z_index() const {
    int z = _z_index;
    // Relative values add up until an absolute or top-level item: 5 under an absolute 10 gives 15,
    // whatever lies above.
    if (_z_relative && !_top_level)
        if (const CanvasItem *p = parent_item()) z += p->effective_z_index();
    return z;
}

Transform2D CanvasItem::get_global_transform() const {
    Transform2D t = get_transform();
    if (_top_level) return t;
    for (const CanvasItem *p = parent_item(); p; p = p->parent_item()) {
        t = p->get_transform() * t;
        // The top-level ancestor's own transform is applied before the walk stops.
        if (p->_top_level) break;
    }
    return t;
}

CanvasLayer *CanvasItem::canvas_layer() const {
    for (Node *p = parent(); p; p = p->parent())
        if (auto *layer = dynamic_cast<CanvasLayer *>(p)) return layer;
    return nullptr;
}

int CanvasItem::canvas_layer_number() const {
    CanvasLayer *layer = canvas_layer();
    return layer ? layer->layer() : 0;
}

Transform2D CanvasItem::get_canvas_transform_with_layer() const {
    CanvasLayer *layer = canvas_layer();
    return layer ? layer->transform() * get_global_transform() : get_global_transform();
}

void CanvasItem::queue_redraw() {
    _redraw_queued = true;
}

void CanvasItem::update_draw() {
    if (!_redraw_queued) return;
    // Cleared before `_draw`, so a `queue_redraw()` made while drawing stays queued for the next
    // call.
    _redraw_queued = false;
    _canvas.clear();
    _draw();
    draw.emit();
    _canvas.set_transform_matrix(Transform2D());
}

}  // namespace engine
