// The engine's resumable download against this server: what the game's transport meets on the
// wire, from a clean resume to the answers it must refuse.
#include "server_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/io/sha256.h"
#include "engine/net/streaming_download.h"

namespace community_server_test {
namespace {

using engine::StreamingDownload;
using Outcome = StreamingDownload::Outcome;

// Seeds a level large enough to be cut in the middle and gives every fetch of a test the same
// target file. That shared path lets a second fetch continue what the first one saved.
class EngineDownloadTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        Json level = publishable_level("Long Download");
        // Enough objects that the reply spans several reads.
        for (int i = 0; i < 3000; ++i)
            level["objects"].push_back({{"object_id", "o" + std::to_string(i)},
                                        {"asset_id", "module:special_cube"},
                                        {"position", {i, 0, 0}}});
        community_server::SeedLevel seed_level{level, jpeg_cover(), 0};
        // A refused seed becomes an empty id, which the next assertion catches before any download
        // starts.
        id = server().seed_level(seed_level).value_or("");
        ASSERT_FALSE(id.empty());
        Reply whole = get("/levels/" + id);
        body = whole.body;
        etag = whole.header("etag");
        // The process id in the name keeps test programs running side by side from writing to one
        // file. A leftover under the same name is deleted, as it would look like a saved part.
        path = ::testing::TempDir() + "engine_download_" + std::to_string(getpid()) + ".part";
        std::remove(path.c_str());
    }
    void TearDown() override {
        std::remove(path.c_str());
        ServerTest::TearDown();
    }
    // Runs one download to its end and returns its result. The defaults ask for the whole body
    // with no validator; to resume, pass the number of bytes already in the file and the tag they
    // came with. The clock stands still at zero, so no time passes from the download's point of
    // view.
    StreamingDownload::Result fetch(std::int64_t resume_from = 0, const std::string &validator = {},
                                    std::int64_t max_bytes = StreamingDownload::DEFAULT_MAX_BYTES) {
        StreamingDownload download;
        StreamingDownload::Options options;
        options.url = url("/levels/" + id);
        options.path = path;
        options.resume_from = resume_from;
        options.validator = validator;
        options.max_bytes = max_bytes;
        options.allow_http = true;
        options.clock_ms = [] { return std::int64_t{0}; };
        EXPECT_TRUE(download.start(options));
        return download.join();
    }
    // A missing file reads as an empty string, so a test that needs saved bytes has to check the
    // size itself.
    std::string file() const {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The rule serves one GET of this level, so the next fetch meets the fault and the one after
    // it gets a normal answer.
    void fault(auto change) {
        community_server::FaultRule rule;
        rule.method = "GET";
        rule.path = "/levels/" + id;
        rule.times = 1;
        change(rule);
        server().control().add_fault(rule);
    }
    std::string id, body, etag, path;
};

TEST_F(EngineDownloadTest, ACutBodyResumesFromTheSavedOffset) {
    ASSERT_GT(body.size(), 100000u);
    // Cutting at a third leaves a real part on both sides: 300000 bytes would stop after 100000.
    fault([&](community_server::FaultRule &r) { r.cut_after = body.size() / 3; });
    StreamingDownload::Result cut = fetch();
    EXPECT_EQ(cut.outcome, Outcome::Interrupted) << cut.detail;
    EXPECT_EQ(cut.etag, etag);
    // The offset is taken from the file, not from the cut, because what counts for a resume is
    // what reached the disk. The two bounds make sure that there is something to keep and
    // something left to fetch.
    const std::int64_t saved = static_cast<std::int64_t>(file().size());
    ASSERT_GT(saved, 0);
    ASSERT_LT(saved, static_cast<std::int64_t>(body.size()));

    // Forgetting the earlier requests lets the count below prove that the resume took a single
    // request.
    server().control().clear_recorded();
    StreamingDownload::Result resumed = fetch(saved, etag);
    EXPECT_EQ(resumed.outcome, Outcome::Ok) << resumed.detail;
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(resumed.resumed_bytes, saved);
    EXPECT_FALSE(resumed.restarted);
    EXPECT_EQ(engine::sha256_hex(file()), engine::sha256_hex(body));
    auto recorded = server().control().recorded();
    ASSERT_EQ(recorded.size(), 1u);
    // The recorded headers are looked up by lower-case names. With 100000 bytes saved the range
    // reads "bytes=100000-".
    EXPECT_EQ(recorded[0].headers.at("range"), "bytes=" + std::to_string(saved) + "-");
    EXPECT_EQ(recorded[0].headers.at("if-range"), etag);
}

TEST_F(EngineDownloadTest, AChangedLevelIsFetchedWholeAgain) {
    { std::ofstream(path, std::ios::binary) << body.substr(0, 5000); }
    ASSERT_EQ(post("/levels/" + id + "/vote", {{"installation_id", std::string(64, 'c')}}).status,
              200);
    // The file holds 5000 bytes of the old version and the tag is the old one, so the server sends
    // the whole new body.
    StreamingDownload::Result result = fetch(5000, etag);
    EXPECT_EQ(result.outcome, Outcome::Ok) << result.detail;
    EXPECT_EQ(result.status, 200);
    // The new body must replace the old part. Appending it would leave the file 5000 bytes too
    // long. The comparison uses a fresh download because body still holds the version before the
    // vote.
    EXPECT_EQ(file(), get("/levels/" + id).body);
    EXPECT_NE(result.etag, etag);
}

TEST_F(EngineDownloadTest, RefusedAnswers) {
    struct Case {
        const char *name;
        std::function<void(community_server::FaultRule &)> change;
        Outcome outcome;
    };
    // With the two braces in front, the body is 17825794 bytes, more than the default max_bytes
    // that fetch passes on.
    std::string oversized(17 * 1024 * 1024, ' ');
    // The gzip row changes just the header, and that is enough for the refusal. A redirect counts
    // as a plain HTTP status: the download reports it and does not go to the new address.
    for (const auto &c : std::vector<Case>{
             {"gzip", [](auto &r) { r.gzip_header = true; }, Outcome::UnsupportedEncoding},
             {"17 MiB", [&](auto &r) { r.raw_body = "{}" + oversized; }, Outcome::TooLarge},
             {"503", [](auto &r) { r.status = 503; }, Outcome::HttpStatus},
             {"redirect", [](auto &r) { r.redirect_to = "http://127.0.0.1:1/x"; },
              Outcome::HttpStatus},
         }) {
        fault(c.change);
        StreamingDownload::Result result = fetch();
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.detail;
    }
    // Removal comes after the table because the rows need the level in place. A 410 is final, so
    // the result must not invite a retry.
    server().remove_level(id);
    StreamingDownload::Result gone = fetch();
    EXPECT_EQ(gone.outcome, Outcome::HttpStatus);
    EXPECT_EQ(gone.status, 410);
    EXPECT_FALSE(gone.retryable());
}

}  // namespace
}  // namespace community_server_test
