// The GL pass of the 2D canvas: plays recorded canvas commands back into a render target, over
// what the target already holds (the 3D picture of the same viewport) or after a clear. Items
// are drawn in the order given, each with its transform, modulate colour and optional clip
// rectangle (viewport pixels, y down). Glyphs come from the pass's own atlas; textures go
// through the 3D renderer's texture cache, so a picture is uploaded once for both passes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect2.h"
#include "engine/math/transform_2d.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_tessellator.h"
#include "engine/render/gl_program.h"
#include "engine/text/glyph_atlas.h"

namespace engine {

class Renderer3D;
class RenderTarget;

class CanvasRenderer {
public:
    struct Item {
        const std::vector<CanvasCommand> *commands = nullptr;
        Transform2D transform;  // item pixels to viewport pixels
        Color modulate{1, 1, 1, 1};
        bool clipped = false;
        Rect2 clip;  // viewport pixels, when clipped
    };
    struct Stats {
        int draw_calls = 0;
        int triangles = 0;
    };

    CanvasRenderer(Renderer3D &textures, bool gles);
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer &) = delete;
    CanvasRenderer &operator=(const CanvasRenderer &) = delete;

    // Draws `items` into `target` (which must be configured), first clearing it to `clear` when
    // given. The result is premultiplied by alpha, like the 3D pass leaves it.
    void render(const std::vector<Item> &items, RenderTarget &target,
                const std::optional<Color> &clear = std::nullopt);
    const Stats &last_stats() const { return _stats; }
    GlyphAtlas &atlas() { return _atlas; }
    const std::string &last_shader_error() const { return _error; }

private:
    uint32_t _atlas_texture(int page);
    void _draw(const CanvasBatch &batch);

    Renderer3D &_textures;
    bool _gles;
    GlyphAtlas _atlas;
    CanvasTessellator _tessellator{&_atlas};
    GlProgram _program;
    bool _program_tried = false;
    std::string _error;
    uint32_t _vao = 0, _vbo = 0, _ebo = 0;
    struct AtlasPage {
        uint32_t id = 0;
        uint64_t version = 0;
    };
    std::vector<AtlasPage> _pages;
    Stats _stats;
};

}  // namespace engine
