// A real window that shows a tree's root viewport as the game does: the root kept at the
// window's drawable size, and each frame its 3D picture with every canvas item of the tree drawn
// over it, scaled to the window. The program, its look-up tools and previews all show their
// frames through one.
//
//   auto window = WindowPresenter::open(options, error);   // before the tree: the tree's GPU
//   window->fit(root);                                     // resources are freed while the
//   tree.run_frame();                                      // context still exists
//   window->present(root);
#pragma once

#include <memory>
#include <string>

#include "engine/render/render_context.h"
#include "engine/render/render_target.h"

namespace engine {

class SubViewport;

class WindowPresenter {
public:
    // Null, with the reason in `error`, when no window can be opened (no display).
    static std::unique_ptr<WindowPresenter> open(const RenderContextOptions &options,
                                                 std::string &error);

    RenderContext &context() { return *_context; }

    // Keeps `root` at the window's drawable size and drawn every frame; nothing while the window
    // is minimised.
    void fit(SubViewport &root);
    // Shows the frame the tree has just drawn; without `with_canvas`, only its 3D picture.
    void present(SubViewport &root, bool with_canvas = true);

private:
    explicit WindowPresenter(std::unique_ptr<RenderContext> context)
        : _context(std::move(context)) {}

    std::unique_ptr<RenderContext> _context;
    RenderTarget _screen;
};

}  // namespace engine
