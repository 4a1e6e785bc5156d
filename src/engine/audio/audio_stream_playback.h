// One running decode of an audio stream: hands out interleaved stereo float frames at the
// stream's own rate. Used by the mixer on the audio thread, one playback per voice.
#pragma once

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

}  // namespace engine
