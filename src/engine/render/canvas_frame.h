// The canvas items of a tree in the order they are drawn, ready for the GL canvas pass (or a
// test): canvas layers by number (the base canvas is 0; equal numbers in tree order), inside a
// layer by effective z-index, then tree order (parents before children). Items whose redraw is
// queued are recorded first.
#pragma once

#include <vector>

#include "engine/render/canvas_item.h"
#include "engine/render/canvas_renderer.h"

namespace engine {

class CanvasFrame {
public:
    struct Item {
        CanvasItem *item = nullptr;
        int layer = 0;
        int z_index = 0;
        Transform2D transform;  // local pixels to viewport pixels, the layer's transform included
        Color modulate{1, 1, 1, 1};  // the inherited modulate times the item's self-modulate
        bool clipped = false;
        Rect2 clip;  // in viewport pixels, when clipped
        const std::vector<CanvasCommand> *commands = nullptr;
    };

    // Walks everything under `root` (a viewport or the tree's root, not an item itself); hidden
    // items and hidden layers are left out with their children.
    static std::vector<Item> collect(Node *root);
    // The same items as the GL canvas pass takes them.
    static std::vector<CanvasRenderer::Item> render_items(const std::vector<Item> &items);
};

}  // namespace engine
