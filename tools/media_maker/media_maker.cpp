// Makes small media files from nothing but code, so that tests and the packaged intro never
// depend on downloaded samples:
//   velmora_media_maker wav  OUT SECONDS RATE CHANNELS   16-bit PCM sine at 440 Hz, amplitude 0.5
//   velmora_media_maker ogg  OUT SECONDS RATE CHANNELS   Ogg Vorbis of the same sine
//   velmora_media_maker mp3  OUT FRAMES                  MPEG-1 Layer III, 44.1 kHz mono, silent
//   velmora_media_maker film OUT FRAMES FPS WIDTH HEIGHT Ogg Theora with a Vorbis sine track;
//       frame n is filled with luma 16 + (n * 8) % 220 and carries a bright square that moves
//       one block to the right per frame, so a decoder can tell the frames apart.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ogg_writer.h"

namespace {

using velmora::media::write_file;

constexpr double PI = 3.14159265358979323846;

float sine(int64_t frame, int rate) {
    return 0.5f * float(std::sin(2 * PI * 440.0 * frame / rate));
}

void put_le(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

int make_wav(const std::string &path, double seconds, int rate, int channels) {
    int64_t frames = int64_t(seconds * rate);
    uint32_t data = uint32_t(frames * channels * 2);
    std::vector<uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(uint8_t(c));
    put_le(out, 36 + data, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(uint8_t(c));
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, uint32_t(channels), 2);
    put_le(out, uint32_t(rate), 4);
    put_le(out, uint32_t(rate * channels * 2), 4);
    put_le(out, uint32_t(channels * 2), 2);
    put_le(out, 16, 2);
    for (char c : std::string("data")) out.push_back(uint8_t(c));
    put_le(out, data, 4);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put_le(out, uint32_t(uint16_t(int16_t(std::lround(sine(i, rate) * 32767)))), 2);
    return write_file(path, out) ? 0 : 1;
}

int make_ogg(const std::string &path, double seconds, int rate, int channels) {
    std::vector<uint8_t> out;
    const auto sound = [rate](int64_t frame, int) { return sine(frame, rate); };
    if (!velmora::media::encode_ogg_vorbis(rate, channels, int64_t(seconds * rate), sound, out))
        return 1;
    return write_file(path, out) ? 0 : 1;
}

// Frames of silence: a valid header (MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono, no CRC)
// and side information of zeros, which decodes to 1152 zero samples per frame.
int make_mp3(const std::string &path, int frames) {
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i) {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC0};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), 417 - 4, 0);
    }
    return write_file(path, out) ? 0 : 1;
}

int make_film(const std::string &path, int frames, int fps, int width, int height) {
    velmora::media::FilmFormat format;
    format.width = width;
    format.height = height;
    format.fps = fps;
    format.frames = frames;
    const auto draw = [width, height](int n, velmora::media::YuvFrame &frame) {
        std::memset(frame.y.data(), 16 + (n * 8) % 220, frame.y.size());
        std::memset(frame.u.data(), 128, frame.u.size());
        std::memset(frame.v.data(), 128, frame.v.size());
        const int block = 8;
        const int bx = (n * block) % std::max(block, width - block);
        for (int row = 0; row < block && row < height; ++row)
            std::memset(&frame.y[size_t(row) * size_t(frame.width) + size_t(bx)], 235,
                        size_t(block));
    };
    const int rate = format.audio_rate;
    const auto sound = [rate](int64_t frame, int) { return sine(frame, rate); };
    std::vector<uint8_t> out;
    if (!velmora::media::encode_ogg_film(format, draw, sound, out)) return 1;
    return write_file(path, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s wav|ogg|mp3|film OUT ...\n", argv[0]);
        return 2;
    }
    std::string kind = argv[1], out = argv[2];
    auto arg = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
    int rc = 2;
    if (kind == "wav") rc = make_wav(out, arg(3, 0.5), int(arg(4, 22050)), int(arg(5, 1)));
    if (kind == "ogg") rc = make_ogg(out, arg(3, 1.0), int(arg(4, 44100)), int(arg(5, 2)));
    if (kind == "mp3") rc = make_mp3(out, int(arg(3, 100)));
    if (kind == "film")
        rc = make_film(out, int(arg(3, 24)), int(arg(4, 12)), int(arg(5, 64)), int(arg(6, 48)));
    if (rc != 0) std::fprintf(stderr, "could not make %s\n", out.c_str());
    return rc;
}
