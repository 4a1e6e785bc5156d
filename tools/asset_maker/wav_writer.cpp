/*
 * Builds the complete file in memory, a 44-byte header followed by the samples, then writes it out
 * in one go and moves it into place.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velmora::asset_maker {

namespace {

// Lowest byte first, as WAV requires: 0x0102 in two bytes goes out as 02, 01.
void put_le(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void put_text(std::vector<std::uint8_t> &out, const char *text) {
    for (const char *c = text; *c; ++c) out.push_back(std::uint8_t(*c));
}

}  // namespace

bool write_wav(const std::string &path, const std::vector<float> &frames, int channels, int rate) {
    // The size counts single samples, not groups of channels, at two bytes per sample.
    const std::uint32_t data = std::uint32_t(frames.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data);
    put_text(out, "RIFF");
    // Counts what follows this field: 100 samples make 200 data bytes, so it holds 236 and the
    // file is 244 bytes long.
    put_le(out, 36 + data, 4);
    put_text(out, "WAVEfmt ");
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, std::uint32_t(channels), 2);
    put_le(out, std::uint32_t(rate), 4);
    put_le(out, std::uint32_t(rate * channels * 2), 4);
    put_le(out, std::uint32_t(channels * 2), 2);
    put_le(out, 16, 2);
    put_text(out, "data");
    put_le(out, data, 4);
    for (float sample : frames) {
        const float clipped = std::clamp(sample, -1.0f, 1.0f);
        // Going through the 16-bit types keeps the two's complement pattern, so -1 is stored as FF
        // FF.
        put_le(out, std::uint32_t(std::uint16_t(std::int16_t(std::lround(clipped * 32767.0f)))), 2);
    }
    // Written beside the target and renamed, so a build stopped midway leaves no half file.
    const std::string temporary = path + ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first in the test so that it runs even after a short write; it also reports
    // errors from flushing the last bytes.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace velmora::asset_maker
