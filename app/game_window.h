// The program's window: the GL context on SDL and the picture of each frame. The tree's root is
// a viewport; a frame is its 3D picture with the tree's canvas items drawn over it, scaled to
// the window's drawable size.
#pragma once

#include <memory>
#include <string>

#include "engine/render/render_context.h"
#include "engine/render/render_target.h"

namespace engine {
class SubViewport;
}

namespace velmora {

class GameWindow {
public:
    // Null, with the reason in `error`, when no window can be opened (no display).
    static std::unique_ptr<GameWindow> open(std::string &error);

    // Keeps the root viewport at the window's drawable size; call before each frame.
    void fit(engine::SubViewport &root);
    // Shows the frame the tree has just drawn.
    void present(engine::SubViewport &root);

private:
    explicit GameWindow(std::unique_ptr<engine::RenderContext> context)
        : _context(std::move(context)) {}

    std::unique_ptr<engine::RenderContext> _context;
    engine::RenderTarget _screen;
};

}  // namespace velmora
