// A sound resource: WAV effects, MP3 music, Ogg Vorbis. Immutable once loaded and shared by
// every player that plays it; each play gets its own playback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream_playback.h"

namespace engine {

class AudioStream {
public:
    virtual ~AudioStream() = default;

    // Picks the decoder by the file's leading bytes (RIFF, OggS, ID3 or an MPEG frame sync).
    // Null, with `error` set, when the file is missing or no decoder accepts it.
    static std::shared_ptr<AudioStream> load_file(const std::string &path,
                                                  std::string *error = nullptr);
    static std::shared_ptr<AudioStream> load_bytes(std::vector<uint8_t> bytes,
                                                   const std::string &name,
                                                   std::string *error = nullptr);

    // Where it came from, as the loader was given it; shown in logs and playback records.
    const std::string &path() const { return _path; }
    void set_path(std::string path) { _path = std::move(path); }

    virtual int sample_rate() const = 0;
    virtual int channels() const = 0;
    // Length in frames at `sample_rate()`, counted by decoding when the format has no index.
    virtual int64_t length_frames() const = 0;
    double length_seconds() const {
        return sample_rate() > 0 ? double(length_frames()) / sample_rate() : 0.0;
    }

    virtual std::unique_ptr<AudioStreamPlayback> new_playback() const = 0;

    // The whole stream as interleaved stereo floats (tests, effects that are played often).
    std::vector<float> decode_all() const;

private:
    std::string _path;
};

}  // namespace engine
