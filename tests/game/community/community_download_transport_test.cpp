// The resumable level transfer against the local community server on loopback.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/io/config_file.h"
#include "engine/io/sha256.h"
#include "engine/core/worker_pool.h"
#include "game/community/download_transport.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;
using community_server::RangeFault;

// Every transfer in these tests stages to this one path, so a second transfer finds what the first
// one left. Loops that need a fresh start for each case remove the file themselves.
constexpr const char *STAGE = "userdata://CommunityLevels/DownloadStaging/job-0123456789abcdef.json.part";

// The tests follow one pattern: script a fault for the level's file, run a transfer, then compare
// its result object, the staged bytes, the resume record and the requests the server recorded.
// Leaving a partial file behind takes a transfer of its own with a cut body; the transfer under
// test comes after it.
class DownloadTransportTest : public CommunityOnlineTest {
protected:
    void SetUp() override {
        CommunityOnlineTest::SetUp();
        // The level can only be seeded once the base set-up has started the server, and the
        // address needs the id that seeding returns.
        level = seed("Cloud Steps");
        url = server->base_url() + "/levels/" + level;
    }

    // Runs one transfer to its end, waiting on the worker between frames.
    engine::Json transfer(const std::string &address = "") {
        // The tree holds the node while it runs. It is freed below before `result` goes out of
        // scope, because the connected lambda writes to that local by reference.
        auto *transport = new DownloadTransport();
        root()->add_child(transport);
        std::optional<engine::Json> result;
        // Connected before begin, so that an early failure is caught too.
        transport->completed.connect([&](engine::Json r) { result = std::move(r); });
        // A begin that returns OK only means that the transfer was accepted. Failures, even that
        // of an unusable address, arrive through `completed`.
        EXPECT_EQ(transport->begin(address.empty() ? url : address, STAGE), engine::OK);
        // The limit of 50 frames turns a transfer that never reports into a failed expectation
        // instead of an endless loop.
        for (int frame = 0; frame < 50 && !result; ++frame) {
            transport->wait_for_worker();
            step();
        }
        transport->free();
        EXPECT_TRUE(result.has_value()) << "the transfer did not end";
        // Without a result the caller gets an empty object, and each of its value() calls falls
        // back to the default given there.
        return result.value_or(engine::Json::object());
    }

    // The level file as the server serves it whole.
    std::string served_body() {
        // Uses the plain HTTP client, not the transport under test, so the reference bytes do not
        // depend on staging or resuming. The server sees it as one more request for the level's
        // path: it can use up a one-time fault and it shows in level_requests().
        engine::HttpTransfer get;
        engine::HttpTransfer::Request request;
        request.url = url;
        request.allow_http = true;
        EXPECT_TRUE(get.start(request));
        while (!get.poll(0.0)) get.wait_io(50);
        return get.result().body;
    }

    // Matches on the path alone, whichever host name the request used. The tests rely on the list
    // being in order of arrival, with the first attempt at index 0.
    std::vector<community_server::RecordedRequest> level_requests() {
        std::vector<community_server::RecordedRequest> out;
        for (const auto &r : server->control().recorded())
            if (r.path == "/levels/" + level) out.push_back(r);
        return out;
    }

    // A fault on this level's file, shaped by `change`.
    template <class Change>
    FaultRule level_fault(Change change) const {
        return test_community_server::level_fault(level, change);
    }

    // Ends the body of the next answer after `bytes` bytes. With times at 1 the following request
    // is answered in full, which lets the same test go on to a resume.
    void cut_next_after(std::size_t bytes) {
        server->control().add_fault(level_fault([&](FaultRule &r) {
            r.times = 1;
            r.cut_after = bytes;
        }));
    }

    // The next request is kept open without an answer until release_held() is called, which
    // freezes a transfer in the middle for as long as a test needs.
    void hang_next() {
        server->control().add_fault(level_fault([](FaultRule &r) {
            r.times = 1;
            r.hang = true;
        }));
    }

    // Blocks until the server holds the transfer's request unanswered.
    void wait_until_held(const DownloadTransport *transport) {
        // The predicate ignores both numbers it is handed and looks at the server instead. The
        // wait may also end without it becoming true, hence the check that follows.
        transport->wait_for_worker(
            [&](std::int64_t, std::int64_t) { return server->held_count() > 0; });
        // A fatal failure in a helper returns from the helper only; the calling test carries on.
        ASSERT_GT(server->held_count(), 0u) << "the request never reached the server";
    }

    // Reads the file anew at each call, so it shows the state after the latest transfer.
    static std::string staged() { return engine::read_file(STAGE).bytes; }

    // Threads of this process whose nice value is 10 or more (0 where that cannot be read).
    static int low_priority_threads() {
        int count = 0;
        std::error_code ec;
        // With the error code overload a missing /proc gives an empty range, and the count stays 0
        // instead of an exception being thrown.
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::ifstream in(task.path() / "stat");
            std::string stat((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            // The thread name stands in parentheses and may itself hold spaces or a closing one.
            // For "7 (a) b) S 1" only the last parenthesis marks the end of the name, so the
            // fields are counted from there.
            const std::size_t close = stat.rfind(')');
            // A thread that ended after the folder was listed leaves nothing to read, and is
            // skipped.
            if (close == std::string::npos) continue;
            std::istringstream fields(stat.substr(close + 1));
            std::string field;
            // After the name: state is field 3, nice field 19.
            for (int index = 3; index <= 19 && fields >> field; ++index)
                if (index == 19 && std::stoi(field) >= 10) ++count;
        }
        return count;
    }

    std::string level, url;
};

// Three transfers share one staged file: the first is cut, the second fetches the rest, the third
// finds it complete. With a body of 500 bytes the cut is at 250, the second request asks for
// "bytes=250-" and the result reports 250 resumed bytes.
TEST_F(DownloadTransportTest, ACutBodyResumesFromTheStagedBytesWithItsStrongTag) {
    // Fetched before the cut is set up, because this request would otherwise take the one-time
    // fault meant for the transfer.
    const std::string body = served_body();
    ASSERT_GT(body.size(), 200u);
    // Drops the request made by served_body(), so that the counts below cover transfers only.
    server->control().clear_recorded();
    const std::size_t cut = body.size() / 2;
    cut_next_after(cut);

    engine::Json first = transfer();
    // The defaults in these checks are the opposite of the expected value, so a field missing from
    // the result fails the test instead of passing unnoticed.
    EXPECT_EQ(first.value("ok", true), false);
    EXPECT_EQ(first.value("error", ""), "The download was interrupted. It will resume when connected.");
    EXPECT_EQ(first.value("retryable", false), true);
    EXPECT_EQ(staged().size(), cut);
    // The resume record is a config file beside the staged one. Its "transfer" section keeps the
    // tag and the total size that a later transfer needs to continue.
    engine::ConfigFile resume;
    ASSERT_EQ(resume.load(DownloadTransport::resume_path(STAGE)), engine::OK);
    const std::string etag = resume.get_value("transfer", "etag").as_string();
    EXPECT_FALSE(etag.empty());
    EXPECT_FALSE(resume.get_value("transfer", "complete").as_bool());

    engine::Json second = transfer();
    ASSERT_EQ(second.value("ok", false), true) << second.dump();
    EXPECT_EQ(second.value("status", 0), 206);
    EXPECT_EQ(second.value("resumed_bytes", 0), static_cast<std::int64_t>(cut));
    // Equal hashes show that the two parts were joined at the right byte, with no overlap and no
    // gap.
    EXPECT_EQ(engine::sha256_hex(staged()), engine::sha256_hex(body));
    const auto requests = level_requests();
    ASSERT_EQ(requests.size(), 2u);
    // Offsets count from 0, so with `cut` bytes staged the first missing byte has exactly the
    // number `cut`.
    EXPECT_EQ(requests[1].headers.at("range"), "bytes=" + std::to_string(cut) + "-");
    // If-Range makes the range conditional: a server whose file has another tag answers with the
    // whole file instead of a part that would not fit.
    EXPECT_EQ(requests[1].headers.at("if-range"), etag);
    // Offsets into a compressed body would not match the staged plain bytes, so no encoding may be
    // applied.
    EXPECT_EQ(requests[1].headers.at("accept-encoding"), "identity");
    EXPECT_EQ(requests[1].headers.at("accept"), "application/json");
    // `resume` still holds the values read after the first transfer and has to be loaded again.
    ASSERT_EQ(resume.load(DownloadTransport::resume_path(STAGE)), engine::OK);
    EXPECT_TRUE(resume.get_value("transfer", "complete").as_bool());
    EXPECT_EQ(resume.get_value("transfer", "total").as_int(), static_cast<std::int64_t>(body.size()));

    // Complete and recorded: used again without asking the server.
    engine::Json third = transfer();
    EXPECT_EQ(third.value("reused", false), true);
    EXPECT_EQ(level_requests().size(), 2u);
}

// In each case the ranged answer cannot be joined to the staged 100 bytes. The transfer must then
// ask once more without a range and replace the file within the same run, so the caller sees a
// plain success with status 200.
TEST_F(DownloadTransportTest, AResumeThatDoesNotContinueTheFileRestartsFromZeroOnce) {
    struct Case {
        const char *name;
        RangeFault fault;
    };
    for (const Case &c : {Case{"another tag", RangeFault::OtherTag},
                          Case{"another start", RangeFault::OtherStart},
                          Case{"range refused", RangeFault::Always416}}) {
        SCOPED_TRACE(c.name);
        // The case before left a complete file, which would be used again without any request.
        // With it gone, the next transfer asks the server and meets the cut.
        engine::remove_file(STAGE);
        const std::string body = served_body();
        cut_next_after(100);
        transfer();
        ASSERT_EQ(staged().size(), 100u);
        server->control().clear_recorded();
        // Added only after the partial file exists, since the rule is meant for the resuming
        // transfer.
        server->control().add_fault(level_fault([&](FaultRule &r) { r.range = c.fault; }));

        engine::Json result = transfer();
        // Removed at once, so that the next case fetches its reference body and its first 100
        // bytes without this fault.
        server->control().clear_faults();
        ASSERT_EQ(result.value("ok", false), true) << result.dump();
        EXPECT_EQ(result.value("status", 0), 200);
        // The default is -1 because 0 is the expected value; a missing field must not look like a
        // restart.
        EXPECT_EQ(result.value("resumed_bytes", -1), 0);
        EXPECT_EQ(engine::sha256_hex(staged()), engine::sha256_hex(body));
        const auto requests = level_requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[0].headers.contains("range"));
        EXPECT_FALSE(requests[1].headers.contains("range"));
    }
}

// Here one request is enough, unlike a restart after a bad partial answer: the old tag no longer
// matches, so the server replies to the conditional range with the whole new file.
TEST_F(DownloadTransportTest, AChangedLevelIsFetchedWholeFromItsFirstByte) {
    cut_next_after(100);
    transfer();
    ASSERT_TRUE(server->bump_revision(level).has_value());
    // Read after the revision changes, so the comparison is with the new contents.
    const std::string body = served_body();
    server->control().clear_recorded();
    engine::Json result = transfer();
    ASSERT_EQ(result.value("ok", false), true) << result.dump();
    EXPECT_EQ(result.value("status", 0), 200);
    EXPECT_EQ(result.value("resumed_bytes", -1), 0);
    EXPECT_EQ(engine::sha256_hex(staged()), engine::sha256_hex(body));
    EXPECT_EQ(level_requests().size(), 1u);
}

// HTTP allows only a strong tag in If-Range, since a weak one does not promise identical bytes.
// Without a strong tag the staged part is of no use, and the next transfer asks for the whole
// file.
TEST_F(DownloadTransportTest, WeakOrMissingTagsAreNeverUsedToResume) {
    for (auto fault : {community_server::EtagFault::Weak, community_server::EtagFault::Missing}) {
        engine::remove_file(STAGE);
        // One rule both cuts the body and alters the tag, because what counts is the tag that came
        // with the staged bytes. The second answer is normal again.
        server->control().add_fault(level_fault([&](FaultRule &r) {
            r.times = 1;
            r.cut_after = 100;
            r.etag = fault;
        }));
        transfer();
        server->control().clear_recorded();
        EXPECT_EQ(transfer().value("ok", false), true);
        const auto requests = level_requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(requests[0].headers.contains("range"));
    }
}

// Each row gives one faulty answer, the exact text shown for it and whether trying again makes
// sense. The 503 and 429 rows share their text with 404 and the redirect, and differ from them
// only in being retryable.
TEST_F(DownloadTransportTest, RefusedAnswersCarryTheirTextAndWhetherToRetry) {
    struct Case {
        const char *name;
        FaultRule rule;
        const char *error;
        bool retryable;
    };
    // 17 * 1024 * 1024 is 17825792 bytes, which the transfer must refuse whether or not the size
    // is announced.
    const std::string big(17 * 1024 * 1024, 'x');
    const std::vector<Case> cases = {
        {"gzip", level_fault([](FaultRule &r) { r.gzip_header = true; }),
         "The downloaded level has an unsupported encoding.", false},
        {"17 MiB stated", level_fault([&](FaultRule &r) { r.raw_body = big; }),
         "The downloaded level is too large.", false},
        {"17 MiB unstated", level_fault([&](FaultRule &r) {
             r.raw_body = big;
             // Without a stated length the excess shows only while bytes arrive, so the limit has
             // to hold during the transfer as well.
             r.omit_length = true;
         }),
         "The downloaded level is too large.", false},
        {"empty, length 0 stated", level_fault([](FaultRule &r) { r.raw_body = ""; }),
         "The downloaded level is invalid.", false},
        {"empty, no length stated", level_fault([](FaultRule &r) {
             r.raw_body = "";
             // With no stated length an empty body cannot be told from a broken connection, so
             // this counts as an interruption that may be retried. A stated length of 0 is a
             // finished but invalid answer.
             r.omit_length = true;
         }),
         "The download was interrupted. It will resume when connected.", true},
        {"503", level_fault([](FaultRule &r) { r.status = 503; }),
         "The level download failed. Please try again.", true},
        {"429", level_fault([](FaultRule &r) { r.status = 429; }),
         "The level download failed. Please try again.", true},
        {"404", level_fault([](FaultRule &r) { r.status = 404; }),
         "The level download failed. Please try again.", false},
        {"redirect", level_fault([](FaultRule &r) { r.redirect_to = "http://127.0.0.1:1/x"; }),
         "The level download failed. Please try again.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine::remove_file(STAGE);
        // The record goes too, so that every row starts with a request for the whole file.
        engine::remove_file(DownloadTransport::resume_path(STAGE));
        server->control().clear_faults();
        server->control().add_fault(c.rule);
        engine::Json result = transfer();
        EXPECT_EQ(result.value("ok", true), false);
        EXPECT_EQ(result.value("error", ""), c.error);
        EXPECT_EQ(result.value("retryable", !c.retryable), c.retryable);
        // A refused transfer may leave no file, which counts as length 0, or a partial one, but
        // never one above the limit.
        EXPECT_LE(engine::file_length(STAGE).value_or(0), DownloadTransport::MAX_BYTES);
    }
}

// An IPv6 literal, a scheme other than HTTP and an address with no host are all refused. The
// helper also expects begin to return OK, so the refusal must come through `completed`.
TEST_F(DownloadTransportTest, AnAddressThatDoesNotParseFailsAsInvalid) {
    for (const char *address : {"http://[::1]:8080/levels/x", "ftp://host/levels/x", "http://"}) {
        SCOPED_TRACE(address);
        engine::Json result = transfer(address);
        EXPECT_EQ(result.value("error", ""), "The community address is invalid.");
        EXPECT_EQ(result.value("retryable", true), false);
    }
}

// Freeing the node in mid-transfer keeps the staged bytes and their record for a later resume;
// cancel() before freeing removes both.
TEST_F(DownloadTransportTest, OnlyACancelledTransferTakesItsStagedFilesAway) {
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "kept");
        server->control().clear_faults();  // a hang the last request never reached
        server->release_held();
        cut_next_after(100);
        transfer();
        ASSERT_TRUE(engine::file_exists(STAGE));
        // Keeps the resumed transfer from finishing before it is cancelled or freed.
        hang_next();
        auto *transport = new DownloadTransport();
        root()->add_child(transport);
        ASSERT_EQ(transport->begin(url, STAGE), engine::OK);
        step();
        if (cancelled) transport->cancel();
        transport->free();
        server->release_held();
        EXPECT_EQ(engine::file_exists(STAGE), !cancelled);
        EXPECT_EQ(engine::file_exists(DownloadTransport::resume_path(STAGE)), !cancelled);
    }
}

// The server holds the resumed request unanswered, so any progress reported before its release can
// only come from the staged bytes and their record.
TEST_F(DownloadTransportTest, AResumeShowsItsShareAtOnceOnALowPriorityWorker) {
    const std::string body = served_body();
    cut_next_after(100);
    transfer();
    ASSERT_EQ(staged().size(), 100u);
    hang_next();
    // The first transfer's worker waits idle in the pool at low priority; without it, the resumed
    // transfer shows as a low-priority worker of its own.
    engine::WorkerPool::shared().stop();
    // Counted after the pool has stopped, as the level to compare with once the new transfer runs.
    const int low_before = low_priority_threads();

    auto *transport = new DownloadTransport();
    root()->add_child(transport);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    std::optional<engine::Json> result;
    transport->download_progress.connect(
        [&](std::int64_t bytes, std::int64_t total) { reports.emplace_back(bytes, total); });
    transport->completed.connect([&](engine::Json r) { result = std::move(r); });
    ASSERT_EQ(transport->begin(url, STAGE), engine::OK);
    // By now the worker has sent its request and waits for the answer, so its thread exists when
    // the threads are counted.
    wait_until_held(transport);
#ifdef __linux__
    EXPECT_GT(low_priority_threads(), low_before) << "the transfer runs at normal priority";
#endif
    step();
    ASSERT_FALSE(reports.empty());
    // The recorded size of the whole file, not 0: the resumed share shows at once.
    EXPECT_EQ(reports.front(), std::make_pair(std::int64_t(100), std::int64_t(body.size())));

    server->control().clear_faults();
    server->release_held();
    for (int frame = 0; frame < 50 && !result; ++frame) {
        transport->wait_for_worker();
        step();
    }
    transport->free();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value("status", 0), 206) << result->dump();
    EXPECT_EQ(result->value("resumed_bytes", 0), 100);
}

// The limit is measured on the clock the test moves by hand, so no real time is spent waiting:
// 44.0 s is still inside 45 s, and 1.1 s more makes 45.1 s and ends the transfer.
TEST_F(DownloadTransportTest, AServerThatStopsAnsweringTimesOutOnTheGameClock) {
    hang_next();
    auto *transport = new DownloadTransport();
    root()->add_child(transport);
    std::optional<engine::Json> result;
    transport->completed.connect([&](engine::Json r) { result = std::move(r); });
    ASSERT_EQ(transport->begin(url, STAGE), engine::OK);
    wait_until_held(transport);
    clock().advance(44.0);
    step();
    EXPECT_FALSE(result.has_value()) << "timed out before 45 s";
    clock().advance(1.1);
    // The worker has to notice the timeout first; the frame after it delivers the result.
    transport->wait_for_worker();
    step();
    transport->free();
    server->release_held();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value("error", ""), "The download timed out. It will resume when connected.");
    EXPECT_EQ(result->value("retryable", false), true);
}

// Both cases end in the same final error but by different ways. A 206 without a usable range is
// first met by a restart without a range, and is refused when the whole request gets a 206 again.
// A wrong total is refused after the single ranged request.
TEST_F(DownloadTransportTest, PartialAnswersThatDoNotContinueTheFileAreRefused) {
    struct Case {
        const char *name;
        FaultRule rule;
        std::size_t requests;  // a refused resume asks once more, without a range
    };
    const FaultRule partial_without_range = level_fault([](FaultRule &r) {
        r.status = 206;
        r.raw_body = "{}";
    });
    const FaultRule wrong_size =
        level_fault([](FaultRule &r) { r.range = RangeFault::OtherTotal; });
    for (const Case &c : {Case{"a partial answer to a whole request", partial_without_range, 2},
                          Case{"a range that ends short of its stated size", wrong_size, 1}}) {
        SCOPED_TRACE(c.name);
        server->control().clear_faults();
        engine::remove_file(STAGE);
        cut_next_after(100);
        transfer();
        ASSERT_EQ(staged().size(), 100u);
        server->control().clear_recorded();
        server->control().add_fault(c.rule);

        engine::Json result = transfer();
        EXPECT_EQ(result.value("error", ""),
                  "The resumed download could not be verified. Please retry.");
        EXPECT_EQ(result.value("retryable", true), false);
        const auto requests = level_requests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_TRUE(requests.front().headers.contains("range"));
        // With a single request, front and back are the same ranged request, so this check applies
        // only to the restart.
        if (c.requests == 2) {
            EXPECT_FALSE(requests.back().headers.contains("range"));
        }
    }
}

// The staged bytes belong to the exact address they came from. Even with the same path and
// contents, another host name means starting from zero.
TEST_F(DownloadTransportTest, StagedBytesOfAnotherAddressAreNotResumed) {
    const std::string body = served_body();
    cut_next_after(100);
    transfer();
    ASSERT_EQ(staged().size(), 100u);
    server->control().clear_recorded();
    // The same server under another name is another address.
    const std::string other =
        "http://localhost:" + std::to_string(server->port()) + "/levels/" + level;
    engine::Json result = transfer(other);
    ASSERT_EQ(result.value("ok", false), true) << result.dump();
    EXPECT_EQ(result.value("resumed_bytes", -1), 0);
    EXPECT_EQ(engine::sha256_hex(staged()), engine::sha256_hex(body));
    const auto requests = level_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].headers.contains("range"));
}

}  // namespace
}  // namespace velmora::test
