#include "gl_test_context.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <map>

namespace render_test {

namespace {

std::map<GlKind, std::unique_ptr<engine::RenderContext>> &contexts() {
    static std::map<GlKind, std::unique_ptr<engine::RenderContext>> all;
    return all;
}

// Closes the contexts before the sanitizers' exit checks run.
// SDL's video and GL library stay loaded to the end: unloading them unloads the GL driver, and
// the driver's process-wide allocations would then show up in the leak report without a module
// name to suppress them by.
class CloseContexts : public ::testing::Environment {
public:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    }
    void TearDown() override { contexts().clear(); }
};

const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new CloseContexts());
    return true;
}();

}  // namespace

engine::RenderContext *context(GlKind kind) {
    auto &slot = contexts()[kind];
    if (!slot) {
        engine::RenderContextOptions options;
        options.width = 64;
        options.height = 64;
        options.hidden = true;
        options.vsync = false;
        options.prefer_gles = kind == GlKind::Gles;
        options.force_log_depth = kind == GlKind::LogDepth;
        std::string error;
        slot = engine::RenderContext::create(options, &error);
        if (!slot) return nullptr;
        if (kind == GlKind::Gles && !slot->is_gles()) {
            slot.reset();
            return nullptr;
        }
    }
    slot->make_current();
    return slot.get();
}

Rgba pixel(const engine::Image &image, int x, int y) {
    uint32_t p = image.pixel(x, y);
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255),
            static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

int luminance(const Rgba &c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

engine::Image render(engine::RenderContext &ctx, engine::Viewport &viewport, double time) {
    ctx.make_current();
    if (viewport.get_update_mode() == engine::Viewport::UpdateMode::Disabled)
        viewport.set_update_mode(engine::Viewport::UpdateMode::Once);
    viewport.draw(ctx.renderer(), time);
    auto image = viewport.get_image();
    return image ? *image : engine::Image();
}

std::string describe(const Rgba &c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
}

}  // namespace render_test
