// An Ogg Theora film with an optional Vorbis sound track (the intro film). Opening reads the
// headers and sorts the packets of both streams; the sound is decoded whole into a stream the
// mixer plays; pictures are decoded one after another by a `Decoder` (on the player's worker).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/io/image.h"

namespace engine {

class VideoStreamTheora {
public:
    struct Packet {
        std::vector<uint8_t> data;
        int64_t granulepos = -1;
        int64_t packetno = 0;
        bool bos = false;
        bool eos = false;
    };

    // Null, with `error` set, for a missing file, no Theora stream or damaged headers.
    static std::shared_ptr<VideoStreamTheora> load_file(const std::string &path,
                                                        std::string *error = nullptr);
    static std::shared_ptr<VideoStreamTheora> load_bytes(const std::vector<uint8_t> &bytes,
                                                         const std::string &name,
                                                         std::string *error = nullptr);

    const std::string &path() const { return _path; }
    int width() const { return _width; }  // the picture, without the coded frame's padding
    int height() const { return _height; }
    double fps() const { return _fps; }
    int frame_count() const { return _frame_count; }
    double length_seconds() const { return _fps > 0 ? _frame_count / _fps : 0.0; }
    // The sound track as a playable stream (stereo), or null when the film has none.
    const std::shared_ptr<const AudioStream> &sound() const { return _sound; }

    // Decodes the pictures in order; not thread-safe itself, but independent of the stream.
    class Decoder {
    public:
        explicit Decoder(std::shared_ptr<const VideoStreamTheora> film);
        ~Decoder();
        Decoder(const Decoder &) = delete;
        Decoder &operator=(const Decoder &) = delete;
        // The next picture and its frame number; false at the end (or on a damaged packet).
        bool next(Image &picture, int &frame);

    private:
        struct State;
        std::unique_ptr<State> _state;
    };

private:
    std::string _path;
    int _width = 0;
    int _height = 0;
    double _fps = 0.0;
    int _frame_count = 0;
    std::vector<Packet> _video;  // headers first
    int _header_packets = 0;
    std::shared_ptr<const AudioStream> _sound;
};

}  // namespace engine
