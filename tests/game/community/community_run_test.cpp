/*
 * Runs community levels through the service from start to finish and checks what each outcome
 * leaves behind: the active level, best times, vote eligibility, upload state and the draft's
 * passed mark. A run follows one path: a start call makes the level active, step() lets the direct
 * page switch happen, begin_active_run() starts the timing, advance() moves time on and
 * complete_active_run() returns the result. Scene loading, player identity and the prepared course
 * are replaced by lambdas that read fixture members, so a test changes its surroundings by
 * assigning to a member.
 */
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "community_fixture.h"
#include "engine/core/node.h"
#include "game/community/creator_identity.h"
#include "engine/io/unicode.h"
#include "game/core/privacy_settings.h"
#include "game/core/project_keys.h"

namespace velmora::test {
namespace {

using Service = CommunityLevelService;

// Adds a scene loader, a player identity and course hooks to the base fixture. The lambdas
// installed in SetUp capture this, so they read the members below at the time of each call.
class CommunityRunTest : public CommunityTest {
protected:
    static constexpr const char *SERVER_ID = "0123456789abcdef0123456789abcdef";

    // The loader, identity provider, privacy node and API address are in place before start(). The
    // course hooks come after it because they are set on the service.
    void SetUp() override {
        CommunityTest::SetUp();
        // Every scene path loads as an empty page unless a test says otherwise.
        tree().set_scene_loader([this](const std::string &path, std::unique_ptr<engine::Node> &scene) {
            // Recorded before the error check, so failed loads are listed too.
            loaded.push_back(path);
            if (scene_error != engine::OK) return scene_error;
            scene = std::make_unique<engine::Node>();
            // Gives the empty page the path it was asked for, so code that compares the current
            // page's reported path with a page constant sees a match.
            scene->set_scene_file_path(path);
            return engine::OK;
        });
        CreatorIdentity::set_play_games_provider([this] { return snapshot; });
        privacy = new PrivacySettings();
        root()->add_child(privacy);
        tree().services().add(privacy);
        tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                      engine::Variant(std::string("https://community.example")));
        start();
        // The cached-scene hook reports success with a null scene, so a level can start without
        // any course being built.
        service->set_course_hooks(
            {.get_cached_scene =
                 [this](const engine::Json &) {
                     return Service::PreparedScene{.ok = prepared_ok, .scene = nullptr, .error = ""};
                 },
             .remove_prepared_scenes = nullptr,
             .create_starter = nullptr,
             .forget_downloads = nullptr});
    }
    void TearDown() override {
        // The provider is set through a static call and its lambda holds this, so it has to be
        // cleared before the fixture goes away.
        CreatorIdentity::set_play_games_provider(nullptr);
        CommunityTest::TearDown();
    }

    // Only replaces the snapshot. The installed provider returns it on its next call, so a test
    // can change player between two runs without installing anything again.
    void sign_in(const std::string &player) {
        snapshot = {{"configured", true},
                    {"authenticated", true},
                    {"display_name", "Ann"},
                    {"player_id", player}};
    }
    void sign_out() { snapshot = {{"configured", true}, {"authenticated", false}}; }

    // A server download in the library, as the download queue leaves it.
    engine::Json add_download(double best_time = -1.0) {
        // Builds the library entry by hand and commits it together with the level. The api_url
        // equals the API_BASE_URL set in SetUp, and best_time lets a test plant a time to beat.
        engine::Json level = complete_level("Cloud Path", SERVER_ID);
        LibraryEntry entry = service->library().entry_from_level(
            level, service->storage().path(std::string("Downloaded/") + SERVER_ID + ".velmora"), "",
            LibraryEntry::SOURCE_DOWNLOADED);
        entry.origin = "server";
        entry.api_url = "https://community.example";
        entry.best_time = best_time;
        EXPECT_TRUE(service->library().commit_level(level, entry, nullptr).ok);
        return level;
    }

    // Starts the level and lets the switch to the runtime page happen.
    void play(const engine::Json &level) {
        // A failed ASSERT here returns from play() only; the calling test carries on after it.
        ASSERT_EQ(service->start_community_level(level), engine::OK);
        step();
        service->begin_active_run();
    }

    engine::Json snapshot = engine::Json::object();
    engine::Error scene_error = engine::OK;
    bool prepared_ok = true;
    std::vector<std::string> loaded;
    PrivacySettings *privacy = nullptr;
};

TEST_F(CommunityRunTest, AFailedSwitchLeavesNoActiveLevelBehind) {
    // Without a scene at the runtime path the switch fails at once.
    tree().set_scene_loader(nullptr);
    // The expected true, false order shows that the level becomes active first and is withdrawn
    // when the switch fails, with listeners told both times.
    std::vector<bool> changes;
    service->active_level_changed.connect([&](bool active) { changes.push_back(active); });
    EXPECT_NE(service->start_community_level(complete_level()), engine::OK);
    EXPECT_FALSE(service->has_active_level());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // A later solo run is not forwarded.
    service->begin_active_run();
    EXPECT_EQ(service->active_elapsed_seconds(), 0.0);
}

TEST(CommunityPages, PathsAreWholeResourcePathsAsTheEngineReportsThem) {
    // Pages and the music choice compare these with a loaded scene's reported path.
    for (std::string_view path :
         {Service::BROWSER_SCENE, Service::EDITOR_SCENE, Service::RUNTIME_SCENE}) {
        EXPECT_TRUE(path.starts_with("assets://Community/")) << path;
        EXPECT_TRUE(path.ends_with(".scn")) << path;
    }
}

TEST_F(CommunityRunTest, AStartedLevelIsActiveUntilLeft) {
    engine::Json level = complete_level("Cloud Path");
    // "elsewhere" is not kept as a return tab: the active entry holds "community" instead, and
    // leaving passes that same value to the browser page.
    ASSERT_EQ(service->start_community_level(level, {{"return_library_tab", "elsewhere"}}),
              engine::OK);
    EXPECT_TRUE(service->has_active_level());
    EXPECT_EQ(service->active_source(), "community");
    EXPECT_EQ(service->active_entry()["return_library_tab"], "community");
    EXPECT_TRUE(transition->requests.empty());  // a direct switch, not a covered one
    service->take_active_prepared_scene();
    EXPECT_EQ(service->take_active_prepared_scene(), nullptr);

    // A leave request during a running transition is refused and the level stays active. The
    // single request counted further down shows that the refused call was not queued for later.
    transition->busy = true;
    service->leave_active_level();
    EXPECT_TRUE(service->has_active_level());
    transition->busy = false;
    service->leave_active_level();
    EXPECT_FALSE(service->has_active_level());
    ASSERT_EQ(transition->requests.size(), 1u);
    EXPECT_EQ(transition->requests[0].path, Service::BROWSER_SCENE);
    EXPECT_EQ(service->get_meta("community_browser_tab").as_string(), "community");
}

TEST_F(CommunityRunTest, BestTimesAreStoredForLibraryLevelsOnly) {
    // No library entry: improved with its own time, nothing stored.
    play(complete_level("Loose"));
    advance(2.0);
    RunResult loose = service->complete_active_run();
    EXPECT_TRUE(loose.improved);
    EXPECT_EQ(loose.best, loose.elapsed);
    service->leave_active_level();

    // The planted best is 1.0, so a run of 2.0 seconds is no improvement and 1.0 is reported back.
    // After the restart a run of 0.5 beats it and becomes the stored time.
    play(add_download(1.0));
    advance(2.0);
    RunResult slower = service->complete_active_run();
    EXPECT_FALSE(slower.improved);
    EXPECT_DOUBLE_EQ(slower.best, 1.0);
    // A restart switches the page again, so it needs the same step() and begin_active_run() that
    // play() does.
    ASSERT_EQ(service->restart_active_level(), engine::OK);
    step();
    service->begin_active_run();
    advance(0.5);
    RunResult faster = service->complete_active_run();
    EXPECT_TRUE(faster.improved);
    EXPECT_NEAR(service->library_entry(SERVER_ID)->best_time, 0.5, 0.02);
    // Stored, not only remembered.
    restart();
    EXPECT_NEAR(service->library_entry(SERVER_ID)->best_time, 0.5, 0.02);
}

TEST_F(CommunityRunTest, ASecondCompletionCountsNothing) {
    sign_in("p1");
    play(add_download());
    advance(3.0);
    service->complete_active_run();
    ASSERT_TRUE(service->completed_level_vote_state(SERVER_ID)["eligible"].get<bool>());
    // Both values are copied between the two completions, so a difference later can only come from
    // the second one.
    const double best = service->library_entry(SERVER_ID)->best_time;
    const engine::Json state = service->get_world_time_sync_state(SERVER_ID);

    // No run was begun since the last completion. The result is therefore 0.001 elapsed with a
    // best of -1.0, not the 3 seconds again, and the vote earned by the first completion is
    // withdrawn.
    const RunResult again = service->complete_active_run();
    EXPECT_DOUBLE_EQ(again.elapsed, 0.001);
    EXPECT_EQ(again.best, -1.0);
    EXPECT_FALSE(again.improved);
    EXPECT_FALSE(service->completed_level_vote_state(SERVER_ID)["eligible"].get<bool>());
    EXPECT_EQ(service->library_entry(SERVER_ID)->best_time, best);
    EXPECT_EQ(service->get_world_time_sync_state(SERVER_ID), state);
}

TEST_F(CommunityRunTest, RestartingWithdrawsTheVoteOfThePreviousCompletion) {
    play(add_download());
    advance(1.0);
    service->complete_active_run();
    EXPECT_TRUE(service->completed_level_vote_state(SERVER_ID)["eligible"].get<bool>());
    // The vote goes with the restart call itself, before step() or a new begin_active_run().
    service->restart_active_level();
    EXPECT_FALSE(service->completed_level_vote_state(SERVER_ID)["eligible"].get<bool>());
}

// The run hands a finished time to the world-time uploader, or keeps it on the device.
TEST_F(CommunityRunTest, AFinishedTimeWaitsForUploadOrStaysOnTheDevice) {
    engine::Json level = add_download();
    sign_in("p1");
    play(level);
    advance(2.0);
    service->complete_active_run();
    engine::Json state = service->get_world_time_sync_state(SERVER_ID);
    EXPECT_EQ(state.value("state", ""), "pending");
    EXPECT_EQ(state.value("stage", ""), "queued");
    service->leave_active_level();

    // The same level is finished again without a player. Its state changes from pending to
    // local_only, and the time is kept in milliseconds: 2.0 seconds gives about 2000.
    sign_out();
    play(level);
    advance(2.0);
    service->complete_active_run();
    state = service->get_world_time_sync_state(SERVER_ID);
    EXPECT_EQ(state.value("state", ""), "local_only");
    EXPECT_EQ(state.value("stage", ""), "run_identity");
    EXPECT_TRUE(state.value("needs_connection", false));
    EXPECT_NEAR(state.value("milliseconds", 0), 2000, 20);
}

TEST_F(CommunityRunTest, AFullTestFromTheLibrarySavesTheDraftAsPassed) {
    engine::Json level = complete_level("Tested", "draft-1-tttttttttttttttttttt");
    ASSERT_TRUE(service->save_draft(level).ok);
    // With return_to set to "library" the run does not lead back to the editor, which both the
    // service and the later result must report.
    ASSERT_EQ(service->test_editor_level(level, {{"return_to", "library"}}), engine::OK);
    EXPECT_FALSE(service->active_returns_to_editor());
    service->begin_active_run();
    advance(1.0);
    const RunResult result = service->complete_active_run();
    EXPECT_TRUE(result.test_passed);
    EXPECT_FALSE(result.return_to_editor);
    // The passed mark has to reach both places: the saved draft and its library entry.
    EXPECT_TRUE(service->load_draft("draft-1-tttttttttttttttttttt")["test_passed"]);
    EXPECT_TRUE(service->library_entry("draft-1-tttttttttttttttttttt")->test_passed);
}

TEST_F(CommunityRunTest, AFailedSaveAfterATestReportsThePreviousMark) {
    engine::Json level = complete_level("Tested", "draft-1-uuuuuuuuuuuuuuuuuuuu");
    ASSERT_TRUE(service->save_draft(level).ok);
    const std::string before = read("Drafts/draft-1-uuuuuuuuuuuuuuuuuuuu.velmora");
    ASSERT_EQ(service->test_editor_level(level, {{"return_to", "library"}}), engine::OK);
    service->begin_active_run();
    advance(1.0);
    // Armed only now, so the renames made while saving the draft and starting the test are not
    // counted and the failure falls on the save made at completion.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 1);
    const RunResult result = service->complete_active_run();
    EXPECT_FALSE(result.test_passed);
    // The draft file must be unchanged byte for byte, so a failed save leaves the earlier draft
    // whole.
    EXPECT_EQ(read("Drafts/draft-1-uuuuuuuuuuuuuuuuuuuu.velmora"), before);
}

TEST_F(CommunityRunTest, ATestWhosePageNeverArrivesIsNoLongerActive) {
    ASSERT_EQ(service->test_editor_level(complete_level()), engine::OK);
    ASSERT_TRUE(service->has_active_level());
    // Emitted by hand to stand for a failed load of the runtime page. It ends the active level but
    // leaves the editor's restore level in place.
    transition->transition_failed.emit(Service::RUNTIME_SCENE, "The page could not be loaded.");
    EXPECT_FALSE(service->has_active_level());
    // The editor still on screen keeps what it restores.
    EXPECT_FALSE(service->editor_restore_level().empty());
}

TEST_F(CommunityRunTest, OpeningTheEditor) {
    // With every hook empty, opening a new editor must still yield a level with a freshly
    // generated id.
    service->set_course_hooks({.get_cached_scene = nullptr,
                               .remove_prepared_scenes = nullptr,
                               .create_starter = nullptr,
                               .forget_downloads = nullptr});
    ASSERT_EQ(service->open_new_editor(), engine::OK);
    EXPECT_EQ(transition->requests.back().path, Service::EDITOR_SCENE);
    engine::Json fresh = service->editor_restore_level();
    EXPECT_TRUE(engine::matches_pattern(fresh.value("level_id", ""), "draft-[0-9]+-[0-9a-f]{20}"));

    EXPECT_EQ(service->open_draft_in_editor("draft-1-missingmissingmissin"), engine::ERR_FILE_NOT_FOUND);
    // The letter s is not a hex digit, so this id cannot clash with a generated one, which ends in
    // 20 hex digits.
    engine::Json level = complete_level("Saved", "draft-1-ssssssssssssssssssss");
    ASSERT_TRUE(service->save_draft(level).ok);
    ASSERT_EQ(service->open_draft_in_editor("draft-1-ssssssssssssssssssss"), engine::OK);
    EXPECT_EQ(service->editor_restore_level()["title"], "Saved");
    // The same draft opened a moment ago, so the refusal that follows comes from the pending
    // publication and not from a missing file.
    ASSERT_TRUE(
        service->publications().store("draft-1-ssssssssssssssssssss", {{"state", "pending"}}));
    EXPECT_EQ(service->open_draft_in_editor("draft-1-ssssssssssssssssssss"), engine::ERR_UNAUTHORIZED);
}

}  // namespace
}  // namespace velmora::test
