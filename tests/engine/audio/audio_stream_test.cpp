/*
 * Loads small fixture files through `AudioStream` and checks what the decoders report against what
 * they deliver. One test compares rate, channels, length and peak for each format, one feeds in
 * input that must be refused with a message, and one seeks within a stream before reading.
 */
#include "engine/audio/audio_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::string fixture(const std::string &name) {
    return std::string(VELMORA_TEST_FIXTURES) + "/audio/" + name;
}

TEST(AudioStream, EachFormatDecodesToItsLength) {
    struct Case {
        const char *file;
        int rate;
        int channels;
        int64_t frames;
        float peak;  // the sine's amplitude, or silence
    };
    // Lengths are in frames at the file's own rate: 11025 at 22050 Hz is half a second. An MP3
    // frame of this kind holds 1152 samples, so 100 of them give 115200.
    for (auto c : std::initializer_list<Case>{
             {"tone_22050_mono.wav", 22050, 1, 11025, 0.5f},
             {"tone_44100_stereo.ogg", 44100, 2, 44100, 0.5f},
             {"silence_100_frames.mp3", 44100, 1, 100 * 1152, 0.0f},
         }) {
        std::string error;
        auto stream = AudioStream::load_file(fixture(c.file), &error);
        ASSERT_NE(stream, nullptr) << c.file << ": " << error;
        EXPECT_EQ(stream->sample_rate(), c.rate) << c.file;
        EXPECT_EQ(stream->channels(), c.channels) << c.file;
        EXPECT_EQ(stream->length_frames(), c.frames) << c.file;
        auto pcm = stream->decode_all();
        // The decoded data has two floats per frame even for the mono files, hence the division by
        // 2 whatever the channel count.
        EXPECT_EQ(int64_t(pcm.size() / 2), c.frames) << c.file;
        float peak = 0;
        for (float s : pcm) peak = std::max(peak, std::fabs(s));
        EXPECT_NEAR(peak, c.peak, 0.05f) << c.file;
        EXPECT_EQ(stream->path(), fixture(c.file));
    }
}

TEST(AudioStream, RefusesWhatItCannotDecode) {
    std::string error;
    EXPECT_EQ(AudioStream::load_file(fixture("missing.wav"), &error), nullptr);
    EXPECT_FALSE(error.empty());
    for (std::string bytes : {"not a sound at all", "RIFF\x10\0\0\0WAVE", "OggS broken"}) {
        // Cleared each round, so that a message left by the previous input cannot pass for this
        // one's.
        error.clear();
        EXPECT_EQ(AudioStream::load_bytes({bytes.begin(), bytes.end()}, "x", &error), nullptr)
            << bytes;
        EXPECT_FALSE(error.empty());
    }
}

TEST(AudioStream, PlaybackSeeksIntoTheStream) {
    auto stream = AudioStream::load_file(fixture("tone_44100_stereo.ogg"));
    ASSERT_NE(stream, nullptr);
    auto playback = stream->new_playback();
    ASSERT_TRUE(playback->seek(0.75));
    std::vector<float> rest(2 * 44100);
    // The tone lasts 1 s, so 0.25 s or 11025 frames remain after the seek. The buffer has room for
    // a whole second, which means the end of the stream is what cuts the read short.
    EXPECT_NEAR(playback->read(rest.data(), 44100), 44100 / 4, 2);
}

}  // namespace
}  // namespace engine
