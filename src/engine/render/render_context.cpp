/*
 * Opens an SDL window with a GL context and builds the 3D and canvas renderers on top of it.
 * Creation tries the desktop and ES versions in the preferred order and keeps the first that
 * yields both a window and a context. The destructor releases only what was reached, so a failed
 * creation also cleans up through it. One global pointer tracks the context made current last. A
 * finished render target is copied to the window by present and then shown by swap_buffers.
 */
#include "engine/render/render_context.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/render/render_target.h"

namespace engine {

namespace {
RenderContext *g_current = nullptr;
}

RenderContext *RenderContext::current() {
    return g_current;
}

std::unique_ptr<RenderContext> RenderContext::create(const RenderContextOptions &options,
                                                     std::string *error) {
    auto fail = [&](const std::string &why) -> std::unique_ptr<RenderContext> {
        if (error) *error = why;
        return nullptr;
    };
    std::unique_ptr<RenderContext> ctx(new RenderContext());
    // Sub-system init is reference counted, so audio and input may hold SDL too.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL video: ") + SDL_GetError());
    // Set only once init has succeeded, so destroying the object after a failed init does not give
    // back an SDL reference it never took.
    ctx->_video_owned = true;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;

    struct Attempt {
        bool gles;
        int major, minor;
    };
    const Attempt desktop{false, 3, 3}, es{true, 3, 0};
    const Attempt order[2] = {options.prefer_gles ? es : desktop,
                              options.prefer_gles ? desktop : es};
    std::string reasons;
    for (const Attempt &a : order) {
        // SDL reads the GL attributes when it creates the window, so each attempt resets them and
        // makes a new window instead of reusing the one from the failed attempt.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            a.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // every pass draws into its own target
        SDL_Window *window =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
        if (!window) {
            reasons += std::string(" window: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            reasons += std::string(a.gles ? " GLES 3.0: " : " GL 3.3: ") + SDL_GetError();
            SDL_DestroyWindow(window);
            continue;
        }
        ctx->_window = window;
        ctx->_context = context;
        ctx->_gles = a.gles;
        break;
    }
    // The window and context are stored together, so a null window here means both attempts
    // failed, and the message carries the reason for each.
    if (!ctx->_window) return fail("no GL 3.3 core or GLES 3.0 context:" + reasons);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    // glGetString may return null, which std::string must not be built from, so that case becomes
    // an empty string.
    auto text = [](GLenum name) {
        const GLubyte *s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char *>(s)) : std::string();
    };
    ctx->_version = text(GL_VERSION);
    ctx->_renderer_name = text(GL_RENDERER);
    // epoxy reports GL 4.5 as 45, the version that made clip control core; a 3.3 context gives 33
    // and needs the extension. Both queries rely on the context that SDL_GL_CreateContext left
    // current.
    bool clip_control = !ctx->_gles && !options.force_log_depth &&
                        (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    ctx->_renderer = std::make_unique<Renderer3D>(ctx->_gles, clip_control);
    ctx->_canvas = std::make_unique<CanvasRenderer>(*ctx->_renderer, ctx->_gles);
    g_current = ctx.get();
    return ctx;
}

RenderContext::~RenderContext() {
    if (g_current == this) g_current = nullptr;
    if (_context) {
        // Members are destroyed after this body, when the context would already be deleted, so
        // both renderers are reset by hand. The canvas goes first because it was built on a
        // reference to the 3D renderer.
        SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
        // GL objects go while their context is current.
        _canvas.reset();
        _renderer.reset();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window) SDL_DestroyWindow(_window);
    if (_video_owned) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool RenderContext::make_current() {
    if (SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) != 0) return false;
    g_current = this;
    return true;
}

void RenderContext::swap_buffers() {
    SDL_GL_SwapWindow(_window);
}

void RenderContext::present(const RenderTarget &target) {
    // Framebuffer 0 belongs to whichever context is current, so this one must be. The linear
    // filter matters when sizes differ: a 1280x720 target on a 2560x1440 drawable is scaled by
    // two.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.resolved_framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target.width(), target.height(), 0, 0, drawable_width(),
                      drawable_height(), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Measured in pixels, which on a high-DPI display can exceed the window size asked for in the
// options.
int RenderContext::drawable_width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int RenderContext::drawable_height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

}  // namespace engine
