/*
 * Turns encoded picture bytes into straight-alpha RGBA rows and back. The leading bytes are
 * examined first and the format found picks the decoder: stb_image for PNG and JPEG, libwebp for
 * WebP, librsvg with Cairo for SVG. Each decoder learns the size and holds it against the limits
 * before it asks for pixels, then copies the result into an Image and releases the library's
 * buffer. Resizing runs a horizontal and then a vertical pass, each driven by a weight table built
 * beforehand. Cropping and resizing return a new picture and leave the source as it was.
 */
#include "engine/io/image.h"

#include <librsvg/rsvg.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// substr stops at the end of the data, so input shorter than the prefix simply compares unequal.
bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Both limits are inclusive, and a zero or negative side is refused, so the decoders never build
// an empty picture.
bool within(int width, int height, const ImageLimits &limits) {
    return width > 0 && height > 0 && width <= limits.max_width && height <= limits.max_height;
}

// Copies the pixels, so the caller still owns `data` and must free it with the library that made
// it. A null pointer, which is how the decoders report failure, becomes nullopt.
std::optional<Image> from_rgba(const std::uint8_t *data, int width, int height) {
    if (!data) return std::nullopt;
    Image image(width, height);
    std::memcpy(image.pixels().data(), data, std::size_t(width) * std::size_t(height) * 4);
    return image;
}

std::optional<Image> decode_stb(std::string_view bytes, const ImageLimits &limits) {
    const auto *data = reinterpret_cast<const stbi_uc *>(bytes.data());
    int width = 0;
    int height = 0;
    int channels = 0;
    // Reads only the header, so the limits can be applied before stb_image allocates room for the
    // whole picture.
    if (!stbi_info_from_memory(data, int(bytes.size()), &width, &height, &channels))
        return std::nullopt;
    if (!within(width, height, limits)) return std::nullopt;
    // The final 4 makes stb_image expand grey, palette and RGB data to RGBA, which is the layout
    // from_rgba copies; `channels` still reports what the file held.
    stbi_uc *pixels = stbi_load_from_memory(data, int(bytes.size()), &width, &height, &channels, 4);
    std::optional<Image> image = from_rgba(pixels, width, height);
    // Runs after a failed load too; freeing null does nothing.
    stbi_image_free(pixels);
    return image;
}

std::optional<Image> decode_webp(std::string_view bytes, const ImageLimits &limits) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(data, bytes.size(), &width, &height)) return std::nullopt;
    if (!within(width, height, limits)) return std::nullopt;
    std::uint8_t *pixels = WebPDecodeRGBA(data, bytes.size(), &width, &height);
    std::optional<Image> image = from_rgba(pixels, width, height);
    WebPFree(pixels);
    return image;
}

std::optional<Image> decode_svg(std::string_view bytes, const ImageLimits &limits, double scale) {
    GError *error = nullptr;
    // Made from memory, the handle has no base address, so the document cannot pull in other
    // files or URLs.
    RsvgHandle *handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(bytes.data()),
                                                   bytes.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    double width = 0;
    double height = 0;
    // Fails when the document's width and height cannot be turned into pixels by themselves, as
    // with percentages. The viewBox then supplies the size, one unit to a pixel.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        gboolean has_width = false;
        gboolean has_height = false;
        gboolean has_viewbox = false;
        RsvgLength length_w{};
        RsvgLength length_h{};
        RsvgRectangle viewbox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &length_w, &has_height, &length_h,
                                             &has_viewbox, &viewbox);
        if (has_viewbox) {
            width = viewbox.width;
            height = viewbox.height;
        }
    }
    // Rounded up so that a fractional edge still gets a pixel: 10.2 wide at scale 2 is 20.4 and
    // becomes 21.
    const double w = std::ceil(width * scale);
    const double h = std::ceil(height * scale);
    // Written as a negated "all good" test so that a NaN size, for which every comparison is
    // false, is refused too. It must come before the casts, since converting a NaN or an
    // out-of-range double to int is undefined.
    if (!(w >= 1 && h >= 1 && w <= limits.max_width && h <= limits.max_height)) {
        g_object_unref(handle);
        return std::nullopt;
    }
    const int iw = int(w);
    const int ih = int(h);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
    cairo_t *cairo = cairo_create(surface);
    // The document is fitted to the rounded-up pixel size rather than to its own size, which is
    // how `scale` takes effect.
    const RsvgRectangle viewport{0, 0, double(iw), double(ih)};
    const bool rendered = rsvg_handle_render_document(handle, cairo, &viewport, &error);
    // A failed render does not return here: the context, surface and handle below still have to be
    // released, and `image` just stays empty.
    if (error) g_error_free(error);
    cairo_destroy(cairo);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    std::optional<Image> image;
    if (rendered && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        image.emplace(iw, ih);
        const unsigned char *data = cairo_image_surface_get_data(surface);
        // Cairo may pad its rows, so the source advances by this stride while the output rows are
        // packed at iw * 4 bytes.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < ih; ++y) {
            const auto *row =
                reinterpret_cast<const std::uint32_t *>(data + std::size_t(y) * stride);
            std::uint8_t *out = image->pixels().data() + std::size_t(y) * iw * 4;
            for (int x = 0; x < iw; ++x) {
                // Cairo keeps native-endian ARGB with colour premultiplied by alpha.
                const std::uint32_t argb = row[x];
                const unsigned a = argb >> 24;
                // Undoes the premultiplication, rounding to nearest by adding a / 2. With a = 128
                // and a stored 64, (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover
                // and would divide by zero, so it gives 0; the cap keeps a channel larger than its
                // alpha from wrapping in a byte.
                const auto channel = [&](int shift) {
                    const unsigned c = (argb >> shift) & 255;
                    return std::uint8_t(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
                };
                out[x * 4 + 0] = channel(16);
                out[x * 4 + 1] = channel(8);
                out[x * 4 + 2] = channel(0);
                out[x * 4 + 3] = std::uint8_t(a);
            }
        }
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return image;
}

// Write callback for stb_image_write, which may deliver one picture in many pieces; `context` is
// the output string, so the pieces must be appended, not assigned.
void append_bytes(void *context, void *data, int size) {
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), std::size_t(size));
}

// Windowed sinc, 1 at the centre and 0 from distance 3 outwards. It dips below zero between 1 and
// 2, so filtered values can overshoot their input range.
double lanczos3(double x) {
    x = std::fabs(x);
    // The formula below is 0 / 0 at the centre, so its limit is returned instead.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double pi_x = M_PI * x;
    return 3.0 * std::sin(pi_x) * std::sin(pi_x / 3.0) / (pi_x * pi_x);
}

// For each destination index, the first source index and the normalised weights.
struct Taps {
    // May be negative or lead past the last source index near the edges; the reader clamps each
    // index to the picture.
    std::vector<int> first;
    std::vector<int> count;
    // One flat table: the weights of destination d start at d * stride, and only the first
    // count[d] of them are used.
    std::vector<double> weights;
    int stride = 0;
};

// Builds the weights for one axis. Shrinking 100 to 50 gives scale 2, filter 2, support 6 and
// stride 14; destination 0 has its centre at 0.5 and takes source indices -5 to 6, so 12 weights.
// Both sizes must be positive, as resized checks before calling.
Taps make_taps(int source, int destination) {
    Taps taps;
    const double scale = double(source) / double(destination);
    // When enlarging, the filter keeps its natural width of 3 source pixels each way; it only
    // widens when shrinking, so that every source pixel contributes.
    const double filter = std::max(scale, 1.0);
    const double support = 3.0 * filter;
    taps.stride = int(std::ceil(support)) * 2 + 2;
    taps.first.resize(std::size_t(destination));
    taps.count.resize(std::size_t(destination));
    taps.weights.assign(std::size_t(destination) * std::size_t(taps.stride), 0.0);
    for (int d = 0; d < destination; ++d) {
        // Pixel centres lie at half positions. Mapping centre to centre keeps the picture from
        // shifting by part of a pixel.
        const double center = (d + 0.5) * scale - 0.5;
        const int begin = int(std::ceil(center - support));
        const int end = int(std::floor(center + support));
        const int count = std::min(end - begin + 1, taps.stride);
        double total = 0;
        double *w = taps.weights.data() + std::size_t(d) * std::size_t(taps.stride);
        for (int k = 0; k < count; ++k) {
            w[k] = lanczos3((begin + k - center) / filter);
            total += w[k];
        }
        // The sampled weights do not add up to exactly 1; without this division flat areas would
        // change brightness from pixel to pixel.
        for (int k = 0; k < count; ++k) w[k] /= total;
        taps.first[std::size_t(d)] = begin;
        taps.count[std::size_t(d)] = count;
    }
    return taps;
}

}  // namespace

// Negative sizes become 0, which gives an empty picture with no pixel storage. The colour is taken
// apart from the top byte down: 0x11223344 is stored as 11, 22, 33, 44.
Image::Image(int width, int height, std::uint32_t rgba)
    : _width(std::max(width, 0)), _height(std::max(height, 0)) {
    _pixels.resize(std::size_t(_width) * std::size_t(_height) * 4);
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i + 0] = std::uint8_t(rgba >> 24);
        _pixels[i + 1] = std::uint8_t(rgba >> 16);
        _pixels[i + 2] = std::uint8_t(rgba >> 8);
        _pixels[i + 3] = std::uint8_t(rgba);
    }
}

Image::Format Image::detect_format(std::string_view bytes) {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (starts_with(bytes, "\xFF\xD8\xFF")) return Format::Jpeg;
    // A RIFF file names its content after a four-byte tag and a four-byte length, so other RIFF
    // kinds, such as WAV audio, are told apart at offset 8.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return Format::WebP;
    // SVG has no fixed signature. The text must start with '<' after an optional byte-order mark
    // and blanks, and "<svg" must appear within the first 4096 bytes, which leaves room for an XML
    // declaration or a comment before it.
    std::string_view text = bytes.substr(0, 4096);
    if (starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<' &&
        text.find("<svg") != std::string_view::npos)
        return Format::Svg;
    return Format::Unknown;
}

// The bytes alone decide the decoder, never a file name or a declared type. `svg_scale` has no
// effect on the three bitmap formats.
std::optional<Image> Image::decode(std::string_view bytes, ImageLimits limits, double svg_scale) {
    switch (detect_format(bytes)) {
        case Format::Png:
        case Format::Jpeg:
            return decode_stb(bytes, limits);
        case Format::WebP:
            return decode_webp(bytes, limits);
        case Format::Svg:
            return decode_svg(bytes, limits, svg_scale);
        default:
            return std::nullopt;
    }
}

// No limits are applied here, so the size returned may be one that decode refuses. SVG falls to
// the default case and gives nullopt.
std::optional<std::pair<int, int>> Image::probe_size(std::string_view bytes) {
    int width = 0;
    int height = 0;
    int channels = 0;
    switch (detect_format(bytes)) {
        case Format::Png:
        case Format::Jpeg:
            if (stbi_info_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()),
                                      int(bytes.size()), &width, &height, &channels))
                return std::pair{width, height};
            return std::nullopt;
        case Format::WebP:
            if (WebPGetInfo(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(),
                            &width, &height))
                return std::pair{width, height};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    stbi_write_png_to_func(append_bytes, &out, _width, _height, 4, _pixels.data(), _width * 4);
    return out;
}

std::string Image::encode_jpeg(double quality) const {
    std::string out;
    if (empty()) return out;
    // The three-channel copy keeps colours exactly as stored, so a fully transparent pixel shows
    // whatever colour lies beneath it.
    std::vector<std::uint8_t> rgb(std::size_t(_width) * std::size_t(_height) * 3);
    for (std::size_t i = 0, j = 0; i < _pixels.size(); i += 4, j += 3) {
        rgb[j] = _pixels[i];
        rgb[j + 1] = _pixels[i + 1];
        rgb[j + 2] = _pixels[i + 2];
    }
    // Maps 0..1 to the encoder's 1..100 scale: 0.86 becomes 86, and 0 becomes 1.
    const int q = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    stbi_write_jpg_to_func(append_bytes, &out, _width, _height, 3, rgb.data(), q);
    return out;
}

Image Image::cropped(int x, int y, int width, int height) const {
    const int x0 = std::clamp(x, 0, _width);
    const int y0 = std::clamp(y, 0, _height);
    // The right edge is computed from the original x, not the clamped x0, so a part hanging off
    // the left is cut away: x = -10 and width = 30 give columns 0 to 19. The lower bound x0 keeps
    // the width from going negative.
    const int x1 = std::clamp(x + std::max(width, 0), x0, _width);
    const int y1 = std::clamp(y + std::max(height, 0), y0, _height);
    Image out(x1 - x0, y1 - y0);
    for (int row = y0; row < y1; ++row) {
        std::memcpy(out._pixels.data() + std::size_t(row - y0) * out._width * 4,
                    _pixels.data() + (std::size_t(row) * _width + x0) * 4,
                    std::size_t(out._width) * 4);
    }
    return out;
}

Image Image::resized(int width, int height) const {
    if (width <= 0 || height <= 0 || empty()) return Image();
    // An equal size returns a plain copy, which skips the filter and its rounding.
    if (width == _width && height == _height) return *this;
    // Premultiplied floating-point copy.
    const std::size_t count = std::size_t(_width) * std::size_t(_height);
    std::vector<double> source(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const double a = _pixels[i * 4 + 3] / 255.0;
        for (int c = 0; c < 3; ++c) source[i * 4 + c] = _pixels[i * 4 + c] / 255.0 * a;
        source[i * 4 + 3] = a;
    }
    // Filter positions outside the picture reuse the nearest edge pixel, so borders do not fade to
    // transparent.
    const auto clamp_index = [](int i, int size) { return std::clamp(i, 0, size - 1); };

    const Taps horizontal = make_taps(_width, width);
    // Already at the new width but still at the old height. It starts at zero because the loop
    // below adds into it.
    std::vector<double> middle(std::size_t(width) * std::size_t(_height) * 4, 0.0);
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double *w = horizontal.weights.data() + std::size_t(x) * horizontal.stride;
            double *out = middle.data() + (std::size_t(y) * width + x) * 4;
            for (int k = 0; k < horizontal.count[std::size_t(x)]; ++k) {
                const int sx = clamp_index(horizontal.first[std::size_t(x)] + k, _width);
                const double *in = source.data() + (std::size_t(y) * _width + sx) * 4;
                for (int c = 0; c < 4; ++c) out[c] += w[k] * in[c];
            }
        }
    }

    // The second pass filters the columns of `middle`. Splitting the filter this way costs one row
    // of weights plus one column per pixel instead of their product.
    const Taps vertical = make_taps(_height, height);
    Image result(width, height);
    for (int y = 0; y < height; ++y) {
        const double *w = vertical.weights.data() + std::size_t(y) * vertical.stride;
        for (int x = 0; x < width; ++x) {
            double value[4] = {0, 0, 0, 0};
            for (int k = 0; k < vertical.count[std::size_t(y)]; ++k) {
                const int sy = clamp_index(vertical.first[std::size_t(y)] + k, _height);
                const double *in = middle.data() + (std::size_t(sy) * width + x) * 4;
                for (int c = 0; c < 4; ++c) value[c] += w[k] * in[c];
            }
            // Overshoot can push alpha outside 0..1. The colours are divided by the clamped value
            // and clamped themselves before being narrowed to bytes; zero alpha gives black rather
            // than a division by zero.
            const double a = std::clamp(value[3], 0.0, 1.0);
            std::uint8_t *out = result._pixels.data() + (std::size_t(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                const double straight = a > 0 ? value[c] / a : 0.0;
                out[c] = std::uint8_t(std::lround(std::clamp(straight, 0.0, 1.0) * 255.0));
            }
            out[3] = std::uint8_t(std::lround(a * 255.0));
        }
    }
    return result;
}

// Outside the picture the result is 0, the same as a transparent black pixel, so callers that must
// tell them apart check the bounds themselves.
std::uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const std::uint8_t *p = _pixels.data() + (std::size_t(y) * _width + x) * 4;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Writes outside the picture are ignored, so drawing code may run over the edges.
void Image::set_pixel(int x, int y, std::uint32_t rgba) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint8_t *p = _pixels.data() + (std::size_t(y) * _width + x) * 4;
    p[0] = std::uint8_t(rgba >> 24);
    p[1] = std::uint8_t(rgba >> 16);
    p[2] = std::uint8_t(rgba >> 8);
    p[3] = std::uint8_t(rgba);
}

}  // namespace engine
