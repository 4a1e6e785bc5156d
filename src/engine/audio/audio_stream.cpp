/*
 * Turns sound files into streams: the bytes are read whole, their first few pick the WAV, Ogg
 * Vorbis or MP3 decoder, and the result is named after its source. A failure returns null, with
 * the reason passed back through the optional `error`.
 */
#include "engine/audio/audio_stream.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/audio_stream_mp3.h"
#include "engine/audio/audio_stream_ogg_vorbis.h"
#include "engine/audio/audio_stream_wav.h"

namespace engine {

namespace {

// The size check comes first, so files shorter than the magic never match.
bool starts_with(const std::vector<uint8_t> &bytes, const char *magic) {
    size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// An MPEG frame opens with eleven set bits: all of the first byte and the top three of the second.
// FF FB matches, since FB & E0 is E0.
bool mpeg_sync(const std::vector<uint8_t> &bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

void set_error(std::string *error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::shared_ptr<AudioStream> AudioStream::load_file(const std::string &path, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        set_error(error, "cannot open " + path);
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return load_bytes(std::move(bytes), path, error);
}

std::shared_ptr<AudioStream> AudioStream::load_bytes(std::vector<uint8_t> bytes,
                                                     const std::string &name, std::string *error) {
    std::string why;
    std::shared_ptr<AudioStream> stream;
    if (starts_with(bytes, "RIFF"))
        stream = AudioStreamWav::decode(bytes, &why);
    else if (starts_with(bytes, "OggS"))
        stream = AudioStreamOggVorbis::open(std::move(bytes), &why);
    else if (starts_with(bytes, "ID3") || mpeg_sync(bytes))
        stream = AudioStreamMp3::open(std::move(bytes), &why);
    else
        why = "unknown sound format";
    // Covers both an unknown format and a decoder's refusal; the message is prefixed with the
    // sound's name.
    if (!stream) {
        set_error(error, name + ": " + why);
        return nullptr;
    }
    stream->set_path(name);
    return stream;
}

std::vector<float> AudioStream::decode_all() const {
    std::vector<float> out;
    auto playback = new_playback();
    if (!playback) return out;
    float block[2 * 4096];
    // `read` counts frames, so each pass appends 2 * n floats; a result of zero or less ends the
    // loop.
    for (int n; (n = playback->read(block, 4096)) > 0;) out.insert(out.end(), block, block + 2 * n);
    return out;
}

}  // namespace engine
