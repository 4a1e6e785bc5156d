/*
 * Checks when adverts fall due, what counts towards them and what is kept between runs. The first
 * group sets the fields of a bare Cadence by hand, so the pacing rules run without a tree. The
 * PacingTest fixture puts an InterstitialAds node beside a LevelManager: open_course makes a page
 * current and begins its run, play adds counted time, and complete asks the service for an advert.
 * The fake provider reads the fixture's flags and answers through the service's callbacks. A
 * course has to be open before the service is asked, because results for a page other than the
 * current one are refused.
 */
#include <gtest/gtest.h>

#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "game/core/level_manager.h"
#include "game/services/interstitial_ads.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Cadence = InterstitialAds::Cadence;

// ---- the pacing rules --------------------------------------------------------------------------

TEST(CadenceRules, LevelAdverts) {
    // Well above 3600, so the rows can subtract an hour and still have positive times.
    const double now = 100000.0;
    struct Row {
        const char *name;
        std::function<void(Cadence &)> set;
        bool due;
    };
    // The rows sit on both sides of each limit: 299 and 300 s of first play, two and three
    // completions, three and four restarts, 239 and 240 s between adverts. Moving a limit in
    // Cadence should break exactly the rows beside it.
    const std::vector<Row> rows = {
        {"fresh, three completions, 299 s of play",
         [](Cadence &c) { c.active_play_seconds = 299, c.completions_since_automatic = 3; }, false},
        {"fresh, three completions, 300 s of play",
         [](Cadence &c) { c.active_play_seconds = 300, c.completions_since_automatic = 3; }, true},
        {"300 s of play, two completions",
         [](Cadence &c) { c.active_play_seconds = 300, c.completions_since_automatic = 2; }, false},
        {"four restarts",
         [](Cadence &c) { c.active_play_seconds = 300, c.restarts_since_automatic = 4; }, true},
        {"three restarts",
         [](Cadence &c) { c.active_play_seconds = 300, c.restarts_since_automatic = 3; }, false},
        {"three course changes",
         [](Cadence &c) { c.active_play_seconds = 300, c.level_changes_since_automatic = 3; },
         true},
        {"after a level advert play time no longer counts, 240 s gap",
         [&](Cadence &c) {
             // Play time stays at its default here, so the row passes only if has_shown_level_ad
             // lifts the 300 s requirement.
             c.has_shown_automatic = c.has_shown_level_ad = true;
             c.last_automatic_time = now - 240;
             c.completions_since_automatic = 3;
         },
         true},
        {"239 s after the last advert",
         [&](Cadence &c) {
             c.has_shown_automatic = c.has_shown_level_ad = true;
             c.last_automatic_time = now - 239;
             c.completions_since_automatic = 3;
         },
         false},
        {"a publication advert does not lift the first play time",
         [&](Cadence &c) {
             // has_shown_level_ad stays false. The 1000 s gap and the three completions would be
             // enough, so the 10 s of play are what refuses the advert.
             c.has_shown_automatic = true;
             c.last_automatic_time = now - 1000;
             c.active_play_seconds = 10;
             c.completions_since_automatic = 3;
         },
         false},
        {"six adverts within the hour",
         [&](Cadence &c) {
             // The 300 s gap and the three completions pass, which leaves the hourly cap of six as
             // the only reason to refuse. The oldest impression, at 3599 s, still counts.
             c.has_shown_automatic = c.has_shown_level_ad = true;
             c.last_automatic_time = now - 300;
             c.completions_since_automatic = 3;
             c.impressions = {now - 3599, now - 3000, now - 2000,
                              now - 1500, now - 1000, now - 300};
         },
         false},
        {"the oldest of six is an hour old",
         [&](Cadence &c) {
             c.has_shown_automatic = c.has_shown_level_ad = true;
             c.last_automatic_time = now - 300;
             c.completions_since_automatic = 3;
             // An impression exactly 3600 s old has left the window, so five count and a sixth
             // advert may follow.
             c.impressions = {now - 3600, now - 3000, now - 2000,
                              now - 1500, now - 1000, now - 300};
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new Cadence for each row, so no counter carries over from the row before.
        Cadence cadence;
        row.set(cadence);
        EXPECT_EQ(cadence.level_ad_due(now), row.due);
    }
}

// Unlike a level advert, a publication advert is due on a fresh Cadence, with no play time or
// counters. After one has been shown the gap is 600 s: 599 s is refused, and asking at now + 1
// makes it exactly 600.
TEST(CadenceRules, PublicationAdverts) {
    const double now = 100000.0;
    Cadence cadence;
    EXPECT_TRUE(cadence.publication_ad_due(now));
    cadence.has_shown_automatic = true;
    cadence.last_automatic_time = cadence.last_publication_time = now - 599;
    EXPECT_FALSE(cadence.publication_ad_due(now));
    EXPECT_TRUE(cadence.publication_ad_due(now + 1));
}

TEST(CadenceRules, TheStateIsReadBackSanitised) {
    const double now = 2000000000.0;
    // Every entry but has_shown is out of range, of the wrong type or partly unusable. Loading
    // must repair or drop each one by itself and still keep the good values beside it.
    engine::VariantDictionary state = {
        {engine::Variant("active_play_seconds"), engine::Variant(-5.0)},
        {engine::Variant("completions"), engine::Variant(9)},
        {engine::Variant("restarts"), engine::Variant(2.7)},
        {engine::Variant("level_changes"), engine::Variant("3")},
        {engine::Variant("has_shown"), engine::Variant(true)},
        {engine::Variant("last_automatic"), engine::Variant(now + 1e9)},  // a clock set ahead
        {engine::Variant("last_publication"), engine::Variant(std::nan(""))},
        {engine::Variant("impressions"),
         engine::Variant(engine::VariantArray{engine::Variant(30.0), engine::Variant("x"),
                                              engine::Variant(-1.0), engine::Variant(10),
                                              engine::Variant(now + 50)})},
        {engine::Variant("publication_keys"),
         engine::Variant(engine::VariantArray{engine::Variant("a"), engine::Variant(""),
                                              engine::Variant("a"), engine::Variant(5),
                                              engine::Variant("b")})},
    };
    const Cadence c = Cadence::from_dictionary(state, now);
    // Negative play time becomes 0, as it could otherwise push the first advert further away.
    EXPECT_EQ(c.active_play_seconds, 0.0);
    // The saved 9 is cut to 3, the number of completions that makes an advert due.
    EXPECT_EQ(c.completions_since_automatic, 3);
    // A fractional 2.7 is truncated to 2, not rounded to 3.
    EXPECT_EQ(c.restarts_since_automatic, 2);
    // Text is not converted, so the string "3" counts as 0.
    EXPECT_EQ(c.level_changes_since_automatic, 0);
    EXPECT_TRUE(c.has_shown_automatic);
    EXPECT_FALSE(c.has_shown_level_ad);
    // A time in the future is pulled back to now. Kept as it was, it would hold adverts back until
    // the clock caught up.
    EXPECT_EQ(c.last_automatic_time, now);
    // NaN compares false with everything, so a plain range check could let it through; it has to
    // end up as 0.
    EXPECT_EQ(c.last_publication_time, 0.0);
    // The text and the negative time are dropped, now + 50 becomes now, and the rest is sorted
    // oldest first: 30, 10, now + 50 gives 10, 30, now.
    EXPECT_EQ(c.impressions, (std::vector<double>{10.0, 30.0, now}));
    // The repeated "a" and the number 5 are dropped, and the order of first appearance is kept.
    EXPECT_EQ(c.publication_keys, (std::vector<std::string>{"a", "b"}));
}

// ---- the service on the tree -------------------------------------------------------------------

class PacingTest : public TreeTest {
protected:
    // The level manager is registered before the ads node is created, so it can already be found
    // when that node enters the tree.
    void SetUp() override {
        levels = root()->create_child<LevelManager>("LevelManager");
        tree().services().add(levels);
        ads = root()->create_child<InterstitialAds>(InterstitialAds::SERVICE_NAME);
        tree().services().add(ads);
    }

    // A provider that shows at once, or holds the callbacks when `hold` is set.
    void install() {
        // The lambdas capture the fixture and read its flags when called, so a test may change a
        // flag after install().
        ads->set_provider([this] { return engine::Variant(available); },
                          [this](InterstitialAds::Shown shown, InterstitialAds::Closed closed,
                                 InterstitialAds::Failed failed) {
                              // Counts requests, not adverts seen: a failed one adds to it too.
                              ++shows;
                              if (hold) {
                                  // Reports the advert as shown but keeps the closing callback,
                                  // which leaves the request pending.
                                  held_closed = std::move(closed);
                                  shown();
                                  return;
                              }
                              // Fails without calling shown(), so the service must not record an
                              // impression.
                              if (fail) return failed("no fill");
                              shown();
                              closed();
                          });
    }

    // Replaces the current page with a new one for the level, even when that level is already
    // open. The tree owns the returned node, and the next open_course() queues it for deletion, so
    // don't use the pointer after that.
    engine::Node *open_course(int level) {
        auto *scene = new engine::Node();
        scene->set_scene_file_path(std::string(LevelManager::LEVEL_SCENE_PATHS[level]));
        root()->add_child(scene);
        if (engine::Node *old = tree().current_scene()) old->queue_free();
        tree().set_current_scene(scene);
        // Must follow set_current_scene(), since the run begins for whichever scene is current.
        levels->begin_current_level_run(true);
        step();
        return scene;
    }

    // Only for calls that finish at once. A request held open by the provider would fail the
    // done() check, so the time limit test builds its own RunResult.
    bool complete(int level) {
        RunResult result;
        result.level = level;
        result.elapsed = 12.5;
        auto task = ads->before_level_results(result, tree().current_scene());
        EXPECT_TRUE(task.done());
        return task.done() && task.result();
    }

    // Plays the current course for `seconds` of counted time.
    void play(double seconds) {
        // Splits the time into steps of at most 30 s: play(40) makes one of 30 and one of 10.
        for (double left = seconds; left > 0; left -= 30.0) step(std::min(30.0, left));
    }

    LevelManager *levels = nullptr;
    InterstitialAds *ads = nullptr;
    bool available = true, hold = false, fail = false;
    int shows = 0;
    InterstitialAds::Closed held_closed;
};

// 40 s are counted, then 20 s paused and 20 s out of focus add nothing, and the last 10 s bring
// the total to 50. The tolerance leaves room for the short step inside open_course().
TEST_F(PacingTest, PlayTimeCountsOnlyWhilePlayingInTheForeground) {
    open_course(1);
    play(40);
    EXPECT_NEAR(ads->cadence().active_play_seconds, 40.0, 0.1);
    tree().set_pause(true);
    play(20);
    tree().set_pause(false);
    ads->notification(engine::NOTIFICATION_APPLICATION_FOCUS_OUT);
    play(20);
    ads->notification(engine::NOTIFICATION_APPLICATION_FOCUS_IN);
    step(5.0);  // the first frame back adds nothing
    play(10);
    EXPECT_NEAR(ads->cadence().active_play_seconds, 50.0, 0.1);
}

TEST_F(PacingTest, NoFirstAdvertBeforeFiveMinutesOfPlay) {
    install();
    open_course(1);
    EXPECT_FALSE(complete(1));
    open_course(2);
    EXPECT_FALSE(complete(2));
    open_course(3);
    EXPECT_FALSE(complete(3));
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(ads->cadence().completions_since_automatic, 3);
    // The three completions are kept while play time is short. These 300 s fulfil the other
    // condition, but the advert still waits for the next results call.
    play(300);
    open_course(4);
    EXPECT_TRUE(complete(4));
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(ads->cadence().has_shown_level_ad);
    EXPECT_EQ(ads->cadence().completions_since_automatic, 0);
    EXPECT_EQ(ads->cadence().impressions.size(), 1u);
    // The same page gets one results call only.
    EXPECT_FALSE(complete(4));
}

TEST_F(PacingTest, NothingCountsForAnInvalidRunOrAnotherPage) {
    open_course(1);
    RunResult test_run;
    // The level matches the open course in all three results, so each is refused for its own
    // reason: an editor test, no elapsed time, or a page that is not the current scene.
    test_run.level = 1;
    test_run.elapsed = 5.0;
    test_run.editor_test = true;
    auto editor = ads->before_level_results(test_run, tree().current_scene());
    RunResult no_time;
    no_time.level = 1;
    auto untimed = ads->before_level_results(no_time, tree().current_scene());
    // Never added to the tree; it only has to be a different node from the current scene.
    engine::Node outside;
    RunResult fine;
    fine.level = 1;
    fine.elapsed = 5.0;
    auto elsewhere = ads->before_level_results(fine, &outside);
    EXPECT_FALSE(editor.result() || untimed.result() || elsewhere.result());
    EXPECT_EQ(ads->cadence().completions_since_automatic, 0);
}

TEST_F(PacingTest, RestartsCountAfterOneSecondOfPlayWhilePaused) {
    engine::Node *scene = open_course(1);
    tree().set_pause(true);
    ads->before_run_transition(scene, true);  // within the first second
    EXPECT_EQ(ads->cadence().restarts_since_automatic, 0);
    tree().set_pause(false);
    // Five pages each offer one valid restart, yet the count stops at 4, the number that makes an
    // advert due.
    for (int i = 0; i < 5; ++i) {
        scene = open_course(1);
        play(2);
        tree().set_pause(true);
        ads->before_run_transition(scene, true);
        ads->before_run_transition(scene, true);  // once per page
        tree().set_pause(false);
    }
    EXPECT_EQ(ads->cadence().restarts_since_automatic, 4);
    scene = open_course(1);
    play(2);
    ads->before_run_transition(scene, false);  // not paused: nothing
    tree().set_pause(true);
    // With no provider the task still finishes at once with false, so the way to the menu is not
    // held up.
    auto to_menu = ads->before_run_transition(scene, false);
    ASSERT_TRUE(to_menu.done());
    EXPECT_FALSE(to_menu.result());
    tree().set_pause(false);
}

// Opening the first course is no change. 1 to 2 and 2 back to 1 make two, so returning to an
// earlier course counts as well.
TEST_F(PacingTest, CourseChangesCountFromTheSecondCourse) {
    open_course(1);
    play(2);
    open_course(2);
    play(2);
    open_course(1);
    play(2);
    EXPECT_EQ(ads->cadence().level_changes_since_automatic, 2);
}

TEST_F(PacingTest, PublicationsAreCountedOnceAndPacedByTenMinutes) {
    install();
    engine::Node *scene = open_course(1);
    // Shown with almost no play time, as publications skip the five minute rule.
    auto first = ads->after_publication("level-a", scene);
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(first.result());
    auto again = ads->after_publication("level-a", scene);
    EXPECT_FALSE(again.result());
    // 300 s after the first advert is too soon for level-b; the second 300 s reach the ten minutes
    // for level-c.
    step(300.0);
    auto soon = ads->after_publication("level-b", scene);
    EXPECT_FALSE(soon.result());
    step(300.0);
    auto later = ads->after_publication("level-c", scene);
    EXPECT_TRUE(later.result());
    EXPECT_EQ(shows, 2);
    // The list holds at most 100 keys and drops the oldest, so a hundred new ones push out the
    // earlier keys and key-0 comes first.
    for (int i = 0; i < 100; ++i) ads->after_publication("key-" + std::to_string(i), scene);
    EXPECT_EQ(ads->cadence().publication_keys.size(), 100u);
    EXPECT_EQ(ads->cadence().publication_keys.front(), "key-0");
}

TEST_F(PacingTest, AFailedAdvertLeavesTheCountersDue) {
    install();
    fail = true;
    open_course(1);
    play(300);
    // Levels 2, 3 and 4 give one completion each, so the only request comes at level 4. It fails,
    // and the three completions stay for the next try.
    for (int level = 2; level <= 4; ++level) {
        open_course(level);
        complete(level);
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(ads->cadence().completions_since_automatic, 3);
    EXPECT_TRUE(ads->cadence().impressions.empty());
}

TEST_F(PacingTest, AnUnansweredAdvertEndsAfterItsTimeLimitOrWhenThePageLeaves) {
    install();
    hold = true;
    open_course(1);
    play(300);
    open_course(2);
    complete(2);
    open_course(3);
    complete(3);
    open_course(4);
    RunResult result;
    result.level = 4;
    result.elapsed = 3.0;
    auto task = ads->before_level_results(result, tree().current_scene());
    EXPECT_FALSE(task.done());
    EXPECT_TRUE(ads->is_request_pending());
    // The provider still reports an advert, but a pending request makes the service unavailable.
    EXPECT_FALSE(ads->is_available());
    tree().set_pause(true);
    // Run with the tree paused: the time limit must keep counting then, or an unanswered advert
    // would block the results for good.
    advance(InterstitialAds::REQUEST_TIMEOUT_SECONDS + 0.1);
    tree().set_pause(false);
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result());  // it was shown
    EXPECT_FALSE(ads->is_request_pending());
}

TEST_F(PacingTest, TheStateIsSavedPeriodicallyAndOnFocusLoss) {
    open_course(1);
    step(1.0);
    EXPECT_FALSE(engine::file_exists(InterstitialAds::SAVE_PATH));
    play(31);
    ASSERT_TRUE(engine::file_exists(InterstitialAds::SAVE_PATH));
    play(10);
    ads->notification(engine::NOTIFICATION_APPLICATION_FOCUS_OUT);
    engine::ConfigFile file;
    ASSERT_EQ(file.load(InterstitialAds::SAVE_PATH), engine::OK);
    const auto state = file.get_value("cadence", "state").as_dictionary();
    // 1 + 31 + 10 s. The last 10 come after the file was first seen, so the save on focus loss has
    // to include them.
    EXPECT_NEAR(state.at(engine::Variant("active_play_seconds")).as_real(), 42.0, 0.2);

    // A new run reads it back.
    auto *next = new InterstitialAds();
    next->set_name("Second");
    // The saved state is there as soon as the node has been added, without a step.
    root()->add_child(next);
    EXPECT_NEAR(next->cadence().active_play_seconds, 42.0, 0.2);
}

TEST_F(PacingTest, LeavingTheForegroundOrClosingSavesButTheGamePauseDoesNot) {
    open_course(1);
    struct Row {
        const char *name;
        std::function<void()> act;
        bool saves;
    };
    const std::vector<Row> rows = {
        {"focus lost", [&] { ads->notification(engine::NOTIFICATION_APPLICATION_FOCUS_OUT); },
         true},
        {"sent to the background",
         [&] { ads->notification(engine::NOTIFICATION_APPLICATION_PAUSED); }, true},
        {"close request", [&] { ads->notification(engine::NOTIFICATION_WM_CLOSE_REQUEST); }, true},
        {"in-game pause", [&] { tree().set_pause(true), step(1.0), tree().set_pause(false); },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the previous row's focus loss, and comes before the removal so that only
        // row.act() can bring the file back.
        ads->notification(engine::NOTIFICATION_APPLICATION_FOCUS_IN);
        engine::remove_file(InterstitialAds::SAVE_PATH);
        row.act();
        EXPECT_EQ(engine::file_exists(InterstitialAds::SAVE_PATH), row.saves);
    }
}

TEST_F(PacingTest, NoProviderNoAdvertButCountingGoesOn) {
    open_course(1);
    EXPECT_FALSE(ads->is_available());
    EXPECT_FALSE(complete(1));
    EXPECT_EQ(ads->cadence().completions_since_automatic, 1);
    // Too little time has passed for the periodic save, so the counted completion itself wrote the
    // file.
    EXPECT_TRUE(engine::file_exists(InterstitialAds::SAVE_PATH));
}

}  // namespace
}  // namespace velmora::test
