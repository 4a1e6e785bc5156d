/*
 * Loads a WAV through SDL, converts it once to interleaved stereo floats and plays it from memory.
 * decode() does the loading and conversion and hands the samples to from_frames(), which also
 * takes ready-made ones. Every WavPlayback reads the same immutable samples with its own position.
 */
#include "engine/audio/audio_stream_wav.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

class WavPlayback final : public AudioStreamPlayback {
public:
    WavPlayback(std::shared_ptr<const std::vector<float>> frames, int rate)
        : _frames(std::move(frames)), _rate(rate) {}
    int sample_rate() const override { return _rate; }
    int read(float *stereo, int frames) override {
        size_t total = _frames->size() / 2;
        // At the end this becomes 0, which tells the caller the sound is over.
        size_t n = std::min<size_t>(frames, total - std::min(_pos, total));
        std::memcpy(stereo, _frames->data() + 2 * _pos, n * 2 * sizeof(float));
        _pos += n;
        return int(n);
    }
    bool seek(double seconds) override {
        if (seconds < 0) return false;
        // A time past the end lands on the end and still succeeds; the next read then gives 0
        // frames.
        _pos = std::min<size_t>(size_t(seconds * _rate), _frames->size() / 2);
        return true;
    }

private:
    std::shared_ptr<const std::vector<float>> _frames;
    int _rate;
    size_t _pos = 0;
};

}  // namespace

std::shared_ptr<AudioStreamWav> AudioStreamWav::decode(const std::vector<uint8_t> &bytes,
                                                       std::string *error) {
    SDL_AudioSpec spec;
    Uint8 *buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops *rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 makes SDL close `rw` even when loading fails. The loaded buffer must go back through
    // SDL_FreeWAV on each path.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioCVT cvt;
    // Source and target rate are equal, so just sample format and channel count change.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, spec.freq) <
        0) {
        if (error) *error = SDL_GetError();
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest stage: 1000 bytes of 16-bit
    // mono become 4000 of float stereo.
    std::vector<uint8_t> work(size_t(length) * std::max(cvt.len_mult, 1));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = int(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // SDL sets `len_cvt` when converting; otherwise the loaded length stands.
    int converted = cvt.needed ? cvt.len_cvt : int(length);
    std::vector<float> frames(size_t(converted) / sizeof(float));
    std::memcpy(frames.data(), work.data(), frames.size() * sizeof(float));
    // Drops a lone trailing sample, since lengths and reads count in pairs.
    if (frames.size() % 2) frames.pop_back();
    auto stream = from_frames(std::move(frames), spec.freq);
    // Reports the file's channel count, although the samples held are stereo.
    stream->_channels = spec.channels;
    return stream;
}

std::shared_ptr<AudioStreamWav> AudioStreamWav::from_frames(std::vector<float> stereo, int rate) {
    auto stream = std::make_shared<AudioStreamWav>();
    stream->_rate = rate;
    stream->_frames = std::make_shared<const std::vector<float>>(std::move(stereo));
    return stream;
}

std::unique_ptr<AudioStreamPlayback> AudioStreamWav::new_playback() const {
    return std::make_unique<WavPlayback>(_frames, _rate);
}

}  // namespace engine
