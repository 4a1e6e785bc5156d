/*
 * Drives an AudioManager inside a test tree with its own AudioServer and judges it from outside:
 * by its mode, the path and gain of the track its player holds, the playback position and the
 * voice id. The voice id is what tells a track that ran on from one that was started again. Tests
 * switch music through page paths or direct requests, and stand in for slow or rare events by
 * emitting `finished` themselves or by making a file read fail.
 */
#include "game/core/audio_manager.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/io/io_faults.h"
#include "game/core/community_run_service.h"
#include "game/core/game_settings.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

// The community side as the music director sees it: only the active level's record matters.
class FakeCommunityRuns final : public engine::Node, public CommunityRunService {
public:
    // A null `level` means no active level, while an empty object is an active level that names no
    // music. The tests use that difference.
    bool has_active_level() const override { return !level.is_null(); }
    engine::Json active_level() const override { return level; }
    std::string active_level_id() const override { return ""; }
    std::string active_source() const override { return "community"; }
    engine::Json active_entry() const override { return engine::Json::object(); }
    bool active_returns_to_editor() const override { return false; }
    void begin_active_run(bool) override {}
    void pause_active_run() override {}
    void resume_active_run() override {}
    double active_elapsed_seconds() const override { return 0.0; }
    RunResult complete_active_run() override { return {}; }
    void leave_active_level() override {}
    engine::Error restart_active_level() override { return engine::OK; }
    engine::Json level;
};

// The root takes the manager in as a child, so `music` is a plain pointer and a test that replaces
// the manager has to reassign it.
class AudioManagerTest : public test::TreeTest {
protected:
    void SetUp() override {
        audio.attach(tree());
        music = new AudioManager(7);
        root()->add_child(music);
    }

    // The track the player holds, by its packaged path ("" when none).
    std::string track() const {
        // Cuts off whatever comes before "Material/", so the result compares directly with the
        // manager's path constants. A path without that part is returned whole, which makes a
        // mismatch readable in the failure message.
        const auto &stream = music->player()->stream();
        if (!stream) return {};
        const std::string &path = stream->path();
        const std::size_t at = path.find("Material/");
        return at == std::string::npos ? path : path.substr(at);
    }
    engine::AudioServer::VoiceId voice() const { return music->player()->voice(); }
    int bus(const char *name) { return audio.get_bus_index(name); }

    engine::AudioServer audio;
    AudioManager *music = nullptr;
};

// Goes through the public requests rather than loading the files directly, so it also proves that
// each request leads to its own track.
TEST_F(AudioManagerTest, EveryTrackOfTheGameLoads) {
    std::vector<std::string> paths = AudioManager::GAMEPLAY_TRACK_PATHS();
    paths.push_back(AudioManager::MENU_TRACK_PATH);
    paths.push_back(AudioManager::BONUS_TRACK_PATH);
    for (const std::string &path : paths) {
        music->start_community_music("none");  // so each request below plays anew
        if (path == AudioManager::MENU_TRACK_PATH)
            music->enter_menu();
        else if (path == AudioManager::BONUS_TRACK_PATH)
            music->start_bonus_music();
        else {
            // The gameplay tracks come first in `paths`, so the element's position gives its theme
            // number: index 0 is "theme1". This works only because `path` is a reference into the
            // vector; a copy would have an unrelated address.
            const int n = static_cast<int>(&path - &paths[0]) + 1;
            music->start_community_music("theme" + std::to_string(n));
        }
        EXPECT_EQ(track(), path);
        ASSERT_TRUE(music->player()->stream()) << path;
        // Real music, not a test tone: a minute or more of it.
        EXPECT_GE(music->player()->stream()->length_seconds(), 60.0) << path;
        EXPECT_LE(music->player()->stream()->length_seconds(), 120.0) << path;
    }
    // Checked once after the loop, so an error logged for any of the tracks fails the test.
    EXPECT_FALSE(logged(engine::LogLevel::Error));
}

// Asking for the menu theme while it plays must change nothing, whether by direct request or by a
// menu page's path. After a stop the same request must start a new voice.
TEST_F(AudioManagerTest, TheMenuThemeRunsOnUnbrokenAndStartsAgainOnceStopped) {
    music->enter_menu();
    ASSERT_TRUE(music->player()->is_playing());
    EXPECT_EQ(track(), AudioManager::MENU_TRACK_PATH);
    EXPECT_FLOAT_EQ(music->player()->volume_db(), AudioManager::MENU_GAIN_DB);
    EXPECT_EQ(music->player()->bus(), "Music");
    const auto first = voice();
    advance(1.0);
    music->enter_menu();
    music->start_for_scene("assets://Menu/menu.scn");
    EXPECT_EQ(voice(), first);
    // One second has passed, so a track that ran on stands near 1.0, while a restarted one would
    // be back near 0.
    EXPECT_GT(music->player()->playback_position(), 0.9);

    music->player()->stop();
    music->enter_menu();
    EXPECT_NE(voice(), first);
    EXPECT_LT(music->player()->playback_position(), 0.1);
}

// Mode follows from the page's path. The row with backslashes and capitals shows that neither the
// separator style nor the case of the folder names matters.
TEST_F(AudioManagerTest, PagesChooseTheirMusicByPath) {
    struct Case {
        const char *path;
        const char *mode;
    };
    for (auto [path, mode] : std::initializer_list<Case>{
             {"assets://Menu/startup_intro.scn", "intro"},
             {"assets://Menu/start_screen.scn", "menu"},
             {"assets://Community/community_level_browser.scn", "menu"},
             {"assets://Scene/Bonus/ZodIraVud.scn", "bonus"},
             {"assets://Scene/Facile/Scene 03 - Soft Landing.scn", "gameplay"},
             {"assets:\\\\SCENE\\MOYEN\\Scene 14.scn", "gameplay"},
             {"assets://Community/community_level_runtime.scn", "community"},
         }) {
        music->start_for_scene(path);
        EXPECT_EQ(music->mode(), mode) << path;
    }
    // The intro is a mode of its own but holds no playing track.
    music->start_for_scene("assets://Menu/startup_intro.scn");
    EXPECT_FALSE(music->player()->is_playing());
    music->start_for_scene("assets://Scene/Bonus/ZodIraVud.scn");
    EXPECT_EQ(track(), AudioManager::BONUS_TRACK_PATH);
    EXPECT_FLOAT_EQ(music->player()->volume_db(), AudioManager::BONUS_GAIN_DB);
}

// Moving between courses keeps the same voice, so the music isn't cut at a level change. Passing
// through the menu ends that, and the next course draws a track again.
TEST_F(AudioManagerTest, TheNextCourseKeepsItsTrackAndTheMenuDrawsAnew) {
    music->start_for_scene("assets://Scene/Facile/Scene 03.scn");
    const auto playing = voice();
    const int index = music->playlist_index();
    EXPECT_EQ(track(), AudioManager::GAMEPLAY_TRACK_PATHS()[index]);
    EXPECT_FLOAT_EQ(music->player()->volume_db(), AudioManager::GAMEPLAY_GAIN_DB);
    music->start_for_scene("assets://Scene/Facile/Scene 04.scn");
    EXPECT_EQ(voice(), playing);

    // Back in the menu and into a course again: the first track is drawn again each time, so
    // over a few rounds more than one of the four comes up.
    std::set<int> drawn;
    // If the draw is even over four tracks, 24 rounds all giving the same one has a chance of
    // about 1 in 4^23, so a single value means the draw isn't repeated.
    for (int round = 0; round < 24; ++round) {
        music->enter_menu();
        music->start_for_scene("assets://Scene/Facile/Scene 04.scn");
        drawn.insert(music->playlist_index());
        EXPECT_EQ(track(), AudioManager::GAMEPLAY_TRACK_PATHS()[music->playlist_index()]);
    }
    EXPECT_GT(drawn.size(), 1u);
}

// Emits `finished` by hand instead of playing out tracks of a minute or more. What follows depends
// on the mode: the playlist moves on, a community track repeats, the intro stays silent.
TEST_F(AudioManagerTest, TheEndOfATrackLoopsItsModeOrAdvancesThePlaylist) {
    music->start_normal_playlist();
    const int index = music->playlist_index();
    music->player()->finished.emit();
    // The modulo covers the wrap, since the starting index is drawn: from index 3 the playlist
    // goes back to 0.
    EXPECT_EQ(music->playlist_index(), (index + 1) % 4);
    EXPECT_EQ(track(), AudioManager::GAMEPLAY_TRACK_PATHS()[(index + 1) % 4]);

    music->start_community_music("theme2");
    EXPECT_EQ(track(), AudioManager::GAMEPLAY_TRACK_PATHS()[1]);
    EXPECT_FLOAT_EQ(music->player()->volume_db(), AudioManager::GAMEPLAY_GAIN_DB);
    music->player()->finished.emit();
    EXPECT_EQ(track(), AudioManager::GAMEPLAY_TRACK_PATHS()[1]);  // alone, not the playlist
    EXPECT_TRUE(music->player()->is_playing());

    // "menu" is a valid community choice too, and brings the menu's own gain with it rather than
    // the gameplay one.
    music->start_community_music("menu");
    EXPECT_EQ(track(), AudioManager::MENU_TRACK_PATH);
    EXPECT_FLOAT_EQ(music->player()->volume_db(), AudioManager::MENU_GAIN_DB);

    music->start_for_scene("assets://Menu/startup_intro.scn");
    music->player()->finished.emit();
    EXPECT_FALSE(music->player()->is_playing());
}

// Silence also drops the stream, so the track reads as empty and not just as stopped.
TEST_F(AudioManagerTest, CommunitySilenceStopsOnceAndUnknownIdsAreSilent) {
    music->enter_menu();
    music->start_community_music("none");
    EXPECT_FALSE(music->player()->is_playing());
    EXPECT_EQ(track(), "");
    // The server's record count is taken after the first stop. An equal count later shows that
    // asking for silence again, or for an unknown id, sent nothing more to the server.
    const auto records = audio.records().size();
    music->start_community_music("none");
    music->start_community_music("disco");
    EXPECT_FALSE(music->player()->is_playing());
    EXPECT_EQ(audio.records().size(), records);
    // "Theme1" is among the unknown ids because matching is case-sensitive.
    for (const char *id : {"none", "disco", "", "Theme1"})
        EXPECT_EQ(AudioManager::community_music_path(id), "") << id;
}

TEST_F(AudioManagerTest, TheRuntimePagePlaysTheActiveLevelsTrack) {
    auto *community = new FakeCommunityRuns();
    community->set_name("CommunityLevelService");
    root()->add_child(community);
    // The manager is never handed the fake; it has to find it through the tree's services.
    tree().services().add(community);

    community->level = {{"music", "theme3"}};
    music->start_for_scene("assets://Community/community_level_runtime.scn");
    EXPECT_EQ(track(), AudioManager::GAMEPLAY_TRACK_PATHS()[2]);

    community->level = engine::Json::object();  // a record without music is silent
    // The same page is requested a second time, so the record must be read afresh on each request,
    // even with the community mode already set.
    music->start_for_scene("assets://Community/community_level_runtime.scn");
    EXPECT_FALSE(music->player()->is_playing());
}

TEST_F(AudioManagerTest, SettingsSetTheBusesOnStartAndOnEveryChange) {
    auto *settings = new GameSettings();
    settings->set_name("GameSettings");
    tree().services().add(settings);
    root()->add_child(settings);
    // The manager from SetUp entered the tree before any settings existed. It is freed, and the
    // step lets that happen before its replacement enters a tree that already has them.
    music->queue_free();
    step();
    music = new AudioManager(3);
    root()->add_child(music);

    settings->set_music_volume(0.5);
    // Volume is linear and the bus is in decibels: 20 * log10(0.5) = -6.0206.
    EXPECT_NEAR(audio.get_bus_volume_db(bus("Music")), -6.0206f, 1e-3);
    EXPECT_FALSE(audio.is_bus_mute(bus("Music")));
    settings->set_music_volume(0.0);
    EXPECT_TRUE(audio.is_bus_mute(bus("Music")));
    // Zero has no finite decibel value, so the bus is muted and its level held at -80.
    EXPECT_NEAR(audio.get_bus_volume_db(bus("Music")), -80.0f, 1e-3);
    settings->set_music_volume(1.0);
    EXPECT_NEAR(audio.get_bus_volume_db(bus("Music")), 0.0f, 1e-3);
    settings->set_sfx_enabled(false);
    EXPECT_TRUE(audio.is_bus_mute(bus("SFX")));
    // Shows two things: switching effects off leaves the music alone, and going back to volume 1.0
    // lifted the mute that 0.0 had set.
    EXPECT_FALSE(audio.is_bus_mute(bus("Music")));
}

// A failed request must leave no trace: mode, playlist index, track, voice and gain are compared
// with a snapshot taken just before it.
TEST_F(AudioManagerTest, ATrackThatFailsToLoadLeavesTheModeAndThePlayingTrackAsTheyWere) {
    struct Case {
        const char *name;
        std::function<void()> before, request;
        const char *wanted_mode;
    };
    // Each `before` starts a track other than the requested one. Otherwise the final check, that
    // the track has changed, could not hold.
    const std::initializer_list<Case> cases = {
        {"menu", [&] { music->start_normal_playlist(); }, [&] { music->enter_menu(); }, "menu"},
        {"gameplay", [&] { music->enter_menu(); }, [&] { music->start_normal_playlist(); },
         "gameplay"},
        {"bonus", [&] { music->enter_menu(); }, [&] { music->start_bonus_music(); }, "bonus"},
        {"community", [&] { music->start_bonus_music(); },
         [&] { music->start_community_music("theme3"); }, "community"},
    };
    for (const Case &c : cases) {
        music->start_community_music("none");
        c.before();
        ASSERT_TRUE(music->player()->is_playing()) << c.name;
        const std::string mode = music->mode(), playing = track();
        const int index = music->playlist_index();
        const float gain = music->player()->volume_db();
        const auto voice_before = voice();
        // Earlier log lines are dropped so that the error found below can only come from this
        // request.
        clear_logs();

        // Armed right before the request so that the first read to fail is the track's own, and
        // reset right after so that the repeated request can load.
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::Read, 1);
        c.request();
        engine::IoFaults::reset();
        EXPECT_TRUE(logged(engine::LogLevel::Error, "Unable to load music track")) << c.name;
        EXPECT_EQ(music->mode(), mode) << c.name;
        EXPECT_EQ(music->playlist_index(), index) << c.name;
        EXPECT_EQ(track(), playing) << c.name;
        // An equal voice id rules out that the old track was stopped and then started again to
        // recover.
        EXPECT_EQ(voice(), voice_before) << c.name;
        EXPECT_TRUE(music->player()->is_playing()) << c.name;
        EXPECT_FLOAT_EQ(music->player()->volume_db(), gain) << c.name;

        // The same request again now finds its track.
        c.request();
        EXPECT_EQ(music->mode(), c.wanted_mode) << c.name;
        EXPECT_NE(track(), playing) << c.name;
    }
}

// The held position is read after pausing, and a second of tree time may then move it by no more
// than 0.02.
TEST_F(AudioManagerTest, TheTrackHoldsWhileTheGameIsPaused) {
    music->enter_menu();
    advance(0.5);
    tree().set_pause(true);
    const double held = music->player()->playback_position();
    advance(1.0);
    EXPECT_NEAR(music->player()->playback_position(), held, 0.02);
    tree().set_pause(false);
    advance(0.5);
    // Also rules out a restart: with about 0.5 s held, resuming reaches about 1.0, while starting
    // over would give only 0.5 and miss the 0.9 asked for.
    EXPECT_GT(music->player()->playback_position(), held + 0.4);
}

}  // namespace
}  // namespace velmora
