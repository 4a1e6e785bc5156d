// An MP3 track, kept encoded and decoded by libmpg123 while it plays (music runs for minutes).
#pragma once

#include "engine/audio/audio_stream.h"

namespace engine {

class AudioStreamMp3 final : public AudioStream {
public:
    static std::shared_ptr<AudioStreamMp3> open(std::vector<uint8_t> bytes, std::string *error);

    int sample_rate() const override { return _rate; }
    int channels() const override { return _channels; }
    int64_t length_frames() const override { return _length; }
    std::unique_ptr<AudioStreamPlayback> new_playback() const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> _bytes;
    int _rate = 0;
    int _channels = 0;
    int64_t _length = 0;
};

}  // namespace engine
