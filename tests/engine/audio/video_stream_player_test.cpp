/*
 * Checks the Theora film reader on its own and then the player that shows a film in the scene
 * tree. The reader tests walk a known film frame by frame and compare its grey levels with
 * computed ones. The player tests step the tree, derive the expected frame from the elapsed time
 * at 12 frames per second, and look at the sound voice the player holds on the audio server. The
 * last two cover threads: decoding must end with the tree, and must go on while the resource
 * loader's workers are all blocked.
 */
#include "engine/audio/video_stream_player.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/core/worker_pool.h"
#include "engine/io/file_system.h"
#include "engine/resource/resource_loader.h"
#include "support/test_tree.h"

namespace engine {
namespace {

// The test film: 24 frames at 12 per second, 64 x 48, frame n of luma 16 + 8 n with a bright
// 8 x 8 square at x = 8 n, and a 22050 Hz mono sound track.
const std::string FILM = std::string(VELMORA_TEST_FIXTURES) + "/film/test_film.ogv";

// Grey level of frame n's background after the studio-range conversion.
int expected_grey(int n) {
    // Studio range spreads luma 16 to 235, 219 steps, over 0 to 255. The 16 of the background
    // cancels the offset, leaving 8 n: frame 6 gives 48 * 255 / 219, about 56.
    return int(std::lround(8 * n * 255.0 / 219.0));
}

int grey_at(const Image &image, int x, int y) {
    // Reads the top byte of the packed pixel as the grey level.
    return int(image.pixel(x, y) >> 24);
}

TEST(VideoStreamTheora, ReadsTheFilmAndItsSoundTrack) {
    std::string error;
    auto film = VideoStreamTheora::load_file(FILM, &error);
    ASSERT_TRUE(film) << error;
    EXPECT_EQ(film->width(), 64);
    EXPECT_EQ(film->height(), 48);
    EXPECT_DOUBLE_EQ(film->fps(), 12.0);
    EXPECT_EQ(film->frame_count(), 24);
    EXPECT_DOUBLE_EQ(film->length_seconds(), 2.0);
    ASSERT_TRUE(film->sound());
    EXPECT_EQ(film->sound()->sample_rate(), 22050);
    EXPECT_NEAR(film->sound()->length_seconds(), 2.0, 0.05);

    // The decoder hands out pictures in order and writes into the same `picture` and `frame` on
    // each call.
    VideoStreamTheora::Decoder decoder(film);
    Image picture;
    int frame = -1;
    for (int n = 0; n < 24; ++n) {
        ASSERT_TRUE(decoder.next(picture, frame)) << n;
        EXPECT_EQ(frame, n);
        // The point (4, 40) is far below the moving square, so it shows background alone. The
        // margin of 6 allows for lossy coding.
        EXPECT_NEAR(grey_at(picture, 4, 40), expected_grey(n), 6) << n;
    }
    EXPECT_GT(grey_at(picture, 8 * 23 % 56 + 4, 4), 200);  // the square
    // Past the last frame the decoder answers false; it neither repeats the picture nor wraps
    // round.
    EXPECT_FALSE(decoder.next(picture, frame));
}

TEST(VideoStreamTheora, RefusesWhatIsNotAFilm) {
    std::string error;
    EXPECT_FALSE(VideoStreamTheora::load_file(FILM + ".missing", &error));
    EXPECT_FALSE(error.empty());
    // A well-formed Ogg file with sound only: the container opens, so the refusal has to come from
    // the missing video stream, and the message must say so.
    std::string audio = std::string(VELMORA_TEST_FIXTURES) + "/audio/tone_44100_stereo.ogg";
    EXPECT_FALSE(VideoStreamTheora::load_file(audio, &error));
    EXPECT_NE(error.find("no Theora"), std::string::npos);
    std::vector<uint8_t> junk(4096, 0x4f);
    EXPECT_FALSE(VideoStreamTheora::load_bytes(junk, "junk", &error));
}

class VideoPlayerTest : public velmora::test::TreeTest {
protected:
    void SetUp() override {
        audio.attach(tree());
        film = VideoStreamTheora::load_file(FILM);
        // A fatal failure in `SetUp` makes GoogleTest skip the test body, so no test runs with a
        // null film or player.
        ASSERT_TRUE(film);
        player = root()->create_child<VideoStreamPlayer>("Intro");
        player->set_stream(film);
        player->set_bus("Music");
        player->finished.connect([this] { ++finished; });
    }
    AudioServer audio;
    std::shared_ptr<VideoStreamTheora> film;
    VideoStreamPlayer *player = nullptr;
    int finished = 0;
};

TEST_F(VideoPlayerTest, PlaysToTheEndWithItsSoundOnTheBus) {
    player->play();
    // The first picture is there as soon as `play` returns, before any step.
    EXPECT_EQ(player->frame_index(), 0);
    EXPECT_EQ(player->frame().width(), 64);
    ASSERT_EQ(audio.records().size(), 1u);
    EXPECT_EQ(audio.records()[0].bus, "Music");
    advance(0.5);
    // 0.5 s at 12 frames per second is frame 6.
    EXPECT_EQ(player->frame_index(), 6);
    EXPECT_NEAR(grey_at(player->frame(), 4, 40), expected_grey(6), 6);
    ASSERT_TRUE(step_until([&] { return finished > 0; }, 120));
    // The position may pass or miss the 2 s mark by one step; the extra 1e-9 absorbs rounding in
    // the summed steps.
    EXPECT_NEAR(player->stream_position(), 2.0, 1.0 / 60 + 1e-9);
    // After the end the player keeps showing the last picture, number 23 of 0 to 23.
    EXPECT_EQ(player->frame_index(), 23);
    EXPECT_FALSE(player->is_playing());
    advance(1.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(VideoPlayerTest, PausesAndResumesAtTheSameFrame) {
    player->play();
    advance(1.0);
    int held = player->frame_index();
    EXPECT_EQ(held, 12);
    // Read before the pause for the exact comparison below. The voice must stay the same one
    // across the pause, since its position is asked for again through `sound_voice`.
    double sound_at = audio.get_position(player->sound_voice());
    player->set_paused(true);
    advance(3.0);
    EXPECT_EQ(player->frame_index(), held);
    EXPECT_DOUBLE_EQ(audio.get_position(player->sound_voice()), sound_at);
    EXPECT_EQ(finished, 0);
    player->set_paused(false);
    step();
    EXPECT_EQ(player->frame_index(), held);  // 1/60 s later: still the same picture
    // About 59 steps of the film remain here; the limit of 70 leaves a small margin.
    ASSERT_TRUE(step_until([&] { return finished > 0; }, 70));
}

TEST_F(VideoPlayerTest, TheTreesPauseHoldsItToo) {
    player->play();
    advance(0.5);
    tree().set_pause(true);
    advance(2.0);
    EXPECT_EQ(player->frame_index(), 6);
    // The sound has to be held along with the picture, or the two would be two seconds apart on
    // resuming.
    EXPECT_TRUE(audio.is_paused(player->sound_voice()));
    tree().set_pause(false);
    // Checked without a step in between: lifting the pause reaches the voice at once.
    EXPECT_FALSE(audio.is_paused(player->sound_voice()));
    ASSERT_TRUE(step_until([&] { return finished > 0; }, 100));
}

TEST_F(VideoPlayerTest, StopAndReplay) {
    player->play();
    advance(0.5);
    player->stop();
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(audio.active_voice_count(), 0);
    // Longer than the whole film, so a player that merely went quiet and ran on would send
    // `finished` here.
    advance(3.0);
    EXPECT_EQ(finished, 0);
    player->play();
    // Replaying starts from the first picture, not from frame 6 where it was stopped.
    EXPECT_EQ(player->frame_index(), 0);
    ASSERT_TRUE(step_until([&] { return finished > 0; }, 130));
}

TEST(VideoPlayerJobs, EndingAFilmWhileItDecodesLeavesNoJobBehind) {
    // The first picture is taken in `play`, which sets the decoding of the next ones going; each
    // way of ending the film then meets a decoder at work.
    enum class End { Stop, NewStream, LeaveTree, Free, TreeGoes };
    auto film = VideoStreamTheora::load_file(FILM);
    ASSERT_TRUE(film);
    for (End end : {End::Stop, End::NewStream, End::LeaveTree, End::Free, End::TreeGoes}) {
        SCOPED_TRACE(static_cast<int>(end));
        {
            // The inner block bounds the tree's life: both the server and the tree are gone before
            // the worker count is read after it. The server, declared second, goes first.
            velmora::test::TestTree t;
            AudioServer audio;
            audio.attach(t.tree());
            auto *player = t.root()->create_child<VideoStreamPlayer>("Intro");
            player->set_stream(film);
            player->play();
            ASSERT_EQ(player->frame_index(), 0);
            // Decoding runs on the pool's low-priority workers, below the frame.
            EXPECT_GE(WorkerPool::shared().worker_count(WorkerPool::Priority::Low), 1);
            switch (end) {
                case End::Stop:
                    player->stop();
                    break;
                case End::NewStream:
                    // Setting a stream ends the playback even when it is the very film already in
                    // use.
                    player->set_stream(film);
                    break;
                case End::LeaveTree:
                    t.root()->remove_child(player);
                    EXPECT_FALSE(player->is_playing());
                    // Put back so that the replay below can run; entering the tree again must not
                    // resume the film by itself.
                    t.root()->add_child(player);
                    break;
                case End::Free:
                    player->free();
                    // A null pointer skips the replay below, since the node must not be touched
                    // after `free`.
                    player = nullptr;
                    break;
                case End::TreeGoes:
                    // Nothing is stopped here. Only 0.25 s of the 2 s film passes before the block
                    // ends, so the tree is torn down with the film still playing.
                    player = nullptr;
                    break;
            }
            if (player) {
                EXPECT_FALSE(player->is_playing());
                EXPECT_EQ(audio.active_voice_count(), 0);
                // A stopped film starts again from its first picture and plays out.
                int finished = 0;
                player->finished.connect([&] { ++finished; });
                player->play();
                EXPECT_EQ(player->frame_index(), 0);
                ASSERT_TRUE(t.step_until([&] { return finished > 0; }, 130));
                EXPECT_EQ(player->frame_index(), 23);
            }
            t.advance(0.25);
        }
        // No decoding job outlives the tree.
        EXPECT_EQ(WorkerPool::shared().worker_count(WorkerPool::Priority::Low), 0);
    }
}

// A format whose loads hold their worker until the test lets them go.
struct HeldLoads {
    // The mutex guards both `open` and `entered`. One condition variable serves both directions:
    // the test waits for loads to arrive, and the loads wait to be let go.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;

    void hold() {
        std::unique_lock lock(mutex);
        // Counted and announced before waiting, or the test could never learn that a worker is
        // blocked. The wait gives up the mutex, so other loads can enter meanwhile.
        ++entered;
        changed.notify_all();
        // The predicate also covers a load that arrives after `release`: it finds `open` set and
        // passes straight through.
        changed.wait(lock, [&] { return open; });
    }
    // May be called more than once, as the test does: once by hand and again from the guard's
    // destructor.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST_F(VideoPlayerTest, PlaysOutWhileTheLoaderKeepsEveryWorkerBusy) {
    HeldLoads held;
    // Two loads can run at a time, so of the three requests below one stays queued while the
    // others are held.
    ResourceLoader loader(2);
    loader.add_format("held", [&](std::string_view, const std::string &, ResourceRef &out) {
        held.hold();
        out = ResourceRef(std::make_shared<int>(1));
        return OK;
    });
    // Let go before the loader waits for its jobs, also when an assertion ends the test early.
    struct Release {
        HeldLoads &held;
        ~Release() { held.release(); }
    } release{held};
    const char *paths[] = {"userdata://a.held", "userdata://b.held", "userdata://c.held"};
    for (const char *path : paths) {
        ASSERT_EQ(write_file(path, "x"), OK);
        ASSERT_EQ(loader.load_threaded_request(path), OK);
    }
    {
        std::unique_lock lock(held.mutex);
        // Waits until both workers are really inside `hold`. Without it the film might start, and
        // even end, before the loader was busy.
        held.changed.wait(lock, [&] { return held.entered == 2; });
    }
    player->play();
    ASSERT_TRUE(step_until([&] { return finished > 0; }, 130));
    EXPECT_EQ(player->frame_index(), 23);
    // The third load is still unfinished after the whole film, which shows the loader was blocked
    // all along and the film did not depend on it.
    EXPECT_EQ(loader.load_threaded_get_status(paths[2]), ThreadLoadStatus::IN_PROGRESS);
    held.release();
    for (const char *path : paths) EXPECT_TRUE(loader.load_threaded_get(path)) << path;
    // The format's callback refers to the local `held`, so no load may still be running when the
    // test returns.
    loader.wait_idle();
}

}  // namespace
}  // namespace engine
