/*
 * Flattens a node tree into the list of canvas items to draw for one frame. Walker goes down the
 * tree, handing transform, colour and clip from parent to child, and adds each visible item before
 * its children. CanvasFrame::collect then sorts by layer and z-index, and render_items reduces the
 * result to what the renderer takes. Entries point at the items' own command lists, so the items
 * must outlive them and not redraw in between.
 */
#include "engine/render/canvas_frame.h"

#include <algorithm>

#include "engine/render/canvas_layer.h"
#include "engine/render/sub_viewport.h"

namespace engine {

namespace {

struct Walker {
    std::vector<CanvasFrame::Item> items;
    std::vector<size_t> order;  // tree order index per item

    // Visits the children of `node`, not the node itself. `in_item` tells whether that node is a
    // canvas item, which decides what a plain child inherits.
    void walk(Node *node, int layer, const Transform2D &layer_transform, const Transform2D &parent,
              const Color &modulate, bool clipped, const Rect2 &clip, bool in_item) {
        for (Node *child : node->children(true)) {
            // A sub-viewport draws its own canvas into its own picture.
            if (dynamic_cast<SubViewport *>(child)) continue;
            if (auto *canvas_layer = dynamic_cast<CanvasLayer *>(child)) {
                if (!canvas_layer->is_visible()) continue;
                // A layer starts afresh with its own number and transform, white and unclipped,
                // whatever it is nested in.
                walk(child, canvas_layer->layer(), canvas_layer->transform(),
                     canvas_layer->transform(), Color(1, 1, 1, 1), false, Rect2(), false);
                continue;
            }
            auto *item = dynamic_cast<CanvasItem *>(child);
            if (!item) {
                // Plain nodes pass their children through; an item's plain child starts over
                // from the layer, as it has no canvas parent.
                walk(child, layer, layer_transform, in_item ? layer_transform : parent,
                     in_item ? Color(1, 1, 1, 1) : modulate, in_item ? false : clipped, clip,
                     false);
                continue;
            }
            // Skips the whole subtree, so children of a hidden item are neither updated nor drawn.
            if (!item->is_visible()) continue;
            // Comes before the commands and the clip rectangle are read, so both are taken after
            // the item's update.
            item->update_draw();
            CanvasFrame::Item entry;
            entry.item = item;
            entry.layer = layer;
            entry.z_index = item->effective_z_index();
            const bool top = item->is_set_as_top_level();
            entry.transform = (top ? layer_transform : parent) * item->get_transform();
            Color inherited = (top ? Color(1, 1, 1, 1) : modulate) * item->modulate();
            // self_modulate tints this item alone, while `inherited` goes on to the children. With
            // both alphas at 0.5 the item draws at 0.25 and its children start from 0.5.
            entry.modulate = inherited * item->self_modulate();
            entry.clipped = top ? false : clipped;
            entry.clip = top ? Rect2() : clip;
            entry.commands = &item->draw_commands();
            items.push_back(entry);
            // The entry is already stored, so an item's own clip rectangle limits its descendants
            // and not its own drawing.
            bool child_clipped = entry.clipped;
            Rect2 child_clip = entry.clip;
            if (item->clips_children()) {
                // Taken through the full transform, as clips are kept in the same space as the
                // final item positions.
                Rect2 own = entry.transform.xform(item->clip_rect());
                child_clip = clipped ? clip.intersection(own) : own;
                child_clipped = true;
            }
            walk(child, layer, layer_transform, entry.transform, inherited, child_clipped,
                 child_clip, true);
        }
    }
};

}  // namespace

std::vector<CanvasFrame::Item> CanvasFrame::collect(Node *root) {
    Walker walker;
    if (!root) return {};
    walker.walk(root, 0, Transform2D(), Transform2D(), Color(1, 1, 1, 1), false, Rect2(), false);
    // Stable: equal layer and z keep tree order.
    std::stable_sort(walker.items.begin(), walker.items.end(), [](const Item &a, const Item &b) {
        // Layer outranks z-index: layer 0 with z 5 still draws before layer 1 with z 0.
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.z_index < b.z_index;
    });
    return walker.items;
}

// Keeps the order of `items`, which alone carries the layers and z-indexes from here on.
std::vector<CanvasRenderer::Item> CanvasFrame::render_items(const std::vector<Item> &items) {
    std::vector<CanvasRenderer::Item> out;
    out.reserve(items.size());
    for (const Item &item : items)
        out.push_back({item.commands, item.transform, item.modulate, item.clipped, item.clip});
    return out;
}

}  // namespace engine
