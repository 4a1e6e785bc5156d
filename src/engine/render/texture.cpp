/*
 * Holds a picture either as CPU pixels or as the name of a GL texture: setting one form clears the
 * other and raises the version, while the resource id stays fixed.
 */
#include "engine/render/texture.h"

#include "engine/io/image.h"
#include "engine/render/render_resource_id.h"

namespace engine {

Texture::Texture() : _resource_id(next_render_resource_id()) {}

std::shared_ptr<Texture> Texture::from_rgba(int width, int height, std::vector<uint8_t> pixels) {
    auto texture = std::make_shared<Texture>();
    if (!texture->set_pixels(width, height, std::move(pixels))) return nullptr;
    return texture;
}

std::shared_ptr<Texture> Texture::from_image(const Image &image) {
    if (image.empty()) return nullptr;
    return from_rgba(image.width(), image.height(), image.pixels());
}

bool Texture::set_pixels(int width, int height, std::vector<uint8_t> pixels) {
    if (width <= 0 || height <= 0) return false;
    // Widened to size_t before multiplying, so the product is not formed in int. A 2 x 3 picture
    // needs 2 * 3 * 4 = 24 bytes.
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
    _width = width;
    _height = height;
    _pixels = std::move(pixels);
    _external = 0;
    ++_version;
    return true;
}

void Texture::set_external(uint32_t gl_texture, int width, int height) {
    _external = gl_texture;
    _width = width;
    _height = height;
    _pixels.clear();
    ++_version;
}

}  // namespace engine
