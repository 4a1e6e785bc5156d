/*
 * Decodes MP3 data held in memory into interleaved stereo floats. open() moves the encoded bytes
 * into a shared read-only buffer and uses a temporary Decoder to check them and learn rate,
 * channels and length. new_playback() then builds another Decoder over the same buffer, so
 * playbacks share the bytes while each keeps its own mpg123 handle and read position. mpg123 pulls
 * its input through reader_read and reader_seek, which work on the Decoder's MemoryReader.
 */
#include "engine/audio/audio_stream_mp3.h"

#include <mpg123.h>

#include <sys/types.h>
#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Reads the encoded bytes from memory; mpg123 asks through these callbacks.
struct MemoryReader {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Offset of the next byte to hand out. reader_seek keeps it within 0..size, so the subtraction
    // in reader_read cannot wrap.
    off_t pos = 0;
};

// Gives what is left when less than `size` remains, then 0, which mpg123 takes as the end of
// input: at byte 8 of 10, a request for 4 returns 2.
ssize_t reader_read(void *handle, void *buffer, size_t size) {
    auto *r = static_cast<MemoryReader *>(handle);
    size_t left = r->bytes->size() - size_t(r->pos);
    size_t n = std::min(size, left);
    std::memcpy(buffer, r->bytes->data() + r->pos, n);
    r->pos += off_t(n);
    return ssize_t(n);
}

// Returns the new offset as lseek does, or -1 with the position untouched. The end itself is a
// valid target; offset -128 from the end of 1000 bytes gives 872.
off_t reader_seek(void *handle, off_t offset, int whence) {
    auto *r = static_cast<MemoryReader *>(handle);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : off_t(r->bytes->size());
    off_t target = base + offset;
    if (target < 0 || target > off_t(r->bytes->size())) return -1;
    r->pos = target;
    return target;
}

// One decoder handle over the shared bytes, always giving 32-bit floats.
class Decoder {
public:
    explicit Decoder(std::shared_ptr<const std::vector<uint8_t>> bytes) {
        _reader.bytes = std::move(bytes);
        int err = MPG123_OK;
        _mh = mpg123_new(nullptr, &err);
        if (!_mh) return;
        mpg123_param(_mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Empties the accepted formats first, so that float at each listed rate is all mpg123 may
        // choose; read() depends on 4-byte float samples.
        mpg123_format_none(_mh);
        const long *rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(_mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(_mh, reader_read, reader_seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(_mh, &_reader) != MPG123_OK) {
            close();
            return;
        }
        long rate = 0;
        int encoding = 0;
        // Reads as far as the first audio frame, so data without one is turned away here although
        // opening it worked.
        if (mpg123_getformat(_mh, &rate, &_channels, &encoding) != MPG123_OK) {
            close();
            return;
        }
        _rate = int(rate);
        // The format is fixed from here on, whatever later frames say.
        mpg123_format_none(_mh);
        mpg123_format(_mh, rate, _channels, MPG123_ENC_FLOAT_32);
    }
    ~Decoder() { close(); }
    // mpg123 holds the address of `_reader`, so a Decoder must stay where it was built.
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool ok() const { return _mh != nullptr; }
    int rate() const { return _rate; }
    int channels() const { return _channels; }
    // Scans the whole stream for an exact frame count instead of an estimate, which takes longer
    // for longer tracks; 0 stands for an unknown length.
    int64_t length() {
        if (mpg123_scan(_mh) != MPG123_OK) return 0;
        off_t n = mpg123_length(_mh);
        return n < 0 ? 0 : int64_t(n);
    }
    // Loops because one mpg123_read may deliver less than asked. Stereo is decoded straight into
    // the caller's buffer; mono goes through `_mono` and is copied to both sides.
    int read(float *stereo, int frames) {
        int done = 0;
        while (done < frames) {
            size_t want = size_t(frames - done) * _channels * sizeof(float);
            size_t got = 0;
            float *target = _channels == 2 ? stereo + 2 * done : _mono.data();
            if (_channels == 1) {
                _mono.resize(size_t(frames - done));
                // Fetched after the resize, which may have moved the storage.
                target = _mono.data();
            }
            int rc = mpg123_read(_mh, target, want, &got);
            int n = int(got / (_channels * sizeof(float)));
            if (_channels == 1)
                for (int i = 0; i < n; ++i)
                    stereo[2 * (done + i)] = stereo[2 * (done + i) + 1] = _mono[i];
            done += n;
            // Checked after counting, so frames delivered along with the end still reach the
            // caller. A format notice may come with no data and is retried; any other empty result
            // ends the loop.
            if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) ||
                (n == 0 && rc != MPG123_NEW_FORMAT))
                break;
        }
        return done;
    }
    // mpg123 counts in frames, not bytes: 1.5 s at 44100 Hz is frame 66150.
    bool seek(double seconds) { return mpg123_seek(_mh, off_t(seconds * _rate), SEEK_SET) >= 0; }

private:
    void close() {
        if (_mh) {
            mpg123_close(_mh);
            mpg123_delete(_mh);
            _mh = nullptr;
        }
    }
    MemoryReader _reader;
    mpg123_handle *_mh = nullptr;
    int _rate = 0;
    int _channels = 0;
    std::vector<float> _mono;
};

}  // namespace

std::shared_ptr<AudioStreamMp3> AudioStreamMp3::open(std::vector<uint8_t> bytes,
                                                     std::string *error) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    Decoder probe(shared);
    if (!probe.ok() || probe.channels() < 1 || probe.channels() > 2) {
        if (error) *error = "not a decodable MP3 stream";
        return nullptr;
    }
    auto stream = std::make_shared<AudioStreamMp3>();
    stream->_bytes = shared;
    stream->_rate = probe.rate();
    stream->_channels = probe.channels();
    stream->_length = probe.length();
    return stream;
}

std::unique_ptr<AudioStreamPlayback> AudioStreamMp3::new_playback() const {
    return DecoderPlayback<Decoder>::make(_bytes);
}

}  // namespace engine
