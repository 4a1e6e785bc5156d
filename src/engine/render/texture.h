// A 2D picture for materials, the sky and the canvas. Image textures keep their RGBA8 pixels on
// the CPU (headless code reads size and pixels without a context); a viewport's texture instead
// names the GL texture its render target draws into.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Image;

class Texture : public std::enable_shared_from_this<Texture> {
public:
    Texture();
    Texture(const Texture &) = delete;
    Texture &operator=(const Texture &) = delete;

    // Pixels are rows top to bottom, 4 bytes each (straight alpha). Returns null when the size is
    // not positive or the byte count does not match it.
    static std::shared_ptr<Texture> from_rgba(int width, int height, std::vector<uint8_t> pixels);
    // Null for an empty image.
    static std::shared_ptr<Texture> from_image(const Image &image);

    int get_width() const { return _width; }
    int get_height() const { return _height; }
    const std::vector<uint8_t> &pixels() const { return _pixels; }
    bool set_pixels(int width, int height, std::vector<uint8_t> pixels);

    void set_filter(bool linear) { _filter = linear; }
    bool get_filter() const { return _filter; }
    void set_repeat(bool repeat) { _repeat = repeat; }
    bool get_repeat() const { return _repeat; }

    // Set by the owner of an off-screen target: the GL texture to sample instead of pixels.
    void set_external(uint32_t gl_texture, int width, int height);
    uint32_t external_gl_texture() const { return _external; }

    uint64_t resource_id() const { return _resource_id; }
    uint64_t version() const { return _version; }

private:
    int _width = 0, _height = 0;
    std::vector<uint8_t> _pixels;
    bool _filter = true;
    bool _repeat = true;
    uint32_t _external = 0;
    uint64_t _resource_id;
    uint64_t _version = 1;
};

}  // namespace engine
