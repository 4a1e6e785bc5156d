// Turns recorded canvas commands into triangles in viewport pixels for the GL canvas pass: one
// vertex format (position, texture coordinate, colour) and one texture per batch. Batches with
// neither a texture nor an atlas page sample plain white.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/canvas_command.h"

namespace engine {

class GlyphAtlas;

struct CanvasVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct CanvasBatch {
    std::shared_ptr<const Texture> texture;  // null: white, or the atlas page below
    int atlas_page = -1;                     // >= 0: a page of the glyph atlas (alpha only)
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

class CanvasTessellator {
public:
    // Text needs an atlas; without one text commands add nothing.
    explicit CanvasTessellator(GlyphAtlas *atlas = nullptr) : _atlas(atlas) {}

    // Appends the command's triangles, transformed by `item_transform` after the command's own
    // draw transform and with every colour multiplied by `modulate`. Consecutive commands that
    // use the same texture share a batch.
    void add(const CanvasCommand &command, const Transform2D &item_transform, const Color &modulate,
             std::vector<CanvasBatch> &out) const;

    // Triangles of a simple polygon (either winding, convex or concave), as index triples.
    static std::vector<uint32_t> triangulate(const std::vector<Vector2> &points);

private:
    GlyphAtlas *_atlas;
};

}  // namespace engine
