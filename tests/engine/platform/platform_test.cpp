/*
 * Tests the services the engine asks of its host: features, locale, links, clipboard, command
 * line, file dialogs and quitting. Some tests use the real desktop platform, some a fresh Platform
 * object, and others a scoped fake that takes the place of the global one until the scope ends.
 * Because the global platform and the environment variables are shared by the whole process, tests
 * that change them put them back.
 */
#include "engine/platform/platform.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/test_tree.h"

namespace engine {
namespace {

using velmora::test::FakePlatformScope;

TEST(Platform, DesktopReportsNoHandheldFeaturesAndNoPlugins) {
    Platform &p = platform();
    for (const char *f : {FEATURE_ANDROID, FEATURE_IOS, FEATURE_MOBILE, FEATURE_WEB_ANDROID,
                          FEATURE_WEB_IOS})
        EXPECT_FALSE(p.has_feature(f)) << f;
    EXPECT_FALSE(p.has_singleton("VelmoraServices"));
    EXPECT_FALSE(p.has_file_dialog());
    bool called = false;
    // A refused dialog reports the error through its return value alone. If the callback ran as
    // well, the caller would handle the same failure twice.
    EXPECT_EQ(p.show_file_dialog({}, [&](const FileDialogResult &) { called = true; }),
              ERR_UNAVAILABLE);
    EXPECT_FALSE(called);
    EXPECT_FALSE(p.locale().empty());
    EXPECT_EQ(p.window_pixel_size(), Vector2());  // headless: no window
}

// The desktop reads SDL's preferred locales, which come from LANG and LANGUAGE; an unset
// desktop's C locale names no language, so the POSIX variables are read after it.
TEST(Platform, DesktopLocalePassesOverTheCLocale) {
    // An empty string in a row means that the variable is unset for that case.
    struct Case {
        const char *lang, *language, *lc_all, *expected;
    };
    // The old values are copied because later setenv calls may invalidate getenv's pointers. An
    // unset variable is kept as nullopt, so that it is not restored as an empty one.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        const char *value = getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    const auto set = [](const char *name, const char *value) {
        if (*value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    // The encoding suffix is dropped, so fr_FR.UTF-8 gives fr_FR. C.UTF-8 names no language, so
    // the de_DE in LC_ALL is used, and when nothing names one the answer is en.
    for (auto c : std::initializer_list<Case>{{"fr_FR.UTF-8", "", "", "fr_FR"},
                                               {"C.UTF-8", "", "de_DE.UTF-8", "de_DE"},
                                               {"POSIX", "", "", "en"},
                                               {"", "", "", "en"}}) {
        set("LANG", c.lang);
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lc_all);
        set("LC_MESSAGES", "");
        // EXPECT rather than ASSERT, since a fatal failure would return before the environment is
        // restored below.
        EXPECT_EQ(platform().locale(), c.expected) << c.lang << " / " << c.lc_all;
    }
    for (const auto &[name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TEST(Platform, AddressRuleForOpeningLinks) {
    struct Case {
        const char *url;
        bool openable;
    };
    for (auto c : std::initializer_list<Case>{
             {"https://velmora.example/privacy", true},
             {"HTTPS://velmora.example", true},
             {"http://velmora.example", true},
             {"mailto:privacy@velmora.example?subject=Data%20request", true},
             {"", false},
             {"mailto:", false},
             {"https://", false},
             {"https:///etc/passwd", false},
             {"file:///etc/passwd", false},
             {"javascript:alert(1)", false},
             {"velmora://open", false},
             {"https://a.example/x y", false},
             {"https://a.example/\n--flag", false},
             {"https://a.example\\b", false},
         })
        EXPECT_EQ(Platform::is_openable_url(c.url), c.openable) << c.url;
}

TEST(Platform, FakeRecordsOnlyWhatPassedTheRule) {
    FakePlatformScope fake;
    EXPECT_EQ(&platform(), &fake.platform);
    EXPECT_EQ(platform().open_url("https://velmora.example"), OK);
    EXPECT_EQ(platform().open_url("file:///etc/passwd"), ERR_INVALID_PARAMETER);
    // From here an allowed link fails to open, which gives a different error from one the rule
    // refuses. Neither is recorded, so the list keeps only the first link.
    fake.platform.open_url_fails = true;
    EXPECT_EQ(platform().open_url("mailto:a@b.example"), ERR_UNAVAILABLE);
    EXPECT_EQ(fake.platform.opened_urls, std::vector<std::string>{"https://velmora.example"});
}

TEST(Platform, ScopesNestAndRestore) {
    // Kept as an address, because the end of the test must find the very same object in place, not
    // just an equal one.
    Platform *desktop = &platform();
    {
        FakePlatformScope outer;
        {
            FakePlatformScope inner;
            EXPECT_EQ(&platform(), &inner.platform);
        }
        // The inner scope gives back the platform it replaced, which is the outer fake and not the
        // desktop.
        EXPECT_EQ(&platform(), &outer.platform);
        outer.platform.set_feature(FEATURE_ANDROID, true);
        EXPECT_TRUE(platform().has_feature(FEATURE_ANDROID));
        EXPECT_FALSE(platform().has_feature(FEATURE_IOS));
    }
    EXPECT_EQ(&platform(), desktop);
    EXPECT_FALSE(platform().has_feature(FEATURE_ANDROID));
}

TEST(Platform, UserArgumentsAreWhatFollowsTheSeparator) {
    // A separate object keeps this command line out of the global platform.
    Platform p;
    // Only the first "--" separates. The flag before it belongs to the engine, while the second
    // "--" comes through as an ordinary argument.
    const char *argv[] = {"velmora", "--headless", "--control-setup", "--", "--control-setup",
                          "--", "x"};
    p.set_command_line(7, argv);
    EXPECT_EQ(p.user_arguments(), (std::vector<std::string>{"--control-setup", "--", "x"}));
    EXPECT_TRUE(p.has_user_argument("--control-setup"));
    const char *none[] = {"velmora", "--control-setup"};
    // Setting a new command line replaces the old user arguments; with no separator there are
    // none, even though the flag is present.
    p.set_command_line(2, none);
    EXPECT_TRUE(p.user_arguments().empty());
}

TEST(Platform, ClipboardWithoutAWindowSystemKeepsTheText) {
    Platform p;
    // The text includes multi-byte UTF-8, which must come back byte for byte.
    EXPECT_EQ(p.set_clipboard("level text \xE2\x9C\x93"), OK);
    EXPECT_EQ(p.clipboard(), "level text \xE2\x9C\x93");
}

class PlatformTreeTest : public velmora::test::TreeTest {};

TEST_F(PlatformTreeTest, FakeFileDialogAnswersLaterInOrder) {
    FakePlatformScope fake;
    fake.platform.file_dialog_available = true;
    // One answer is scripted for two requests: the first request takes it and the second finds the
    // queue empty.
    fake.platform.file_dialog_answers.push_back({true, "/tmp/a.velmora"});
    std::vector<FileDialogResult> answers;
    auto record = [&](const FileDialogResult &r) { answers.push_back(r); };
    FileDialogRequest save;
    save.mode = FileDialogRequest::Mode::SaveFile;
    save.suggested_name = "Shared level.velmora";
    ASSERT_EQ(platform().show_file_dialog(save, record), OK);
    ASSERT_EQ(platform().show_file_dialog({}, record), OK);
    EXPECT_TRUE(answers.empty());  // never inside the call
    step();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].chosen);
    EXPECT_EQ(answers[0].path, "/tmp/a.velmora");
    EXPECT_FALSE(answers[1].chosen);  // nothing scripted: cancelled
    EXPECT_EQ(fake.platform.file_dialog_requests[0].suggested_name, "Shared level.velmora");
}

TEST_F(PlatformTreeTest, QuitEndsTheLoop) {
    platform().quit(3);
    // Quitting only marks the tree and stores the exit code; the test goes on running after the
    // call.
    EXPECT_TRUE(tree().quit_requested());
    EXPECT_EQ(tree().exit_code(), 3);
}

}  // namespace
}  // namespace engine
