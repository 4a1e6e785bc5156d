// Ogg encoders shared by the media tools: a Vorbis stream on its own, and a Theora film with a
// Vorbis track whose pages are interleaved in time order, so a player streams both together.
// The encoders take no time or random input, so the same frames and samples give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::media {

// One frame in 4:2:0 Y'CbCr; the planes are the encoder's padded size (multiples of 16), the
// picture sits at the top left.
struct YuvFrame {
    int width = 0;   // padded luma width, also the luma stride
    int height = 0;  // padded luma height
    std::vector<uint8_t> y, u, v;
};

// Sample `frame` of `channel`, in -1..1.
using SoundSource = std::function<float(int64_t frame, int channel)>;
using FrameDrawer = std::function<void(int n, YuvFrame &frame)>;

struct FilmFormat {
    int width = 64;
    int height = 48;
    int fps = 12;
    int frames = 24;
    int theora_quality = 48;  // 0..63
    int audio_rate = 22050;
    int audio_channels = 1;
    float vorbis_quality = 0.3f;  // -0.1..1
};

// False when an encoder refuses its settings.
bool encode_ogg_vorbis(int rate, int channels, int64_t frames, const SoundSource &sound,
                       std::vector<uint8_t> &out);
bool encode_ogg_film(const FilmFormat &format, const FrameDrawer &draw, const SoundSource &sound,
                     std::vector<uint8_t> &out);

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace velmora::media
