// A WAV sound, decoded once by SDL into stereo floats at the file's own rate.
#pragma once

#include "engine/audio/audio_stream.h"

namespace engine {

class AudioStreamWav final : public AudioStream {
public:
    static std::shared_ptr<AudioStreamWav> decode(const std::vector<uint8_t> &bytes,
                                                  std::string *error);
    // Raw stereo frames, for sounds made in code.
    static std::shared_ptr<AudioStreamWav> from_frames(std::vector<float> stereo, int rate);

    int sample_rate() const override { return _rate; }
    int channels() const override { return _channels; }  // in the file; played as stereo
    int64_t length_frames() const override { return int64_t(_frames->size() / 2); }
    std::unique_ptr<AudioStreamPlayback> new_playback() const override;

private:
    int _rate = 44100;
    int _channels = 2;
    std::shared_ptr<const std::vector<float>> _frames;
};

}  // namespace engine
