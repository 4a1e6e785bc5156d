// Writes 8-bit RGB pictures as JPEG or PNG with stb's image writer. The encoders hold no state
// between calls, so the same pixels give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::asset_maker {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

bool write_jpeg(const std::string &path, const RgbImage &image, int quality);
bool write_png(const std::string &path, const RgbImage &image);

}  // namespace velmora::asset_maker
