// The window and its GL context: OpenGL 3.3 core, or OpenGL ES 3.0 where that is what the
// platform has. With SDL's "offscreen" video driver the same code renders with no display
// (an EGL context on Mesa's software rasteriser), which is how tests and CI draw.
#pragma once

#include <memory>
#include <string>

#include "engine/render/canvas_renderer.h"
#include "engine/render/renderer_3d.h"

struct SDL_Window;

namespace engine {

struct RenderContextOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Velmora";
    bool hidden = false;
    bool resizable = true;
    bool vsync = true;
    bool prefer_gles = false;  // try OpenGL ES 3.0 before desktop GL
    // Uses the logarithmic depth of contexts without clip control even where it is available, so
    // that path is exercised on every machine.
    bool force_log_depth = false;
};

class RenderContext {
public:
    // Opens the window and context and makes it current; null with the reason in `error` when
    // neither GL 3.3 core nor GLES 3.0 is available.
    static std::unique_ptr<RenderContext> create(const RenderContextOptions &options,
                                                 std::string *error = nullptr);
    ~RenderContext();
    RenderContext(const RenderContext &) = delete;
    RenderContext &operator=(const RenderContext &) = delete;

    // The context made current last (by `create` or `make_current`) that is still open; the
    // scene's viewports draw with its renderer. Null when none is open.
    static RenderContext *current();

    bool make_current();
    void swap_buffers();
    // Draws a finished target's picture over the whole window (before swap_buffers).
    void present(const RenderTarget &target);

    bool is_gles() const { return _gles; }
    bool reversed_z() const { return _renderer && _renderer->reversed_z(); }
    const std::string &gl_version() const { return _version; }
    const std::string &gl_renderer() const { return _renderer_name; }
    int drawable_width() const;
    int drawable_height() const;
    SDL_Window *window() const { return _window; }
    Renderer3D &renderer() { return *_renderer; }
    CanvasRenderer &canvas() { return *_canvas; }

private:
    RenderContext() = default;
    SDL_Window *_window = nullptr;
    void *_context = nullptr;
    bool _gles = false;
    bool _video_owned = false;
    std::string _version, _renderer_name;
    std::unique_ptr<Renderer3D> _renderer;
    std::unique_ptr<CanvasRenderer> _canvas;
};

}  // namespace engine
