// The capture's off-screen stage: a hidden GL context (Mesa's software renderer when SDL's video
// driver is "offscreen"), a scene tree on a manual clock and one view per picture, drawn with
// the game's own renderer. Content is shown inert (nothing of it runs), so a picture depends only
// on the content and the camera, never on how long the machine took.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture_framing.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/render/render_context.h"

namespace render_capture {

struct Shot {
    int width = 0, height = 0;
    // Drawn this many times larger in each direction and scaled down, which smooths the thin
    // edges of rails and guides far better than multisampling alone.
    int supersample = 2;
    // A clear background (alpha 0) instead of the content's sky.
    bool transparent = false;
};

class CaptureStage {
public:
    // Null with the reason in `error` when no GL context can be made.
    static std::unique_ptr<CaptureStage> open(std::string &error);
    ~CaptureStage();

    engine::SceneTree &tree() { return _tree; }

    // Chooses the camera once the content is in the tree and set up (some of it makes its
    // meshes on entering), from the content's own nodes.
    using Framing = std::function<CameraPlacement(const engine::Node &content)>;

    // Shows `content` through the camera `framing` places for one picture and removes it again;
    // nullopt when nothing was drawn.
    std::optional<engine::Image> render(std::unique_ptr<engine::Node> content,
                                        const Framing &framing, const Shot &shot);

private:
    CaptureStage() : _tree(_clock) {}
    engine::ManualClock _clock;
    engine::SceneTree _tree;
    std::unique_ptr<engine::RenderContext> _context;
};

// Lossless WebP bytes of the picture with its alpha; empty when encoding fails.
std::string encode_webp(const engine::Image &image);

}  // namespace render_capture
