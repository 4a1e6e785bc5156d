/*
 * Plays a two-second film in a VideoPlayer and checks its picture, its signals and its layout. The
 * fixture loads the film, attaches an audio server to the test tree and gives the control its
 * stream and bus; each test then calls play() and moves time on through the tree. The finished
 * counter tells a film that ran out from one that was stopped or paused.
 */
#include "engine/ui/video_player.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "gui_fixture.h"

namespace {

using namespace engine;

// 24 frames at 12 per second, 64 x 48, each frame a different grey with a square that moves.
const std::string FILM = std::string(VELMORA_TEST_FIXTURES) + "/film/test_film.ogv";

struct VideoPlayerControl : ui_test::GuiTest {
    AudioServer audio;
    std::shared_ptr<VideoStreamTheora> film;
    VideoPlayer *video = nullptr;
    int finished = 0;

    void SetUp() override {
        GuiTest::SetUp();
        audio.attach(t.tree());
        film = VideoStreamTheora::load_file(FILM);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // loaded film.
        ASSERT_TRUE(film);
        video = add<VideoPlayer>(viewport);
        video->set_size(Vector2(320, 120));
        video->set_stream(film);
        video->set_bus("Music");
        video->finished.connect([this] { ++finished; });
    }
};

TEST_F(VideoPlayerControl, ShowsEachNewPictureInOneTextureAndRelaysTheEnd) {
    EXPECT_FALSE(video->texture());
    video->play();
    ASSERT_TRUE(video->texture());
    // The address is kept to show later that new frames go into this same texture.
    const Texture *texture = video->texture().get();
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 48);
    EXPECT_EQ(texture->pixels(), video->stream_player()->frame().pixels());
    ASSERT_EQ(audio.records().size(), 1u);
    EXPECT_EQ(audio.records()[0].bus, "Music");

    // A copy, not a reference, so the refill below can't change what is compared.
    const auto first_pixels = texture->pixels();
    const uint64_t first_version = texture->version();
    t.advance(0.5);
    // Half a second at 12 frames per second is frame 6.
    EXPECT_EQ(video->stream_player()->frame_index(), 6);
    EXPECT_EQ(video->texture().get(), texture);  // refilled in place
    EXPECT_GT(texture->version(), first_version);
    EXPECT_NE(texture->pixels(), first_pixels);
    EXPECT_EQ(texture->pixels(), video->stream_player()->frame().pixels());

    ASSERT_TRUE(t.step_until([&] { return finished > 0; }, 120));
    EXPECT_FALSE(video->is_playing());
    EXPECT_EQ(texture->pixels(), video->stream_player()->frame().pixels());  // the last stays
    // A further second after the end would reveal a second report.
    t.advance(1.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(VideoPlayerControl, PausedHoldsThePicture) {
    video->play();
    t.advance(1.0);
    video->set_paused(true);
    EXPECT_TRUE(video->is_paused());
    const uint64_t held = video->texture()->version();
    // Longer than the whole film, so a clock that kept running would have reached the end.
    t.advance(3.0);
    EXPECT_EQ(video->texture()->version(), held);
    EXPECT_EQ(finished, 0);
    video->set_paused(false);
    ASSERT_TRUE(t.step_until([&] { return finished > 0; }, 70));
}

TEST_F(VideoPlayerControl, StopEndsWithoutFinished) {
    video->play();
    t.advance(0.5);
    video->stop();
    EXPECT_FALSE(video->is_playing());
    // Well past the 1.5 seconds that were left, so a late report would show.
    t.advance(3.0);
    EXPECT_EQ(finished, 0);
}

TEST_F(VideoPlayerControl, FillsTheBoxOrKeepsTheAspect) {
    video->play();
    auto *picture = dynamic_cast<TextureRect *>(video->child(0, true));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->texture(), video->texture());
    // While the control may expand, the film's size puts no lower bound on the layout.
    EXPECT_EQ(video->combined_minimum_size(), Vector2());
    t.step();
    EXPECT_EQ(picture->size(), Vector2(320, 120));
    EXPECT_EQ(picture->placement().rect, Rect2(0, 0, 320, 120));  // stretched by default

    video->set_stretch_mode(TextureRect::StretchMode::KeepAspectCentered);
    // The picture is 4:3, so a height of 120 gives a width of 160, and the 160 left over is split
    // into 80 on each side.
    EXPECT_EQ(picture->placement().rect, Rect2(80, 0, 160, 120));

    video->set_expand(false);
    EXPECT_EQ(video->combined_minimum_size(), Vector2(64, 48));
}

TEST_F(VideoPlayerControl, ANewFilmClearsThePicture) {
    video->play();
    ASSERT_TRUE(video->texture());
    // Even setting the same film again stops playback and drops the texture; play() then makes a
    // new one.
    video->set_stream(film);
    EXPECT_FALSE(video->texture());
    EXPECT_FALSE(video->is_playing());
    video->play();
    EXPECT_TRUE(video->texture());
}

}  // namespace
