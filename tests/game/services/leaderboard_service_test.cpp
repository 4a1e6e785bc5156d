/*
 * Runs a LeaderboardService in a scene tree with a fake native plugin and checks which finished
 * runs are stored, sent and tried again. Times enter through the level manager or from a records
 * file saved beforehand, and leave as submit_leaderboard_score calls that the plugin records.
 * Board ids come from a cfg table or from a json table that takes its place, so the tests write
 * these files before they start the service. One submission is open at a time, and a test answers
 * it by hand before it expects the next.
 */
#include <gtest/gtest.h>

#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "game/core/level_manager.h"
#include "game/services/leaderboard_service.h"
#include "services_fixture.h"

namespace velmora::test {
namespace {

using engine::Variant;
using Args = engine::NativePlugin::Args;

constexpr const char *CFG = "userdata://addon/services.cfg";
constexpr const char *JSON = "userdata://addon/leaderboards.json";

// Adds a level manager and the service under test to the shared services fixture. The level
// manager exists from SetUp() on, while each test starts the service itself, once its files are in
// place.
class LeaderboardTest : public ServicesTest {
protected:
    // The base comes first because root() and tree() are used right after it. The folder holds
    // both board tables, so it is made before a test saves one.
    void SetUp() override {
        ServicesTest::SetUp();
        levels = root()->create_child<LevelManager>("LevelManager");
        tree().services().add(levels);
        engine::make_folder("userdata://addon");
    }

    // Only the key is padded: level 3 gives key "level_03" with the id "board-3", which is why the
    // expected ids below have no leading zero.
    static void write_boards(bool with_full_game = true) {
        engine::ConfigFile file;
        if (with_full_game) file.set_value("leaderboards", "full_game", "board-full");
        for (int level = 1; level <= 37; ++level) {
            char key[24];
            std::snprintf(key, sizeof key, "level_%02d", level);
            file.set_value("leaderboards", key, "board-" + std::to_string(level));
        }
        // ASSERT_EQ leaves only this helper when it fails; the calling test is marked as failed
        // but runs on.
        ASSERT_EQ(file.save(CFG), engine::OK);
    }

    // The table paths are set before the node enters the tree, so it never starts with other ones.
    // Can be called again after service->free(), which is how a test makes the tables be read
    // anew.
    LeaderboardService *start_service() {
        service = new LeaderboardService();
        service->set_board_files(CFG, JSON);
        root()->add_child(service);
        tree().services().add(service);
        step();
        return service;
    }

    // A signed-in player with leaderboards on the native side.
    void start_signed_in(const std::string &player = "p1") {
        // Plugin and player are in place before start(), so the service comes up with the player
        // already signed in and can submit stored times at once.
        use_plugin();
        sign_in(player);
        start();
        start_service();
    }

    // The list is cumulative: an answered request stays in it, so tests compare totals and find
    // the newest call at the back. It is a copy, which later calls do not change.
    std::vector<FakeNativeServices::Call> submissions() const {
        return plugin->calls_of("submit_leaderboard_score");
    }
    // Answers the newest submission. The service matches an answer by request id, the third
    // argument of the call, so that id is sent back as the first value of the result.
    void answer_last(bool ok) {
        const auto calls = submissions();
        ASSERT_FALSE(calls.empty());
        plugin->emit("leaderboard_score_result",
                     {calls.back().args.at(2), ok, ok ? "" : "refused"});
        // The steps let the service take in the answer and send the next waiting time, which the
        // tests look for right after this helper.
        step(), step();
    }

    LevelManager *levels = nullptr;
    // Not to be used after service->free() until start_service() has stored the new node here.
    LeaderboardService *service = nullptr;
};

TEST_F(LeaderboardTest, WithoutThePluginNothingIsAvailableAndNothingIsWritten) {
    // The table is complete, so the absent plugin is the only thing that can make the service
    // unavailable.
    write_boards();
    start();
    start_service();
    EXPECT_FALSE(service->available());
    EXPECT_FALSE(service->connected());
    EXPECT_FALSE(service->can_open_rankings());
    EXPECT_EQ(service->status_text(),
              "World rankings are not available yet. Your best times are saved on this device.");
    levels->solo_run_completed.emit(1, 30.0, "p1");
    EXPECT_FALSE(engine::file_exists(LeaderboardService::RECORDS_PATH));
    auto top = service->get_top_times(1);
    // The refusal has to be there without a step in between; result() is read only once done()
    // holds.
    ASSERT_TRUE(top.done());
    EXPECT_EQ(top.result().error,
              "This leaderboard is not available yet. Your personal best is saved on this device.");
    std::vector<std::string> notices;
    service->notice.connect([&](std::string n) { notices.push_back(n); });
    // Although a level is named, the notice is the general text and not the one about a single
    // leaderboard that get_top_times() gives.
    service->show_world_rankings(3);
    EXPECT_EQ(
        notices,
        (std::vector<std::string>{
            "World rankings are not available yet. Your best times are saved on this device."}));
}

TEST_F(LeaderboardTest, TheBoardTableTrimsAndTheJsonReplacesIt) {
    engine::ConfigFile file;
    file.set_value("leaderboards", "full_game", "board-full");
    // Blanks and tabs around an id are cut off. An id that is empty, like that of level 8, leaves
    // its board unavailable, and 38 lies past the last level, 37.
    file.set_value("leaderboards", "level_07", "  board-7 \t");
    file.set_value("leaderboards", "level_08", "");
    ASSERT_EQ(file.save(CFG), engine::OK);
    start_signed_in();
    EXPECT_EQ(service->board_id(0), "board-full");
    EXPECT_EQ(service->board_id(7), "board-7");
    EXPECT_TRUE(service->available(7));
    EXPECT_FALSE(service->available(8));
    EXPECT_FALSE(service->available(38));
    EXPECT_TRUE(service->available());
    // Frees the node before start_service() overwrites the pointer; the next service reads the
    // tables afresh.
    service->free();

    ASSERT_EQ(engine::write_file(JSON, R"({"level_02":" j-2 "})"), engine::OK);
    start_service();
    EXPECT_EQ(service->board_id(0), "");  // no "full_game" in the json, whatever the cfg says
    EXPECT_EQ(service->board_id(7), "");
    EXPECT_EQ(service->board_id(2), "j-2");
    service->free();

    // This is valid JSON but no object, so it does not count as a table and the cfg is used again.
    ASSERT_EQ(engine::write_file(JSON, R"(["not", "an object"])"), engine::OK);
    start_service();
    EXPECT_EQ(service->board_id(7), "board-7");
}

// One bad value costs only itself: the good entries in the same section and file are kept.
TEST_F(LeaderboardTest, TheRecordsFileIsReadValueByValue) {
    const std::string owner = engine::sha256_hex("p1");
    std::string upper = engine::sha256_hex("p2");
    // The cast is needed because toupper is undefined for negative char values. An upper-case
    // section name is accepted, and its owner appears in lower case among the expected records.
    for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    engine::ConfigFile file;
    file.set_value(owner, "1", 61000);
    file.set_value(owner, "2", 1000000000000);  // out of range
    file.set_value(owner, "3", 12.5);           // not a whole number
    // Text is refused even when it spells a number, and 38 on the next line is refused because the
    // levels end at 37.
    file.set_value(owner, "4", "900");
    file.set_value(owner, "38", 900);
    file.set_value(upper, "5", 5000);
    file.set_value(owner.substr(1), "1", 100);  // 63 characters
    // Zero is no time. As it is the only entry of p3, this owner is absent from the result instead
    // of having an empty map.
    file.set_value(engine::sha256_hex("p3"), "2", 0);
    ASSERT_EQ(file.save(LeaderboardService::RECORDS_PATH), engine::OK);
    write_boards();
    start_signed_in();
    const LeaderboardService::Records expected = {
        {owner, {{1, 61000}}},
        {engine::sha256_hex("p2"), {{5, 5000}}},
    };
    EXPECT_EQ(service->owned_records(), expected);
}

TEST_F(LeaderboardTest, ADamagedRecordsFileIsMovedAsideBeforeItCouldBeOverwritten) {
    const std::string damaged = "[" + engine::sha256_hex("p2") + "]\n1=oops\x01[";
    ASSERT_EQ(engine::write_file(LeaderboardService::RECORDS_PATH, damaged), engine::OK);
    write_boards();
    start_signed_in();
    // Storing this run writes to the same path, which would destroy the damaged bytes had they not
    // been moved to the ".corrupt" name.
    levels->solo_run_completed.emit(3, 40.0, "p1");
    const auto kept = engine::read_file(std::string(LeaderboardService::RECORDS_PATH) + ".corrupt");
    EXPECT_EQ(kept.bytes, damaged);
    EXPECT_TRUE(engine::file_exists(LeaderboardService::RECORDS_PATH));
}

TEST_F(LeaderboardTest, ASignedInImprovementIsStoredPerPlayerAndSubmitted) {
    write_boards();
    start_signed_in();
    // 40.0005 s is 40000.5 ms and is stored as 40001. The later run of 40.001 s gives 40001 as
    // well, and an equal time is no improvement.
    levels->solo_run_completed.emit(3, 40.0005, "p1");
    const std::string owner = engine::sha256_hex("p1");
    EXPECT_EQ(service->owned_records().at(owner).at(3), 40001);
    engine::ConfigFile file;
    ASSERT_EQ(file.load(LeaderboardService::RECORDS_PATH), engine::OK);
    EXPECT_EQ(file.get_value(owner, "3"), Variant(40001));
    ASSERT_EQ(submissions().size(), 1u);
    // The arguments are the board id, the milliseconds as text, the request id and the player.
    // This being the first request, its id is 1.
    EXPECT_EQ(submissions()[0].args,
              (Args{Variant("board-3"), Variant("40001"), Variant(1), Variant("p1")}));

    // Not better, someone else's run, no player: nothing.
    levels->solo_run_completed.emit(3, 40.001, "p1");
    levels->solo_run_completed.emit(4, 10.0, "p2");
    levels->solo_run_completed.emit(4, 10.0, "");
    // Still only level 3: the two runs on level 4 belonged to p2 and to nobody, so nothing is
    // stored under the signed-in player.
    EXPECT_EQ(service->owned_records().at(owner).size(), 1u);

    // An improvement while a submission is in flight waits for its answer.
    levels->solo_run_completed.emit(5, 20.0, "p1");
    EXPECT_EQ(submissions().size(), 1u);
    std::vector<int> finished;
    service->world_time_submission_finished.connect([&](int board, engine::Json result) {
        finished.push_back(board);
        EXPECT_EQ(result, (engine::Json{{"ok", true}, {"milliseconds", 40001}}));
    });
    // One answer does two things: it reports board 3 as finished with the time that was sent, and
    // it lets the waiting time of level 5 go out.
    answer_last(true);
    EXPECT_EQ(finished, (std::vector<int>{3}));
    ASSERT_EQ(submissions().size(), 2u);
    EXPECT_EQ(submissions()[1].args.at(0), Variant("board-5"));
}

TEST_F(LeaderboardTest, ARunFinishedOnTheCourseTableReachesTheBoard) {
    write_boards();
    start_signed_in();
    auto *scene = new engine::Node();
    // The scene path tells the level manager which level is being played: entry 6 of the table
    // leads to level 6 and so to "board-6".
    scene->set_scene_file_path(std::string(LevelManager::LEVEL_SCENE_PATHS[6]));
    root()->add_child(scene);
    tree().set_current_scene(scene);
    levels->begin_current_level_run(true);
    advance(12.0);
    // No player is passed here, so the level manager itself has to report the run under the
    // signed-in one.
    levels->complete_current_level();
    const auto owned = service->owned_records().at(engine::sha256_hex("p1"));
    ASSERT_EQ(owned.count(6), 1u);
    // The run is timed while the tree advances, so the result may differ slightly from 12 s.
    EXPECT_NEAR(double(owned.at(6)), 12000.0, 50.0);
    ASSERT_EQ(submissions().size(), 1u);
    EXPECT_EQ(submissions()[0].args.at(0), Variant("board-6"));
}

TEST_F(LeaderboardTest, TheFullGameGoesFirstOnlyWithAllCourses) {
    const std::string owner = engine::sha256_hex("p1");
    engine::ConfigFile file;
    std::int64_t sum = 0;
    for (int level = 1; level <= 37; ++level) {
        // Level 1 gets 1001 ms and level 37 gets 1037 ms. The total is 37 * 1000 + 703 = 37703,
        // which is the time expected on the full-game board.
        file.set_value(owner, std::to_string(level), 1000 + level);
        sum += 1000 + level;
    }
    ASSERT_EQ(file.save(LeaderboardService::RECORDS_PATH), engine::OK);
    write_boards();
    start_signed_in();
    // No run was played: starting with stored records is enough to send the first one.
    ASSERT_EQ(submissions().size(), 1u);
    EXPECT_EQ(submissions()[0].args.at(0), Variant("board-full"));
    EXPECT_EQ(submissions()[0].args.at(1), Variant(std::to_string(sum)));
    answer_last(true);
    EXPECT_EQ(submissions().back().args.at(0), Variant("board-1"));
}

TEST_F(LeaderboardTest, WithACourseMissingTheCoursesGoInOrder) {
    const std::string owner = engine::sha256_hex("p1");
    engine::ConfigFile file;
    // Saved out of order on purpose. The boards must follow the level number; sorted as text, "30"
    // would come before "9".
    for (int level : {9, 2, 30}) file.set_value(owner, std::to_string(level), 5000);
    ASSERT_EQ(file.save(LeaderboardService::RECORDS_PATH), engine::OK);
    write_boards();
    start_signed_in();
    // Each answer releases one more submission, so three answers are needed to get through the
    // three levels.
    answer_last(true);
    answer_last(true);
    answer_last(true);
    std::vector<std::string> boards;
    for (const auto &call : submissions()) boards.push_back(call.args.at(0).as_string());
    EXPECT_EQ(boards, (std::vector<std::string>{"board-2", "board-9", "board-30"}));
    // Accepted values are not sent again in this run.
    service->sync_pending_times();
    EXPECT_EQ(submissions().size(), 3u);
}

TEST_F(LeaderboardTest, AnUnansweredOrRefusedSubmissionWaitsForItsRetryGate) {
    write_boards();
    start_signed_in();
    levels->solo_run_completed.emit(1, 10.0, "p1");
    levels->solo_run_completed.emit(2, 10.0, "p1");
    ASSERT_EQ(submissions().size(), 1u);
    // The deadline passes just after the first timer run; the next run drops the request.
    advance(31.0);
    EXPECT_EQ(submissions().size(), 1u);
    advance(30.0);
    // After 61 s the first request is dropped. Board 1 would come first by number, so sending
    // board 2 shows that board 1 is held back by its gate.
    ASSERT_EQ(submissions().size(), 2u);
    EXPECT_EQ(submissions()[1].args.at(0), Variant("board-2"));
    answer_last(false);  // refused: board 2 gated as well
    EXPECT_EQ(submissions().size(), 2u);
    service->sync_pending_times();  // lifts the signed-in player's gates at once
    ASSERT_EQ(submissions().size(), 3u);
    EXPECT_EQ(submissions()[2].args.at(0), Variant("board-1"));
    // A late answer for the dropped first request is ignored.
    plugin->emit("leaderboard_score_result", {1, true, ""});
    step(), step();
    // The open submission is the third one. An answer with id 1 does not match it and must not end
    // it.
    EXPECT_TRUE(service->is_submission_pending());
}

TEST_F(LeaderboardTest, DeviceBestTimes) {
    write_boards();
    start_signed_in();
    EXPECT_EQ(service->completed_count(), 0);
    // -1 stands for "no total" as long as one course lacks a time; 36 finished courses are still
    // not enough.
    EXPECT_EQ(service->full_game_seconds(), -1.0);
    double expected = 0.0;
    for (int level = 1; level <= 36; ++level) {
        levels->complete_level(level, 10.0 + level / 1000.0);
        expected += 10.0 + level / 1000.0;
    }
    EXPECT_EQ(service->completed_count(), 36);
    EXPECT_EQ(service->full_game_seconds(), -1.0);
    levels->complete_level(37, 20.0);
    expected += 20.0;
    EXPECT_EQ(service->completed_count(), 37);
    // The times are added as floating-point numbers, so the sum, about 380.666 s, is compared with
    // a tiny tolerance.
    EXPECT_NEAR(service->full_game_seconds(), expected, 1e-9);
    EXPECT_EQ(service->milliseconds_for(37), 20000);
    EXPECT_EQ(service->milliseconds_for(38), -1);
}

// Facts are changed one after another while earlier ones still hold, so each text also shows which
// reason wins when several apply.
TEST_F(LeaderboardTest, StatusTextPrecedence) {
    write_boards();
    start_signed_in();
    EXPECT_EQ(service->status_text(), "Google Play Games connected. Lower times rank higher.");
    plugin->set_answer("is_player_authenticated", false);
    EXPECT_EQ(service->status_text(),
              "Connect Google Play Games to compare your times with players worldwide.");
    // The player is still not signed in, yet the offline text replaces the invitation to connect.
    privacy->set_online_enabled(false);
    EXPECT_EQ(service->status_text(),
              "Solo, level creation and your personal best times work offline.");
    privacy->set_online_enabled(true);
    plugin->set_answer("is_sign_in_in_progress", true);
    EXPECT_EQ(service->status_text(),
              "Connecting to Google Play Games… Your best times are saved on this device.");
    plugin->set_answer("is_sign_in_in_progress", false);
    engine::ConfigFile protected_profile;
    protected_profile.set_value("privacy", "protected_profile", true);
    // Online play is off here too, so the result proves that the protected profile is named before
    // the plain offline choice.
    protected_profile.set_value("privacy", "online_enabled", false);
    protected_profile.set_value("privacy", "ads_enabled", true);
    protected_profile.set_value("privacy", "service_model_version",
                                PrivacySettings::SERVICE_MODEL_VERSION);
    ASSERT_EQ(protected_profile.save(PrivacySettings::SAVE_PATH), engine::OK);
    privacy->load_settings();
    EXPECT_EQ(service->status_text(),
              "This profile uses offline play. Online services and advertising are disabled.");
}

TEST_F(LeaderboardTest, RankingsHeldBackByPrivacyAskForThePanel) {
    write_boards();
    start_signed_in();
    std::vector<int> asked;
    service->privacy_access_requested.connect([&](int level) { asked.push_back(level); });
    privacy->set_online_enabled(false);
    service->show_world_rankings(4);
    privacy->set_online_enabled(true);
    plugin->set_answer("is_player_authenticated", false);
    service->show_world_rankings(-1);
    // Both causes, online play switched off and nobody signed in, hand on the level as it was
    // asked for, including -1.
    EXPECT_EQ(asked, (std::vector<int>{4, -1}));
    plugin->set_answer("is_player_authenticated", true);
    service->show_world_rankings(4);
    service->show_world_rankings(-1);
    const auto shown = plugin->calls_of("show_leaderboard");
    // Only the last two requests reach the plugin. Level 4 is turned into its board id, while -1
    // names no level and is passed as an empty id.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].args, (Args{Variant("board-4")}));
    EXPECT_EQ(shown[1].args, (Args{Variant("")}));
}

}  // namespace
}  // namespace velmora::test
