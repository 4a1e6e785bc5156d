// Shared GL contexts for the pixel tests: one per kind, opened on first use through SDL's
// offscreen driver and closed when the test program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/image.h"
#include "engine/render/render_context.h"
#include "engine/render/viewport.h"

namespace render_test {

enum class GlKind { Desktop, Gles, LogDepth };

// Null (and the test should skip) only when no context of that kind exists on this machine.
engine::RenderContext *context(GlKind kind);

struct Rgba {
    int r, g, b, a;
};

Rgba pixel(const engine::Image &image, int x, int y);
int luminance(const Rgba &c);
// Draws the viewport now (whatever its update mode says) and reads it back.
engine::Image render(engine::RenderContext &ctx, engine::Viewport &viewport, double time = 0.0);
std::string describe(const Rgba &c);

}  // namespace render_test
