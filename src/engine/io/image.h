// An RGBA picture in memory, decoded from JPEG, PNG, WebP or SVG bytes and encoded to PNG or
// JPEG, with cropping and Lanczos resampling. Works without a window; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Pictures whose stated size exceeds these are refused before any pixel is decoded, so a small
// hostile file cannot claim gigabytes.
struct ImageLimits {
    int max_width = 8192;
    int max_height = 8192;
};

class Image final {
public:
    enum class Format { Unknown, Png, Jpeg, WebP, Svg };

    Image() = default;
    // A picture of the given size filled with one colour (0xRRGGBBAA).
    Image(int width, int height, std::uint32_t rgba = 0);

    // Recognises the format from the leading bytes.
    static Format detect_format(std::string_view bytes);
    // Decodes any of the four formats; nullopt for unknown, damaged or oversized data. SVG is
    // rendered at its own size times `svg_scale`.
    static std::optional<Image> decode(std::string_view bytes, ImageLimits limits = {},
                                       double svg_scale = 1.0);
    // Width and height stated by the data's header, without decoding it (not for SVG).
    static std::optional<std::pair<int, int>> probe_size(std::string_view bytes);

    // PNG bytes; empty only when the picture is empty.
    std::string encode_png() const;
    // JPEG bytes at `quality` in 0..1 (0.86 is the game's cover quality). Alpha is dropped.
    std::string encode_jpeg(double quality) const;

    // The part inside the rectangle, clipped to the picture (empty when nothing is left).
    Image cropped(int x, int y, int width, int height) const;
    // Resampled with a Lanczos-3 filter (widened when shrinking, so no aliasing); colour is
    // filtered premultiplied by alpha so transparent pixels do not bleed their colour.
    Image resized(int width, int height) const;

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _width <= 0 || _height <= 0; }
    // Rows top to bottom, four bytes R, G, B, A per pixel.
    const std::vector<std::uint8_t> &pixels() const { return _pixels; }
    std::vector<std::uint8_t> &pixels() { return _pixels; }
    std::uint32_t pixel(int x, int y) const;  // 0xRRGGBBAA
    void set_pixel(int x, int y, std::uint32_t rgba);

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
};

}  // namespace engine
