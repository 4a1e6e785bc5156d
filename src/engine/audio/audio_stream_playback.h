// One running decode of an audio stream: hands out interleaved stereo float frames at the
// stream's own rate. Used by the mixer on the audio thread, one playback per voice.
#pragma once

#include <memory>

namespace engine {

class AudioStreamPlayback {
public:
    virtual ~AudioStreamPlayback() = default;

    virtual int sample_rate() const = 0;
    // Writes up to `frames` stereo frames (2 floats each); fewer means the stream ended.
    virtual int read(float *stereo, int frames) = 0;
    // Back to `seconds` from the start; false when the stream cannot get there.
    virtual bool seek(double seconds) = 0;
};

// The playback of a compressed track: its own decoder over the track's shared encoded bytes.
// `Decoder` takes those bytes and offers ok(), rate(), read(stereo, frames) and seek(seconds).
template <class Decoder>
class DecoderPlayback final : public AudioStreamPlayback {
public:
    template <class Bytes>
    static std::unique_ptr<AudioStreamPlayback> make(Bytes bytes) {
        auto playback = std::make_unique<DecoderPlayback>(std::move(bytes));
        if (!playback->_decoder.ok()) return nullptr;
        return playback;
    }
    template <class Bytes>
    explicit DecoderPlayback(Bytes bytes) : _decoder(std::move(bytes)) {}

    int sample_rate() const override { return _decoder.rate(); }
    int read(float *stereo, int frames) override { return _decoder.read(stereo, frames); }
    bool seek(double seconds) override { return seconds >= 0 && _decoder.seek(seconds); }

private:
    Decoder _decoder;
};

}  // namespace engine
