// The download queue through the service's facade, against the local community server on
// loopback, on the manual clock, with a preparer that stores its scene at once.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/core/node_3d.h"
#include "engine/io/sha256.h"
#include "engine/resource/resource_loader.h"
#include "game/community/community_download_queue.h"
#include "game/community/download_transport.h"
#include "game/core/level_manager.h"
#include "game/core/project_keys.h"
#include "game/play/ball.h"
#include "support/assets_without_course_scenes.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;

// Stores a scene and a manifest file at its first frame, or when told.
class FakePreparer final : public DownloadPreparer {
public:
    // Static because the queue makes its preparers through the factory and the tests hold no
    // pointer to them. It counts begin() calls over all instances and goes on counting across
    // restart_game(); only SetUp puts it back to zero.
    static inline int begun = 0;
    // While true, no preparer finishes its work, but a cancelled one still ends, since _process
    // looks at the cancellation first.
    static inline bool hold = false;
    static inline bool interactive = false;  // the priority last asked for

    // Only notes the level and switches processing on. The files and the signals come from
    // _process, so no listener hears `completed` from inside this call.
    void begin(const engine::Json &level, const std::string &fingerprint) override {
        ++begun;
        _level_id = level.value("level_id", "");
        _fingerprint = fingerprint;
        set_process(true);
    }
    void set_suspended(bool value) override { _suspended = value; }
    void set_interactive_priority(bool value) override { interactive = value; }
    // Sets a flag and nothing more: the `completed` signal that reports the cancellation is sent
    // by the next _process.
    void cancel() override { _cancelled = true; }

protected:
    // Cancellation is tested before suspension and `hold`, so that a paused preparer can still be
    // ended. Both endings switch processing off before they emit, which keeps it to one
    // `completed` for each begin().
    void _process(double) override {
        if (_cancelled) {
            set_process(false);
            completed.emit({{"ok", false}, {"cancelled", true}});
            return;
        }
        if (_suspended || hold) return;
        set_process(false);
        // The file names come from the level id alone, so preparing the same level again writes
        // over the same pair. The "scene" is just the fingerprint text, enough for checks that the
        // file exists but not a scene that could be loaded.
        const std::string base = "userdata://CommunityLevels/PreparedScenes/" + _level_id;
        engine::make_folder("userdata://CommunityLevels/PreparedScenes");
        engine::write_file(base + ".scn", _fingerprint);
        engine::write_file(base + ".json", "{}");
        progress.emit(0.5);
        completed.emit({{"ok", true},
                        {"stored", true},
                        {"error", ""},
                        {"scene_path", base + ".scn"},
                        {"manifest_path", base + ".json"}});
    }

private:
    std::string _level_id, _fingerprint;
    bool _suspended = false, _cancelled = false;
};

// Runs the queue with FakePreparer in place of a real one. Tests move time on by frames and the
// manual clock, and use `hold`, the server's faults and `transition->busy` to stop a job at a
// chosen stage.
class DownloadQueueTest : public CommunityOnlineTest {
protected:
    // The preparer's statics outlive a test, so they are reset here. attach() comes last because
    // it looks the queue up inside the service.
    void SetUp() override {
        CommunityOnlineTest::SetUp();
        FakePreparer::begun = 0;
        FakePreparer::hold = false;
        FakePreparer::interactive = false;
        set_online(true);
        attach();
    }

    // Has to run again after each restart: the queue found before belonged to the earlier service,
    // and the new one has no preparer factory from this fixture yet.
    void attach() {
        queue = service->get_node<DownloadQueue>("DownloadQueue");
        ASSERT_NE(queue, nullptr);
        queue->set_preparer_factory([] { return new FakePreparer(); });
    }

    // A new run of the game over the same folder. With `hold`, nothing moves at its first
    // frames (offline, behind a covered scene change), so the loaded states can be seen.
    void restart_game(bool hold = false) {
        // Both holds are set before the restart, so the very first frame of the new run already
        // meets them. Set afterwards, the step() below could move jobs out of the states they were
        // loaded in.
        if (hold) {
            set_online(false);
            transition->busy = true;
        }
        restart();
        step();
        attach();
    }
    // Lifts both holds of restart_game(true). A test that wants to stay offline clears
    // `transition->busy` by itself instead.
    void let_go() {
        set_online(true);
        transition->busy = false;
    }

    // Returns the job's id, not the level's: state() and queue->job() take the former,
    // level_gets() and the library the latter.
    std::string enqueue(const std::string &level, const std::string &title = "Sky") {
        CommunityResult added = service->queue_download({{"id", level}, {"title", title}});
        EXPECT_TRUE(added.ok) << added.error;
        return added.value("job_id").get<std::string>();
    }

    // Frames, each after the transfers and the decode under way have ended their part.
    ::testing::AssertionResult pump_until(const std::function<bool()> &done, int frames = 200) {
        // The condition is tested before each frame and once more after the last, so one that
        // already holds costs no frame. Waiting for the workers first means that slow transfers or
        // decoding use up real time, not the counted frames.
        for (int frame = 0; frame < frames; ++frame) {
            if (done()) return ::testing::AssertionSuccess();
            queue->wait_for_workers();
            step();
        }
        return done() ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << "not reached in " << frames << " frames";
    }

    // "gone" is not a state of the queue. It stands for a job that the queue no longer knows, so
    // that tests can compare strings without a null check.
    std::string state(const std::string &job_id) {
        const DownloadJob *job = queue->job(job_id);
        return job ? job->state : "gone";
    }

    // Counts what the server has recorded since the last clear_recorded(), whatever the answer
    // was. Tests compare it before and after a step to show whether the network was used.
    int level_gets(const std::string &level) {
        int count = 0;
        for (const auto &r : server->control().recorded())
            count += r.method == "GET" && r.path == "/levels/" + level;
        return count;
    }

    void fault(const std::string &level, const std::function<void(FaultRule &)> &change) {
        server->control().add_fault(test_community_server::level_fault(level, change));
    }

    // The first request for the level gets no answer until the faults are cleared.
    void hang_once(const std::string &level) {
        // With `times` at 1 the rule is spent on one request, so a later try for the same level is
        // not held by it.
        fault(level, [](FaultRule &r) {
            r.hang = true;
            r.times = 1;
        });
    }

    // Read from the disk at each call, so it shows what the queue has stored, not what it holds in
    // memory.
    static std::string journal() { return read("download_queue.json"); }

    // Borrowed from the service's tree, never deleted here, and stale after a restart until
    // attach() has run.
    DownloadQueue *queue = nullptr;
};

TEST_F(DownloadQueueTest, ALevelDownloadsIntoTheLibraryAndBecomesReady) {
    const std::string level = seed("Cloud Steps");
    const std::string id = enqueue(level, "Cloud Steps");
    // The id is derived from the service address and the level, so the same pair gives the same id
    // again. The duplicate check further down rests on this.
    EXPECT_EQ(id, DownloadQueue::job_id_for(service->api_base_url(), level));
    // No frame has run since the call, so nothing can have started yet.
    EXPECT_EQ(state(id), "queued");
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; })) << state(id);

    const DownloadJob *job = queue->job(id);
    EXPECT_DOUBLE_EQ(job->progress, 1.0);
    EXPECT_GT(job->total_bytes, 0);
    EXPECT_TRUE(service->is_download_ready(level));
    auto entry = service->library_entry(level);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->source, LibraryEntry::SOURCE_DOWNLOADED);
    EXPECT_EQ(entry->api_url.value_or(""), service->api_base_url());
    // The staging files went once the level was in the library.
    EXPECT_TRUE(engine::list_files("userdata://CommunityLevels/DownloadStaging").empty());

    // Added again: the same job, shown again after a dismissal.
    service->dismiss_completed_downloads();
    // A dismissal only hides the job from this list. The queue keeps it, which is why the next
    // addition is reported as a duplicate and not as a new job.
    EXPECT_TRUE(service->list_download_jobs().empty());
    CommunityResult again = service->queue_download({{"id", level}});
    EXPECT_TRUE(again.value("duplicate").get<bool>());
    EXPECT_EQ(service->list_download_jobs().size(), 1u);

    // A prepared scene that disappeared is prepared again from the stored copy.
    engine::remove_file(job->scene_path);
    // No frame lies between the removal and this check: readiness takes the file's absence into
    // account at once, not at the queue's next turn.
    EXPECT_FALSE(service->is_download_ready(level));
    const int gets = level_gets(level);
    ASSERT_TRUE(pump_until([&] { return service->is_download_ready(level); }));
    // An unchanged count shows that the level came from the library and was not fetched again.
    EXPECT_EQ(level_gets(level), gets);

    // Deleting the download forgets its job.
    EXPECT_TRUE(service->delete_download(level));
    EXPECT_EQ(state(id), "gone");
}

TEST_F(DownloadQueueTest, TwoLevelsDownloadAtOnceAndAThirdWaits) {
    std::vector<std::string> levels = {seed("One"), seed("Two"), seed("Three")};
    // Held answers keep the first two transfers open for as long as the test needs, so the limit
    // can be seen without racing against the server.
    for (const std::string &level : levels) hang_once(level);
    std::vector<std::string> ids;
    for (const std::string &level : levels) {
        ids.push_back(enqueue(level));
        clock().advance(0.001);  // distinct creation times keep the order
    }
    // Plain frames, since there is no condition to reach: they give the third job ten chances to
    // start, and it must take none of them.
    for (int frame = 0; frame < 10; ++frame) step();
    EXPECT_EQ(queue->transfers_in_flight(), 2);
    EXPECT_EQ(state(ids[0]), "downloading");
    EXPECT_EQ(state(ids[1]), "downloading");
    EXPECT_EQ(state(ids[2]), "queued");

    // The third level's rule is still unspent, because its job has not asked for anything.
    // Clearing the rules lets its first request be answered, while release_held() frees the two
    // already waiting.
    server->control().clear_faults();
    server->release_held();
    ASSERT_TRUE(pump_until([&] {
        return state(ids[0]) == "ready" && state(ids[1]) == "ready" && state(ids[2]) == "ready";
    }, 400));
    EXPECT_LE(queue->transfers_in_flight(), 2);
}

TEST_F(DownloadQueueTest, ACutTransferWaitsItsBackOffAndResumesFromTheStagedBytes) {
    const std::string level = seed("Broken Bridge");
    fault(level, [](FaultRule &r) {
        // The connection breaks after 300 bytes of the body. The same number comes back below as
        // the length of the staged file and as the start of the resumed range.
        r.cut_after = 300;
        r.times = 1;
    });
    const std::string id = enqueue(level);
    // `attempts` counts failed tries, so 1 means that the cut has been noticed and handled, not
    // merely that a request went out.
    ASSERT_TRUE(pump_until([&] { return queue->job(id)->attempts == 1; }));
    const DownloadJob *job = queue->job(id);
    EXPECT_EQ(job->state, "queued");
    EXPECT_EQ(job->error, "The download was interrupted. It will resume when connected.");
    // The first wait is 2 seconds from the failure. The tolerance covers the frames that the pump
    // may have stepped since.
    EXPECT_NEAR(job->retry_at - clock().unix_time(), 2.0, 0.05);
    EXPECT_EQ(engine::file_length(queue->staging_path(job->stage_name)).value_or(0), 300);

    // Forgets the cut request, so that the single one expected below can only be the resumed one.
    server->control().clear_recorded();
    transition->busy = true;  // holds the decode, so the staged file can be compared
    // Just past the 2 second wait, so the next try is due.
    advance(2.1);
    ASSERT_TRUE(pump_until([&] { return queue->responses_waiting() == 1; }));
    const auto requests = server->control().recorded();
    ASSERT_EQ(requests.size(), 1u);
    // Byte positions start at 0: the 300 staged bytes are 0 to 299, so the first one missing is
    // 300.
    EXPECT_EQ(requests[0].headers.at("range"), "bytes=300-");

    // Fetches the whole level in one piece, past the queue, as the reference for the joined file.
    // A resume that repeated or skipped even one byte would give another hash. The cut rule was
    // used up by the first try, so this answer is complete.
    engine::HttpTransfer get;
    engine::HttpTransfer::Request request;
    request.url = server->base_url() + "/levels/" + level;
    request.allow_http = true;
    ASSERT_TRUE(get.start(request));
    while (!get.poll(0.0)) get.wait_io(50);
    EXPECT_EQ(engine::sha256_file_hex(queue->staging_path(job->stage_name)).value_or(""),
              engine::sha256_hex(get.result().body));

    transition->busy = false;
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
    // A success sets the count of failures back to zero.
    EXPECT_EQ(queue->job(id)->attempts, 0);
}

TEST_F(DownloadQueueTest, RetryableFailuresBackOffTwoFourEightSixteenThirtyTwoThenSixty) {
    const std::string level = seed("Stormy");
    // No `times` here: the rule has to outlast all seven failures and is taken away only by
    // clear_faults().
    fault(level, [](FaultRule &r) { r.status = 503; });
    const std::string id = enqueue(level);
    int gets = 0;
    // The wait doubles with each failure and is capped: after 32 would come 64, which becomes 60.
    // The second 60 shows that it stays there.
    const std::vector<double> waits = {2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        const double wait = waits[i];
        SCOPED_TRACE(wait);
        // Both conditions are needed. The server records the request before the queue has dealt
        // with its answer, so for a moment the count is already up while the job is still
        // downloading.
        ASSERT_TRUE(pump_until([&] { return level_gets(level) == gets + 1 && state(id) == "queued"; }));
        ++gets;
        const DownloadJob *job = queue->job(id);
        EXPECT_EQ(job->error, "The level download failed. Please try again.");
        // The pump may have stepped a few frames after the failure was noted.
        const double left = job->retry_at - clock().unix_time();
        EXPECT_LE(left, wait + 1e-6);
        EXPECT_GT(left, wait - 0.2);
        // Stops a tenth of a second short of the retry time. With 1.95 seconds left, for instance,
        // the clock moves by 1.85 and no new request may have arrived.
        advance(left - 0.1);
        EXPECT_EQ(level_gets(level), gets) << "started before its wait was over";
        // The try that ends the last wait must find the server mended, whenever it arrives.
        if (i + 1 == waits.size()) server->control().clear_faults();
        // Goes about 0.2 seconds beyond the retry time, so the next try starts and the loop can
        // wait for its failure.
        advance(0.3);
    }
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
}

TEST_F(DownloadQueueTest, RefusedAnswersEndTheJobInErrorUntilRetried) {
    const std::string gzip = seed("Packed"), big = seed("Huge");
    // The two refusals differ in kind: one answer is turned down for its encoding, the other for
    // its size of 17 * 1024 * 1024 = 17825792 bytes.
    fault(gzip, [](FaultRule &r) { r.gzip_header = true; });
    fault(big, [](FaultRule &r) { r.raw_body = std::string(17 * 1024 * 1024, ' '); });
    const std::string gzip_job = enqueue(gzip), big_job = enqueue(big);
    ASSERT_TRUE(pump_until([&] { return state(gzip_job) == "error" && state(big_job) == "error"; }));
    EXPECT_EQ(queue->job(gzip_job)->error, "The downloaded level has an unsupported encoding.");
    EXPECT_EQ(queue->job(big_job)->error, "The downloaded level is too large.");
    // Unlike a cut transfer, a refused one keeps no staged bytes, so a retry has nothing to resume
    // from and fetches the level afresh.
    EXPECT_TRUE(engine::list_files("userdata://CommunityLevels/DownloadStaging").empty());
    // Twice the longest back-off of 60 seconds, so a job that was wrongly waiting for a retry
    // would have started by now.
    advance(120.0);  // never retried by itself
    EXPECT_EQ(state(gzip_job), "error");

    server->control().clear_faults();
    EXPECT_TRUE(service->retry_download(gzip_job).ok);
    ASSERT_TRUE(pump_until([&] { return state(gzip_job) == "ready"; }));
    // An id that belongs to no job gives a failed result.
    EXPECT_FALSE(service->retry_download("0123").ok);
}

TEST_F(DownloadQueueTest, TheJournalBringsJobsBackInTheirStatesAfterARestart) {
    const std::string done = seed("Done"), failing = seed("Failing"), waiting = seed("Waiting");
    // Two kinds of failure: 404 ends its job in "error", while 503 sends it back to "queued" to
    // wait for another try.
    fault(failing, [](FaultRule &r) { r.status = 404; });
    fault(waiting, [](FaultRule &r) { r.status = 503; });
    const std::string done_id = enqueue(done), failing_id = enqueue(failing),
                      waiting_id = enqueue(waiting);
    ASSERT_TRUE(pump_until([&] {
        return state(done_id) == "ready" && state(failing_id) == "error" &&
               queue->job(waiting_id)->attempts == 1;
    }));
    // Copied out now, because the job belongs to the queue that the restart replaces.
    const double retry_at = queue->job(waiting_id)->retry_at;

    restart_game(true);
    EXPECT_EQ(state(done_id), "ready");
    EXPECT_EQ(state(failing_id), "error");
    EXPECT_EQ(queue->job(failing_id)->error, "The level download failed. Please try again.");
    EXPECT_EQ(state(waiting_id), "queued");
    EXPECT_EQ(queue->job(waiting_id)->attempts, 1);
    // The retry time is a point in unix time, not a remaining span, so it is still right after a
    // restart and must come back unchanged.
    EXPECT_DOUBLE_EQ(queue->job(waiting_id)->retry_at, retry_at);
    // The state "ready" read from the journal is not enough: the service does not call the level
    // ready while the holds keep the queue from checking it.
    EXPECT_FALSE(service->is_download_ready(done));
    let_go();
    // Ready again only after this process checked it: through the stored copy, without the net.
    const int gets = level_gets(done);
    ASSERT_TRUE(pump_until([&] { return service->is_download_ready(done); }));
    EXPECT_EQ(level_gets(done), gets);
}

TEST_F(DownloadQueueTest, ATransferCutByARestartResumesInTheNextRun) {
    const std::string level = seed("Long Way");
    hang_once(level);
    const std::string id = enqueue(level);
    for (int frame = 0; frame < 5; ++frame) step();
    ASSERT_EQ(state(id), "downloading");
    // The journal already says "downloading" while the transfer is open, so a run that ends here
    // leaves that state on the disk.
    EXPECT_NE(journal().find("\"downloading\""), std::string::npos);
    restart_game(true);
    server->control().clear_faults();  // in case the first request had not arrived yet
    server->release_held();
    // The transfer ended with the earlier run, so a job stored as "downloading" is loaded as
    // "queued" and can be started again.
    EXPECT_EQ(state(id), "queued");
    let_go();
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
}

TEST_F(DownloadQueueTest, ADamagedJournalIsMovedAsideAndTheQueueStartsEmpty) {
    // Cut off inside the list of jobs, as by an interrupted write, so it cannot be parsed.
    write("download_queue.json", "{\"version\": 1, \"jobs\": [");
    restart_game();
    // The damaged text is kept byte for byte under the new name, not rewritten or dropped.
    EXPECT_EQ(read("download_queue.json.corrupt"), "{\"version\": 1, \"jobs\": [");
    // Any of the three levels will do. What matters is that the log names the file.
    EXPECT_TRUE(logged(engine::LogLevel::Error, "download_queue.json") ||
                logged(engine::LogLevel::Warning, "download_queue.json") ||
                logged(engine::LogLevel::Info, "download_queue.json"));
    // Once the file is out of the way the queue no longer counts as corrupt, and the lines below
    // show that it takes and stores new jobs.
    EXPECT_FALSE(queue->journal_corrupt());
    EXPECT_TRUE(service->list_download_jobs().empty());
    const std::string id = enqueue(seed("Fresh Start"));
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
    EXPECT_NE(journal().find(id), std::string::npos);
}

TEST_F(DownloadQueueTest, TheJournalHoldsEveryFieldOfEachJobCompactlyWithSortedKeys) {
    clock().advance(0.123456789);  // a creation time with many digits
    const std::string id = enqueue(seed("Written Down"), "Written Down");
    // Read without a frame in between: the journal must be on the disk by the time
    // queue_download() returns.
    const std::string text = journal();
    engine::JsonParseResult parsed = engine::parse_json(text);
    ASSERT_TRUE(parsed.ok) << text;
    // Writing the parsed value again must give the same text, so stray spaces, another key order
    // or another way of writing numbers would all fail here.
    EXPECT_EQ(text, engine::canonical_json(parsed.value, engine::JsonForm::Compact));
    EXPECT_EQ(parsed.value.value("version", engine::Json()), 1);
    ASSERT_TRUE(parsed.value["jobs"].contains(id));
    const engine::Json &stored = parsed.value["jobs"][id];
    std::vector<std::string> keys;
    for (const auto &[key, value] : stored.items()) keys.push_back(key);
    // Compared in order, so a new field has to be added at its sorted place. An underscore sorts
    // before a lower-case letter, which puts "download_progress" ahead of "downloaded_bytes".
    const std::vector<std::string> fields = {"api_url",
                                             "attempts",
                                             "created_at",
                                             "dismissed",
                                             "download_progress",
                                             "downloaded_bytes",
                                             "entry",
                                             "error",
                                             "id",
                                             "level_id",
                                             "manifest_path",
                                             "preparation_progress",
                                             "progress",
                                             "retry_at",
                                             "scene_path",
                                             "stage_name",
                                             "state",
                                             "title",
                                             "total_bytes"};
    EXPECT_EQ(keys, fields);
    // The entry is stored as it was handed to queue_download(), with those two keys and nothing
    // added.
    EXPECT_EQ(stored["entry"],
              (engine::Json{{"id", queue->job(id)->level_id}, {"title", "Written Down"}}));
    // Full precision: the time reads back exactly.
    EXPECT_EQ(stored["created_at"].get<double>(), queue->job(id)->created_at);
    // The temporary file of the write must not be left behind once the journal is in place.
    EXPECT_FALSE(engine::file_exists(std::string(CommunityLevelService::ROOT_DIR) +
                                     "/download_queue.json.tmp"));
}

TEST_F(DownloadQueueTest, JobsThatBreakTheJournalRulesAreDroppedOnLoad) {
    const std::string api = service->api_base_url();
    const std::string good = DownloadQueue::job_id_for(api, "level-a");
    // A job whose identity is right but whose other values are not: it is expected to be kept and
    // mended, not dropped. The three below are copies of it with one aspect changed at a time.
    const engine::Json job = {{"id", good},         {"level_id", "level-a"}, {"api_url", api},
                              {"title", "A"},       {"entry", engine::Json::object()},
                              {"state", "preparing"}, {"retry_at", 99.0},     {"attempts", -3},
                              {"stage_name", "bogus"}};
    engine::Json wrong_key = job;
    // Key and id agree with each other here, both "x", but not with the id that the address and
    // level give, and that is enough to drop the job.
    wrong_key["id"] = "x";
    engine::Json wrong_state = job;
    wrong_state["state"] = "paused";
    const std::string other = DownloadQueue::job_id_for(api, "level-b");
    // Id and level are made to match again, so that the unknown state is the only thing wrong with
    // this job.
    wrong_state["id"] = other;
    wrong_state["level_id"] = "level-b";
    // Counts too large for a whole number stay large; a negative one becomes 0.
    const std::string huge = DownloadQueue::job_id_for(api, "level-c");
    engine::Json huge_counts = job;
    huge_counts["id"] = huge;
    huge_counts["level_id"] = "level-c";
    huge_counts["state"] = "error";
    // Far beyond any integer type. A plain conversion from such a double is undefined in C++, so
    // the loader has to bound it first.
    huge_counts["attempts"] = 1e300;
    huge_counts["downloaded_bytes"] = 1e300;
    huge_counts["total_bytes"] = -5;
    write("download_queue.json",
          engine::Json{
              {"version", 1},
              {"jobs", {{good, job}, {"x", wrong_key}, {other, wrong_state}, {huge, huge_counts}}}}
              .dump());
    restart_game(true);
    // Four were written. The ones with the wrong key and the wrong state are gone, the mended one
    // and the one with huge counts remain.
    ASSERT_EQ(service->list_download_jobs().size(), 2u);
    const DownloadJob *counts = queue->job(huge);
    ASSERT_NE(counts, nullptr);
    EXPECT_GT(counts->attempts, 1000000);
    EXPECT_GT(counts->downloaded_bytes, 1000000);
    EXPECT_EQ(counts->total_bytes, 0);
    const DownloadJob *loaded = queue->job(good);
    ASSERT_NE(loaded, nullptr);
    // No preparation is running in a new process, so "preparing" falls back to "queued", and the
    // stored retry time of 99 is cleared with it. The negative count of attempts becomes 0.
    EXPECT_EQ(loaded->state, "queued");
    EXPECT_EQ(loaded->retry_at, 0.0);
    EXPECT_EQ(loaded->attempts, 0);
    // rfind with position 0 can only match at the start, so this tests for a prefix: "bogus" was
    // replaced by a name made from the job's own id.
    EXPECT_EQ(loaded->stage_name.rfind(good + "-", 0), 0u);
}

TEST_F(DownloadQueueTest, AFailedJournalWriteIsWrittenAgainAndTheQueueMovesOn) {
    const std::string level = seed("Full Disk");
    fault(level, [](FaultRule &r) {
        r.status = 503;
        r.times = 1;
    });
    const std::string id = enqueue(level);
    // Waits for "downloading" so that the journal write of that change is over. Otherwise the
    // fault set below could hit that write instead.
    ASSERT_TRUE(pump_until([&] { return state(id) == "downloading"; }));
    // Lets the 503 arrive without stepping a frame, so the queue has not yet acted on it when the
    // fault is set.
    queue->wait_for_workers();
    // The journal write of the retryable failure fails.
    engine::IoFaults::fail_nth(engine::IoFaults::Operation::Rename, 1);
    ASSERT_TRUE(pump_until([&] { return queue->job(id)->attempts == 1; }));
    // The job in memory has moved on, with its attempt counted, although the journal could not
    // follow. The flag tells of the gap until a later write succeeds.
    EXPECT_TRUE(queue->store_error());
    // Long enough for both the repeated journal write and the 2 second back-off of the job.
    advance(10.0);
    EXPECT_FALSE(queue->store_error());
    EXPECT_NE(state(id), "queued");
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
}

TEST_F(DownloadQueueTest, RefusedAdditionsSayWhy) {
    struct Case {
        engine::Json entry;
        const char *error;
    };
    // The limit lies at 96 characters: 97 are refused here and exactly 96 pass below. The other
    // two fail on a character that is not allowed and on a missing id.
    const std::vector<Case> cases = {
        {{{"id", std::string(97, 'a')}}, "This level has no identifier."},
        {{{"id", "has space"}}, "This level has no identifier."},
        {engine::Json::object(), "This level has no identifier."},
    };
    for (const Case &c : cases) EXPECT_EQ(service->queue_download(c.entry).error, c.error);
    // Also shows that the id may come under "level_id" instead of "id".
    EXPECT_TRUE(service->queue_download({{"level_id", std::string(96, 'a')}}).ok);

    set_online(false);
    // The id is a valid one, so being offline is the only ground for refusal, and the result says
    // so in a flag of its own.
    CommunityResult offline = service->queue_download({{"id", "abc"}});
    EXPECT_FALSE(offline.ok);
    EXPECT_TRUE(offline.offline);
}

TEST_F(DownloadQueueTest, ACancelledJobStopsItsTransferAndLeavesNoFiles) {
    const std::string level = seed("Abandoned");
    hang_once(level);
    const std::string id = enqueue(level);
    for (int frame = 0; frame < 5; ++frame) step();
    ASSERT_EQ(state(id), "downloading");
    EXPECT_TRUE(service->cancel_download(id));
    // The first call already removed the job, so the second finds nothing to cancel.
    EXPECT_FALSE(service->cancel_download(id));
    server->control().clear_faults();
    // The held answer is let go only after the cancellation. Arriving late, it must neither bring
    // the job back nor leave a staged file.
    server->release_held();
    step();
    step();
    EXPECT_EQ(state(id), "gone");
    EXPECT_TRUE(engine::list_files("userdata://CommunityLevels/DownloadStaging").empty());
    EXPECT_EQ(journal().find(id), std::string::npos);
}

TEST_F(DownloadQueueTest, WithoutAPreparerADecodedLevelIsStoredAndWaits) {
    // Takes away the factory that attach() had set.
    queue->set_preparer_factory(nullptr);
    const std::string level = seed("Waiting Room");
    const std::string id = enqueue(level);
    // The library entry appears before any scene is prepared, so the decoded level is stored even
    // when nothing can prepare it.
    ASSERT_TRUE(pump_until([&] { return service->library_entry(level).has_value(); }));
    for (int frame = 0; frame < 5; ++frame) step();
    EXPECT_EQ(state(id), "preparing");
    EXPECT_FALSE(service->is_download_ready(level));
    // Setting the factory is all it takes: the waiting job is picked up without being queued or
    // retried again.
    queue->set_preparer_factory([] { return new FakePreparer(); });
    ASSERT_TRUE(pump_until([&] { return service->is_download_ready(level); }));
}

TEST_F(DownloadQueueTest, ChangesAreAnnouncedAtMostEveryTenthOfASecond) {
    std::vector<double> times;
    // Notes the manual clock's time of each announcement, so the gaps measured below do not depend
    // on the speed of the machine.
    service->download_jobs_changed.connect([&] { times.push_back(tree().clock().seconds()); });
    const std::string first = enqueue(seed("Chatty")), second = enqueue(seed("Talky"));
    ASSERT_TRUE(pump_until([&] { return state(first) == "ready" && state(second) == "ready"; }));
    advance(0.2);  // the last change is announced late, not lost
    // With fewer than two announcements the loop below would compare nothing and pass.
    ASSERT_GE(times.size(), 2u);
    // The small allowance is for rounding in the subtraction of the two times.
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.1 - 1e-6);
}

TEST_F(DownloadQueueTest, NoMoreThanFourTransfersAreStagedAheadOfTheDecoder) {
    transition->busy = true;  // the decoder holds still, finished transfers pile up
    std::vector<std::string> ids;
    // One level more than may be staged, so exactly one has to be left over.
    for (const char *title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}) {
        ids.push_back(enqueue(seed(title)));
        clock().advance(0.001);
    }
    ASSERT_TRUE(pump_until([&] { return queue->responses_waiting() == 4; }));
    // Ten more frames in which the fifth job could start, with both transfer places free. Only the
    // four waiting responses hold it back.
    for (int frame = 0; frame < 10; ++frame) step();
    EXPECT_EQ(queue->transfers_in_flight(), 0);
    // A total of 0 bytes marks a job that has had no answer from the server, which tells it apart
    // from the finished transfers whatever state those are in.
    const auto never_started = std::count_if(ids.begin(), ids.end(), [&](const std::string &id) {
        return state(id) == "queued" && queue->job(id)->total_bytes == 0;
    });
    EXPECT_EQ(never_started, 1);

    transition->busy = false;
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(ids.begin(), ids.end(), [&](const std::string &id) { return state(id) == "ready"; });
    }, 600));
}

TEST_F(DownloadQueueTest, OnlyTheJobOfTheCurrentAddressAdvances) {
    const std::string level = seed("Twin");
    const std::string first = enqueue(level);
    // The same server under another name is another service address.
    const std::string base = server->base_url();
    // The last colon of the base address stands before the port: for one ending in ":8080", rfind
    // finds that colon and the substring after it is "8080".
    const std::string other = "http://localhost:" + base.substr(base.rfind(':') + 1);
    tree().settings().set_setting(velmora::project_keys::API_BASE_URL, engine::Variant(other));
    const std::string second = enqueue(level);
    // The address is part of the id, so one level gives two separate jobs.
    EXPECT_NE(first, second);
    EXPECT_EQ(service->list_download_jobs().size(), 2u);
    ASSERT_TRUE(pump_until([&] { return state(second) == "ready"; }));
    // The second job is finished and nothing else competes, so only its address can be keeping the
    // first one back.
    for (int frame = 0; frame < 10; ++frame) step();
    EXPECT_EQ(state(first), "queued");
    EXPECT_EQ(queue->job(first)->total_bytes, 0);
}

TEST_F(DownloadQueueTest, AStoredLevelIsPreparedAgainWhileOffline) {
    const std::string level = seed("Offline Run");
    const std::string id = enqueue(level);
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
    const int gets = level_gets(level);
    // Sets both holds, offline and the covered scene change. Only the second is lifted below.
    restart_game(true);
    transition->busy = false;  // offline stays on
    ASSERT_TRUE(pump_until([&] { return service->is_download_ready(level); }));
    EXPECT_EQ(level_gets(level), gets);
    // One preparation in each run. The counter is static, so it carries over the restart.
    EXPECT_EQ(FakePreparer::begun, 2);
}

// A course page that is neither a fixed course nor a community page by its path: its root decides
// where the ball is lost.
class DecidingPage final : public engine::Node3D, public BallCoursePage {
public:
    // The test puts no ball into the page, so these answers are not what it checks. What sets the
    // page apart from a plain Node3D is the BallCoursePage interface.
    bool community_should_player_die(const engine::Vector3 &) override { return false; }
    bool community_player_died() override { return true; }
};

// A fixed course that loads as a plain 3D node, for the life of the test.
struct ProvidedCourse {
    // Declared first, so it is in force before the constructor registers the scene and is released
    // only after the destructor has unregistered it.
    test::AssetsWithoutCourseScenes assets;  // the stand-in, not a baked course, is loaded
    std::string path = LevelManager::scene_path(1);
    ProvidedCourse() {
        engine::ResourceLoader::instance().register_scene(path,
                                                          [] { return new engine::Node3D(); });
    }
    ~ProvidedCourse() { engine::ResourceLoader::instance().unregister_scene(path); }
};

TEST_F(DownloadQueueTest, ADownloadStartedBeforeACourseLoadWaitsForTheCourseAndGoesOnAfter) {
    ProvidedCourse course;
    // After the service in the tree, as a later node of each frame: every frame that begins with
    // the load under way is one in which the queue sees it.
    auto *levels = new LevelManager();
    root()->add_child(levels);
    tree().services().add(levels);

    const std::string level = seed("Sky Lane");
    transition->busy = true;  // lets the bytes arrive and wait for their hand-off
    const std::string id = enqueue(level);
    ASSERT_TRUE(pump_until([&] { return queue->responses_waiting() == 1; }));
    // No frame runs between this and start_level(), so decoding cannot slip in. From here on the
    // transition holds nothing back, and only the course load can keep the response waiting.
    transition->busy = false;
    const std::string waiting = state(id);
    const double progress = queue->job(id)->progress;

    levels->start_level(1);
    // The load only begins in start_level() and goes on over the next frames. Had it finished at
    // once, the loop below would check nothing.
    ASSERT_EQ(levels->loading_level(), 1);
    int loading_frames = 0;
    // The bound keeps a load that never ends from hanging the test. The check after the loop tells
    // such an exit from a finished load.
    while (levels->loading_level() > 0 && loading_frames < 600) {
        // The course loads on the loader's own workers: each frame starts after they have done
        // what they had, so a loaded machine cannot stretch the load past the frames counted.
        engine::ResourceLoader::instance().wait_idle();
        queue->wait_for_workers();
        step();
        ++loading_frames;
        EXPECT_EQ(queue->responses_waiting(), 1) << loading_frames;
        EXPECT_EQ(state(id), waiting) << loading_frames;
        EXPECT_DOUBLE_EQ(queue->job(id)->progress, progress) << loading_frames;
    }
    ASSERT_EQ(levels->loading_level(), 0);
    EXPECT_EQ(tree().current_scene()->scene_file_path(),
              engine::ResourceLoader::canonical_path(course.path));
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
}

TEST_F(DownloadQueueTest, APageWhoseRootDecidesTheBallsFallCountsAsGameplay) {
    // Keeps the preparer at work for the whole test, so that changes in the priority it is given
    // can be watched.
    FakePreparer::hold = true;
    const std::string id = enqueue(seed("Quiet Drift"));
    ASSERT_TRUE(pump_until([&] { return FakePreparer::begun == 1; }));
    step();
    EXPECT_FALSE(FakePreparer::interactive);

    ASSERT_EQ(tree().change_scene_to_node(new DecidingPage()), engine::OK);
    // Two frames leave room for the scene to change and for the queue to look at the new one.
    step();
    step();
    EXPECT_TRUE(FakePreparer::interactive);

    // Back to a plain scene: the priority has to follow the current scene both ways and not stay
    // on once it was raised.
    ASSERT_EQ(tree().change_scene_to_node(new engine::Node3D()), engine::OK);
    step();
    step();
    EXPECT_FALSE(FakePreparer::interactive);
    FakePreparer::hold = false;
    ASSERT_TRUE(pump_until([&] { return state(id) == "ready"; }));
}

}  // namespace
}  // namespace velmora::test
