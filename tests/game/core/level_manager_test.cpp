/*
 * Checks the fixed course table, the stored progress and the run clock of LevelManager. The table
 * tests call static functions and need no manager. The others place one in a test tree, where it
 * reads level_progress.cfg from a private user folder and takes the current course from the scene
 * path of the current page. A run goes from begin_current_level_run() through steps of a
 * hand-driven clock to complete_current_level(), whose RunResult, signals and saved file are then
 * compared. Two fakes stand in for the player's identity and for the community service that can
 * take over the run calls.
 */
#include "game/core/level_manager.h"

#include <filesystem>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/io/config_file.h"
#include "engine/io/io_faults.h"
#include "game/core/community_run_service.h"
#include "game/core/player_identity_source.h"
#include "game/core/privacy_settings.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

TEST(CourseTable, RulesPerCourseNumber) {
    struct Case {
        int level;
        const char *title, *group, *label;
        int lives;
        const char *preview;
    };
    const char *previews = "assets://Menu/Assets/LevelPreviews/";
    // The rows sit on the borders between groups: 12 and 13, 24 and 25, 36 and 37. Numbers outside
    // the table still get an answer: 0 and below count as easy with no lives, 38 as hard with 10.
    // The bonus course has 0 lives too.
    for (const Case &c : std::initializer_list<Case>{
             {-1, "Level -1", "Facile", "EASY", 0, "level_-1.jpg"},
             {0, "Level 00", "Facile", "EASY", 0, "level_00.jpg"},
             {1, "First Turns", "Facile", "EASY", 5, "level_01.jpg"},
             {12, "Ring Islands", "Facile", "EASY", 5, "level_12.jpg"},
             {13, "Fangs of the Wind", "Moyen", "MEDIUM", 10, "level_13.jpg"},
             {23, "S-Curve Rails", "Moyen", "MEDIUM", 10, "level_23.jpg"},
             {24, "Crescent Descent", "Moyen", "MEDIUM", 10, "level_24.jpg"},
             {25, "Celestial Slide", "Difficile", "HARD", 10, "level_25.jpg"},
             {36, "The Great Shortcut", "Difficile", "HARD", 10, "level_36.jpg"},
             {37, "ZodIraVud", "Bonus", "BONUS LEVEL", 0, "bonus_01.jpg"},
             {38, "Level 38", "Difficile", "HARD", 10, "level_38.jpg"},
         }) {
        EXPECT_EQ(LevelManager::level_title(c.level), c.title) << c.level;
        EXPECT_EQ(LevelManager::difficulty_folder(c.level), c.group) << c.level;
        EXPECT_EQ(LevelManager::difficulty_label(c.level), c.label) << c.level;
        EXPECT_EQ(LevelManager::starting_lives(c.level), c.lives) << c.level;
        EXPECT_EQ(LevelManager::screenshot_path(c.level), std::string(previews) + c.preview)
            << c.level;
    }
    // A number without a course has no scene, which is told by an empty path.
    EXPECT_EQ(LevelManager::scene_path(0), "");
    EXPECT_EQ(LevelManager::scene_path(38), "");
    EXPECT_EQ(LevelManager::scene_path(37), "assets://Scene/Bonus/ZodIraVud.scn");
    // Every scene sits in the folder of its group.
    for (int level = 1; level <= LevelManager::TOTAL_LEVELS; ++level)
        EXPECT_EQ(LevelManager::scene_path(level).find(
                      "assets://Scene/" + LevelManager::difficulty_folder(level) + "/"),
                  0u)
            << level;
}

TEST(CourseTable, AvailabilityAndNumbersOfScenePaths) {
    EXPECT_TRUE(LevelManager::is_level_available(1));
    EXPECT_TRUE(LevelManager::is_level_available(37));
    EXPECT_FALSE(LevelManager::is_level_available(0));
    EXPECT_FALSE(LevelManager::is_level_available(38));
    EXPECT_TRUE(LevelManager::is_bonus_level(37));
    EXPECT_FALSE(LevelManager::is_bonus_level(36));
    EXPECT_EQ(LevelManager::level_from_path("assets://Scene/Facile/Scene 01 - First Turns.scn"), 1);
    // Neither letter case nor the kind of slash matters when a path is matched to its course.
    EXPECT_EQ(LevelManager::level_from_path("ASSETS://scene\\moyen\\scene 23 - s-curve rails.SCN"),
              23);
    EXPECT_EQ(LevelManager::level_from_path("assets://Scene/Bonus/ZodIraVud.scn"), 37);
    EXPECT_EQ(LevelManager::level_from_path("assets://Menu/menu.scn"), 0);
    // The scheme and the extension are part of the match. Without them the path belongs to no
    // course and gives 0, as the menu and an empty path do.
    EXPECT_EQ(LevelManager::level_from_path("Scene/Facile/Scene 01 - First Turns"), 0);
    EXPECT_EQ(LevelManager::level_from_path(""), 0);
}

TEST(CourseTable, FallbackPreviewIsTheFirstPackagedPicture) {
    test::TestTree t;  // a private folder to stand in for the packaged resources
    const auto assets = t.user_dir() / "assets";
    std::filesystem::create_directories(assets / "Material/LevelPreviews");
    // The picture numbered 1 is created before the one numbered 0, so taking the files in order of
    // creation would give the wrong answer. Course 4 has no picture numbered 0 and only a PNG,
    // which covers both the other extension and a later start.
    std::ofstream(assets / "Material/LevelPreviews/Scene 3_1.jpg") << "jpg";
    std::ofstream(assets / "Material/LevelPreviews/Scene 3_0.jpg") << "jpg";
    std::ofstream(assets / "Material/LevelPreviews/Scene 4_1.png") << "png";
    const char *previous = getenv("VELMORA_ASSETS");
    // The text is copied before setenv() runs, because the pointer from getenv() may not survive a
    // change to the environment.
    const std::string saved = previous ? previous : "";
    setenv("VELMORA_ASSETS", assets.c_str(), 1);
    EXPECT_EQ(LevelManager::fallback_thumbnail_path(3),
              "assets://Material/LevelPreviews/Scene 3_0.jpg");
    EXPECT_EQ(LevelManager::fallback_thumbnail_path(4),
              "assets://Material/LevelPreviews/Scene 4_1.png");
    // A course without a packaged picture falls back to one shared menu image, and so does the
    // bonus course.
    EXPECT_EQ(LevelManager::fallback_thumbnail_path(5), "assets://Menu/Assets/menu_oak_sky.jpg");
    EXPECT_EQ(LevelManager::fallback_thumbnail_path(37), "assets://Menu/Assets/menu_oak_sky.jpg");
    // The environment belongs to the whole process, so later tests would otherwise look for their
    // assets in this folder. A variable that was unset or empty before ends up unset.
    if (saved.empty())
        unsetenv("VELMORA_ASSETS");
    else
        setenv("VELMORA_ASSETS", saved.c_str(), 1);
}

TEST(CourseTable, FormatTime) {
    struct Case {
        double seconds;
        const char *shown;
    };
    // The time is rounded to whole milliseconds before it is split, so the carry reaches the
    // minutes: 59.9996 s is 60000 ms and reads 01:00.000, not 00:60.000. The hours appear from
    // 3600 s on and do not wrap, so 360000 s reads 100 hours. The dashes stand for zero, negative
    // and non-finite values; 0.0004 s is above zero and is shown, though it rounds to nothing.
    for (auto [seconds, shown] : std::initializer_list<Case>{
             {-1.0, "--:--.---"},
             {0.0, "--:--.---"},
             {0.0004, "00:00.000"},
             {0.0005, "00:00.001"},
             {83.4567, "01:23.457"},
             {59.9996, "01:00.000"},
             {3599.9994, "59:59.999"},
             {3600.0, "01:00:00.000"},
             {3723.004, "01:02:03.004"},
             {360000.0, "100:00:00.000"},
             {std::nan(""), "--:--.---"},
             {std::numeric_limits<double>::infinity(), "--:--.---"},
         })
        EXPECT_EQ(LevelManager::format_time(seconds), shown) << seconds;
}

// ---- progress ----

class LevelManagerTest : public test::TreeTest {
protected:
    // Armed faults are shared state outside the fixture. Clearing them on both sides keeps one
    // left by a test from breaking the file access of another.
    void SetUp() override { engine::IoFaults::reset(); }
    void TearDown() override { engine::IoFaults::reset(); }

    std::filesystem::path file_path() const { return user_dir() / "level_progress.cfg"; }
    void write_file(const std::string &text) { std::ofstream(file_path()) << text; }
    // Reads the file anew at each call, so a test sees what really reached the disk and not what
    // the manager holds in memory.
    engine::ConfigFile stored() const {
        engine::ConfigFile file;
        EXPECT_EQ(file.load(file_path().string()), engine::OK);
        return file;
    }
    // The manager reads its progress when it joins the tree, so a test has to write the file
    // before calling this. A file written later counts only after load_progress(). The tree owns
    // the manager from add_child() on.
    LevelManager *start() {
        auto *levels = new LevelManager();
        root()->add_child(levels);
        tree().services().add(levels);
        return levels;
    }
    // Makes a page of this scene path the current scene.
    void show_page(const std::string &path) {
        // At the first call there is no page yet and nothing to free. Later the old page goes
        // before the new one is added, so there is just one at a time.
        if (engine::Node *old = tree().current_scene()) old->free();
        auto *page = new engine::Node();
        page->set_name("Page");
        // The path is all that makes this bare node a course, because the manager derives the
        // course number from it. No scene has to be loaded.
        page->set_scene_file_path(path);
        root()->add_child(page);
        tree().set_current_scene(page);
    }
    void show_course(int level) { show_page(LevelManager::scene_path(level)); }
};

TEST_F(LevelManagerTest, NoFileUnlocksTheFirstCourseOnly) {
    LevelManager *levels = start();
    EXPECT_TRUE(levels->is_level_unlocked(1));
    EXPECT_FALSE(levels->is_level_unlocked(2));
    EXPECT_FALSE(levels->bonus_levels_visible());
    EXPECT_FALSE(levels->is_level_unlocked(37));
    // A best time of -1.0 means that none is recorded.
    for (int level = 1; level <= 37; ++level) EXPECT_EQ(levels->best_time_seconds(level), -1.0);
    // Reading alone creates no file; the first save does.
    EXPECT_FALSE(std::filesystem::exists(file_path()));
}

TEST_F(LevelManagerTest, LoadingRepairsOnlyWhatTheRulesSay) {
    struct Case {
        const char *text;
        int unlocked, completed;
    };
    // Completed is limited to 36, and unlocked is raised to at least the course after it, also at
    // most 36: completed 3 makes unlocked 3 into 4. A larger unlocked value is kept, as with 10
    // and 2. A number too big for 32 bits is limited like 40 is, and does not wrap round. Missing
    // values mean 1 unlocked and 0 completed.
    for (const Case &c : std::initializer_list<Case>{
             {"[progress]\nmax_unlocked_level=5\nmax_completed_level=36\n", 36, 36},
             {"[progress]\nmax_unlocked_level=0\n", 1, 0},
             {"[progress]\nmax_unlocked_level=36\nmax_completed_level=40\n", 36, 36},
             {"[progress]\nmax_unlocked_level=10\nmax_completed_level=2\n", 10, 2},
             {"[progress]\nmax_unlocked_level=3\nmax_completed_level=3\n", 4, 3},
             {"[progress]\nmax_unlocked_level=\"7\"\nmax_completed_level=99999999999\n", 36, 36},
             {"[best_times]\nlevel_01=12.5\n", 1, 0},
         }) {
        write_file(c.text);
        // This manager never joins the tree, so it has to be told to load. A new one for each row
        // keeps values of the row before from showing through.
        LevelManager levels;
        levels.load_progress();
        EXPECT_EQ(levels.max_unlocked_level(), c.unlocked) << c.text;
        EXPECT_EQ(levels.max_completed_level(), c.completed) << c.text;
    }
}

TEST_F(LevelManagerTest, StoredTimesAndBonusAreSanitised) {
    // Holds one entry of each kind: a zero, a negative time, a valid one, one written as an
    // integer, and one for a course number that does not exist.
    write_file(
        "[progress]\nmax_unlocked_level=10\nmax_completed_level=2\n"
        "[best_times]\nlevel_01=0.0\nlevel_02=-3.5\nlevel_03=41.25\nlevel_04=12\nlevel_38=9.0\n"
        "[bonus_completed]\nlevel_37=true\n");
    LevelManager *levels = start();
    EXPECT_EQ(levels->best_time_seconds(1), -1.0);
    EXPECT_EQ(levels->best_time_seconds(2), -1.0);
    EXPECT_EQ(levels->best_time_seconds(3), 41.25);
    EXPECT_EQ(levels->best_time_seconds(4), 12.0);
    EXPECT_TRUE(levels->is_level_completed(37));
    EXPECT_TRUE(levels->is_level_unlocked(10));
    EXPECT_TRUE(levels->is_level_completed(2));
    // A stored time does not make a course completed. Course 3 has one, but main courses count as
    // completed only up to max_completed_level, which is 2.
    EXPECT_FALSE(levels->is_level_completed(3));
    // Completing a course without a time still saves. That rewrites the file from the cleaned
    // values, so the zero, the negative and the level_38 entries disappear, while 12 comes back as
    // 12.0.
    levels->complete_level(1);
    engine::ConfigFile file = stored();
    EXPECT_EQ(file.get_sections(),
              (std::vector<std::string>{"progress", "best_times", "bonus_completed"}));
    EXPECT_EQ(file.get_section_keys("best_times"),
              (std::vector<std::string>{"level_03", "level_04"}));
    EXPECT_EQ(file.get_value("best_times", "level_04"), engine::Variant(12.0));
    EXPECT_EQ(file.get_value("bonus_completed", "level_37"), engine::Variant(true));
    EXPECT_EQ(file.get_value("progress", "max_completed_level"), engine::Variant(2));
}

TEST_F(LevelManagerTest, DamagedFileIsKeptAside) {
    // The section header lacks its closing bracket, which makes the file unreadable from there on.
    const std::string damaged = "[progress]\nmax_unlocked_level=12\n[best_times\nlevel_01=3";
    write_file(damaged);
    LevelManager *levels = start();
    // Nothing is taken from a damaged file, not even the 12 that stands before the damage.
    EXPECT_EQ(levels->max_unlocked_level(), 1);
    std::ifstream kept(user_dir() / "level_progress.cfg.corrupt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), damaged);
    // The next save starts a new file under the usual name. Had the damaged content not been set
    // aside first, it would be lost here.
    levels->complete_level(1, 20.0);
    EXPECT_EQ(stored().get_value("progress", "max_unlocked_level"), engine::Variant(2));
}

TEST_F(LevelManagerTest, CompletionRules) {
    LevelManager *levels = start();
    std::vector<std::string> events;
    levels->progress_changed.connect([&] { events.push_back("progress"); });
    levels->best_time_changed.connect([&](int level, double seconds) {
        events.push_back("best " + std::to_string(level) + " " + std::to_string(seconds));
    });

    // A number outside 1 to 37 is refused before anything changes, so no signal is sent.
    EXPECT_FALSE(levels->complete_level(0, 10.0));
    EXPECT_FALSE(levels->complete_level(38, 10.0));
    EXPECT_TRUE(events.empty());

    write_file("[progress]\nmax_unlocked_level=3\nmax_completed_level=2\n");
    levels->load_progress();
    // Only the highest completed course is stored. Jumping from 2 to 5 therefore counts 3 and 4 as
    // completed as well, and unlocks 6.
    EXPECT_TRUE(levels->complete_level(5, 30.0));
    EXPECT_TRUE(levels->is_level_completed(3));
    EXPECT_TRUE(levels->is_level_completed(4));
    EXPECT_TRUE(levels->is_level_unlocked(6));
    // The return value tells whether the best time improved, not whether the completion was
    // accepted. It was: each of the three calls sends progress_changed, but only the first sends
    // best_time_changed, after it.
    EXPECT_FALSE(levels->complete_level(5, 30.0));  // a tie is no improvement
    EXPECT_FALSE(levels->complete_level(5));        // no time
    EXPECT_EQ(events,
              (std::vector<std::string>{"progress", "best 5 30.000000", "progress", "progress"}));
    // Completing an earlier course lowers nothing.
    levels->complete_level(1);
    EXPECT_EQ(levels->max_completed_level(), 5);
    EXPECT_EQ(levels->max_unlocked_level(), 6);

    levels->complete_level(36, 100.0);
    EXPECT_TRUE(levels->bonus_levels_visible());
    EXPECT_TRUE(levels->is_level_unlocked(37));
    // The unlocked number stops at 36. The bonus course opens because 36 is completed, and not
    // because the count reaches 37.
    EXPECT_EQ(levels->max_unlocked_level(), 36);
    EXPECT_EQ(levels->next_playable_level(36), 37);
    EXPECT_FALSE(levels->is_level_completed(37));
    levels->complete_level(37, 200.0);
    EXPECT_TRUE(levels->is_level_completed(37));
    // Completion of the bonus course is kept apart from the main count, which stays at 36.
    EXPECT_EQ(levels->max_completed_level(), 36);
    EXPECT_EQ(levels->next_playable_level(37), 0);
    EXPECT_EQ(levels->next_playable_level(0), 0);
    EXPECT_EQ(levels->next_playable_level(35), 36);

    // A second manager that has seen none of the calls proves that times and bonus completion came
    // through the file.
    LevelManager reread;
    reread.load_progress();
    EXPECT_EQ(reread.best_time_seconds(37), 200.0);
    EXPECT_TRUE(reread.is_level_completed(37));
    EXPECT_EQ(reread.max_completed_level(), 36);
}

TEST_F(LevelManagerTest, FailedSaveIsLoggedAndPlayGoesOn) {
    LevelManager *levels = start();
    int changed = 0;
    levels->progress_changed.connect([&] { ++changed; });
    // Makes the first write fail, which is the save made by the completion that follows.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Write, 1);
    EXPECT_TRUE(levels->complete_level(1, 15.0));
    EXPECT_TRUE(logged(engine::LogLevel::Error, "Impossible d'enregistrer la progression: "));
    // Listeners are told and the new time stays in memory even though the save failed.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(levels->best_time_seconds(1), 15.0);
    EXPECT_FALSE(std::filesystem::exists(file_path()));
    // Each save writes the whole progress, so the next one that succeeds also carries the time for
    // course 1 that could not be stored before.
    levels->complete_level(2);
    EXPECT_EQ(stored().get_value("best_times", "level_01"), engine::Variant(15.0));
}

// ---- run clock ----

class FakeAndroidServices final : public engine::Node, public PlayerIdentitySource {
public:
    // An empty identifier means signed out.
    bool is_player_authenticated() const override { return !player.empty(); }
    std::string player_identifier() const override { return player; }
    // Assigning this sends no signal. A test that wants the change noticed has to emit
    // identity_changed itself.
    std::string player;
};

TEST_F(LevelManagerTest, TwoPausesAreLeftOutOfTheRunTime) {
    LevelManager *levels = start();
    show_course(3);
    // Time that passes before the start must not count towards the run.
    clock().advance(1.0);
    levels->begin_current_level_run();
    EXPECT_EQ(levels->active_level(), 3);
    clock().advance(10.0);
    levels->pause_current_run();
    clock().advance(4.0);
    levels->pause_current_run();  // a second pause keeps the first start
    EXPECT_DOUBLE_EQ(levels->current_elapsed_seconds(), 10.0);
    clock().advance(1.0);
    levels->resume_current_run();
    levels->resume_current_run();  // no pause open: nothing
    clock().advance(2.5);
    // Worked out: 10 s up to the first pause, then 4 + 1 = 5 s left out, then 2.5 s more, giving
    // 12.5. The second pause drops 30 s, and the last 0.25 s makes 12.75.
    EXPECT_DOUBLE_EQ(levels->current_elapsed_seconds(), 12.5);
    levels->pause_current_run();
    clock().advance(30.0);
    levels->resume_current_run();
    clock().advance(0.25);
    levels->begin_current_level_run();  // a repeated start does not restart the time
    EXPECT_DOUBLE_EQ(levels->current_elapsed_seconds(), 12.75);
    const RunResult result = levels->complete_current_level();
    EXPECT_DOUBLE_EQ(result.elapsed, 12.75);
    // Completing clears the clock, so no elapsed time is left for the next run to start from.
    EXPECT_DOUBLE_EQ(levels->current_elapsed_seconds(), 0.0);
    EXPECT_FALSE(levels->is_run_running());
}

TEST_F(LevelManagerTest, CompletionDuringAPauseStopsAtThePauseStart) {
    LevelManager *levels = start();
    show_course(2);
    levels->begin_current_level_run();  // at tick 0: the clock still counts as started
    clock().advance(7.0);
    levels->pause_current_run();
    clock().advance(60.0);
    // The pause is still open at completion. Its 60 s have to be left out without a resume having
    // closed it.
    EXPECT_DOUBLE_EQ(levels->complete_current_level().elapsed, 7.0);
}

TEST_F(LevelManagerTest, ForcedRestartStartsTheTimeAgain) {
    LevelManager *levels = start();
    show_course(2);
    levels->begin_current_level_run();
    clock().advance(5.0);
    // Unlike a plain repeat, which keeps the running time, a forced start drops the 5 s already
    // counted.
    levels->begin_current_level_run(true);
    clock().advance(1.0);
    EXPECT_DOUBLE_EQ(levels->current_elapsed_seconds(), 1.0);
}

TEST_F(LevelManagerTest, RunResults) {
    LevelManager *levels = start();
    std::vector<std::tuple<int, double, std::string>> runs;
    levels->solo_run_completed.connect([&](int level, double seconds, std::string player) {
        runs.emplace_back(level, seconds, player);
    });
    show_course(4);
    write_file("[progress]\nmax_unlocked_level=4\nmax_completed_level=3\n");
    // The file was written after the manager had read its progress, so it has to be loaded again.
    levels->load_progress();

    struct Case {
        const char *name;
        double seconds;
        double best;
        bool improved;
    };
    // The rows build on one another, because the manager keeps its best time between them: 18.5
    // beats 20, and 25 then leaves 18.5 standing. No forced start is needed, as each completion
    // has stopped the clock.
    for (const Case &c : std::initializer_list<Case>{{"first completion", 20.0, 20.0, true},
                                                     {"improvement", 18.5, 18.5, true},
                                                     {"slower run", 25.0, 18.5, false}}) {
        levels->begin_current_level_run();
        clock().advance(c.seconds);
        const RunResult r = levels->complete_current_level();
        EXPECT_EQ(r.level, 4) << c.name;
        EXPECT_DOUBLE_EQ(r.elapsed, c.seconds) << c.name;
        EXPECT_DOUBLE_EQ(r.best, c.best) << c.name;
        EXPECT_EQ(r.improved, c.improved) << c.name;
        EXPECT_TRUE(r.has_next) << c.name;
        EXPECT_FALSE(r.community) << c.name;
    }
    ASSERT_EQ(runs.size(), 3u);
    // The slower run is reported too, with its own time and not the best one. The player is empty
    // because no identity source is registered here.
    EXPECT_EQ(runs[2], std::make_tuple(4, 25.0, std::string()));
    EXPECT_TRUE(levels->is_level_unlocked(5));

    // Without a started clock the course still counts as completed, without a time.
    show_course(5);
    const RunResult untimed = levels->complete_current_level();
    EXPECT_EQ(untimed.level, 5);
    EXPECT_EQ(untimed.elapsed, -1.0);
    EXPECT_EQ(untimed.best, -1.0);
    EXPECT_FALSE(untimed.improved);
    EXPECT_TRUE(levels->is_level_completed(5));
    // A completion without a time is not announced as a run, so the count stays at three.
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(LevelManagerTest, PagesThatAreNoCourseRecordNothing) {
    LevelManager *levels = start();
    int changed = 0;
    levels->progress_changed.connect([&] { ++changed; });
    EXPECT_EQ(levels->complete_current_level().level, 0);  // no page at all
    show_course(6);
    levels->begin_current_level_run();
    clock().advance(3.0);
    show_page("assets://Menu/menu.scn");
    // The page decides: on the menu this call neither starts a clock nor touches the one begun for
    // course 6.
    levels->begin_current_level_run();  // the menu is not timed
    const RunResult menu = levels->complete_current_level();
    EXPECT_EQ(menu.level, 0);
    // An elapsed time of -1.0 marks a result without a time, and level 0 one without a course.
    EXPECT_EQ(menu.elapsed, -1.0);
    EXPECT_FALSE(menu.has_next);
    EXPECT_EQ(changed, 0);
    // The course's clock was left running.
    EXPECT_TRUE(levels->is_run_running());
    EXPECT_DOUBLE_EQ(levels->current_elapsed_seconds(), 3.0);
}

TEST_F(LevelManagerTest, PlayerIsRecordedOnlyWhenTheSameOneStartsAndFinishes) {
    auto *android = root()->create_child<FakeAndroidServices>("AndroidServices");
    tree().services().add(android);
    auto *privacy = root()->create_child<PrivacySettings>("PrivacySettings");
    tree().services().add(privacy);
    LevelManager *levels = start();
    step();  // the identity watch connects at the next idle moment
    std::vector<std::string> players;
    levels->solo_run_completed.connect(
        [&](int, double, std::string player) { players.push_back(player); });
    show_course(1);

    struct Case {
        const char *name;
        const char *at_start;
        const char *at_end;
        bool privacy_change;
        const char *recorded;
    };
    // The player is recorded only if signed in at the start and unchanged until the end. In the
    // last row both ends say p1, so comparing them alone would record p1. The switch to p2 in
    // between has to be noticed while it lasts.
    for (const Case &c : std::initializer_list<Case>{
             {"same player", "p1", "p1", false, "p1"},
             {"signed out at start", "", "p1", false, ""},
             {"signed out during the run", "p1", "", false, ""},
             {"account switched and back", "p1", "p1", true, ""},
         }) {
        android->player = c.at_start;
        // Forcing the start makes each row a run of its own, with the player taken anew from what
        // at_start has just set.
        levels->begin_current_level_run(true);
        clock().advance(2.0);
        if (c.privacy_change) {
            android->player = "p2";
            // Changing the online setting while p2 is signed in is the only sign of the switch,
            // because identity_changed is emitted only after p1 is back.
            privacy->set_online_enabled(true);
        }
        android->player = c.at_end;
        android->identity_changed.emit();
        levels->complete_current_level();
        // Calling back() on an empty vector is undefined, so the test has to stop here if no run
        // was reported.
        ASSERT_FALSE(players.empty()) << c.name;
        EXPECT_EQ(players.back(), c.recorded) << c.name;
    }
}

// Records the calls that reach it, in order, and answers with fixed values that the manager's own
// clock and table would not give in this test. A value seen by the test therefore shows where it
// came from.
class FakeCommunity final : public engine::Node, public CommunityRunService {
public:
    bool has_active_level() const override { return active; }
    engine::Json active_level() const override { return engine::Json::object(); }
    std::string active_level_id() const override { return "lvl-1"; }
    std::string active_source() const override { return "community"; }
    engine::Json active_entry() const override { return engine::Json::object(); }
    bool active_returns_to_editor() const override { return false; }
    // The flag is written into the record, so the test can tell that it was passed on and not just
    // that the call arrived.
    void begin_active_run(bool force_restart) override {
        calls.push_back(force_restart ? "begin forced" : "begin");
    }
    void pause_active_run() override { calls.push_back("pause"); }
    void resume_active_run() override { calls.push_back("resume"); }
    double active_elapsed_seconds() const override { return 42.5; }
    RunResult complete_active_run() override {
        calls.push_back("complete");
        RunResult r;
        r.community = true;
        r.community_level_id = "lvl-1";
        r.title = "Cloud Run";
        r.elapsed = 9.0;
        r.best = 8.0;
        return r;
    }
    void leave_active_level() override { calls.push_back("leave"); }
    engine::Error restart_active_level() override {
        calls.push_back("restart");
        return engine::OK;
    }
    // The test switches this off midway to hand the run calls back to the manager.
    bool active = true;
    std::vector<std::string> calls;
};

TEST_F(LevelManagerTest, RunCallsGoToTheCommunityWhileItHasAnActiveLevel) {
    auto *community = root()->create_child<FakeCommunity>("CommunityLevelService");
    tree().services().add(community);
    LevelManager *levels = start();
    int changed = 0;
    levels->progress_changed.connect([&] { ++changed; });
    // The page is an ordinary course on purpose. If a call were wrongly handled by the manager
    // itself, course 7 would get a running clock or count as completed.
    show_course(7);

    levels->begin_current_level_run(true);
    levels->pause_current_run();
    levels->resume_current_run();
    EXPECT_EQ(levels->current_elapsed_seconds(), 42.5);
    const RunResult r = levels->complete_current_level();
    EXPECT_EQ(community->calls,
              (std::vector<std::string>{"begin forced", "pause", "resume", "complete"}));
    EXPECT_TRUE(r.community);
    EXPECT_EQ(r.community_level_id, "lvl-1");
    EXPECT_EQ(r.title, "Cloud Run");
    EXPECT_FALSE(levels->is_run_running());
    EXPECT_FALSE(levels->is_level_completed(7));
    EXPECT_EQ(changed, 0);

    // The test is made anew at every call.
    community->active = false;
    // With no active community level the same call starts the manager's own clock, and the record
    // stays at the four earlier calls.
    levels->begin_current_level_run();
    EXPECT_TRUE(levels->is_run_running());
    EXPECT_EQ(community->calls.size(), 4u);
}

}  // namespace
}  // namespace velmora
