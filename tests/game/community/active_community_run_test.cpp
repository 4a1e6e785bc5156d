/*
 * Takes one ActiveCommunityRun through starting, timing, completing and leaving levels, with no
 * real scenes, service or wall clock. The run reaches its surroundings through Host callbacks; the
 * fixture answers them from its fields and records the requests in vectors. A test sets the
 * answers, calls the run and compares the records. The usual order is start, begin, advance,
 * complete, leave. One run serves a whole test, so tests that loop over cases reset the records
 * they compare and drop the level between rows.
 */
#include "game/community/active_community_run.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "community_levels.h"
#include "engine/resource/packed_scene.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"

namespace velmora::test {
namespace {

using ActiveRun = ActiveCommunityRun;

// The downloaded entry carries this id and the address below, and a vote is offered only when
// asked for with the same pair.
constexpr const char *SERVER_ID = "0123456789abcdef0123456789abcdef";
constexpr const char *API = "https://community.example";

// The run on a manual clock, with a host that records what the run asks of the service and
// answers what a test scripts.
class ActiveRunTest : public ::testing::Test {
protected:
    // One request for a page. The covered flag tells which of the two callbacks received it; a
    // direct switch has no title, so that stays empty.
    struct SceneChange {
        std::string path, title;
        bool covered = false;
    };
    // A finished time that was kept on the device instead of being queued, with the state that
    // says why.
    struct LocalTime {
        std::string level_id;
        std::int64_t milliseconds = 0;
        engine::Json state;
    };

    void SetUp() override {
        install_full_catalog();
        // The provider reads the player each time it is called, so a test signs in, signs out or
        // changes account by assigning that one field. An empty player means signed out.
        CreatorIdentity::set_play_games_provider([this] {
            if (player.empty()) return engine::Json{{"configured", true}, {"authenticated", false}};
            return engine::Json{{"configured", true},
                                {"authenticated", true},
                                {"display_name", "Ann"},
                                {"player_id", player}};
        });
    }
    // The provider is held outside the fixture and captures this, so it must be removed before the
    // fixture is destroyed.
    void TearDown() override { CreatorIdentity::set_play_games_provider(nullptr); }

    // The callbacks capture this and read the fields when called, not when the host is built. A
    // test can therefore change an answer in the middle of a run.
    ActiveRun::Host host() {
        // Designated initialisers have to follow the order in which Host declares its members.
        return {
            .now_msec = [this] { return now; },
            .verified_player = [this] { return player; },
            .online_access_allowed = [this] { return online; },
            .api_base_url = [this] { return api; },
            .change_scene =
                [this](const std::string &path) {
                    // Recorded before the answer is given, so a refused switch is in the list too.
                    scenes.push_back({path, "", false});
                    return direct_answer;
                },
            .change_covered_scene =
                [this](const std::string &path, const std::string &title, const std::string &) {
                    scenes.push_back({path, title, true});
                    return covered_answer;
                },
            .transition_busy = [this] { return busy; },
            .reload_scene =
                [this] {
                    ++reloads;
                    return engine::OK;
                },
            .prepared_scene =
                [this](const engine::Json &) {
                    // The scene may be null while ok is true: most tests leave it so and the level
                    // still starts. Only a false ok makes the start fail.
                    return ActiveRun::PreparedScene{
                        .ok = prepared_ok, .scene = prepared, .error = ""};
                },
            .create_starter =
                [](const std::string &) { return VelmoraLevelDefinition::create_empty("Starter"); },
            .new_draft_id = [] { return std::string("draft-1-nnnnnnnnnnnnnnnnnnnn"); },
            .library_entry = [this](const std::string &id) -> std::optional<LibraryEntry> {
                auto it = library.find(id);
                if (it == library.end()) return std::nullopt;
                return it->second;
            },
            .is_locked = [this](const std::string &id) { return locked.contains(id); },
            .load_draft =
                [this](const std::string &id) {
                    // A draft that doesn't exist comes back as an empty object, which the run has
                    // to turn into a file-not-found error.
                    auto it = drafts.find(id);
                    return it != drafts.end() ? it->second : engine::Json::object();
                },
            .save_draft =
                [this](const engine::Json &level) {
                    // The attempt is recorded even when the save is set to fail, so a test can
                    // tell a failed save from one that was not tried.
                    saved.push_back(level);
                    return save_ok;
                },
            .record_best_time =
                [this](const std::string &id, double seconds) {
                    best_times.push_back({id, seconds});
                    // The entry is updated as well, so the next completion is compared with the
                    // new best time.
                    library[id].best_time = seconds;
                },
            .queue_world_time = [this](const engine::Json &,
                                       double seconds) { queued.push_back(seconds); },
            .keep_local_world_time =
                [this](const std::string &id, std::int64_t milliseconds, engine::Json state) {
                    kept.push_back({id, milliseconds, std::move(state)});
                },
            .active_level_changed = [this](bool active) { changes.push_back(active); },
            .remember_browser_tab = [this](const std::string &tab) { tabs.push_back(tab); },
            .clear_editor_view = [this] { ++view_clears; },
        };
    }

    // The clock holds whole milliseconds, so the seconds are rounded: 1.5 moves it by 1500.
    void advance(double seconds) { now += std::llround(seconds * 1000.0); }

    // A server download in the library, as the download queue leaves it.
    engine::Json add_download(double best_time = -1.0) {
        LibraryEntry entry;
        entry.id = SERVER_ID;
        entry.level_id = SERVER_ID;
        entry.source = LibraryEntry::SOURCE_DOWNLOADED;
        entry.origin = "server";
        entry.api_url = API;
        entry.best_time = best_time;
        library[SERVER_ID] = entry;
        return complete_level("Cloud Path", SERVER_ID);
    }
    void play(const engine::Json &level) {
        // A failed assertion leaves only this helper: the run is not begun, but the calling test
        // goes on.
        ASSERT_EQ(run.start_community_level(level), engine::OK);
        run.begin();
    }

    // The start value has no meaning of its own; tests compare only the time between two readings.
    std::int64_t now = 5000;
    std::string player;
    bool online = true;
    std::string api = API;
    engine::Error direct_answer = engine::OK;
    engine::Error covered_answer = engine::OK;
    bool busy = false;
    bool prepared_ok = true;
    std::shared_ptr<engine::PackedScene> prepared;
    int reloads = 0;
    std::map<std::string, LibraryEntry> library;
    std::set<std::string> locked;
    std::map<std::string, engine::Json> drafts;
    bool save_ok = true;

    std::vector<SceneChange> scenes;
    std::vector<engine::Json> saved;
    std::vector<std::pair<std::string, double>> best_times;
    std::vector<double> queued;
    std::vector<LocalTime> kept;
    std::vector<bool> changes;
    std::vector<std::string> tabs;
    int view_clears = 0;

    // Declared last, so the fields its callbacks read are constructed before it and destroyed
    // after it.
    ActiveRun run{host()};
};

TEST_F(ActiveRunTest, StartingRefusesBadLevelsAndMissingScenesAndLeavesNothingActive) {
    engine::Json incomplete = complete_level();
    // Taking the objects out makes the level invalid while its scene could still be prepared, so
    // this error comes from the level alone.
    incomplete["objects"] = engine::Json::array();
    EXPECT_EQ(run.start_community_level(incomplete), engine::ERR_INVALID_DATA);
    prepared_ok = false;
    EXPECT_EQ(run.start_community_level(complete_level()), engine::ERR_FILE_CORRUPT);
    EXPECT_FALSE(run.has_active_level());
    EXPECT_TRUE(scenes.empty());
    // Both refusals come before the level is made active, so no listener hears of it.
    EXPECT_TRUE(changes.empty());
}

TEST_F(ActiveRunTest, AFailedSwitchLeavesNoActiveLevelBehind) {
    direct_answer = engine::ERR_CANT_OPEN;
    EXPECT_EQ(run.start_community_level(complete_level()), engine::ERR_CANT_OPEN);
    EXPECT_FALSE(run.has_active_level());
    // The level becomes active before the page is asked for, so a refused switch has to take it
    // back: first true, then false.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // A later solo run is not counted.
    run.begin();
    // With no active level begin() starts no clock, and the second that passes counts for nothing.
    advance(1.0);
    EXPECT_EQ(run.elapsed_seconds(), 0.0);
    EXPECT_FALSE(run.running());
}

TEST_F(ActiveRunTest, AStartedLevelIsActiveUntilLeft) {
    prepared = std::make_shared<engine::PackedScene>();
    ASSERT_EQ(run.start_community_level(complete_level("Cloud Path"),
                                        {{"return_library_tab", "elsewhere"}}),
              engine::OK);
    EXPECT_TRUE(run.has_active_level());
    EXPECT_EQ(run.source(), "community");
    // The tab asked for above is not a known one, so the run falls back to "community".
    EXPECT_EQ(run.entry()["return_library_tab"], "community");
    // A direct switch, not a covered one.
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].path, ActiveRun::RUNTIME_SCENE);
    EXPECT_FALSE(scenes[0].covered);
    EXPECT_EQ(run.take_prepared_scene(), prepared);
    // The prepared scene is handed over once; a second call gets null.
    EXPECT_EQ(run.take_prepared_scene(), nullptr);

    busy = true;
    // Leaving during a page transition is ignored: the level stays active and no page is
    // requested, so the count below is two and not three.
    run.leave();
    EXPECT_TRUE(run.has_active_level());
    busy = false;
    run.leave();
    EXPECT_FALSE(run.has_active_level());
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].path, ActiveRun::BROWSER_SCENE);
    EXPECT_TRUE(scenes[1].covered);
    EXPECT_EQ(tabs, (std::vector<std::string>{"community"}));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Where leaving goes, and what the editor and the browser find there.
TEST_F(ActiveRunTest, LeavingReturnsToWhereTheRunCameFrom) {
    struct Case {
        const char *name;
        bool editor_test;
        engine::Json options;
        const char *page;
        const char *title;
        std::vector<std::string> tabs;
        // Whether the editor still finds a level to restore after the run is left.
        bool restore_kept;
    };
    const Case cases[] = {
        {"community run",
         false,
         {{"return_library_tab", "downloaded"}},
         ActiveRun::BROWSER_SCENE,
         "COMMUNITY",
         {"downloaded"},
         false},
        {"test back to the editor",
         true,
         engine::Json::object(),
         ActiveRun::EDITOR_SCENE,
         "BACK TO WORKSHOP",
         {},
         true},
        {"test from the library",
         true,
         {{"return_to", "library"}, {"library_tab", "drafts"}},
         ActiveRun::BROWSER_SCENE,
         "COMMUNITY",
         {"drafts"},
         false},
    };
    for (const Case &c : cases) {
        scenes.clear();
        tabs.clear();
        if (c.editor_test) {
            ASSERT_EQ(run.test_editor_level(complete_level(), c.options), engine::OK) << c.name;
        } else {
            ASSERT_EQ(run.start_community_level(complete_level(), c.options), engine::OK) << c.name;
        }
        run.leave();
        ASSERT_EQ(scenes.size(), 2u) << c.name;
        EXPECT_EQ(scenes[1].path, c.page) << c.name;
        EXPECT_EQ(scenes[1].title, c.title) << c.name;
        EXPECT_EQ(tabs, c.tabs) << c.name;
        EXPECT_FALSE(run.has_active_level()) << c.name;
        // Taking the level also removes it, so nothing is carried into the next row.
        EXPECT_EQ(run.take_editor_restore_level().empty(), !c.restore_kept) << c.name;
    }
    // A refused scene change leaves the level active.
    covered_answer = engine::ERR_CANT_OPEN;
    ASSERT_EQ(run.start_community_level(complete_level()), engine::OK);
    run.leave();
    EXPECT_TRUE(run.has_active_level());
}

// The clock: (action, seconds stepped after it) rows, then the elapsed time at completion.
TEST_F(ActiveRunTest, TheRunClockCountsPlayedTimeOnly) {
    // Restart stands for begin(true), which sets the clock back; a plain second begin() leaves it
    // running.
    enum Action { Begin, Pause, Resume, Restart };
    struct Row {
        Action action;
        double then;
    };
    struct Case {
        const char *name;
        std::vector<Row> rows;
        double elapsed;
    };
    // In the row with two pauses the clock runs from 0 to 1, the second pause at 2 changes
    // nothing, the resume comes at 3 and completion at 4: 4 minus the 2 paused seconds gives 2. In
    // the last row the pause comes before the clock starts, so both seconds after the begin count.
    const std::vector<Case> cases = {
        {"plain", {{Begin, 2.0}}, 2.0},
        {"one pause", {{Begin, 2.0}, {Pause, 1.0}, {Resume, 1.0}}, 3.0},
        {"two pauses count from the first",
         {{Begin, 1.0}, {Pause, 1.0}, {Pause, 1.0}, {Resume, 1.0}},
         2.0},
        {"a resume without a pause", {{Begin, 1.0}, {Resume, 1.0}}, 2.0},
        {"completed while paused", {{Begin, 1.5}, {Pause, 4.0}}, 1.5},
        {"a second begin does not restart", {{Begin, 1.0}, {Begin, 1.0}}, 2.0},
        {"a forced begin restarts", {{Begin, 1.0}, {Restart, 1.0}}, 1.0},
        {"a pause before the begin is forgotten", {{Pause, 1.0}, {Begin, 1.0}, {Resume, 1.0}}, 2.0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run.start_community_level(complete_level()), engine::OK);
        for (const Row &row : c.rows) {
            if (row.action == Begin) run.begin();
            if (row.action == Restart) run.begin(true);
            if (row.action == Pause) run.pause();
            if (row.action == Resume) run.resume();
            // Time passes after the action, so the last row's seconds go by before complete(). In
            // "completed while paused" those 4 seconds are left out.
            advance(row.then);
        }
        const RunResult result = run.complete();
        EXPECT_DOUBLE_EQ(result.elapsed, c.elapsed) << c.name;
        EXPECT_TRUE(result.community) << c.name;
        EXPECT_FALSE(run.running()) << c.name;
        run.leave();
    }
}

TEST_F(ActiveRunTest, BestTimesGoToTheLibraryOnlyWhenImproved) {
    // No library entry: improved with its own time, nothing stored.
    play(complete_level("Loose"));
    advance(2.0);
    const RunResult loose = run.complete();
    EXPECT_TRUE(loose.improved);
    // With nothing to compare against, the run's own time is reported as the best.
    EXPECT_EQ(loose.best, loose.elapsed);
    EXPECT_TRUE(best_times.empty());

    play(add_download(1.0));
    advance(2.0);
    const RunResult slower = run.complete();
    EXPECT_FALSE(slower.improved);
    // A slower run reports the stored best time, not its own.
    EXPECT_DOUBLE_EQ(slower.best, 1.0);
    EXPECT_TRUE(best_times.empty());

    // A restart reloads the scene and keeps the level active, but the clock needs a new begin().
    ASSERT_EQ(run.restart(), engine::OK);
    EXPECT_EQ(reloads, 1);
    run.begin();
    advance(0.5);
    const RunResult faster = run.complete();
    EXPECT_TRUE(faster.improved);
    EXPECT_DOUBLE_EQ(faster.best, 0.5);
    // Holds only the faster run: 0.5 beats the stored 1.0, while the 2.0 before it was not
    // recorded.
    EXPECT_EQ(best_times, (std::vector<std::pair<std::string, double>>{{SERVER_ID, 0.5}}));
}

TEST_F(ActiveRunTest, ASecondCompletionCountsNothing) {
    player = "p1";
    play(add_download());
    advance(3.0);
    // Ends the run and stores everything there is to store: a best time, a queued world time and
    // the offer of a vote.
    run.complete();
    ASSERT_TRUE(run.offers_vote(SERVER_ID, API));
    ASSERT_EQ(best_times.size(), 1u);
    ASSERT_EQ(queued.size(), 1u);

    const RunResult again = run.complete();
    // No clock is running any more, so the result carries 0.001 seconds instead of the 3 from
    // before, and -1 for no best time. The counts below stay at one, so nothing is recorded twice.
    EXPECT_DOUBLE_EQ(again.elapsed, 0.001);
    EXPECT_EQ(again.best, -1.0);
    EXPECT_FALSE(again.improved);
    EXPECT_FALSE(run.offers_vote(SERVER_ID, API));
    EXPECT_EQ(best_times.size(), 1u);
    EXPECT_EQ(queued.size(), 1u);
    EXPECT_TRUE(kept.empty());
}

// The vote is offered for the level just completed, a server copy, while nothing else began.
TEST_F(ActiveRunTest, AVoteIsOfferedOnlyForACompletedServerCopyOnTheSameAddress) {
    // What happens between the completion and the question about the vote.
    enum After { Nothing, Restart, Begin, Leave };
    struct Case {
        const char *name;
        bool server_copy;
        After after;
        const char *asked_id;
        const char *asked_api;
        bool offered;
    };
    const Case cases[] = {
        {"completed", true, Nothing, SERVER_ID, API, true},
        {"another address", true, Nothing, SERVER_ID, "https://other.example", false},
        {"another level", true, Nothing, "fedcba9876543210fedcba9876543210", API, false},
        {"not a server copy", false, Nothing, SERVER_ID, API, false},
        {"restarted", true, Restart, SERVER_ID, API, false},
        {"begun again", true, Begin, SERVER_ID, API, false},
        {"left", true, Leave, SERVER_ID, API, false},
    };
    for (const Case &c : cases) {
        library.clear();
        engine::Json level = add_download();
        // Without an origin the entry no longer counts as a server copy, although its id and
        // address still match.
        if (!c.server_copy) library[SERVER_ID].origin.reset();
        play(level);
        advance(1.0);
        run.complete();
        if (c.after == Restart) run.restart();
        // Even a begin() without force withdraws the offer once the run has been completed.
        if (c.after == Begin) run.begin();
        if (c.after == Leave) run.leave();
        EXPECT_EQ(run.offers_vote(c.asked_id, c.asked_api), c.offered) << c.name;
        // Drops the level in rows that didn't leave it, so each row starts with none active.
        run.abandon();
    }
    // An editor test of the same id never takes a vote.
    library.clear();
    // The library holds a server copy under this id, so only the kind of run can be the reason for
    // the refusal.
    ASSERT_EQ(run.test_editor_level(add_download()), engine::OK);
    run.begin();
    advance(1.0);
    run.complete();
    EXPECT_FALSE(run.offers_vote(SERVER_ID, API));
}

// Who was signed in at the start, during and at the finish decides whether the time goes online.
TEST_F(ActiveRunTest, TheRunIdentityDecidesTheWorldTimeHandOff) {
    struct Case {
        const char *at_start;  // "" for signed out
        const char *during;    // seen while the run goes on (nullptr: no change noticed)
        const char *at_finish;
        const char *stage;  // nullptr: the time waits for upload
        bool needs_connection;
    };
    const Case cases[] = {
        {"p1", nullptr, "p1", nullptr, false},
        {"", nullptr, "p1", nullptr, false},  // a sign-in during the run counts for that player
        {"", "p1", "p1", nullptr, false},
        {"", nullptr, "", "run_identity", true},
        {"p1", nullptr, "", "run_identity_changed", true},
        {"p1", nullptr, "p2", "run_identity_changed", false},
        {"p1", "p2", "p1", "run_identity_changed", false},  // a change is not undone
    };
    // The entry is shared by the rows, so the 2.0 seconds stored by the first one stay there.
    // Later rows finish with the same time and are still handed on, which shows that the world
    // time does not wait for a new best time.
    engine::Json level = add_download();
    for (const Case &c : cases) {
        const std::string label =
            std::string(c.at_start) + " -> " + (c.during ? c.during : "") + " -> " + c.at_finish;
        queued.clear();
        kept.clear();
        // Set before play(), because the run takes note of the player when it starts.
        player = c.at_start;
        play(level);
        advance(1.0);
        if (c.during) {
            player = c.during;
            // A change during the run counts once it is observed here. In the last row p2 is seen
            // in the middle, so the time stays local although p1 is back at the finish.
            run.observe_identity();
        }
        advance(1.0);
        player = c.at_finish;
        run.complete();
        if (!c.stage) {
            // The two steps of one second add up to 2.0 seconds here and to 2000 milliseconds in
            // the local record below.
            EXPECT_EQ(queued, (std::vector<double>{2.0})) << label;
            EXPECT_TRUE(kept.empty()) << label;
        } else {
            EXPECT_TRUE(queued.empty()) << label;
            ASSERT_EQ(kept.size(), 1u) << label;
            EXPECT_EQ(kept[0].level_id, SERVER_ID) << label;
            EXPECT_EQ(kept[0].milliseconds, 2000) << label;
            EXPECT_EQ(kept[0].state.value("state", ""), "local_only") << label;
            EXPECT_EQ(kept[0].state.value("stage", ""), c.stage) << label;
            // True in the rows that finish signed out. When another player is signed in at the
            // finish, a connection would not help.
            EXPECT_EQ(kept[0].state.value("needs_connection", false), c.needs_connection) << label;
        }
        run.leave();
    }
}

TEST_F(ActiveRunTest, WithoutOnlineConsentTheRunCountsForNobodyOnline) {
    player = "p1";
    // A player is signed in, but without consent the run gets no identity and ends in the same
    // stage as a signed-out one.
    online = false;
    play(add_download());
    advance(1.0);
    run.complete();
    EXPECT_TRUE(queued.empty());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].state.value("stage", ""), "run_identity");
}

TEST_F(ActiveRunTest, EditorTestsRefuseInOrderAndChangeNothing) {
    engine::Json published = complete_level("Gone", "draft-1-pppppppppppppppppppp");
    locked.insert("draft-1-pppppppppppppppppppp");
    published["objects"] = engine::Json::array();  // invalid too: the lock is checked first
    // The copied start becomes the third object and gets an id of its own, so the level is refused
    // for having two starts and not for a repeated id.
    engine::Json two_starts = complete_level();
    two_starts["objects"].push_back(two_starts["objects"][0]);
    two_starts["objects"][2]["object_id"] = "s2";
    const double infinity = std::numeric_limits<double>::infinity();

    struct Case {
        const char *name;
        engine::Json level;
        engine::Json options;
        bool busy;
        engine::Error expected;
    };
    // The levels in the spawn rows are valid, so those refusals come from the position alone: it
    // needs exactly three finite numbers.
    const Case cases[] = {
        {"busy", complete_level(), engine::Json::object(), true, engine::ERR_BUSY},
        {"return to",
         complete_level(),
         {{"return_to", "menu"}},
         false,
         engine::ERR_INVALID_PARAMETER},
        {"published", published, engine::Json::object(), false, engine::ERR_UNAUTHORIZED},
        {"two starts", two_starts, engine::Json::object(), false, engine::ERR_INVALID_DATA},
        {"spawn of two",
         complete_level(),
         {{"spawn_position", {1, 2}}},
         false,
         engine::ERR_INVALID_DATA},
        {"spawn with text",
         complete_level(),
         {{"spawn_position", {1, "2", 3}}},
         false,
         engine::ERR_INVALID_DATA},
        {"spawn not finite",
         complete_level(),
         {{"spawn_position", {1, infinity, 3}}},
         false,
         engine::ERR_INVALID_DATA},
    };
    for (const Case &c : cases) {
        // Set per row, since a transition in progress refuses a test whatever its level holds.
        busy = c.busy;
        EXPECT_EQ(run.test_editor_level(c.level, c.options), c.expected) << c.name;
        EXPECT_FALSE(run.has_active_level()) << c.name;
        EXPECT_TRUE(scenes.empty()) << c.name;
    }
    busy = false;
    covered_answer = engine::ERR_CANT_OPEN;
    EXPECT_EQ(run.test_editor_level(complete_level()), engine::ERR_CANT_OPEN);
    EXPECT_FALSE(run.has_active_level());
    // Unlike a community start, an editor test announces its level only after the switch is
    // accepted, so a refusal leaves no true and false pair behind.
    EXPECT_TRUE(changes.empty());
}

TEST_F(ActiveRunTest, ASectionTestStartsAtItsSpawnAndKeepsTheMark) {
    // A spawn position turns the test into a section test, which starts there and not at the
    // level's own start.
    ASSERT_EQ(run.test_editor_level(complete_level(), {{"spawn_position", {1, 2, 3}}}), engine::OK);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].path, ActiveRun::RUNTIME_SCENE);
    EXPECT_EQ(scenes[0].title, "EDITOR TEST");
    EXPECT_TRUE(scenes[0].covered);
    EXPECT_EQ(run.test_spawn_position(), engine::Vector3(1, 2, 3));
    EXPECT_TRUE(run.returns_to_editor());
    run.begin();
    advance(1.0);
    const RunResult result = run.complete();
    EXPECT_TRUE(result.editor_test);
    EXPECT_TRUE(result.section_test);
    // Finishing from a chosen spawn doesn't show that the whole level can be completed, so the
    // mark is not given and no draft is saved.
    EXPECT_FALSE(result.test_passed);
    EXPECT_TRUE(saved.empty());
    // The default is true, so only a stored false passes this check; a missing mark would fail it.
    EXPECT_FALSE(run.take_editor_restore_level().value("test_passed", true));
    EXPECT_TRUE(run.take_editor_restore_level().empty());
}

// The mark a finished editor test leaves on the level the editor restores, and on the draft.
TEST_F(ActiveRunTest, TheTestMarkOfAFinishedEditorTest) {
    struct Case {
        const char *name;
        // The level already carries the mark before this test is run.
        bool own_mark;
        bool from_library;
        bool save_ok;
        bool passed;
        bool saved;
    };
    // A test from the library has to save the draft itself, and a failed save means no new mark. A
    // mark the level had before survives the failure. A test that goes back to the editor saves
    // nothing, since the level the editor restores carries the mark.
    const Case cases[] = {
        {"back to the editor", false, false, true, true, false},
        {"from the library", false, true, true, true, true},
        {"from the library, save failed", false, true, false, false, true},
        {"already passed, save failed", true, true, false, true, true},
    };
    for (const Case &c : cases) {
        saved.clear();
        save_ok = c.save_ok;
        engine::Json level = complete_level("Tested", "draft-1-tttttttttttttttttttt");
        if (c.own_mark) level["test_passed"] = true;
        engine::Json options =
            c.from_library ? engine::Json{{"return_to", "library"}} : engine::Json::object();
        ASSERT_EQ(run.test_editor_level(level, options), engine::OK) << c.name;
        EXPECT_EQ(run.returns_to_editor(), !c.from_library) << c.name;
        run.begin();
        advance(1.0);
        const RunResult result = run.complete();
        EXPECT_EQ(result.test_passed, c.passed) << c.name;
        EXPECT_EQ(result.return_to_editor, !c.from_library) << c.name;
        // Editor tests have no best time, so this stays at -1.
        EXPECT_EQ(result.best, -1.0) << c.name;
        ASSERT_EQ(saved.size(), c.saved ? 1u : 0u) << c.name;
        if (c.saved) {
            // The draft offered for saving carries the mark even in the rows where the save then
            // fails.
            EXPECT_EQ(saved[0]["test_passed"], true) << c.name;
        }
        // The default is the opposite of the expected value, so a missing mark fails the check in
        // either case.
        EXPECT_EQ(run.take_editor_restore_level().value("test_passed", !c.passed), c.passed)
            << c.name;
        run.abandon();
    }
}

TEST_F(ActiveRunTest, OnlyAnEditorTestWhosePageNeverArrivesIsDropped) {
    struct Case {
        const char *name;
        bool editor_test;
        const char *failed_page;
        bool still_active;
    };
    const Case cases[] = {
        {"test, runtime page", true, ActiveRun::RUNTIME_SCENE, false},
        {"test, another page", true, ActiveRun::EDITOR_SCENE, true},
        {"community run", false, ActiveRun::RUNTIME_SCENE, true},
    };
    for (const Case &c : cases) {
        if (c.editor_test) {
            ASSERT_EQ(run.test_editor_level(complete_level()), engine::OK) << c.name;
        } else {
            ASSERT_EQ(run.start_community_level(complete_level()), engine::OK) << c.name;
        }
        // Reports a page that was accepted but could not be shown. The level is dropped only if it
        // is an editor test and the failed page is the one it was to run in; a community run stays
        // active.
        run.scene_change_failed(c.failed_page);
        EXPECT_EQ(run.has_active_level(), c.still_active) << c.name;
        // The editor still on screen keeps what it restores.
        if (c.editor_test) {
            EXPECT_FALSE(run.take_editor_restore_level().empty()) << c.name;
        }
        run.abandon();
    }
}

TEST_F(ActiveRunTest, OpeningTheEditorHandsItTheLevelToRestore) {
    // The starter level gets a new draft id from the host before it is handed to the editor.
    ASSERT_EQ(run.open_new_editor("blank"), engine::OK);
    EXPECT_EQ(scenes.back().path, ActiveRun::EDITOR_SCENE);
    EXPECT_EQ(scenes.back().title, "WORKSHOP");
    const engine::Json fresh = run.take_editor_restore_level();
    EXPECT_EQ(fresh.value("title", ""), "Starter");
    EXPECT_EQ(fresh.value("level_id", ""), "draft-1-nnnnnnnnnnnnnnnnnnnn");
    // The stored editor view belongs to an earlier level, so a new one clears it.
    EXPECT_EQ(view_clears, 1);

    // The draft exists in the busy and locked rows too, so those errors are not due to a missing
    // file.
    drafts["draft-1-ssssssssssssssssssss"] =
        complete_level("Saved", "draft-1-ssssssssssssssssssss");
    struct Case {
        const char *name;
        const char *id;
        bool busy;
        bool locked;
        engine::Error expected;
    };
    const Case cases[] = {
        {"busy", "draft-1-ssssssssssssssssssss", true, false, engine::ERR_BUSY},
        {"locked", "draft-1-ssssssssssssssssssss", false, true, engine::ERR_UNAUTHORIZED},
        {"missing", "draft-1-missingmissingmissin", false, false, engine::ERR_FILE_NOT_FOUND},
        {"saved", "draft-1-ssssssssssssssssssss", false, false, engine::OK},
    };
    for (const Case &c : cases) {
        busy = c.busy;
        locked.clear();
        if (c.locked) locked.insert(c.id);
        scenes.clear();
        EXPECT_EQ(run.open_draft_in_editor(c.id), c.expected) << c.name;
        // A refused draft must not open the editor page, so only the last row asks for a scene.
        EXPECT_EQ(scenes.size(), c.expected == engine::OK ? 1u : 0u) << c.name;
    }
    // The saved row comes last, so its level is the one waiting for the editor.
    EXPECT_EQ(run.take_editor_restore_level()["title"], "Saved");
}

}  // namespace
}  // namespace velmora::test
