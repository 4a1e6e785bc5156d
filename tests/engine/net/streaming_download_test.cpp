/*
 * Checks a download that writes its body to a file, can be stopped and can later continue from the
 * bytes already there. A download is started with its options, works in the background while the
 * test watches its byte count, and hands over its result on join. Resuming needs a byte offset and
 * the tag of the earlier answer; the local server either honours that pair or breaks the rules on
 * purpose. File contents are compared in full or by hash, so misplaced or repeated bytes are
 * caught. Time comes from a clock the test moves by hand.
 */
#include "engine/net/streaming_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/io/sha256.h"
#include "test_http_server.h"

namespace engine {
namespace {

using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;
using Outcome = StreamingDownload::Outcome;

// Repeatable pseudo-random bytes from a generator that wraps at 32 bits. The seed is fixed, so
// pattern(50000) is a prefix of pattern(70000). Taking bits 16 to 23 avoids the low bits, which
// repeat after short periods.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (auto &c : s) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return s;
}

// Whole file as bytes; a file that cannot be opened reads as an empty string.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers as a file server that honours Range / If-Range on its strong tag.
TestResponse serve(const std::string &file, const std::string &etag, const TestRequest &req) {
    TestResponse r;
    r.headers = {{"ETag", etag}};
    std::string range = req.header("range");
    // With no range, or with a tag that differs, control falls through to the whole file with
    // status 200, as If-Range demands.
    if (!range.empty() && req.header("if-range") == etag) {
        // Skips the six characters of "bytes="; the number ends at the dash, so "bytes=200000-"
        // gives 200000.
        size_t start = std::stoul(range.substr(6));
        // An offset equal to the size already has no byte left to send.
        if (start >= file.size()) {
            r.status = 416;
            return r;
        }
        r.status = 206;
        r.body = file.substr(start);
        // The last position is inclusive: 10000 bytes from offset 4000 give "bytes
        // 4000-9999/10000".
        r.headers.push_back({"Content-Range", "bytes " + std::to_string(start) + "-" +
                                                  std::to_string(file.size() - 1) + "/" +
                                                  std::to_string(file.size())});
        return r;
    }
    r.body = file;
    return r;
}

// Gives each test its own directory and a clock that stands still unless the test moves it, so a
// slow machine cannot cause a timeout.
class StreamingDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs side by side apart. Leftovers under the same name are
        // removed before use.
        dir = std::filesystem::temp_directory_path() /
              ("velmora_download_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // The staging directory is not created here, so a fresh download has to make the missing
        // directories itself.
        path = (dir / "staging" / "level.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    StreamingDownload::Options options(const TestHttpServer &server, const std::string &url_path) {
        StreamingDownload::Options o;
        o.url = server.url(url_path);
        o.path = path;
        o.allow_http = true;
        o.clock_ms = [this] { return now_ms.load(); };
        return o;
    }

    // Runs a download to its end. start() is expected to succeed even for an address that turns
    // out invalid; that failure comes back through join().
    StreamingDownload::Result run(StreamingDownload::Options o) {
        StreamingDownload d;
        EXPECT_TRUE(d.start(std::move(o)));
        return d.join();
    }

    std::filesystem::path dir;
    std::string path;
    // Atomic because the test moves it while a download is reading it.
    std::atomic<int64_t> now_ms{0};
};

TEST_F(StreamingDownloadTest, WholeFileInOneAnswer) {
    std::string file = pattern(300000);
    TestHttpServer server([&](const TestRequest &r) { return serve(file, "\"v1\"", r); });
    auto o = options(server, "/levels/7");
    o.headers.push_back("Accept: application/json");
    StreamingDownload d;
    ASSERT_TRUE(d.start(o));
    auto result = d.join();
    EXPECT_EQ(result.outcome, Outcome::Ok) << result.detail;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.etag, "\"v1\"");
    EXPECT_EQ(result.received, 300000);
    EXPECT_EQ(read_file(path), file);
    // The pair is bytes received and bytes expected; they match once the file is complete.
    EXPECT_EQ(d.snapshot(), std::make_pair(int64_t(300000), int64_t(300000)));
    auto seen = server.requests().at(0);
    // Asking for an unencoded body keeps the received count and any later resume offset in bytes
    // of the file itself.
    EXPECT_EQ(seen.header("accept-encoding"), "identity");
    EXPECT_EQ(seen.header("accept"), "application/json");
    EXPECT_EQ(seen.header("range"), "");
}

TEST_F(StreamingDownloadTest, StoppedHalfWayThenResumedGivesTheSameFile) {
    std::string file = pattern(400000);
    // Read by the server's handler for every request, so clearing it lets the second request
    // through in full.
    std::atomic<bool> cut{true};
    TestHttpServer server([&](const TestRequest &r) {
        auto reply = serve(file, "\"v1\"", r);
        if (cut) reply.stall_after = 200000;
        return reply;
    });
    StreamingDownload first;
    ASSERT_TRUE(first.start(options(server, "/levels/7")));
    // The server holds after exactly 200000 bytes, so the count cannot run past that before stop()
    // and the file size below is exact.
    first.wait_until([](int64_t bytes, int64_t, bool) { return bytes >= 200000; });
    first.stop();
    auto stopped = first.join();
    server.release_stalls();
    EXPECT_EQ(stopped.outcome, Outcome::Cancelled);
    EXPECT_EQ(std::filesystem::file_size(path), 200000u);

    cut = false;
    auto o = options(server, "/levels/7");
    o.resume_from = 200000;
    // The tag ties the bytes on disk to one version of the file. Without it the new tail could
    // belong to different content.
    o.validator = "\"v1\"";
    auto result = run(o);
    EXPECT_EQ(result.outcome, Outcome::Ok) << result.detail;
    EXPECT_EQ(result.status, 206);
    EXPECT_EQ(result.resumed_bytes, 200000);
    EXPECT_FALSE(result.restarted);
    EXPECT_EQ(sha256_file_hex(path), sha256_hex(file));
    auto seen = server.requests().back();
    // Bytes 0 to 199999 are on disk, so the count held is also the offset of the first missing
    // byte.
    EXPECT_EQ(seen.header("range"), "bytes=200000-");
    EXPECT_EQ(seen.header("if-range"), "\"v1\"");
}

// The body is gathered into large writes; a stop between them must still leave every byte it
// reported in the file, and the resume must continue from there.
TEST_F(StreamingDownloadTest, StoppedPastSeveralWritesKeepsEveryReportedByte) {
    // The extra 777 bytes leave a partly filled write pending at the stop, which has to be flushed
    // rather than dropped.
    const int64_t cut_at = 2 * StreamingDownload::WRITE_CHUNK + 777;
    // The resume then has one full chunk and 457 bytes still to fetch, since 1234 - 777 = 457.
    std::string file = pattern(size_t(3 * StreamingDownload::WRITE_CHUNK + 1234));
    std::atomic<bool> cut{true};
    TestHttpServer server([&](const TestRequest &r) {
        auto reply = serve(file, "\"v1\"", r);
        if (cut) reply.stall_after = long(cut_at);
        return reply;
    });
    StreamingDownload first;
    ASSERT_TRUE(first.start(options(server, "/levels/7")));
    first.wait_until([&](int64_t bytes, int64_t, bool) { return bytes >= cut_at; });
    first.stop();
    auto stopped = first.join();
    server.release_stalls();
    EXPECT_EQ(stopped.outcome, Outcome::Cancelled);
    EXPECT_EQ(stopped.received, cut_at);
    EXPECT_EQ(read_file(path), file.substr(0, size_t(cut_at)));

    cut = false;
    auto o = options(server, "/levels/7");
    o.resume_from = cut_at;
    o.validator = "\"v1\"";
    auto result = run(o);
    EXPECT_EQ(result.outcome, Outcome::Ok) << result.detail;
    EXPECT_EQ(result.status, 206);
    // The received count includes the resumed bytes, so it equals the full size and not just the
    // second part.
    EXPECT_EQ(result.received, int64_t(file.size()));
    EXPECT_EQ(sha256_file_hex(path), sha256_hex(file));
}

// A file that cannot take the body fails the download, whether the refusal comes while the body
// arrives or only when the last gathered bytes are written at its end.
TEST_F(StreamingDownloadTest, AFileThatRefusesTheBytesFailsTheDownload) {
    // On Linux this device opens normally but fails each write as if the disk were full. Systems
    // without it skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (int64_t size : {int64_t(1000), 2 * StreamingDownload::WRITE_CHUNK + 5}) {
        std::string file = pattern(size_t(size));
        TestHttpServer server([&](const TestRequest &r) { return serve(file, "\"v1\"", r); });
        auto o = options(server, "/f");
        o.path = "/dev/full";
        auto result = run(o);
        EXPECT_EQ(result.outcome, Outcome::WriteFailed) << size;
        // Trying again would meet the same file, so a write failure is not offered for retry.
        EXPECT_FALSE(result.retryable()) << size;
    }
}

TEST_F(StreamingDownloadTest, CutConnectionIsInterruptedAndResumable) {
    std::string file = pattern(100000);
    bool cut = true;
    TestHttpServer server([&](const TestRequest &r) {
        auto reply = serve(file, "\"v1\"", r);
        if (cut) reply.cut_after = 40000;
        return reply;
    });
    auto broken = run(options(server, "/f"));
    EXPECT_EQ(broken.outcome, Outcome::Interrupted);
    EXPECT_TRUE(broken.retryable());
    // How much was kept is read from disk rather than assumed to be 40000; what matters is that
    // file and report agree, as the resume offset comes from here.
    int64_t have = int64_t(std::filesystem::file_size(path));
    EXPECT_EQ(have, broken.received);
    cut = false;
    auto o = options(server, "/f");
    o.resume_from = have;
    // The interrupted result still carries the tag of its answer, which is what makes it
    // resumable.
    o.validator = broken.etag;
    auto result = run(o);
    EXPECT_EQ(result.outcome, Outcome::Ok);
    EXPECT_EQ(read_file(path), file);
}

TEST_F(StreamingDownloadTest, ChangedTagGivesTheWholeNewFile) {
    // Dropping the first 1000 bytes shifts the new file against the old one. Otherwise both would
    // begin alike and a leftover old prefix would go unnoticed.
    std::string old_file = pattern(50000), new_file = pattern(70000).substr(1000);
    std::filesystem::create_directories(dir / "staging");
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the download begins.
    std::ofstream(path, std::ios::binary) << old_file.substr(0, 20000);
    TestHttpServer server([&](const TestRequest &r) { return serve(new_file, "\"v2\"", r); });
    auto o = options(server, "/f");
    o.resume_from = 20000;
    o.validator = "\"v1\"";
    auto result = run(o);
    EXPECT_EQ(result.outcome, Outcome::Ok);
    EXPECT_EQ(result.status, 200);
    // The tags differ, so the server sends all 69000 bytes with status 200, and they must replace
    // the 20000 old ones instead of following them.
    EXPECT_EQ(result.resumed_bytes, 0);
    EXPECT_EQ(read_file(path), new_file);
}

TEST_F(StreamingDownloadTest, WeakOrMissingTagStartsFromZero) {
    std::string file = pattern(1000);
    TestHttpServer server([&](const TestRequest &r) { return serve(file, "W/\"v1\"", r); });
    // A weak tag does not promise identical bytes and If-Range requires a strong one. Both rows
    // must therefore drop the offset of 500 and ask for the whole file without a range.
    for (const char *validator : {"W/\"v1\"", ""}) {
        auto o = options(server, "/f");
        o.resume_from = 500;
        o.validator = validator;
        EXPECT_EQ(run(o).outcome, Outcome::Ok);
        EXPECT_EQ(server.requests().back().header("range"), "") << validator;
        EXPECT_EQ(read_file(path), file);
    }
}

TEST_F(StreamingDownloadTest, RefusedPartialAnswersRestartOnceFromZero) {
    std::string file = pattern(10000);
    struct Case {
        const char *name;
        std::function<TestResponse(const TestRequest &)> answer;
        Outcome outcome;
        bool restarted;
    };
    // Builds a handler that answers 206 to every request, even one without a range, so a restart
    // meets the same wrong answer again.
    auto partial = [&](const std::string &etag, const std::string &range) {
        // Captures by value, since the returned handler is called after this function's arguments
        // are gone.
        return [=](const TestRequest &) {
            TestResponse r;
            r.status = 206;
            r.headers = {{"ETag", etag}, {"Content-Range", range}};
            r.body = file.substr(4000);
            return r;
        };
    };
    std::vector<Case> cases = {
        // Another tag on a partial answer: restart, and the restart gets 206 again.
        {"other tag", partial("\"v9\"", "bytes 4000-9999/10000"), Outcome::ResumeNotVerified, true},
        {"wrong start", partial("\"v1\"", "bytes 3000-9999/10000"), Outcome::ResumeNotVerified,
         true},
        {"no range", partial("\"v1\"", "chunks 1-2"), Outcome::ResumeNotVerified, true},
        // Accepted start but the wrong end: refused at once.
        {"wrong end", partial("\"v1\"", "bytes 4000-8999/10000"), Outcome::ResumeNotVerified,
         false},
        {"416 then whole",
         [&](const TestRequest &r) {
             // The restart asks without a range, which is how this handler tells the second
             // request from the first.
             if (!r.header("range").empty()) return TestResponse{416, {}, ""};
             return serve(file, "\"v1\"", r);
         },
         Outcome::Ok, true},
        {"bad tag then whole",
         [&](const TestRequest &r) {
             // Builds the partial answer and calls it at once; only the request that asked for a
             // range gets the wrong tag.
             if (!r.header("range").empty()) return partial("\"v9\"", "bytes 4000-9999/10000")(r);
             return serve(file, "\"v1\"", r);
         },
         Outcome::Ok, true},
    };
    for (const auto &c : cases) {
        std::filesystem::create_directories(dir / "staging");
        // Opening truncates, so each case begins with exactly the first 4000 bytes whatever the
        // previous case left behind.
        std::ofstream(path, std::ios::binary) << file.substr(0, 4000);
        TestHttpServer server(c.answer);
        auto o = options(server, "/f");
        o.resume_from = 4000;
        o.validator = "\"v1\"";
        auto result = run(o);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.restarted, c.restarted) << c.name;
        EXPECT_FALSE(result.retryable()) << c.name;
        // A restart costs one extra request and is not repeated: two requests when restarted, one
        // when refused at once.
        EXPECT_EQ(server.requests().size(), c.restarted ? 2u : 1u) << c.name;
        if (c.outcome == Outcome::Ok) {
            EXPECT_EQ(read_file(path), file) << c.name;
        }
    }
}

TEST_F(StreamingDownloadTest, AnswersThatAreRefused) {
    struct Case {
        const char *name;
        TestResponse answer;
        int64_t max_bytes;
        Outcome outcome;
        bool retryable;
    };
    std::string body = pattern(5000);
    // 503 and 429 describe a passing state and are retryable, while 302 and 404 are not. The usual
    // cap of 1 << 20 is 1048576 bytes, far above the 5000-byte body, so only the two rows with
    // 4096 hit it. The "short" row states 6000 bytes but sends 5000, and an empty body is treated
    // as interrupted, not as a finished file.
    for (const auto &c : std::initializer_list<Case>{
             {"redirect",
              {302, {{"Location", "http://127.0.0.1:1/"}}, ""},
              1 << 20,
              Outcome::HttpStatus,
              false},
             {"not found", {404, {}, "no"}, 1 << 20, Outcome::HttpStatus, false},
             {"busy", {503, {}, ""}, 1 << 20, Outcome::HttpStatus, true},
             {"too many", {429, {}, ""}, 1 << 20, Outcome::HttpStatus, true},
             {"gzip",
              {200, {{"Content-Encoding", "gzip"}}, body},
              1 << 20,
              Outcome::UnsupportedEncoding,
              false},
             {"stated too large", {200, {}, body}, 4096, Outcome::TooLarge, false},
             {"chunked too large", {200, {}, body, true}, 4096, Outcome::TooLarge, false},
             {"empty", {200, {}, ""}, 1 << 20, Outcome::Interrupted, true},
             {"short", {200, {}, body, false, -1, -1, 6000}, 1 << 20, Outcome::Interrupted, true},
         }) {
        TestHttpServer server([&](const TestRequest &) { return c.answer; });
        auto o = options(server, "/f");
        o.max_bytes = c.max_bytes;
        auto result = run(o);
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.detail;
        EXPECT_EQ(result.retryable(), c.retryable) << c.name;
        // The download does not repeat these requests itself; retryable() only tells the caller
        // that another attempt makes sense.
        EXPECT_EQ(server.requests().size(), 1u) << c.name;
    }
}

TEST_F(StreamingDownloadTest, ChunkedBodyOfUnknownSize) {
    std::string file = pattern(200000);
    TestHttpServer server([&](const TestRequest &) {
        TestResponse r;
        r.body = file;
        r.chunked = true;
        return r;
    });
    auto result = run(options(server, "/f"));
    EXPECT_EQ(result.outcome, Outcome::Ok);
    // No total was stated, so the expected size is filled in from what had arrived by the end of
    // the body.
    EXPECT_EQ(result.expected, 200000);
    EXPECT_EQ(read_file(path), file);
}

TEST_F(StreamingDownloadTest, StalledBodyTimesOutOnTheInjectedClock) {
    std::string file = pattern(100000);
    TestHttpServer server([&](const TestRequest &) {
        TestResponse r;
        r.body = file;
        r.stall_after = 30000;
        return r;
    });
    StreamingDownload d;
    ASSERT_TRUE(d.start(options(server, "/f")));
    d.wait_until([](int64_t bytes, int64_t, bool) { return bytes >= 30000; });
    // Time without new bytes now stands at 44000, and at 45001 after the second step, so the limit
    // lies between them.
    now_ms += 44000;
    // Still within the limit: a few more polls must not end it.
    int64_t polls = 0;
    // Ignores the bytes and turns true on its sixth call, which gives the download several chances
    // to look at the moved clock.
    d.wait_until([&](int64_t, int64_t, bool) { return ++polls > 5; });
    EXPECT_FALSE(d.finished());
    now_ms += 1001;
    // Joins without calling stop(), so the timeout alone has to end the download.
    auto result = d.join();
    server.release_stalls();
    EXPECT_EQ(result.outcome, Outcome::TimedOut);
    EXPECT_TRUE(result.retryable());
    EXPECT_EQ(result.received, 30000);
}

TEST_F(StreamingDownloadTest, AnEmptyBodyTellsWhetherItSaidSo) {
    for (bool chunked : {false, true}) {
        TestHttpServer server([&](const TestRequest &) {
            TestResponse r;
            r.chunked = chunked;
            return r;
        });
        auto result = run(options(server, "/f"));
        EXPECT_EQ(result.outcome, Outcome::Interrupted);
        // -1 means the answer stated no length, as with chunked encoding; 0 means it stated an
        // empty body. The outcome is the same, so this field is what tells them apart.
        EXPECT_EQ(result.declared_length, chunked ? -1 : 0);
    }
}

TEST_F(StreamingDownloadTest, CallerCanRecordTheAcceptedAnswerOrRefuseIt) {
    std::string file = pattern(1000);
    TestHttpServer server([&](const TestRequest &r) { return serve(file, "\"v3\"", r); });
    for (bool accept : {true, false}) {
        auto o = options(server, "/f");
        StreamingDownload::Response seen;
        // Called with the answer's tag, size and headers; returning false ends the download as
        // WriteFailed, as if the record could not be stored. `seen` is declared outside the
        // callback so it can be checked after the run.
        o.on_accepted = [&](const StreamingDownload::Response &r) {
            seen = r;
            return accept;
        };
        auto result = run(o);
        EXPECT_EQ(result.outcome, accept ? Outcome::Ok : Outcome::WriteFailed);
        EXPECT_EQ(seen.etag, "\"v3\"");
        EXPECT_EQ(seen.expected, 1000);
        EXPECT_EQ(seen.headers.at("etag"), "\"v3\"");
    }
}

TEST_F(StreamingDownloadTest, InvalidAddressNeverConnects) {
    // Plain http is allowed here, so what gets these refused is the unparsable text, the scheme or
    // the user info.
    for (const char *url : {"not an address", "ftp://127.0.0.1/x", "https://a@b/"}) {
        StreamingDownload::Options o;
        o.url = url;
        o.path = path;
        o.allow_http = true;
        EXPECT_EQ(run(o).outcome, Outcome::InvalidAddress) << url;
    }
    // Leaves allow_http at its default, under which a well-formed http address is refused like an
    // invalid one.
    StreamingDownload::Options plain;
    plain.url = "http://127.0.0.1:1/x";
    plain.path = path;
    EXPECT_EQ(run(plain).outcome, Outcome::InvalidAddress);
}

}  // namespace
}  // namespace engine
