/*
 * Encodes RGB pixels with stb into a byte vector through the append callback and then writes them
 * in one go, so a failed encode leaves a file already at the path untouched.
 */
#include "image_writer.h"

#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace velmora::asset_maker {

namespace {

void append(void *context, void *data, int size) {
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    const auto *bytes = static_cast<const uint8_t *>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool save(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the test so that the file is closed even after a short write, and its
    // result counts because buffered bytes may reach the disk, and fail, only there.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool write_jpeg(const std::string &path, const RgbImage &image, int quality) {
    std::vector<uint8_t> bytes;
    if (!stbi_write_jpg_to_func(append, &bytes, image.width, image.height, 3, image.pixels.data(),
                                quality))
        return false;
    return save(path, bytes);
}

bool write_png(const std::string &path, const RgbImage &image) {
    std::vector<uint8_t> bytes;
    if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 3, image.pixels.data(),
                                image.width * 3))
        return false;
    return save(path, bytes);
}

}  // namespace velmora::asset_maker
