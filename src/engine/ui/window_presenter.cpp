/*
 * Shows a viewport tree in a window. The presenter owns the render context, and open() returns
 * null when that cannot be created. Call fit() before present() so that the root has the
 * drawable's size; otherwise its picture is stretched to the window. present() draws into _screen
 * first, then swaps that to the window.
 */
#include "engine/ui/window_presenter.h"

#include <vector>

#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/sub_viewport.h"

namespace engine {

std::unique_ptr<WindowPresenter> WindowPresenter::open(const RenderContextOptions &options,
                                                       std::string &error) {
    std::unique_ptr<RenderContext> context = RenderContext::create(options, &error);
    if (!context) return nullptr;
    return std::unique_ptr<WindowPresenter>(new WindowPresenter(std::move(context)));
}

void WindowPresenter::fit(SubViewport &root) {
    const int width = _context->drawable_width();
    const int height = _context->drawable_height();
    if (width <= 0 || height <= 0) return;  // minimised
    // Resizes only on a real change, so calling this every frame does not set the same size again.
    if (root.get_width() != width || root.get_height() != height) root.set_size(width, height);
    root.set_update_mode(SubViewport::UpdateMode::Always);
}

void WindowPresenter::present(SubViewport &root, bool with_canvas) {
    const int width = _context->drawable_width();
    const int height = _context->drawable_height();
    if (width <= 0 || height <= 0) return;
    _context->make_current();
    if (!_screen.configure(width, height, 0, false)) return;
    // The root's 3D picture first, then every canvas item of the tree over it.
    std::vector<CanvasCommand> picture(1);
    picture[0].kind = CanvasCommand::Kind::Texture;
    picture[0].texture = root.get_texture();
    picture[0].rect = Rect2(0, 0, static_cast<float>(width), static_cast<float>(height));
    std::vector<CanvasRenderer::Item> items(1);
    // The item keeps only a pointer, so picture must stay alive and unmoved until render()
    // returns.
    items[0].commands = &picture;
    if (with_canvas)
        for (const auto &item : CanvasFrame::render_items(CanvasFrame::collect(&root)))
            items.push_back(item);
    _context->canvas().render(items, _screen, Color(0, 0, 0, 1));
    _context->present(_screen);
    _context->swap_buffers();
}

}  // namespace engine
