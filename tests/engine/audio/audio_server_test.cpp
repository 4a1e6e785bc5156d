/*
 * Runs an AudioServer without a sound device and judges the mix by bus peaks, voice positions and
 * the play records. update() takes the current time, not a step: update(0.45) followed by
 * update(0.6) mixes 0.15 s more. Each test makes its own server, so the clock, the buses and the
 * records start afresh. Sounds are constant signals, which makes the expected peak plain
 * arithmetic.
 */
#include "engine/audio/audio_server.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_stream_wav.h"

namespace engine {
namespace {

// A constant signal of `level` for `seconds`: its peak after mixing is easy to predict.
std::shared_ptr<AudioStream> constant(float level, double seconds, int rate = 44100) {
    // Two floats per frame, one for each channel: half a second at 44100 is 22050 frames and 44100
    // floats.
    std::vector<float> frames(size_t(seconds * rate) * 2, level);
    auto stream = AudioStreamWav::from_frames(std::move(frames), rate);
    stream->set_path("test://constant");
    return stream;
}

float master_out_peak(AudioServer &audio) {
    return audio.get_bus_peak(0);
}

TEST(AudioServer, BusesAndLookup) {
    AudioServer audio;
    EXPECT_EQ(audio.get_bus_count(), 3);
    EXPECT_EQ(audio.get_bus_index("Master"), 0);
    EXPECT_EQ(audio.get_bus_send(audio.get_bus_index("Music")), "Master");
    EXPECT_EQ(audio.get_bus_send(audio.get_bus_index("SFX")), "Master");
    // Master is the end of the chain and sends to nothing, hence the empty name; an unknown bus
    // gives -1.
    EXPECT_EQ(audio.get_bus_send(0), "");
    EXPECT_EQ(audio.get_bus_index("Voice"), -1);
    EXPECT_FALSE(audio.uses_device());
}

TEST(AudioServer, TrackOnMusicPlaysAtTheSetLevel) {
    AudioServer audio;
    int music = audio.get_bus_index("Music");
    audio.set_bus_volume_db(music, -6.0f);
    auto id = audio.play(constant(0.5f, 2.0), music, -3.0f);
    ASSERT_NE(id, 0u);
    audio.update(0.1);
    // Levels in decibels add up: -6 for the bus and -3 for the voice make -9, a factor of about
    // 0.355, so the 0.5 signal peaks near 0.177.
    float expected = 0.5f * AudioServer::db_to_linear(-9.0f);
    EXPECT_NEAR(audio.get_bus_peak(music), expected, 1e-4);
    EXPECT_NEAR(master_out_peak(audio), expected, 1e-4);
    EXPECT_EQ(audio.get_bus_peak(audio.get_bus_index("SFX")), 0.0f);
    ASSERT_EQ(audio.records().size(), 1u);
    const auto &r = audio.records()[0];
    EXPECT_EQ(r.stream_path, "test://constant");
    EXPECT_EQ(r.bus, "Music");
    EXPECT_FLOAT_EQ(r.volume_db, -3.0f);
    EXPECT_FLOAT_EQ(r.bus_volume_db, -6.0f);
    // -1 means the voice has not stopped yet.
    EXPECT_EQ(r.stop_time, -1.0);
}

TEST(AudioServer, MutingOrFlooringMasterSilencesEverything) {
    struct Case {
        bool mute;
        float master_db;
    };
    // -80 dB is the floor and has to be exactly silent, and a value below it must behave the same.
    for (auto c : std::initializer_list<Case>{{true, 0.0f}, {false, -80.0f}, {false, -200.0f}}) {
        AudioServer audio;
        audio.set_bus_mute(0, c.mute);
        audio.set_bus_volume_db(0, c.master_db);
        audio.play(constant(0.5f, 1.0), audio.get_bus_index("Music"), 0.0f);
        audio.play(constant(0.5f, 1.0), audio.get_bus_index("SFX"), 0.0f);
        audio.update(0.1);
        // The music bus still carries its signal, so the silence arises on Master and the voices
        // themselves keep playing.
        EXPECT_GT(audio.get_bus_peak(audio.get_bus_index("Music")), 0.4f);
        EXPECT_EQ(master_out_peak(audio), 0.0f) << c.mute << " " << c.master_db;
        EXPECT_EQ(audio.records()[0].master_mute, c.mute);
    }
}

TEST(AudioServer, VoicesAddUpOnTheirBus) {
    AudioServer audio;
    int sfx = audio.get_bus_index("SFX");
    audio.play(constant(0.25f, 1.0), sfx, 0.0f);
    audio.play(constant(0.25f, 1.0), sfx, 0.0f);
    audio.update(0.05);
    EXPECT_NEAR(master_out_peak(audio), 0.5f, 1e-5);
}

TEST(AudioServer, FinishedRunsOnUpdateOnceTheStreamEnds) {
    AudioServer audio;
    int finished = 0;
    // Half a second at half the mix rate: it must last half a second of mixing, not a quarter.
    auto id = audio.play(constant(0.5f, 0.5, 22050), 2, 0.0f, 0.0, false, [&] { ++finished; });
    audio.update(0.45);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(audio.is_playing(id));
    EXPECT_NEAR(audio.get_position(id), 0.45, 0.01);
    audio.update(0.6);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(audio.is_playing(id));
    EXPECT_EQ(audio.active_voice_count(), 0);
    const auto &r = audio.records()[0];
    EXPECT_TRUE(r.finished);
    // The record holds the time the stream ran out, not the 0.6 of the update that noticed it.
    EXPECT_NEAR(r.stop_time, 0.5, 0.03);
    audio.update(1.0);
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, LoopingVoiceNeverFinishes) {
    AudioServer audio;
    int finished = 0;
    auto id = audio.play(constant(0.5f, 0.1), 2, 0.0f, 0.0, true, [&] { ++finished; });
    // Ten times the stream's length, so a voice that did not loop would have ended long before.
    audio.update(1.0);
    EXPECT_TRUE(audio.is_playing(id));
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(master_out_peak(audio), 0.5f, 1e-4);
}

TEST(AudioServer, StoppedVoiceIsRecordedAndNeverFinishes) {
    AudioServer audio;
    int finished = 0;
    auto id = audio.play(constant(0.5f, 1.0), 2, 0.0f, 0.0, false, [&] { ++finished; });
    audio.update(0.2);
    audio.stop(id);
    // Runs beyond the 1 s the stream would have lasted, so a finish that stop() failed to cancel
    // would show up.
    audio.update(2.0);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(audio.records()[0].finished);
    EXPECT_NEAR(audio.records()[0].stop_time, 0.2, 1e-9);
    EXPECT_EQ(master_out_peak(audio), 0.0f);
}

TEST(AudioServer, PausedVoiceHoldsItsPosition) {
    AudioServer audio;
    auto id = audio.play(constant(0.5f, 2.0), 1, 0.0f);
    audio.update(0.5);
    audio.set_paused(id, true);
    double held = audio.get_position(id);
    // One second passes on the clock while the voice is paused, and its position must not move.
    audio.update(1.5);
    EXPECT_DOUBLE_EQ(audio.get_position(id), held);
    EXPECT_EQ(master_out_peak(audio), 0.0f);
    EXPECT_TRUE(audio.is_playing(id));
    audio.set_paused(id, false);
    audio.update(2.0);
    // The clock went from 1.5 to 2.0 after resuming, so just that half second is added; the paused
    // second is not made up.
    EXPECT_NEAR(audio.get_position(id), held + 0.5, 0.01);
}

TEST(AudioServer, PlayFromAPosition) {
    AudioServer audio;
    int finished = 0;
    // Starting at 0.75 of a 1 s stream leaves 0.25 s, so the voice still runs at 0.2 and has ended
    // by 0.3.
    audio.play(constant(0.5f, 1.0), 1, 0.0f, 0.75, false, [&] { ++finished; });
    audio.update(0.2);
    EXPECT_EQ(finished, 0);
    audio.update(0.3);
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, SilentSpatialVoiceKeepsTime) {
    AudioServer audio;
    auto id = audio.play(constant(0.5f, 2.0), 2, 0.0f);
    AudioServer::Spatial far;
    far.audible = false;
    far.position = {0, 0, 40};
    audio.set_spatial(id, far);
    audio.update(0.5);
    EXPECT_EQ(master_out_peak(audio), 0.0f);
    // An inaudible voice is left out of the mix but its position moves on, so it would be heard at
    // the right place if it became audible again.
    EXPECT_NEAR(audio.get_position(id), 0.5, 0.01);
    EXPECT_FALSE(audio.records()[0].audible);
    EXPECT_TRUE(audio.records()[0].positional);
}

TEST(AudioServer, OneShotFallsBackToSfx) {
    AudioServer audio;
    // No bus has this name, so the sound goes to SFX instead of being dropped; the Music call
    // shows that a known name is kept.
    audio.play_on_named_bus(constant(0.5f, 0.1), "Ambience", 0.0f);
    audio.play_on_named_bus(constant(0.5f, 0.1), "Music", 0.0f);
    ASSERT_EQ(audio.records().size(), 2u);
    EXPECT_EQ(audio.records()[0].bus, "SFX");
    EXPECT_EQ(audio.records()[1].bus, "Music");
    // Without a stream there is no voice, and the id is 0, which no started voice may have.
    EXPECT_EQ(audio.play(nullptr, 0, 0.0f), 0u);
}

TEST(AudioServer, DecibelConversions) {
    EXPECT_FLOAT_EQ(AudioServer::db_to_linear(0.0f), 1.0f);
    EXPECT_NEAR(AudioServer::db_to_linear(-6.0206f), 0.5f, 1e-4);
    // The floor maps to exactly zero rather than 0.0001, and back again zero gives -80 instead of
    // minus infinity.
    EXPECT_EQ(AudioServer::db_to_linear(-80.0f), 0.0f);
    EXPECT_NEAR(AudioServer::linear_to_db(0.5f), -6.0206f, 1e-3);
    EXPECT_EQ(AudioServer::linear_to_db(0.0f), -80.0f);
}

}  // namespace
}  // namespace engine
