/*
 * Opens the window's render context, sizes the root viewport to the drawable, and composes each
 * drawn frame into `_screen` before swapping it onto the window. fit() runs before the tree draws,
 * so the texture present() stretches over the full rectangle already has that size. While either
 * drawable dimension is zero or less, both return without touching the viewport or the screen.
 */
#include "game_window.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/sub_viewport.h"

namespace velmora {

std::unique_ptr<GameWindow> GameWindow::open(std::string &error) {
    engine::RenderContextOptions options;
    options.title = "Velmora";
    auto context = engine::RenderContext::create(options, &error);
    if (!context) return nullptr;
    engine::log_info("Window open: %s on %s", context->gl_version(), context->gl_renderer());
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<GameWindow>(new GameWindow(std::move(context)));
}

void GameWindow::fit(engine::SubViewport &root) {
    const int width = _context->drawable_width();
    const int height = _context->drawable_height();
    if (width <= 0 || height <= 0) return;  // minimised
    if (root.get_width() != width || root.get_height() != height) root.set_size(width, height);
    root.set_update_mode(engine::SubViewport::UpdateMode::Always);
}

void GameWindow::present(engine::SubViewport &root) {
    const int width = _context->drawable_width();
    const int height = _context->drawable_height();
    if (width <= 0 || height <= 0) return;
    // GL calls act on the thread's current context, so this precedes the work on the target.
    _context->make_current();
    if (!_screen.configure(width, height, 0, false)) return;
    // The root's 3D picture first, then every canvas item of the tree over it.
    std::vector<engine::CanvasCommand> picture(1);
    picture[0].kind = engine::CanvasCommand::Kind::Texture;
    picture[0].texture = root.get_texture();
    picture[0].rect = engine::Rect2(0, 0, static_cast<float>(width), static_cast<float>(height));
    std::vector<engine::CanvasRenderer::Item> items(1);
    // The item holds only a pointer, so `picture` must live until render() returns. Slot 0 puts
    // the 3D picture beneath the tree's items appended after it.
    items[0].commands = &picture;
    for (const auto &item : engine::CanvasFrame::render_items(engine::CanvasFrame::collect(&root)))
        items.push_back(item);
    _context->canvas().render(items, _screen, engine::Color(0, 0, 0, 1));
    _context->present(_screen);
    _context->swap_buffers();
}

}  // namespace velmora
