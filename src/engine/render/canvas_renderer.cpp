/*
 * Turns recorded canvas commands into GL draw calls on a render target. For each item in turn,
 * `render` sets the scissor, has the tessellator build batches of triangles, and passes them to
 * `_draw`, which picks the texture and shader mode and uploads the geometry. `_draw` relies on the
 * program, vertex array and blend state that `render` has set up. Atlas pages are copied to GL
 * textures on demand by `_atlas_texture`. Construction, rendering and destruction all issue GL
 * calls, so each needs a current context.
 */
#include "engine/render/canvas_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "engine/render/render_target.h"
#include "engine/render/renderer_3d.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// The `#version` line is put in front when the program is built, so one source serves both GL and
// GLES. On a target 200 wide, x = 50 becomes -0.5; y = 0 becomes +1, the top edge.
const char *const VERTEX = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_target_size;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    // Viewport pixels, y down, to clip space.
    vec2 ndc = a_position / u_target_size * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// u_mode 0: a straight-alpha picture; 1: an atlas page (coverage in red); 2: a picture already
// premultiplied (an off-screen viewport's), stored bottom row first.
const char *const FRAGMENT = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_mode;
out vec4 frag_color;
void main() {
    vec2 uv = u_mode == 2 ? vec2(v_uv.x, 1.0 - v_uv.y) : v_uv;
    vec4 t = texture(u_texture, uv);
    if (u_mode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = v_color;
    if (u_mode == 2)
        frag_color = t * vec4(c.rgb * c.a, c.a);
    else
        frag_color = vec4(t.rgb * c.rgb * (t.a * c.a), t.a * c.a);
}
)";

}  // namespace

CanvasRenderer::CanvasRenderer(Renderer3D &textures, bool gles) : _textures(textures), _gles(gles) {
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ebo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The element buffer binding is stored in the vertex array, so binding `_vao` later brings it
    // back. The attribute pointers likewise remember `_vbo`.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
    const GLsizei stride = sizeof(CanvasVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(offsetof(CanvasVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(offsetof(CanvasVertex, color)));
    glBindVertexArray(0);
}

CanvasRenderer::~CanvasRenderer() {
    for (AtlasPage &p : _pages)
        if (p.id) glDeleteTextures(1, &p.id);
    if (_ebo) glDeleteBuffers(1, &_ebo);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

uint32_t CanvasRenderer::_atlas_texture(int page) {
    // 0 means "no such page", and `_draw` then skips the batch.
    if (page < 0 || page >= static_cast<int>(_atlas.pages().size())) return 0;
    if (_pages.size() < _atlas.pages().size()) _pages.resize(_atlas.pages().size());
    const GlyphAtlas::Page &src = _atlas.pages()[size_t(page)];
    AtlasPage &p = _pages[size_t(page)];
    // A page is uploaded whole, and only when it is new here or its version has moved on.
    if (!p.id || p.version != src.version) {
        if (!p.id) glGenTextures(1, &p.id);
        glBindTexture(GL_TEXTURE_2D, p.id);
        // Rows of one-byte pixels need not be a multiple of four bytes long; with GL's default
        // alignment of 4 a page 30 wide would be read skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, src.width, src.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     src.alpha.data());
        // Glyphs are drawn at their raster size, so no mipmaps: they would bleed neighbours in.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        p.version = src.version;
    }
    return p.id;
}

void CanvasRenderer::_draw(const CanvasBatch &batch) {
    if (batch.indices.empty()) return;
    int mode = 0;
    uint32_t texture = 0;
    if (batch.atlas_page >= 0) {
        mode = 1;
        texture = _atlas_texture(batch.atlas_page);
        if (!texture) return;
    } else {
        // A viewport's texture before its first drawn frame has no picture yet: show nothing
        // rather than the white stand-in of untextured batches.
        if (batch.texture && !batch.texture->external_gl_texture() &&
            batch.texture->pixels().empty())
            return;
        texture = _textures.texture_handle(batch.texture.get());
        // An external GL texture holds premultiplied colour with its bottom row first, so it needs
        // its own shader mode.
        if (batch.texture && batch.texture->external_gl_texture()) mode = 2;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    int loc = _program.location("u_mode");
    if (loc >= 0) glUniform1i(loc, mode);
    // Each batch replaces the contents of both buffers. This works on the bound `GL_ARRAY_BUFFER`,
    // so `_vbo` must still be bound here.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(CanvasVertex)),
                 batch.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch.indices.size() * sizeof(uint32_t)),
                 batch.indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                   nullptr);
    ++_stats.draw_calls;
    _stats.triangles += static_cast<int>(batch.indices.size() / 3);
}

void CanvasRenderer::render(const std::vector<Item> &items, RenderTarget &target,
                            const std::optional<Color> &clear) {
    _stats = Stats();
    if (target.width() <= 0 || target.height() <= 0) return;
    // The build is tried once. After a failure the message stays in `_error`, and later calls
    // clear the target but draw no items.
    if (!_program_tried) {
        _program_tried = true;
        std::string head = _gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                 : "#version 330 core\n";
        if (!_program.build(head + VERTEX, head + FRAGMENT, &_error))
            std::fprintf(stderr, "Canvas shader build failed: %s\n", _error.c_str());
    }
    target.bind_for_drawing();
    if (clear) {
        // The target holds premultiplied colour, so the clear colour is multiplied too: white at
        // alpha 0.5 clears to (0.5, 0.5, 0.5, 0.5).
        glClearColor(clear->r * clear->a, clear->g * clear->a, clear->b * clear->a, clear->a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!_program.valid()) {
        // The target is resolved even without a usable program, so the clear still takes effect.
        target.resolve();
        return;
    }
    _program.use();
    int loc = _program.location("u_target_size");
    if (loc >= 0)
        glUniform2f(loc, static_cast<float>(target.width()), static_cast<float>(target.height()));
    loc = _program.location("u_texture");
    if (loc >= 0) glUniform1i(loc, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The fragment shader outputs premultiplied colour, hence a source factor of one;
    // `GL_SRC_ALPHA` would apply alpha twice and darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_vao);
    // The array buffer binding is not part of the vertex array state, so it is bound separately.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);

    std::vector<CanvasBatch> batches;
    for (const Item &item : items) {
        if (!item.commands || item.commands->empty()) continue;
        if (item.clipped) {
            // Whole pixels that the clip rectangle covers; GL counts rows from the bottom.
            float x0 = std::floor(item.clip.position.x), y0 = std::floor(item.clip.position.y);
            float x1 = std::ceil(item.clip.end().x), y1 = std::ceil(item.clip.end().y);
            int x = static_cast<int>(std::max(0.0f, x0));
            int w = static_cast<int>(std::min(float(target.width()), x1)) - x;
            int top = static_cast<int>(std::max(0.0f, y0));
            int h = static_cast<int>(std::min(float(target.height()), y1)) - top;
            // A clip rectangle wholly outside the target, or an empty one, leaves nothing to draw.
            // `glScissor` also rejects negative sizes.
            if (w <= 0 || h <= 0) continue;
            glEnable(GL_SCISSOR_TEST);
            // With a target 100 high, a clip from y = 10 to 30 has top = 10 and h = 20, so the
            // scissor starts at row 70 from the bottom.
            glScissor(x, target.height() - (top + h), w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // The vector is emptied for each item, so batches never merge across items, whose clip
        // rectangles may differ. All of an item's commands are tessellated before the first draw,
        // so atlas changes made on the way are seen by the version check.
        batches.clear();
        for (const CanvasCommand &command : *item.commands)
            _tessellator.add(command, item.transform, item.modulate, batches);
        for (const CanvasBatch &batch : batches) _draw(batch);
    }
    // The scissor test also limits `glClear`, so leaving it on would crop a later clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    target.resolve();
}

}  // namespace engine
