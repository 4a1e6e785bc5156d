// An off-screen colour and depth buffer, multisampled when asked, resolved into a texture that
// materials and the interface can sample and that can be read back. Needs a current context.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget &) = delete;
    RenderTarget &operator=(const RenderTarget &) = delete;

    // (Re)creates the buffers when size or sample count change. `float_depth` gives a 32-bit
    // float depth buffer (for reversed depth). Returns false when the driver refuses.
    bool configure(int width, int height, int samples, bool float_depth);
    int width() const { return _width; }
    int height() const { return _height; }
    int samples() const { return _samples; }

    void bind_for_drawing() const;  // binds the framebuffer and sets the GL viewport
    void resolve() const;           // multisampled buffer -> texture; no-op without MSAA
    uint32_t color_texture() const { return _color_texture; }
    uint32_t resolved_framebuffer() const { return _resolve_fbo; }

    // The resolved picture as RGBA8 rows, top row first.
    bool read_rgba(std::vector<uint8_t> &pixels) const;

private:
    void _release();
    int _width = 0, _height = 0, _samples = 0;
    bool _float_depth = false;
    uint32_t _resolve_fbo = 0, _color_texture = 0, _resolve_depth = 0;
    uint32_t _ms_fbo = 0, _ms_color = 0, _ms_depth = 0;
};

}  // namespace engine
