/*
 * Runs the settings service against a scratch user directory and checks three things together: the
 * value held in memory, the signal sent, and the file on disk. Most tests build a GameSettings,
 * attach a Watch to count its signals, call setters, then look at the file directly or load it
 * into a fresh service. The later tests follow key and controller bindings through to the events
 * in the input map. The locale, the injected I/O faults and the environment variables belong to
 * the whole process, so the fixture resets or restores them around each test.
 */
#include "game/core/game_settings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"
#include "engine/io/config_file.h"
#include "engine/io/io_faults.h"
#include "engine/io/translation_server.h"
#include "game/core/language_fonts.h"
#include "support/fake_platform.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

using engine::Variant;
using engine::Vector2;
using Binding = GameSettings::ControllerBinding;
namespace keys = engine::keys;

// Builds a binding in the same dictionary form the settings file holds, so it can be passed to a
// setter or compared with a loaded entry. There is no "value" key, because a button has no
// direction.
Binding button(int index) {
    return {{Variant("type"), Variant("button")}, {Variant("index"), Variant(index)}};
}
// The sign of value picks the direction of the stick or trigger: axis(0, -1.0) is the negative
// half of axis 0, which describe() prints as "axis 0-".
Binding axis(int index, double value) {
    return {{Variant("type"), Variant("axis")},
            {Variant("index"), Variant(index)},
            {Variant("value"), Variant(value)}};
}

// Shared ground for all the tests below: the settings file's path, ways to write it and read it
// back, and environment changes that are undone when the test object is destroyed.
class GameSettingsTest : public test::TreeTest {
protected:
    // A fault or locale left by an earlier test in the same process would change what this one
    // sees, so both are cleared before and after.
    void SetUp() override {
        engine::IoFaults::reset();
        engine::TranslationServer::process().set_locale("en");
    }
    void TearDown() override {
        engine::IoFaults::reset();
        engine::TranslationServer::process().set_locale("en");
    }

    // The service is never told this path; the tests rely on it using the same name under the user
    // directory.
    std::filesystem::path file_path() const { return user_dir() / "game_settings.cfg"; }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any later load reads the file. Existing content is truncated.
    void write_file(const std::string &text) { std::ofstream(file_path()) << text; }
    // Reads the file without going through GameSettings, so a test can tell what was written from
    // what the loader makes of it. EXPECT is used since ASSERT cannot appear in a function that
    // returns a value.
    engine::ConfigFile stored() const {
        engine::ConfigFile file;
        EXPECT_EQ(file.load(file_path().string()), engine::OK);
        return file;
    }
    // A loaded service outside the tree: nothing of the start-up order runs.
    std::unique_ptr<GameSettings> loaded() {
        // Each call makes a new object, so its values can come only from the file and the
        // defaults, not from the object that saved them.
        auto settings = std::make_unique<GameSettings>();
        settings->load_settings();
        return settings;
    }
    void set_env(const char *name, const char *value) {
        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer getenv returned. A variable that was not set is recorded as an empty string.
        saved_env.emplace_back(name, getenv(name) ? getenv(name) : "");
        setenv(name, value, 1);
    }
    ~GameSettingsTest() override {
        // Backwards, so a variable set twice ends at the value it had before the test.
        for (auto it = saved_env.rbegin(); it != saved_env.rend(); ++it) {
            const auto &[name, value] = *it;
            // An empty saved value stands for "not set", so the variable is removed rather than
            // set to nothing.
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // One entry per set_env call in call order, repeats included. If LC_ALL is set four times, the
    // first entry holds the value from before the test and is restored last.
    std::vector<std::pair<std::string, std::string>> saved_env;
};

// Counts the four signals and whether a call wrote the file.
struct Watch {
    // The handlers capture this, so a Watch must stay where it was built and must still exist
    // whenever the service signals. Changes made before it is attached are not counted.
    explicit Watch(GameSettings &s) {
        s.audio_settings_changed.connect([this] { ++audio; });
        s.touch_settings_changed.connect([this] { ++touch; });
        s.input_settings_changed.connect([this] { ++input; });
        s.language_changed.connect([this] { ++language; });
    }
    // Checked next to a single counter, this shows that no other signal fired: touch == 1 and
    // total() == 1 leave zero for the other three.
    int total() const { return audio + touch + input + language; }
    int audio = 0, touch = 0, input = 0, language = 0;
};

TEST_F(GameSettingsTest, StartInstallsFontsAndTranslationsThenLoadsAndSetsTheLocale) {
    // A language other than the "en" set by the fixture, so the checks below can pass only if the
    // file was really read.
    write_file("[interface]\nlanguage=\"de\"\n");
    auto *settings = new GameSettings();
    // Entering the tree is what starts the service. The test makes no call to load_settings or
    // apply_input_map, so everything checked below follows from this line.
    root()->add_child(settings);
    // A second font build on the start path would show up here as 2.
    EXPECT_EQ(LanguageFonts::build_count(), 1);
    EXPECT_EQ(settings->language(), "de");
    EXPECT_EQ(GameSettings::LanguageCatalog::native_name(settings->language()), "Deutsch");
    EXPECT_EQ(engine::TranslationServer::process().get_locale(), "de");
    // The built-in tables were installed before the locale was set.
    EXPECT_NE(engine::tr("Change language"), "Change language");
    // Start-up also fills the input map, not only the language.
    EXPECT_TRUE(settings->input_map().has_action("ball_menu"));
    // A readable file must not be set aside as a damaged one.
    EXPECT_FALSE(std::filesystem::exists(user_dir() / "game_settings.cfg.corrupt"));
}

// Every setter is run through one table on a fresh service. A call that changes something must
// signal exactly once and write the file; a call that changes nothing must do neither.
TEST_F(GameSettingsTest, SettersClampCompareAndSignal) {
    struct Case {
        const char *name;
        std::function<void(GameSettings &)> call;
        // Checked after the call in either case, so a refused call also proves that the old or
        // default value is still there.
        std::function<bool(const GameSettings &)> holds;
        // Pointer to the Watch counter this case concerns, read as watch.*c.signal.
        int Watch::*signal;
        // Stands for both the signal and the write, since these setters save by default.
        bool changes;
    };
    // The tolerance case asks for 0.68 + 0.000005: that counts as equal, so the volume stays
    // exactly 0.68 with no signal. Clamping comes before the comparison. Numbers that are not
    // finite are refused instead of clamped, so an infinite camera speed leaves 1.0 and not the
    // upper bound 2.0.
    const std::vector<Case> cases = {
        {"music volume clamps above", [](GameSettings &s) { s.set_music_volume(1.7); },
         [](const GameSettings &s) { return s.music_volume() == 1.0; }, &Watch::audio, true},
        {"volume at the clamped top is not set again",
         [](GameSettings &s) {
             // 1.7 is stored as 1.0, so the second call finds its value already in place. The pair
             // gives one signal, not two.
             s.set_music_volume(1.7);
             s.set_music_volume(1.0);
         },
         [](const GameSettings &s) { return s.music_volume() == 1.0; }, &Watch::audio, true},
        {"sfx volume clamps below", [](GameSettings &s) { s.set_sfx_volume(-2.0); },
         [](const GameSettings &s) { return s.sfx_volume() == 0.0; }, &Watch::audio, true},
        {"volume within the tolerance",
         [](GameSettings &s) { s.set_music_volume(GameSettings::DEFAULT_MUSIC_VOLUME + 5e-6); },
         [](const GameSettings &s) { return s.music_volume() == 0.68; }, &Watch::audio, false},
        {"music off", [](GameSettings &s) { s.set_music_enabled(false); },
         [](const GameSettings &s) { return !s.music_enabled(); }, &Watch::audio, true},
        {"music already on", [](GameSettings &s) { s.set_music_enabled(true); },
         [](const GameSettings &s) { return s.music_enabled(); }, &Watch::audio, false},
        {"sfx off", [](GameSettings &s) { s.set_sfx_enabled(false); },
         [](const GameSettings &s) { return !s.sfx_enabled(); }, &Watch::audio, true},
        {"reset audio always signals", [](GameSettings &s) { s.reset_audio(); },
         [](const GameSettings &s) { return s.music_volume() == 0.68 && s.sfx_volume() == 0.95; },
         &Watch::audio, true},
        {"unknown touch mode", [](GameSettings &s) { s.set_touch_mode("wheel"); },
         [](const GameSettings &s) { return s.touch_mode() == "dpad_8"; }, &Watch::touch, false},
        {"joystick", [](GameSettings &s) { s.set_touch_mode("joystick"); },
         [](const GameSettings &s) { return s.touch_mode() == "joystick"; }, &Watch::touch, true},
        {"camera stick", [](GameSettings &s) { s.set_touch_camera_mode("joystick"); },
         [](const GameSettings &s) { return s.touch_camera_mode() == "joystick"; }, &Watch::touch,
         true},
        {"unknown camera mode", [](GameSettings &s) { s.set_touch_camera_mode("tilt"); },
         [](const GameSettings &s) { return s.touch_camera_mode() == "buttons"; }, &Watch::touch,
         false},
        {"scale clamps", [](GameSettings &s) { s.set_touch_scale(9.0); },
         [](const GameSettings &s) { return s.touch_scale() == 1.55; }, &Watch::touch, true},
        {"spacing clamps", [](GameSettings &s) { s.set_touch_spacing(-1.0); },
         [](const GameSettings &s) { return s.touch_spacing() == 0.0; }, &Watch::touch, true},
        {"opacity clamps", [](GameSettings &s) { s.set_touch_opacity(0.1); },
         [](const GameSettings &s) { return s.touch_opacity() == 0.3; }, &Watch::touch, true},
        {"opacity not a number", [](GameSettings &s) { s.set_touch_opacity(std::nan("")); },
         [](const GameSettings &s) { return s.touch_opacity() == 0.78; }, &Watch::touch, false},
        {"haptics off", [](GameSettings &s) { s.set_touch_haptics_enabled(false); },
         [](const GameSettings &s) { return !s.touch_haptics_enabled(); }, &Watch::touch, true},
        {"always visible", [](GameSettings &s) { s.set_touch_always_visible(true); },
         [](const GameSettings &s) { return s.touch_always_visible(); }, &Watch::touch, true},
        {"hidden", [](GameSettings &s) { s.set_touch_hidden(true); },
         [](const GameSettings &s) { return s.touch_hidden(); }, &Watch::touch, true},
        {"hidden already off", [](GameSettings &s) { s.set_touch_hidden(false); },
         [](const GameSettings &s) { return !s.touch_hidden(); }, &Watch::touch, false},
        {"anchor unchanged still signals",
         [](GameSettings &s) { s.set_touch_anchor("move", GameSettings::DEFAULT_MOVE_ANCHOR); },
         [](const GameSettings &s) {
             // Anchors are not compared with the old value: setting the default again still
             // signals and saves.
             return s.touch_move_anchor() == GameSettings::DEFAULT_MOVE_ANCHOR;
         },
         &Watch::touch, true},
        {"camera anchor clamps",
         [](GameSettings &s) {
             // Each coordinate is clamped on its own: x = 0.0 rises to 0.08 and y = 1.0 drops to
             // 0.87.
             s.set_touch_anchor("camera", {0.0f, 1.0f});
         },
         [](const GameSettings &s) { return s.touch_camera_anchor() == Vector2(0.08f, 0.87f); },
         &Watch::touch, true},
        {"reset touch layout always signals", [](GameSettings &s) { s.reset_touch_layout(); },
         [](const GameSettings &s) { return s.touch_scale() == 1.15; }, &Watch::touch, true},
        {"camera speed clamps", [](GameSettings &s) { s.set_camera_speed(5.0); },
         [](const GameSettings &s) { return s.camera_speed() == 2.0; }, &Watch::input, true},
        {"camera speed infinite",
         [](GameSettings &s) { s.set_camera_speed(std::numeric_limits<double>::infinity()); },
         [](const GameSettings &s) { return s.camera_speed() == 1.0; }, &Watch::input, false},
        {"camera inverted", [](GameSettings &s) { s.set_camera_inverted(true); },
         [](const GameSettings &s) {
             // The global switch carries both devices with it, which is why all three are checked
             // after one call.
             return s.camera_inverted() && s.camera_inverted_for_device("keyboard") &&
                    s.camera_inverted_for_device("controller");
         },
         &Watch::input, true},
        {"device camera unchanged still signals",
         [](GameSettings &s) { s.set_device_camera_inverted("keyboard", false); },
         [](const GameSettings &s) { return !s.camera_inverted_for_device("keyboard"); },
         &Watch::input, true},
        {"touch has no camera entry",
         [](GameSettings &s) { s.set_device_camera_inverted("touch", true); },
         [](const GameSettings &s) { return !s.camera_inverted_for_device("touch"); },
         &Watch::input, false},
        {"language", [](GameSettings &s) { s.set_language("pt-PT"); },
         [](const GameSettings &s) { return s.language() == "pt_PT"; }, &Watch::language, true},
        {"language already shown", [](GameSettings &s) { s.set_language("en_US"); },
         [](const GameSettings &s) { return s.language() == "en"; }, &Watch::language, false},
    };
    for (const Case &c : cases) {
        // Without this, a file saved by an earlier case would make the existence check below pass
        // or fail for the wrong reason.
        std::filesystem::remove(file_path());
        // The language cases change the process locale, and set_language compares against it, so
        // each case must begin from "en".
        engine::TranslationServer::process().set_locale("en");
        GameSettings settings;
        // Attached after construction and before the call, so it counts the signals of this call
        // alone.
        Watch watch(settings);
        c.call(settings);
        EXPECT_TRUE(c.holds(settings)) << c.name;
        EXPECT_EQ(watch.*c.signal, c.changes ? 1 : 0) << c.name;
        // Catches a setter that also fires a signal of another group.
        EXPECT_EQ(watch.total(), c.changes ? 1 : 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(file_path()), c.changes) << c.name;
    }
}

// Passing false as the last argument holds back only the write; listeners must still be told. Each
// call asks for something other than the default or is one that signals regardless, so exactly one
// signal is due.
TEST_F(GameSettingsTest, PersistFalseSignalsWithoutWriting) {
    const std::vector<std::function<void(GameSettings &)>> calls = {
        [](GameSettings &s) { s.set_touch_scale(1.4, false); },
        [](GameSettings &s) { s.set_touch_spacing(0.3, false); },
        [](GameSettings &s) { s.set_touch_opacity(0.5, false); },
        [](GameSettings &s) { s.set_touch_mode("dpad_4", false); },
        [](GameSettings &s) { s.set_touch_camera_mode("joystick", false); },
        [](GameSettings &s) {
            // No braces around the point would suit TEST_F's macro arguments better, but here the
            // point is a plain Vector2 in the middle of the anchor range, so no clamping takes
            // part.
            s.set_touch_anchor("camera", {0.5f, 0.5f}, false);
        },
        [](GameSettings &s) {
            s.set_touch_position("camera_left", {0.5f, 0.5f}, false);
        },
        [](GameSettings &s) { s.reset_touch_layout(false); },
        [](GameSettings &s) { s.set_camera_speed(1.5, false); },
        [](GameSettings &s) { s.set_camera_inverted(true, false); },
        [](GameSettings &s) { s.set_device_camera_inverted("controller", true, false); },
        [](GameSettings &s) { s.set_language("ja", false); },
        [](GameSettings &s) { s.set_keyboard_profile("wasd", false); },
        [](GameSettings &s) { s.set_controller_profile("custom", false); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        engine::TranslationServer::process().set_locale("en");
        GameSettings settings;
        Watch watch(settings);
        calls[i](settings);
        EXPECT_EQ(watch.total(), 1) << i;
        EXPECT_FALSE(std::filesystem::exists(file_path())) << i;
    }
    GameSettings settings;
    // No Watch is attached here: what matters is that the flag is set in memory while the disk
    // stays untouched.
    settings.complete_device_setup("keyboard", false);
    EXPECT_TRUE(settings.device_setup_completed("keyboard"));
    EXPECT_FALSE(std::filesystem::exists(file_path()));
    // The screen saves once when it closes.
    settings.set_touch_scale(1.3, false);
    // One save writes the whole state, so it also carries the keyboard setup flag that was set
    // earlier without saving.
    EXPECT_TRUE(settings.save_settings());
    EXPECT_EQ(loaded()->touch_scale(), 1.3);
    EXPECT_TRUE(loaded()->keyboard_setup_completed());
}

TEST_F(GameSettingsTest, ConfirmingTheShownLanguageStillRecordsTheChoice) {
    GameSettings settings;
    Watch watch(settings);
    // "en-GB" comes down to "en", which is already shown. There is no language signal, but the
    // player's choice still has to reach the file, or the next start would not know it was made.
    settings.confirm_language("en-GB");
    EXPECT_EQ(watch.language, 0);
    EXPECT_TRUE(settings.language_selection_completed());
    EXPECT_TRUE(stored().get_value("interface", "language_selection_completed").as_bool());
    // "fr_CA" comes down to "fr". This is a real change, so it signals, switches the catalogs and
    // is saved under its short name.
    settings.confirm_language("fr_CA");
    EXPECT_EQ(watch.language, 1);
    EXPECT_EQ(engine::TranslationServer::process().get_locale(), "fr");
    EXPECT_EQ(stored().get_value("interface", "language"), Variant("fr"));
}

TEST_F(GameSettingsTest, LanguageFollowsTheCatalogsWhenTheyWereSwitchedElsewhere) {
    GameSettings settings;
    // The language picker previews a choice on the catalogs alone.
    engine::TranslationServer::process().set_locale("de");
    Watch watch(settings);
    // The service's own language is already "en"; only the process locale differs. A comparison
    // with the stored value alone would skip this call and leave the catalogs in German.
    settings.set_language("en");
    EXPECT_EQ(watch.language, 1);
    EXPECT_EQ(engine::TranslationServer::process().get_locale(), "en");
}

// Button positions are derived from two anchors, one for the movement group and one for the camera
// group, plus an offset for each button.
TEST_F(GameSettingsTest, TouchQueriesAndPositions) {
    GameSettings settings;
    Vector2 p;
    // "up" shares the x of the movement anchor, 0.835 by default; "left" and "right" lie 0.105 to
    // either side of it.
    ASSERT_TRUE(settings.touch_position("up", p));
    EXPECT_NEAR(p.x, 0.835f, 1e-6);
    EXPECT_NEAR(p.y, 0.66f, 1e-6);
    ASSERT_TRUE(settings.touch_position("camera_left", p));
    // The two camera buttons sit 0.052 either side of x = 0.145, giving 0.093 and 0.197.
    EXPECT_NEAR(p.x, 0.093f, 1e-6);
    ASSERT_TRUE(settings.touch_position("camera_right", p));
    EXPECT_NEAR(p.x, 0.197f, 1e-6);
    ASSERT_TRUE(settings.touch_position("right", p));
    EXPECT_NEAR(p.x, 0.92f, 1e-6);  // 0.94 clamped like an anchor
    // A name that belongs to neither group is reported through the return value, so p must not be
    // used after it.
    EXPECT_FALSE(settings.touch_position("jump", p));
    // Moving one button moves its whole group; the button lands where it was dropped.
    settings.set_touch_position("left", {0.5f, 0.5f});
    // The anchor is worked back from the button: "left" is 0.105 left of it, so dropping it at x =
    // 0.5 puts the anchor at 0.605.
    EXPECT_NEAR(settings.touch_move_anchor().x, 0.605f, 1e-6);
    ASSERT_TRUE(settings.touch_position("left", p));
    EXPECT_NEAR(p.x, 0.5f, 1e-6);
    // Moving a button of the movement group leaves the camera group alone.
    EXPECT_EQ(settings.touch_anchor("camera"), GameSettings::DEFAULT_CAMERA_ANCHOR);
    // Touch counts as set up without any setup call, while a controller has to be completed first.
    EXPECT_TRUE(settings.device_setup_completed("touch"));
    EXPECT_FALSE(settings.device_setup_completed("controller"));
}

TEST_F(GameSettingsTest, CameraInversionComparesTheGlobalSwitchOnly) {
    GameSettings settings;
    Watch watch(settings);
    // Reverses one device and leaves the global switch off, so the two now disagree.
    settings.set_device_camera_inverted("keyboard", true);
    // The global switch is already off, so this does nothing: no second signal, and the keyboard
    // keeps its own reversal.
    settings.set_camera_inverted(false);
    EXPECT_EQ(watch.input, 1);
    EXPECT_TRUE(settings.camera_inverted_for_device("keyboard"));
    // This time the switch does change, and it sets both devices, including the controller that
    // was still off.
    settings.set_camera_inverted(true);
    EXPECT_TRUE(settings.camera_inverted());
    EXPECT_TRUE(settings.camera_inverted_for_device("keyboard"));
    EXPECT_TRUE(settings.camera_inverted_for_device("controller"));
}

// The order for a first start is the platform's locale, then the locale variables, then English.
TEST_F(GameSettingsTest, MissingFileTakesThePlatformsLanguageBeforeTheLocaleVariables) {
    struct Case {
        const char *platform;  // what the system reports as the player's preferred locale
        const char *lc_all;
        const char *language;
    };
    for (auto [preferred, lc_all, language] : std::initializer_list<Case>{
             {"ja_JP", "", "ja"},           // a phone or desktop started without variables
             {"ar_EG", "de_DE.UTF-8", "ar"},  // the platform's list comes first
             {"", "pt_BR.UTF-8", "pt_BR"},  // a platform that says nothing: the variables
             {"", "", "en"},
         }) {
        // A new fake platform for each row, so the locale reported in one row cannot reach the
        // next.
        test::FakePlatformScope scope;
        scope.platform.system_locale = preferred;
        // All three variables are set in every row, otherwise the locale of the machine running
        // the tests could decide the result. An empty value counts as no answer, and a suffix such
        // as ".UTF-8" is dropped.
        set_env("LC_ALL", lc_all);
        set_env("LC_MESSAGES", "");
        set_env("LANG", "");
        auto settings = loaded();
        EXPECT_EQ(settings->language(), language) << preferred << " / " << lc_all;
        // A guessed language is not a choice by the player, so the selection stays open.
        EXPECT_FALSE(settings->language_selection_completed());
    }
}

TEST_F(GameSettingsTest, MissingFileTakesTheSystemLocaleAndWritesNothing) {
    test::FakePlatformScope scope;
    scope.platform.system_locale = "pt_PT";
    auto settings = loaded();
    // The region is kept here because pt_PT is a language of its own in the game, unlike es_MX,
    // which comes down to "es" in the next test.
    EXPECT_EQ(settings->language(), "pt_PT");
    EXPECT_FALSE(settings->language_selection_completed());
    EXPECT_EQ(settings->touch_mode(), "dpad_8");
    EXPECT_EQ(settings->camera_speed(), 1.0);
    EXPECT_EQ(settings->keyboard_profile(), "arrows");
    // Loading must not create the file: the defaults stay in memory until something is saved.
    EXPECT_FALSE(std::filesystem::exists(file_path()));
}

TEST_F(GameSettingsTest, DamagedFileIsKeptAsideAndReadLikeAMissingOne) {
    test::FakePlatformScope scope;
    scope.platform.system_locale = "es_MX";
    // The section header has no closing bracket, so the text cannot be parsed although its second
    // line looks usable.
    const std::string damaged = "[audio\nmusic_volume=0.2\n";
    write_file(damaged);
    auto settings = loaded();
    // The system locale decides, as with no file at all. A readable file without a language key
    // gives "fr" instead, so this also shows that the damaged file was not taken for an empty one.
    EXPECT_EQ(settings->language(), "es");
    // The 0.2 in the damaged text must not leak through; a file is used whole or not at all.
    EXPECT_EQ(settings->music_volume(), 0.68);
    // The file is moved, not copied: the old name is free again and the bytes survive unchanged
    // under the new one.
    EXPECT_FALSE(std::filesystem::exists(file_path()));
    std::ifstream kept(user_dir() / "game_settings.cfg.corrupt");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, damaged);
    // Either level will do; the test only requires that the damage is reported.
    EXPECT_TRUE(logged(engine::LogLevel::Error, "Unreadable") ||
                logged(engine::LogLevel::Warning, "Unreadable"));
}

// Each case is a readable file with something missing, old or odd in it, and shows how the loader
// settles that one point while the remaining values load or take their defaults.
TEST_F(GameSettingsTest, LoadRules) {
    struct Case {
        const char *name;
        const char *text;
        std::function<void(const GameSettings &)> check;
    };
    const std::vector<Case> cases = {
        {"no language key reads French", "[audio]\nmusic_enabled=false\n",
         [](const GameSettings &s) {
             // The system locale is not asked once a readable file exists; a missing language key
             // means French.
             EXPECT_EQ(s.language(), "fr");
             EXPECT_FALSE(s.music_enabled());
         }},
        {"language normalised", "[interface]\nlanguage=\"zh-HK\"\n",
         [](const GameSettings &s) { EXPECT_EQ(s.language(), "zh_TW"); }},
        {"old touch layout", R"([touch]
layout_version=5
mode="joystick"
scale=1.5
spacing=0.3
opacity=0.4
move_anchor=Vector2(0.5, 0.5)
camera_anchor=Vector2(0.5, 0.5)
hidden=true
always_visible=true
haptics_enabled=false
camera_mode="joystick"
)",
         [](const GameSettings &s) {
             // Under layout_version 5 the mode, scale, spacing, opacity and both anchors are
             // dropped for the defaults, even though each value in the file is within range.
             EXPECT_EQ(s.touch_mode(), "dpad_8");
             EXPECT_EQ(s.touch_scale(), 1.15);
             EXPECT_EQ(s.touch_spacing(), 0.16);
             EXPECT_EQ(s.touch_opacity(), 0.78);
             EXPECT_EQ(s.touch_move_anchor(), GameSettings::DEFAULT_MOVE_ANCHOR);
             EXPECT_EQ(s.touch_camera_anchor(), GameSettings::DEFAULT_CAMERA_ANCHOR);
             // These four do not depend on the layout version and are kept from the same old file.
             EXPECT_TRUE(s.touch_hidden());
             EXPECT_TRUE(s.touch_always_visible());
             EXPECT_FALSE(s.touch_haptics_enabled());
             EXPECT_EQ(s.touch_camera_mode(), "joystick");
         }},
        {"current touch layout", R"([touch]
layout_version=6
mode="dpad_4"
scale=0.2
move_anchor=Vector2(0.0, 1.0)
camera_anchor="left"
)",
         [](const GameSettings &s) {
             EXPECT_EQ(s.touch_mode(), "dpad_4");
             // With version 6 the values are used, but pass through the same limits as the
             // setters: 0.2 becomes 0.75, and the anchor (0.0, 1.0) becomes (0.08, 0.87).
             EXPECT_EQ(s.touch_scale(), 0.75);
             EXPECT_EQ(s.touch_move_anchor(), Vector2(0.08f, 0.87f));
             // A string is not a position, so this anchor alone falls back while the other one is
             // read.
             EXPECT_EQ(s.touch_camera_anchor(), GameSettings::DEFAULT_CAMERA_ANCHOR);
         }},
        {"wrong kinds are converted", R"([audio]
music_enabled=0
music_volume="0.25"
sfx_volume=1
[input]
camera_speed=5
camera_inverted="true"
[onboarding]
controls_completed=1
)",
         [](const GameSettings &s) {
             // A hand-edited file may hold numbers or strings where a flag or a fraction is
             // expected: 0 reads as false, "0.25" as 0.25 and "true" as true.
             EXPECT_FALSE(s.music_enabled());
             EXPECT_EQ(s.music_volume(), 0.25);
             EXPECT_EQ(s.sfx_volume(), 1.0);
             // Conversion comes first and the limit after it: the integer 5 becomes a speed and is
             // then cut to 2.0.
             EXPECT_EQ(s.camera_speed(), 2.0);
             EXPECT_TRUE(s.camera_inverted());
             EXPECT_TRUE(s.controls_onboarding_completed());
         }},
        {"infinite camera speed", "[input]\ncamera_speed=inf\n",
         [](const GameSettings &s) { EXPECT_EQ(s.camera_speed(), 1.0); }},
        {"device reversal defaults to the global one", "[input]\ncamera_inverted=true\n",
         [](const GameSettings &s) {
             // Neither device has a key in this file, so both take the global value.
             EXPECT_TRUE(s.camera_inverted_for_device("keyboard"));
             EXPECT_TRUE(s.camera_inverted_for_device("controller"));
         }},
        {"device reversal of its own",
         "[input]\ncamera_inverted=true\ncontroller_camera_inverted=false\n",
         [](const GameSettings &s) {
             EXPECT_TRUE(s.camera_inverted_for_device("keyboard"));
             // A device key that is present wins over the global switch, for that device only.
             EXPECT_FALSE(s.camera_inverted_for_device("controller"));
         }},
        {"unknown controller profile", "[input]\ncontroller_profile=\"paddles\"\n",
         [](const GameSettings &s) {
             // An unknown name is replaced together with its bindings, so profile and bindings
             // still agree.
             EXPECT_EQ(s.controller_profile(), "dual_stick");
             EXPECT_EQ(s.controller_bindings(), GameSettings::CONTROLLER_PRESETS.at("dual_stick"));
         }},
        {"preset profile without bindings", "[input]\ncontroller_profile=\"dpad_triggers\"\n",
         [](const GameSettings &s) {
             EXPECT_EQ(s.controller_bindings(),
                       GameSettings::CONTROLLER_PRESETS.at("dpad_triggers"));
         }},
        {"custom profile without bindings",
         "[input]\ncontroller_profile=\"custom\"\ncontroller_bindings={}\n",
         [](const GameSettings &s) {
             // The name "custom" is kept although the map is empty; the missing actions are filled
             // in from the dual-stick preset.
             EXPECT_EQ(s.controller_profile(), "custom");
             EXPECT_EQ(s.controller_bindings(), GameSettings::CONTROLLER_PRESETS.at("dual_stick"));
         }},
        {"keyboard map with only the menu key",
         "[input]\nkeyboard_bindings={\"ball_menu\": 112, \"jump\": "
         "32}\nkeyboard_profile=\"wasd\"\n",
         [](const GameSettings &s) {
             // The loader starts from the defaults and lays known actions over them: 112 is 'p'
             // and replaces the menu key, while "jump" is not an action of the game and is
             // dropped.
             GameSettings::KeyBindings want = GameSettings::DEFAULT_KEYBOARD_BINDINGS;
             want["ball_menu"] = 'p';
             EXPECT_EQ(s.keyboard_bindings(), want);
             // The stored "wasd" is ignored. The profile is worked out from the keys, and the
             // default keys with one changed match no preset.
             EXPECT_EQ(s.keyboard_profile(), "custom");
         }},
        {"keyboard profile is derived, not read",
         "[input]\nkeyboard_bindings={\"ball_move_left\": 97, \"ball_move_right\": 100, "
         "\"ball_move_forward\": 119, \"ball_move_back\": 115, \"ball_camera_right\": 101}\n"
         "keyboard_profile=\"arrows\"\n",
         [](const GameSettings &s) { EXPECT_EQ(s.keyboard_profile(), "wasd"); }},
        {"keyboard bindings of another kind", "[input]\nkeyboard_bindings=[1, 2]\n",
         [](const GameSettings &s) {
             // An array cannot be laid over the defaults, so it is ignored as a whole.
             EXPECT_EQ(s.keyboard_bindings(), GameSettings::DEFAULT_KEYBOARD_BINDINGS);
         }},
        {"invalid controller entry falls back for that action",
         "[input]\ncontroller_profile=\"custom\"\ncontroller_bindings={"
         "\"ball_move_left\": {\"type\": \"axis\", \"index\": -1}, "
         "\"ball_move_right\": {\"type\": \"button\", \"index\": 3, \"note\": \"kept\"}, "
         "\"ball_menu\": \"start\"}\n",
         [](const GameSettings &s) {
             // Entries are judged one at a time: index -1 and the bare string "start" are refused
             // and take the dual-stick binding of their action, while the valid button 3 stays.
             const auto &b = s.controller_bindings();
             EXPECT_EQ(b.at("ball_move_left"), axis(0, -1.0));
             Binding kept = button(3);
             // Extra keys in a valid entry survive loading, so the comparison has to include the
             // note.
             kept[Variant("note")] = Variant("kept");
             EXPECT_EQ(b.at("ball_move_right"), kept);
             EXPECT_EQ(b.at("ball_menu"), button(6));
             EXPECT_EQ(s.controller_profile(), "custom");
         }},
    };
    for (const Case &c : cases) {
        // The checks run inside lambdas shared by no other case, so the trace is what names the
        // failing case in the output.
        SCOPED_TRACE(c.name);
        write_file(c.text);
        // The temporary unique_ptr lives until the end of the full expression, so the reference
        // stays valid during the check.
        c.check(*loaded());
    }
}

TEST_F(GameSettingsTest, FileWrittenByTheGameReadsBackWithEveryType) {
    {
        // Values that differ from the defaults are used throughout, so a key that is not written
        // or not read shows up as a default after loading.
        GameSettings settings;
        settings.set_language("ko", false);
        settings.set_music_volume(0.25);
        settings.set_sfx_enabled(false);
        settings.set_touch_mode("joystick", false);
        settings.set_touch_camera_mode("joystick", false);
        settings.set_touch_scale(1.3, false);
        settings.set_touch_spacing(0.2, false);
        settings.set_touch_opacity(0.9, false);
        settings.set_touch_anchor("move", {0.7f, 0.6f}, false);
        settings.set_touch_anchor("camera", {0.2f, 0.7f}, false);
        settings.set_touch_hidden(true, false);
        settings.set_touch_always_visible(true, false);
        settings.set_touch_haptics_enabled(false, false);
        settings.set_camera_speed(1.7, false);
        settings.set_device_camera_inverted("controller", true, false);
        settings.set_keyboard_binding("ball_menu", 'p');
        settings.set_controller_binding("ball_camera_left", axis(3, -1.0));
        settings.complete_controls_onboarding();
        settings.complete_play_games_offer();
        settings.complete_device_setup("controller");
        // The language is already "ko", but this call still saves, and by then it writes every
        // value set above with persist false.
        settings.confirm_language("ko");
    }
    engine::ConfigFile file = stored();
    // Vectors compare in order, so these checks fix the order of sections and keys as well as
    // their names.
    EXPECT_EQ(file.get_sections(),
              (std::vector<std::string>{"interface", "audio", "touch", "input", "onboarding"}));
    EXPECT_EQ(file.get_section_keys("touch"),
              (std::vector<std::string>{"layout_version", "mode", "camera_mode", "scale", "spacing",
                                        "opacity", "move_anchor", "camera_anchor", "always_visible",
                                        "hidden", "haptics_enabled"}));
    EXPECT_EQ(file.get_section_keys("input"),
              (std::vector<std::string>{"camera_inverted", "camera_speed",
                                        "keyboard_camera_inverted", "controller_camera_inverted",
                                        "keyboard_bindings", "keyboard_profile",
                                        "controller_profile", "controller_bindings"}));
    EXPECT_EQ(file.get_value("touch", "layout_version"), Variant(6));
    // The kind matters as well as the value: a number or position saved as text could still be
    // converted on loading and hide the mistake.
    EXPECT_TRUE(file.get_value("touch", "scale").is<double>());
    EXPECT_TRUE(file.get_value("touch", "move_anchor").is<Vector2>());
    // Changing one key was enough to turn the derived profile into "custom".
    EXPECT_EQ(file.get_value("input", "keyboard_profile"), Variant("custom"));

    auto settings = loaded();
    EXPECT_EQ(settings->language(), "ko");
    EXPECT_TRUE(settings->language_selection_completed());
    EXPECT_EQ(settings->music_volume(), 0.25);
    EXPECT_FALSE(settings->sfx_enabled());
    EXPECT_EQ(settings->touch_mode(), "joystick");
    EXPECT_EQ(settings->touch_camera_mode(), "joystick");
    EXPECT_EQ(settings->touch_scale(), 1.3);
    EXPECT_EQ(settings->touch_spacing(), 0.2);
    EXPECT_EQ(settings->touch_opacity(), 0.9);
    EXPECT_EQ(settings->touch_move_anchor(), Vector2(0.7f, 0.6f));
    EXPECT_EQ(settings->touch_camera_anchor(), Vector2(0.2f, 0.7f));
    EXPECT_TRUE(settings->touch_hidden());
    EXPECT_TRUE(settings->touch_always_visible());
    EXPECT_FALSE(settings->touch_haptics_enabled());
    EXPECT_EQ(settings->camera_speed(), 1.7);
    // Only the controller was reversed, so the two device flags must come back different.
    EXPECT_FALSE(settings->camera_inverted_for_device("keyboard"));
    EXPECT_TRUE(settings->camera_inverted_for_device("controller"));
    EXPECT_EQ(settings->keyboard_bindings().at("ball_menu"), 'p');
    EXPECT_EQ(settings->keyboard_profile(), "custom");
    EXPECT_EQ(settings->controller_profile(), "custom");
    EXPECT_EQ(settings->controller_bindings().at("ball_camera_left"), axis(3, -1.0));
    EXPECT_TRUE(settings->controls_onboarding_completed());
    EXPECT_TRUE(settings->play_games_offer_completed());
    EXPECT_TRUE(settings->controller_setup_completed());
    // Only the controller setup was completed; a flag shared between devices would fail here.
    EXPECT_FALSE(settings->keyboard_setup_completed());
}

TEST_F(GameSettingsTest, FailedWriteIsLoggedAndTheValueStaysInEffect) {
    GameSettings settings;
    Watch watch(settings);
    // Makes the next write fail once, so the save inside the setter below is the one that is hit.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Write, 1);
    settings.set_music_volume(0.1);
    // The player's change applies for this session and listeners are told, although it could not
    // be stored.
    EXPECT_EQ(settings.music_volume(), 0.1);
    EXPECT_EQ(watch.audio, 1);
    EXPECT_TRUE(logged(engine::LogLevel::Error, "Unable to save game settings: "));
}

// The process dies after the new settings reached the temporary file but before the rename: the
// next start must still find the previous settings.
TEST_F(GameSettingsTest, KilledBetweenWriteAndRenameKeepsThePreviousSettings) {
    {
        // Leaves a complete, properly saved file with 0.4 for the child to replace.
        GameSettings settings;
        settings.set_music_volume(0.4);
    }
    // The crash is played out in a child process, which shares the directory on disk but not its
    // memory, so the armed fault never reaches the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GameSettings settings;
        settings.load_settings();
        engine::IoFaults::fail_nth(engine::IoFaults::Operation::CrashBeforeRename, 1);
        // The setter saves at once, which runs into the fault.
        settings.set_music_volume(0.9);
        // Die the way a killed process does: no destructors, no clean-up.
        _exit(engine::IoFaults::crashed() ? 0 : 3);
    }
    int status = 0;
    // Waiting first ensures that the child has finished with the file before it is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means that the fault was really reached. A child that saved without meeting it
    // exits with 3, and the check below would then prove nothing.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(loaded()->music_volume(), 0.4);
}

// ---- input map ----

std::vector<std::string> describe(const engine::InputMap &map, const std::string &action) {
    // Turns an action's events into short texts in the order the map holds them, so one comparison
    // covers kind, number and order. An axis keeps only its sign: axis 4 with value 1.0 gives
    // "axis 4+". Events of other kinds are left out.
    std::vector<std::string> out;
    for (const auto &event : map.action_get_events(action)) {
        if (auto *key = event->as<engine::InputEventKey>())
            out.push_back("key " + std::to_string(key->keycode));
        else if (auto *b = event->as<engine::InputEventJoypadButton>())
            out.push_back("button " + std::to_string(b->button_index));
        else if (auto *a = event->as<engine::InputEventJoypadMotion>())
            out.push_back("axis " + std::to_string(a->axis) + (a->axis_value > 0 ? "+" : "-"));
    }
    return out;
}

TEST_F(GameSettingsTest, BindingTheWasdKeysByHandGivesTheWasdProfile) {
    GameSettings settings;
    Watch watch(settings);
    // Five of the six movement and camera keys are enough, since ball_camera_left is already Q by
    // default.
    for (auto [action, key] :
         std::initializer_list<std::pair<const char *, int>>{{"ball_move_left", keys::A},
                                                             {"ball_move_right", keys::D},
                                                             {"ball_move_forward", keys::W},
                                                             {"ball_move_back", keys::S},
                                                             {"ball_camera_right", keys::E}})
        settings.set_keyboard_binding(action, key);
    EXPECT_EQ(settings.keyboard_profile(), "wasd");
    EXPECT_EQ(settings.keyboard_bindings().at("ball_camera_left"), keys::Q);
    // One signal for each binding; the change of profile adds none of its own.
    EXPECT_EQ(watch.input, 5);
    EXPECT_EQ(stored().get_value("input", "keyboard_profile"), Variant("wasd"));
}

TEST_F(GameSettingsTest, OneKeyMayServeTwoActions) {
    GameSettings settings;
    // LEFT already moves the ball left by default. Binding it again must not take it away from the
    // first action.
    settings.set_keyboard_binding("ball_move_right", keys::LEFT);
    EXPECT_EQ(settings.keyboard_profile(), "custom");
    engine::InputEventKey press;
    press.keycode = keys::LEFT;
    press.pressed = true;
    // Nothing here calls apply_input_map: the setter itself has brought the map up to date.
    EXPECT_TRUE(settings.input_map().event_is_action(press, "ball_move_left"));
    EXPECT_TRUE(settings.input_map().event_is_action(press, "ball_move_right"));
}

TEST_F(GameSettingsTest, RefusedBindingCallsChangeNothing) {
    GameSettings settings;
    Watch watch(settings);
    // For the keyboard, "custom" is only a result of the bindings and cannot be chosen. The
    // controller differs: there "custom" is accepted.
    settings.set_keyboard_profile("custom");
    settings.set_keyboard_profile("dvorak");
    // Key code 0 means no key, and the setter refuses it. The next call has a valid key but an
    // unknown action.
    settings.set_keyboard_binding("ball_menu", 0);
    settings.set_keyboard_binding("jump", keys::SPACE);
    settings.set_controller_profile("paddles");
    // A binding needs a known type, and in the next call a button without an index is refused too.
    settings.set_controller_binding("ball_menu", {{Variant("type"), Variant("trigger")}});
    settings.set_controller_binding("ball_menu", {{Variant("type"), Variant("button")}});
    settings.set_controller_binding("jump", button(0));
    EXPECT_EQ(watch.total(), 0);
    EXPECT_FALSE(std::filesystem::exists(file_path()));
    EXPECT_EQ(settings.keyboard_bindings(), GameSettings::DEFAULT_KEYBOARD_BINDINGS);
}

TEST_F(GameSettingsTest, ProfileOperations) {
    GameSettings settings;
    Watch watch(settings);
    settings.set_keyboard_profile("zqsd");
    EXPECT_EQ(settings.keyboard_bindings(), GameSettings::KEYBOARD_PRESETS.at("zqsd"));
    settings.reset_keyboard_bindings();
    EXPECT_EQ(settings.keyboard_profile(), "arrows");
    settings.set_controller_profile("stick_triggers");
    EXPECT_EQ(settings.controller_bindings(),
              GameSettings::CONTROLLER_PRESETS.at("stick_triggers"));
    // Switching to "custom" changes the name only; the bindings of the preset in use stay as a
    // starting point.
    settings.set_controller_profile("custom");
    EXPECT_EQ(settings.controller_profile(), "custom");
    EXPECT_EQ(settings.controller_bindings(),
              GameSettings::CONTROLLER_PRESETS.at("stick_triggers"));
    settings.reset_controller_bindings();
    EXPECT_EQ(settings.controller_profile(), "dual_stick");
    // Two keyboard calls and three controller calls, each with one signal.
    EXPECT_EQ(watch.input, 5);
    EXPECT_EQ(stored().get_value("input", "controller_profile"), Variant("dual_stick"));
}

TEST_F(GameSettingsTest, DpadMovesTheBallOnlyUnderDualSticks) {
    GameSettings settings;
    settings.apply_input_map();
    // A reference, not a copy: the service rebuilds this same map on every change, so the later
    // checks see the new events.
    const engine::InputMap &map = settings.input_map();
    // Button 13 comes on top of the bound stick axis, so under dual sticks the D-pad moves the
    // ball as well.
    EXPECT_EQ(
        describe(map, "ball_move_left"),
        (std::vector<std::string>{"key " + std::to_string(keys::LEFT), "axis 0-", "button 13"}));
    EXPECT_EQ(describe(map, "ball_menu"), (std::vector<std::string>{"key 27", "button 6"}));
    EXPECT_FLOAT_EQ(map.action_get_deadzone("ball_move_left"), 0.18f);

    settings.set_controller_profile("stick_triggers");
    // No D-pad button follows the axis here, since the extra events belong to the dual-stick
    // profile alone.
    EXPECT_EQ(describe(map, "ball_move_forward"),
              (std::vector<std::string>{"key " + std::to_string(keys::UP), "axis 1-"}));
    EXPECT_EQ(describe(map, "ball_camera_left"),
              (std::vector<std::string>{"key " + std::to_string(keys::Q), "axis 4+"}));

    settings.set_controller_profile("dpad_triggers");
    // Here the D-pad button is the binding itself, so it stands in place of the axis.
    EXPECT_EQ(describe(map, "ball_move_back"),
              (std::vector<std::string>{"key " + std::to_string(keys::DOWN), "button 12"}));

    // A single binding that restores the dual-stick preset is still a custom profile.
    settings.set_controller_profile("dual_stick");
    settings.set_controller_binding("ball_move_left", axis(0, -1.0));
    // The profile name decides about the D-pad, not the bindings: they equal the preset again, yet
    // button 13 is gone from the list below.
    EXPECT_EQ(settings.controller_profile(), "custom");
    EXPECT_EQ(describe(map, "ball_move_left"),
              (std::vector<std::string>{"key " + std::to_string(keys::LEFT), "axis 0-"}));
}

TEST_F(GameSettingsTest, RebuildingAddsInterfaceEventsOnce) {
    GameSettings settings;
    engine::InputMap &map = settings.input_map();
    // The interface actions must exist first, because the test looks at what rebuilding adds to
    // them.
    map.add_default_interface_actions();
    // Rebuilding happens after every binding change, so events appended without a check would pile
    // up; five passes must leave the same lists as one.
    for (int i = 0; i < 5; ++i) settings.apply_input_map();
    EXPECT_EQ(describe(map, engine::InputMap::UI_UP),
              (std::vector<std::string>{"key " + std::to_string(keys::UP), "button 11", "axis 1-",
                                        "key 119", "key 122"}));
    EXPECT_EQ(describe(map, engine::InputMap::UI_CANCEL),
              (std::vector<std::string>{"key 27", "button 1", "button 4"}));
    EXPECT_EQ(describe(map, engine::InputMap::UI_ACCEPT).size(), 4u);
    // Interface actions keep their own dead zone of 0.5, apart from the 0.18 used for moving the
    // ball.
    EXPECT_FLOAT_EQ(map.action_get_deadzone(engine::InputMap::UI_UP), 0.5f);
    // Movement: key, stick and D-pad; camera and menu: key and one controller input.
    for (std::string_view action : GameSettings::INPUT_ACTIONS) {
        // Holds for the default dual-stick profile; another profile would give the movement
        // actions two events as well.
        const std::size_t want = action.starts_with("ball_move") ? 3u : 2u;
        EXPECT_EQ(describe(map, std::string(action)).size(), want) << action;
    }
}

TEST_F(GameSettingsTest, BindingTexts) {
    GameSettings settings;
    EXPECT_EQ(settings.keyboard_binding_text("ball_move_left"), "Left");
    EXPECT_EQ(settings.keyboard_binding_text("ball_menu"), "Escape");
    EXPECT_EQ(settings.keyboard_binding_text("ball_camera_left"), "Q");
    EXPECT_EQ(settings.keyboard_binding_text("jump"), "UNBOUND");
    struct Case {
        Binding binding;
        const char *text;
    };
    // An axis with no value is accepted and read as the positive direction, hence the "+" in its
    // text. Axis 8 has no name, so its number is shown.
    Binding no_value = {{Variant("type"), Variant("axis")}, {Variant("index"), Variant(8)}};
    for (const Case &c : std::initializer_list<Case>{{axis(4, 1.0), "LEFT TRIGGER +"},
                                                     {axis(1, -1.0), "LEFT STICK Y -"},
                                                     {button(5), "BUTTON 5"},
                                                     {button(0), "A / CROSS"},
                                                     {button(14), "D-PAD RIGHT"},
                                                     {no_value, "AXIS 8 +"}}) {
        // The menu action is only a carrier here; each case replaces the binding of the one
        // before.
        settings.set_controller_binding("ball_menu", c.binding);
        EXPECT_EQ(settings.controller_binding_text("ball_menu"), c.text);
    }
    EXPECT_EQ(settings.controller_binding_text("jump"), "UNBOUND");
    // A zero key is refused by the setter but accepted from a file, where it leaves the action
    // without a key.
    write_file("[input]\nkeyboard_bindings={\"ball_menu\": 0}\n");
    auto unbound = loaded();
    EXPECT_EQ(unbound->keyboard_binding_text("ball_menu"), "UNBOUND");
    unbound->apply_input_map();
    // An unbound key adds no event at all, so only the controller button remains, not a "key 0".
    EXPECT_EQ(describe(unbound->input_map(), "ball_menu"), (std::vector<std::string>{"button 6"}));
}

}  // namespace
}  // namespace velmora
