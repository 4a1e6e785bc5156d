/*
 * Decodes Ogg Vorbis data held in memory into interleaved stereo floats through vorbisfile. open()
 * puts the bytes in a shared read-only buffer and reads rate, channels and length from a temporary
 * Decoder. Playbacks made later each open their own Decoder over that buffer, so their positions
 * are independent. The reader functions give vorbisfile a file-like view of the memory.
 */
#include "engine/audio/audio_stream_ogg_vorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

struct MemoryReader {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    size_t pos = 0;
};

// Keeps fread's contract: the result counts items, not bytes, and 0 marks the end. The check on
// `size` avoids a division by zero.
size_t reader_read(void *ptr, size_t size, size_t count, void *source) {
    auto *r = static_cast<MemoryReader *>(source);
    size_t want = size * count;
    size_t n = std::min(want, r->bytes->size() - r->pos);
    std::memcpy(ptr, r->bytes->data() + r->pos, n);
    r->pos += n;
    return size ? n / size : 0;
}

// Keeps fseek's contract: 0 for success, not the new position, and -1 with the position unchanged
// for a target outside the data.
int reader_seek(void *source, ogg_int64_t offset, int whence) {
    auto *r = static_cast<MemoryReader *>(source);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? int64_t(r->pos)
                                        : int64_t(r->bytes->size());
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(r->bytes->size())) return -1;
    r->pos = size_t(target);
    return 0;
}

long reader_tell(void *source) {
    return long(static_cast<MemoryReader *>(source)->pos);
}

// The empty slot is the close callback; the bytes belong to the MemoryReader, so vorbisfile has
// nothing to close.
const ov_callbacks CALLBACKS = {reader_read, reader_seek, nullptr, reader_tell};

class Decoder {
public:
    explicit Decoder(std::shared_ptr<const std::vector<uint8_t>> bytes) {
        _reader.bytes = std::move(bytes);
        _open = ov_open_callbacks(&_reader, &_file, nullptr, 0, CALLBACKS) == 0;
        if (!_open) return;
        vorbis_info *info = ov_info(&_file, -1);
        _rate = int(info->rate);
        _channels = info->channels;
    }
    ~Decoder() {
        // A failed open leaves nothing to clear, so `_open` guards the call.
        if (_open) ov_clear(&_file);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool ok() const { return _open && _channels > 0; }
    int rate() const { return _rate; }
    int channels() const { return _channels; }
    int64_t length() {
        // Asking for link -1 totals all chained sections; a negative result is an error and is
        // reported as length 0.
        ogg_int64_t n = ov_pcm_total(&_file, -1);
        return n < 0 ? 0 : int64_t(n);
    }
    int read(float *stereo, int frames) {
        int done = 0;
        while (done < frames) {
            float **pcm = nullptr;
            int section = 0;
            // Returns frames per channel, often fewer than asked, in buffers owned by vorbisfile.
            // They hold only until the next call, so the samples are interleaved into the output
            // at once.
            long n = ov_read_float(&_file, &pcm, frames - done, &section);
            if (n == OV_HOLE) continue;  // a gap in the data: carry on after it
            if (n <= 0) break;
            for (long i = 0; i < n; ++i) {
                float l = pcm[0][i];
                // Mono feeds the same sample to both sides.
                float r = _channels > 1 ? pcm[1][i] : l;
                stereo[2 * (done + i)] = l;
                stereo[2 * (done + i) + 1] = r;
            }
            done += int(n);
        }
        return done;
    }
    bool seek(double seconds) { return ov_pcm_seek(&_file, ogg_int64_t(seconds * _rate)) == 0; }

private:
    MemoryReader _reader;
    OggVorbis_File _file{};
    bool _open = false;
    int _rate = 0;
    int _channels = 0;
};

}  // namespace

std::shared_ptr<AudioStreamOggVorbis> AudioStreamOggVorbis::open(std::vector<uint8_t> bytes,
                                                                 std::string *error) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    Decoder probe(shared);
    if (!probe.ok()) {
        if (error) *error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    auto stream = std::make_shared<AudioStreamOggVorbis>();
    stream->_bytes = shared;
    stream->_rate = probe.rate();
    stream->_channels = probe.channels();
    stream->_length = probe.length();
    return stream;
}

std::unique_ptr<AudioStreamPlayback> AudioStreamOggVorbis::new_playback() const {
    return DecoderPlayback<Decoder>::make(_bytes);
}

}  // namespace engine
