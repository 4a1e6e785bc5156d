// The root of the program's tree: the window's 3D view and its interface layer in one node.
// Whatever is placed below it, the current page included, draws its 3D nodes into the window's
// world and has its controls sized to the window, focused and given input as under a GuiViewport:
// a full-rect page fills the window, overlays on higher canvas layers (600 for the page cover)
// take pointer events first, and a new window size lays every page out again. Without a window
// (headless) the same tree runs at the size last set.
#pragma once

#include "engine/render/sub_viewport.h"

namespace engine {

class GuiViewport;

class WindowRoot : public SubViewport {
public:
    // The design size of the game's screens, until the window reports its own.
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;

    WindowRoot();
    const char *class_name() const override { return "WindowRoot"; }

    // The interface layer: its size is this node's size, and it picks, focuses and lays out the
    // controls of every child of this node.
    GuiViewport *gui() const { return _gui; }

private:
    GuiViewport *_gui = nullptr;  // internal child
};

}  // namespace engine
