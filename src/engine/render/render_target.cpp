/*
 * Owns an off-screen framebuffer whose colour lands in a texture, with an optional multisampled
 * framebuffer in front of it. configure() builds the GL objects, bind_for_drawing() selects the
 * multisampled framebuffer when there is one, and resolve() copies its colour into the texture.
 * With multisampling, resolve() must run after drawing and before the texture or read_rgba() is
 * used, since both see the resolved copy. A nonzero _resolve_fbo marks a configured target.
 */
#include "engine/render/render_target.h"

#include <epoxy/gl.h>

#include <cstring>

namespace engine {

RenderTarget::~RenderTarget() {
    _release();
}

void RenderTarget::_release() {
    if (_resolve_fbo) glDeleteFramebuffers(1, &_resolve_fbo);
    if (_ms_fbo) glDeleteFramebuffers(1, &_ms_fbo);
    if (_color_texture) glDeleteTextures(1, &_color_texture);
    GLuint rbs[] = {_resolve_depth, _ms_color, _ms_depth};
    for (GLuint rb : rbs)
        if (rb) glDeleteRenderbuffers(1, &rb);
    // Zeroed names make a second release harmless and mark the target as unconfigured.
    _resolve_fbo = _ms_fbo = _color_texture = _resolve_depth = _ms_color = _ms_depth = 0;
}

bool RenderTarget::configure(int width, int height, int samples, bool float_depth) {
    // A bad size is refused before anything is released, so the existing buffers survive.
    if (width <= 0 || height <= 0) return false;
    if (samples < 2) samples = 0;
    if (_resolve_fbo && width == _width && height == _height && samples == _samples &&
        float_depth == _float_depth)
        return true;
    _release();
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // A request for 8 samples where the driver allows 4 becomes 4; a limit below 2 turns
    // multisampling off.
    if (samples > max_samples) samples = max_samples >= 2 ? max_samples : 0;
    _width = width;
    _height = height;
    _samples = samples;
    _float_depth = float_depth;
    GLenum depth_format = float_depth ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24;

    glGenTextures(1, &_color_texture);
    glBindTexture(GL_TEXTURE_2D, _color_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenFramebuffers(1, &_resolve_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolve_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color_texture, 0);
    // With multisampling the depth test runs in the other framebuffer and resolve() copies colour
    // alone, so depth is attached here just for the plain case.
    if (!samples) {
        glGenRenderbuffers(1, &_resolve_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _resolve_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depth_format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  _resolve_depth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    if (ok && samples) {
        glGenFramebuffers(1, &_ms_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _ms_fbo);
        glGenRenderbuffers(1, &_ms_color);
        glBindRenderbuffer(GL_RENDERBUFFER, _ms_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _ms_color);
        glGenRenderbuffers(1, &_ms_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _ms_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _ms_depth);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        _release();
        _width = _height = _samples = 0;
    }
    return ok;
}

void RenderTarget::bind_for_drawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, _ms_fbo ? _ms_fbo : _resolve_fbo);
    glViewport(0, 0, _width, _height);
}

void RenderTarget::resolve() const {
    if (!_ms_fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _ms_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolve_fbo);
    // A multisample resolve needs source and destination rectangles of the same size.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderTarget::read_rgba(std::vector<uint8_t> &pixels) const {
    if (!_resolve_fbo) return false;
    size_t row = static_cast<size_t>(_width) * 4;
    std::vector<uint8_t> raw(row * _height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolve_fbo);
    // Rows must be packed tightly to match raw; an alignment of 8 left by other code would pad
    // rows of odd width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom.
    pixels.resize(raw.size());
    // Flips the picture: with a height of 3, output row 0 comes from raw row 2.
    for (int y = 0; y < _height; ++y)
        std::memcpy(&pixels[y * row], &raw[(_height - 1 - y) * row], row);
    return true;
}

}  // namespace engine
