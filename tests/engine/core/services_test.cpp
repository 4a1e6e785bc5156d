// Clocks, the service registry, the packaged project settings and the developer log.
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/build_info.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "support/test_tree.h"

namespace {

using engine::ManualClock;
using velmora::test::TestTree;

// Sixty additions of 1/60 s must read exactly 1000000 microseconds. A clock that cut each tick
// down to whole microseconds would add 16666 sixty times and read 999960, so the fraction has to
// survive between calls.
TEST(ManualClock, SixtyTicksReadExactlyOneSecondAndTimeNeverGoesBack) {
    ManualClock clock(1000.0);
    for (int i = 0; i < 60; ++i) clock.advance(1.0 / 60.0);
    EXPECT_EQ(clock.ticks_usec(), 1000000u);
    EXPECT_EQ(clock.ticks_msec(), 1000u);
    EXPECT_DOUBLE_EQ(clock.unix_time(), 1001.0);
    // A negative step is ignored, not subtracted: the reading stays at one second.
    clock.advance(-5.0);
    EXPECT_EQ(clock.ticks_usec(), 1000000u);
    // The wall clock may be set back; the monotonic one stays.
    clock.set_unix_time(10.0);
    EXPECT_EQ(clock.unix_seconds(), 10);
    EXPECT_EQ(clock.ticks_usec(), 1000000u);
}

TEST(ManualClock, TheTreeReadsItsInjectedClock) {
    TestTree t;
    // Only the difference from this first reading is checked, so the test does not depend on where
    // the tree's clock starts.
    std::uint64_t start = t.tree().clock().ticks_msec();
    t.advance(2.5);
    EXPECT_EQ(t.tree().clock().ticks_msec() - start, 2500u);
    // The 2.5 s are played as physics steps of 1/60 s, and 2.5 * 60 gives 150 of them.
    EXPECT_EQ(t.tree().physics_frames(), 150u);
}

class SettingsService final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "Settings";
};
// Served by whatever registers as "Settings".
class SettingsReader {
public:
    // The same name as SettingsService, but the two classes are unrelated by inheritance. A typed
    // lookup for this class therefore finds an entry under its name that it cannot use.
    static constexpr const char *SERVICE_NAME = "Settings";
    virtual ~SettingsReader() = default;
};

TEST(ServiceRegistry, LooksUpByNameInRegistrationOrderAndForgetsFreedServices) {
    TestTree t;
    auto &services = t.tree().services();
    // Created first but registered second, so the order that names() returns below can only come
    // from the registry and not from the tree.
    auto *audio = t.root()->create_child<engine::Node>("AudioManager");
    auto *settings = t.root()->create_child<SettingsService>("Settings");
    // No name is passed here, yet the entry is found as "Settings" below. The other overload takes
    // the name explicitly, which a plain Node needs because it declares no SERVICE_NAME.
    services.add(settings);
    services.add("AudioManager", audio);
    EXPECT_EQ(services.find("AudioManager"), audio);
    EXPECT_EQ(services.find<SettingsService>(), settings);
    EXPECT_TRUE(services.has<SettingsService>());
    // The entry under an interface's name that does not serve it reads as absent; a class that
    // declares no service name cannot be looked up at all.
    static_assert(!engine::NamedService<engine::Node>);
    EXPECT_EQ(services.find<SettingsReader>(), nullptr);
    EXPECT_EQ(services.find("Leaderboards"), nullptr);
    EXPECT_EQ(services.names(), (std::vector<std::string>{"Settings", "AudioManager"}));
    // A node reaches the same registry through its tree.
    EXPECT_EQ(audio->services().find("Settings"), settings);

    // Freeing the node removes its entry at once: no step of the tree lies between this call and
    // the lookups. The remaining entry is untouched.
    audio->free();
    EXPECT_EQ(services.find("AudioManager"), nullptr);
    EXPECT_FALSE(services.has("AudioManager"));
    EXPECT_EQ(services.names(), (std::vector<std::string>{"Settings"}));

    // Outside a tree every lookup answers null.
    engine::Node loose;
    // The node was never added to a tree, but services() can still be called on it and gives
    // something that answers lookups.
    EXPECT_EQ(loose.services().find("Settings"), nullptr);
}

TEST(ProjectSettings, ThePackagedFileIsReadAtStart) {
    TestTree t;
    const auto &settings = t.tree().settings();
    EXPECT_TRUE(settings.has_setting(engine::ProjectSettings::VERSION));
    // The version only has to exist and be non-empty, so a new version number does not break the
    // test.
    EXPECT_FALSE(settings.get_string(engine::ProjectSettings::VERSION).empty());
    EXPECT_EQ(engine::ProjectSettings::is_debug_build(), engine::IS_DEBUG_BUILD);
}

TEST(ProjectSettings, LoadKeepsValueKindsAndRefusesADamagedFile) {
    TestTree t;
    std::string path = (t.user_dir() / "project.cfg").string();
    {
        // The inner block closes the stream, which flushes the text to disk before load() opens
        // the same path.
        std::ofstream out(path);
        out << "[community]\napi_base_url=\"https://levels.example\"\n"
               "[velmora]\npreview/compact_editor_layout=true\nretries=3\n";
    }
    engine::ProjectSettings settings;
    ASSERT_EQ(settings.load(path), engine::OK);
    // A setting's full name is its section, a slash and its key. A key may hold slashes of its
    // own: [velmora] with preview/compact_editor_layout is read back as
    // velmora/preview/compact_editor_layout.
    EXPECT_EQ(settings.get_string("community/api_base_url"), "https://levels.example");
    EXPECT_TRUE(settings.get_bool("velmora/preview/compact_editor_layout"));
    // The unquoted 3 is kept as an integer, not as text or a floating point number.
    EXPECT_TRUE(settings.get_setting("velmora/retries").is<std::int64_t>());

    engine::ProjectSettings missing;
    // An absent file has an error code of its own, distinct from a parse error, and leaves the
    // settings empty.
    EXPECT_EQ(missing.load((t.user_dir() / "none.cfg").string()), engine::ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(missing.names().empty());

    {
        // Opening the path again truncates it, so none of the earlier text is left. The first
        // section here is well formed; the damage starts at the section header without its closing
        // bracket.
        std::ofstream out(path);
        out << "[community]\napi_base_url=\"https://other\"\n[velmora\nbroken=\n";
    }
    engine::ProjectSettings damaged;
    EXPECT_EQ(damaged.load(path), engine::ERR_PARSE_ERROR);
    // The community entry stood before the damage and could be read, yet it is not kept: a load
    // that fails to parse must not leave half a file's settings behind.
    EXPECT_FALSE(damaged.has_setting("community/api_base_url"));
}

TEST(Log, LinesReachTheSinkAndTheLogFileWithTheirLevels) {
    TestTree t;
    std::string path = (t.user_dir() / "velmora.log").string();
    ASSERT_TRUE(engine::set_log_file(path));
    // A std::string is passed straight to %s, so the log call has to turn it into a C string
    // itself. Plain printf could not take it.
    engine::log_error("Unable to load music track: %s", std::string("Music/a.mp3"));
    engine::log_warning("%d left", 3);
    engine::log_info("plain");
    engine::set_log_file("");

    auto logs = t.logs();
    // Fatal on a mismatch, because the lines below index into logs.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].level, engine::LogLevel::Error);
    EXPECT_EQ(logs[0].text, "Unable to load music track: Music/a.mp3");
    EXPECT_TRUE(t.logged(engine::LogLevel::Warning, "3 left"));

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The sink gets level and text apart, while the file gets them joined as a prefix and one line
    // per message, in the order of the calls.
    EXPECT_EQ(text.str(),
              "ERROR: Unable to load music track: Music/a.mp3\nWARNING: 3 left\nINFO: plain\n");
}

}  // namespace
