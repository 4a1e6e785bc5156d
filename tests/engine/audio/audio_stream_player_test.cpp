/*
 * Drives `AudioStreamPlayer` and `AudioStreamPlayer3D` inside a test tree and judges them by what
 * the attached `AudioServer` reports. A player's `play` adds a record to the server, and stepping
 * the tree moves the sound on. The tests then compare bus peaks, playback positions and record
 * fields with values worked out by hand. The streams hold one constant level, so a peak depends on
 * the gains alone and not on the moment it is read. The positional tests add a camera as the
 * listener and place the source relative to it.
 */
#include "engine/audio/audio_stream_player.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_stream_wav.h"
#include "engine/render/camera_3d.h"
#include "engine/render/sub_viewport.h"
#include "support/test_tree.h"

namespace engine {
namespace {

// Builds interleaved stereo, two floats per frame: 0.5 s gives 22050 frames and 44100 floats. The
// path only labels the stream.
std::shared_ptr<AudioStream> constant(float level, double seconds, const char *path) {
    std::vector<float> frames(size_t(seconds * 44100) * 2, level);
    auto stream = AudioStreamWav::from_frames(std::move(frames), 44100);
    stream->set_path(path);
    return stream;
}

class AudioPlayerTest : public velmora::test::TreeTest {
protected:
    // The server is attached before a test body creates its players. As a member of the derived
    // fixture it is destroyed before whatever the base class holds.
    void SetUp() override { audio.attach(tree()); }
    AudioServer audio;
    int bus(const char *name) { return audio.get_bus_index(name); }
};

TEST_F(AudioPlayerTest, PlaysOnItsBusAtItsLevelAndFinishes) {
    audio.set_bus_volume_db(bus("Music"), -6.0f);
    auto *player = root()->create_child<AudioStreamPlayer>("Music");
    player->set_stream(constant(0.5f, 0.5, "test://track"));
    player->set_bus("Music");
    player->set_volume_db(-3.0f);
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->play();
    EXPECT_TRUE(player->is_playing());
    step();
    // Gains in decibels add: -3 for the player and -6 for the bus make -9 dB, a factor of about
    // 0.355, so the 0.5 signal peaks near 0.177.
    EXPECT_NEAR(audio.get_bus_peak(bus("Music")), 0.5f * AudioServer::db_to_linear(-9.0f), 1e-4);
    ASSERT_EQ(audio.records().size(), 1u);
    EXPECT_EQ(audio.records()[0].bus, "Music");
    // The record keeps the player's level and the bus level apart, so neither may already contain
    // the other.
    EXPECT_FLOAT_EQ(audio.records()[0].volume_db, -3.0f);
    EXPECT_FLOAT_EQ(audio.records()[0].bus_volume_db, -6.0f);
    // The half second needs about 30 steps of 1/60 s; 60 leaves room without letting a player that
    // never ends hang the test.
    ASSERT_TRUE(step_until([&] { return finished > 0; }, 60));
    EXPECT_FALSE(player->is_playing());
    EXPECT_TRUE(audio.records()[0].finished);
    // The end is noticed on a frame, so the stop time may be off by up to one frame.
    EXPECT_NEAR(audio.records()[0].stop_time, 0.5, 1.0 / 60);
    // Another second of stepping shows that the signal fires once per playback and is not repeated
    // on later frames.
    advance(1.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioPlayerTest, MutingMasterSilencesEverything) {
    auto *a = root()->create_child<AudioStreamPlayer>("A");
    auto *b = root()->create_child<AudioStreamPlayer>("B");
    a->set_stream(constant(0.5f, 2.0, "test://a"));
    a->set_bus("Music");
    b->set_stream(constant(0.5f, 2.0, "test://b"));
    b->set_bus("SFX");
    a->play();
    b->play();
    // Bus 0 is Master. It is muted after both players have started, so the mute has to act on
    // voices that already sound.
    audio.set_bus_mute(0, true);
    step();
    EXPECT_GT(audio.get_bus_peak(bus("Music")), 0.0f);  // the bus itself still carries it
    EXPECT_EQ(audio.get_bus_peak(0), 0.0f);
}

TEST_F(AudioPlayerTest, AMissingBusPlaysOnMaster) {
    auto *player = root()->create_child<AudioStreamPlayer>("P");
    player->set_stream(constant(0.5f, 1.0, "test://p"));
    // No bus of this name exists here. The record has to show the bus that was really used, and it
    // is there straight after `play`, before any step.
    player->set_bus("Voices");
    player->play();
    ASSERT_EQ(audio.records().size(), 1u);
    EXPECT_EQ(audio.records()[0].bus, "Master");
}

TEST_F(AudioPlayerTest, HoldsUnderPauseAndResumesWhereItWas) {
    auto *pausable = root()->create_child<AudioStreamPlayer>("Pausable");
    auto *always = root()->create_child<AudioStreamPlayer>("Always");
    always->set_process_mode(Node::ProcessMode::ALWAYS);
    // Both players get 3 s of sound because Always runs through every phase below: 0.5 + 1.0 + 0.5
    // + 0.5 = 2.5 s, still short of the end.
    for (auto *p : {pausable, always}) {
        p->set_stream(constant(0.5f, 3.0, "test://long"));
        p->play();
    }
    advance(0.5);
    double held = pausable->playback_position();
    // The tolerance of 0.02 s is a little more than one frame of 1/60 s.
    EXPECT_NEAR(held, 0.5, 0.02);
    tree().set_pause(true);
    advance(1.0);
    // Compared exactly: a held voice may not creep on by even one frame, while Always gains the
    // full second.
    EXPECT_DOUBLE_EQ(pausable->playback_position(), held);
    EXPECT_NEAR(always->playback_position(), 1.5, 0.02);
    EXPECT_TRUE(pausable->is_playing());
    tree().set_pause(false);
    advance(0.5);
    // 0.5 s before the pause plus 0.5 s after it; the paused second does not count.
    EXPECT_NEAR(pausable->playback_position(), 1.0, 0.02);

    // Started while paused: it waits for the pause to end.
    tree().set_pause(true);
    // The player is still playing at about 1.0 s, so this also shows that `play` starts over from
    // zero.
    pausable->play();
    advance(0.5);
    EXPECT_DOUBLE_EQ(pausable->playback_position(), 0.0);
}

TEST_F(AudioPlayerTest, LoopingNeverFinishesAndLeavingTheTreeStops) {
    auto *player = root()->create_child<AudioStreamPlayer>("Loop");
    // A quarter-second stream comes round about four times in the second below, so a `finished`
    // sent at each wrap would be counted.
    player->set_stream(constant(0.5f, 0.25, "test://loop"));
    player->set_loop(true);
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->play();
    advance(1.0);
    EXPECT_TRUE(player->is_playing());
    EXPECT_EQ(finished, 0);
    player->free();
    step();
    EXPECT_EQ(audio.active_voice_count(), 0);
    // A voice that is cut off gets a stop time but is not marked finished, which is how a record
    // tells it from one that played out.
    EXPECT_GE(audio.records()[0].stop_time, 0.0);
    EXPECT_FALSE(audio.records()[0].finished);
}

// Puts the source and a current camera in the same sub-viewport. The camera stays at the origin
// unless a test moves it, so the source's distance from the origin is its distance from the
// listener. With a unit size of 1 the distance in units is also the attenuation ratio.
class PositionalTest : public AudioPlayerTest {
protected:
    void SetUp() override {
        AudioPlayerTest::SetUp();
        viewport = root()->create_child<SubViewport>("View");
        camera = viewport->create_child<Camera3D>("Camera");
        camera->make_current();
        player = viewport->create_child<AudioStreamPlayer3D>("Hum");
        player->set_stream(constant(0.5f, 5.0, "test://hum"));
        player->set_bus("SFX");
        player->set_unit_size(1.0f);
        player->set_max_db(6.0f);
        player->set_max_distance(32.0f);
    }
    SubViewport *viewport = nullptr;
    Camera3D *camera = nullptr;
    AudioStreamPlayer3D *player = nullptr;
};

TEST_F(PositionalTest, InverseDistanceWithACeilingAndAHardCutOff) {
    struct Case {
        float distance;
        bool audible;
        float attenuation_db;
    };
    // Within range the level is -20 * log10(distance / unit size). 10 gives -20 dB and 31.9 gives
    // -30.077 dB, while 0.1 would give +20 dB and is held at the 6 dB ceiling.
    for (auto c : std::initializer_list<Case>{
             {10.0f, true, -20.0f},   // ten unit sizes away
             {1.0f, true, 0.0f},      // at the unit size: the player's own level
             {0.1f, true, 6.0f},      // close: capped at max_db
             {31.9f, true, -30.077f},
             {32.5f, false, AudioServer::SILENCE_DB},  // past the cut-off: nothing at all
         }) {
        player->set_global_position(Vector3(0.0f, 0.0f, -c.distance));
        // Each round starts the player again and reads the newest record. The silent case comes
        // last, so its zero peak also shows that the voices of earlier rounds no longer sound.
        player->play();
        step();
        const auto &r = audio.records().back();
        EXPECT_TRUE(r.positional);
        EXPECT_EQ(r.audible, c.audible) << c.distance;
        EXPECT_NEAR(r.attenuation_db, c.attenuation_db, 0.01) << c.distance;
        if (!c.audible) EXPECT_EQ(audio.get_bus_peak(bus("SFX")), 0.0f);
        else EXPECT_GT(audio.get_bus_peak(bus("SFX")), 0.0f);
    }
}

TEST_F(PositionalTest, FollowsTheCameraAndTheSource) {
    player->set_global_position(Vector3(0.0f, 0.0f, -40.0f));
    player->play();
    step();
    EXPECT_FALSE(audio.records().back().audible);
    camera->set_global_position(Vector3(0.0f, 0.0f, -30.0f));  // the camera flies closer
    step();
    EXPECT_TRUE(audio.records().back().audible);
    // From -40 to -30 is 10 units, hence -20 dB. `play` is not called again, so the running
    // voice's own record has to be updated.
    EXPECT_NEAR(audio.records().back().attenuation_db, -20.0f, 0.01);
    // Off to the right: more in the right ear.
    player->set_global_position(Vector3(5.0f, 0.0f, -30.0f));
    step();
    // The source is now level with the camera and 5 units along +x; a positive pan means right.
    EXPECT_GT(player->compute_spatial().pan, 0.0f);
}

TEST_F(PositionalTest, WithoutACameraNothingIsHeard) {
    // One unit away the source would play at its full level, so silence here can only come from
    // the missing listener.
    camera->free();
    player->set_global_position(Vector3(0.0f, 0.0f, -1.0f));
    player->play();
    step();
    EXPECT_FALSE(audio.records().back().audible);
}

}  // namespace
}  // namespace engine
