// The level download: stable bytes under a strong ETag, the Range / If-Range answers a resuming
// client relies on (checked with libcurl and with the curl program as an independent peer), no
// compression ever, and the faults that the client's transport must survive.
#include "server_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/io/sha256.h"

namespace community_server_test {
namespace {

// Each test starts from one level seeded with three votes, plus the body and tag of its first
// download. Later replies are compared with those two, so a step that changes the reply, such as a
// vote, makes etag and body stale for the rest of that test.
class DownloadTest : public ServerTest {
protected:
    // The base fixture is set up first because the seed and the download below both use it. A
    // failed ASSERT in SetUp keeps GoogleTest from running the test body, so no test works with an
    // empty id or body.
    void SetUp() override {
        ServerTest::SetUp();
        id = seed("Cloud Steps", 3);
        ASSERT_FALSE(id.empty());
        Reply whole = get("/levels/" + id);
        ASSERT_EQ(whole.status, 200);
        body = whole.body;
        etag = whole.header("etag");
    }
    std::string id, body, etag;
};

TEST_F(DownloadTest, RepeatedDownloadsGiveIdenticalBytesUnderAStrongTag) {
    Reply again = get("/levels/" + id);
    EXPECT_EQ(again.body, body);
    EXPECT_EQ(again.header("etag"), etag);
    // The tag is the first 32 hex digits of the body's SHA-256 inside double quotes, 34 characters
    // in all. The quotes belong to the value, which is why the tests can paste etag into If-Range
    // unchanged.
    EXPECT_EQ(etag, "\"" + engine::sha256_hex(body).substr(0, 32) + "\"");
    EXPECT_EQ(again.header("content-length"), std::to_string(body.size()));
    EXPECT_EQ(again.header("content-type"), "application/json");
    EXPECT_TRUE(again.header("content-encoding").empty());
    Json reply = again.json();
    for (const char *key :
         {"id", "title", "creator", "creator_id", "lives", "votes", "thumbnail_url", "created_at",
          "updated_at", "course_revision", "level"})
        EXPECT_TRUE(reply.contains(key)) << key;
    // The loop proves that the listed keys are present, and this count proves that nothing else
    // is. Adding a field to the reply means changing both the list and the number.
    EXPECT_EQ(reply.size(), 11u);
    EXPECT_EQ(reply["level"]["level_id"], id);
    EXPECT_EQ(reply["votes"], 3);
    EXPECT_EQ(reply["thumbnail_url"], "covers/" + id + ".jpg");
    // regex_match has to cover the whole string, so a fraction of a second or a zone suffix would
    // fail as well.
    EXPECT_TRUE(std::regex_match(reply["created_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    EXPECT_TRUE(
        std::regex_match(reply["course_revision"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    // The parsed reply is written out again and compared with the raw bytes. Stray whitespace or
    // another key order would leave the JSON equal but change the hash, and with it the tag.
    EXPECT_EQ(engine::canonical_json(reply), body) << "compact JSON with sorted keys";
}

TEST_F(DownloadTest, RangeAndIfRangeMatrix) {
    const std::size_t total = body.size();
    // An empty content_range means that the reply must carry no such header. The name is printed
    // with a failure to tell which row broke.
    struct Case {
        std::string name;
        std::vector<std::string> headers;
        int status;
        std::string content_range;
        std::string expected_body;
    };
    const std::string tail = body.substr(10);
    std::vector<Case> cases = {
        {"no range", {}, 200, "", body},
        {"matching tag, N inside",
         {"Range: bytes=10-", "If-Range: " + etag},
         206,
         "bytes 10-" + std::to_string(total - 1) + "/" + std::to_string(total),
         tail},
        {"matching tag, last byte",
         {"Range: bytes=" + std::to_string(total - 1) + "-", "If-Range: " + etag},
         206,
         "bytes " + std::to_string(total - 1) + "-" + std::to_string(total - 1) + "/" +
             std::to_string(total),
         body.substr(total - 1)},
        {"changed tag",
         {"Range: bytes=10-", "If-Range: \"0123456789abcdef0123456789abcdef\""},
         200,
         "",
         body},
        {"weak tag never matches", {"Range: bytes=10-", "If-Range: W/" + etag}, 200, "", body},
        {"N at the end",
         {"Range: bytes=" + std::to_string(total) + "-", "If-Range: " + etag},
         416,
         "bytes */" + std::to_string(total),
         ""},
        {"N past the end",
         {"Range: bytes=" + std::to_string(total + 50) + "-", "If-Range: " + etag},
         416,
         "bytes */" + std::to_string(total),
         ""},
        {"closed range form", {"Range: bytes=0-5", "If-Range: " + etag}, 200, "", body},
    };
    for (const auto &c : cases) {
        Reply reply = get("/levels/" + id, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.header("content-range"), c.content_range) << c.name;
        EXPECT_EQ(reply.body, c.expected_body) << c.name;
        // The 416 rows are left out because no part of the level is sent there. For 206 the length
        // is that of the part, not of the whole body.
        if (c.status != 416) {
            EXPECT_EQ(reply.header("etag"), etag) << c.name;
            EXPECT_EQ(reply.header("content-length"), std::to_string(c.expected_body.size()))
                << c.name;
        }
    }
}

// The resume has the same form as the matrix row that earns 206. The vote in between is the one
// difference, so the 200 comes from the changed tag.
TEST_F(DownloadTest, AChangedLevelAnswersTheWholeNewBody) {
    // A vote changes the reply, so a resume against the old tag must start over.
    ASSERT_EQ(post("/levels/" + id + "/vote", {{"installation_id", std::string(64, 'b')}}).status,
              200);
    Reply reply = get("/levels/" + id, {"Range: bytes=10-", "If-Range: " + etag});
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.header("etag"), etag);
    // Three seeded votes plus the one just cast.
    EXPECT_EQ(reply.json()["votes"], 4);
}

// The curl program, knowing nothing of this server, resumes a half-written file to the same bytes.
TEST_F(DownloadTest, CurlProgramResumesToTheSameBytes) {
    // A missing curl makes the shell return a non-zero status. The test is then skipped, since
    // that says nothing about the server.
    if (std::system("curl --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no curl program";
    const std::string path = ::testing::TempDir() + "resume_" + id + ".json";
    {
        // The inner block destroys the stream, which flushes the half to disk before curl looks at
        // the file's size.
        std::ofstream partial(path, std::ios::binary | std::ios::trunc);
        partial << body.substr(0, body.size() / 2);
    }
    // With "-C -" curl takes the offset from the size of the output file: half of a 1001-byte body
    // is 500 bytes, so it asks for bytes=500-. The -f option turns an HTTP error into a non-zero
    // exit status. The tag contains double quotes, so the header is wrapped in single quotes for
    // the shell.
    const std::string command = "curl -s -f -C - -H 'If-Range: " + etag + "' -o '" + path + "' '" +
                                url("/levels/" + id) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::string resumed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing digests keeps a failure message short instead of printing two whole bodies.
    EXPECT_EQ(engine::sha256_hex(resumed), engine::sha256_hex(body));
    std::remove(path.c_str());
}

// Ids that cannot be right get the same 404 as a well-formed id that was not seeded: one with an
// encoded slash, one of 97 characters and one with a broken percent escape.
TEST_F(DownloadTest, UnknownRemovedAndMalformedIds) {
    EXPECT_EQ(get("/levels/0123456789abcdef0123456789abcdef").status, 404);
    EXPECT_EQ(get("/levels/bad%2Fid").status, 404);
    EXPECT_EQ(get("/levels/" + std::string(97, 'a')).status, 404);
    EXPECT_EQ(get("/levels/%zz").status, 404);
    // Percent-encoded ids are decoded before the lookup.
    char escaped[4];
    // The percent sign, two hex digits and the terminator fill the four bytes exactly, so a first
    // letter 'a' becomes %61. The unsigned cast stops a negative char from being widened into more
    // digits.
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(id[0]));
    EXPECT_EQ(get("/levels/" + std::string(escaped) + id.substr(1)).status, 200);
    // A removed level answers 410 with a message, unlike the 404 of an unknown one. This step
    // comes last because the lookups above need the level to exist.
    ASSERT_TRUE(server().remove_level(id));
    Reply removed = get("/levels/" + id);
    EXPECT_EQ(removed.status, 410);
    EXPECT_EQ(removed.json()["error"], "This Community level is no longer available.");
}

TEST_F(DownloadTest, CoversCarryTheirRealTypeAndNoSniffing) {
    Reply cover = get("/covers/" + id + ".jpg");
    ASSERT_EQ(cover.status, 200);
    EXPECT_EQ(cover.body, jpeg_cover());
    EXPECT_EQ(cover.header("content-type"), "image/jpeg");
    EXPECT_EQ(cover.header("x-content-type-options"), "nosniff");
    EXPECT_TRUE(cover.header("content-range").empty());
    EXPECT_EQ(get("/covers/" + id + ".png").status, 404);
    // The decoded name is a parent-folder step followed by the name of a cover that does exist,
    // and it must not lead to that cover.
    EXPECT_EQ(get("/covers/..%2F" + id + ".jpg").status, 404);
}

// Rules and requests come in pairs: each rule is good for one matching request, and the get right
// after it uses it up. A rule added without its request would spill into the next check.
TEST_F(DownloadTest, TransportFaults) {
    using community_server::EtagFault;
    using community_server::FaultRule;
    using community_server::RangeFault;
    const std::string path = "/levels/" + id;
    const std::vector<std::string> resume = {"Range: bytes=10-", "If-Range: " + etag};
    // Builds a one-shot rule for GET on this level, lets the caller set the fault on it and hands
    // it to the running server.
    auto with = [&](auto change) {
        FaultRule rule;
        rule.method = "GET";
        rule.path = path;
        rule.times = 1;
        change(rule);
        server().control().add_fault(rule);
    };

    with([](FaultRule &r) { r.etag = EtagFault::Missing; });
    EXPECT_TRUE(get(path).header("etag").empty());
    with([](FaultRule &r) { r.etag = EtagFault::Weak; });
    EXPECT_EQ(get(path).header("etag"), "W/" + etag);
    // The tag differs on every request, so the If-Range of the resume cannot match and the whole
    // body comes back with 200.
    with([](FaultRule &r) { r.etag = EtagFault::NewPerRequest; });
    Reply fresh = get(path, resume);
    EXPECT_EQ(fresh.status, 200);
    EXPECT_NE(fresh.header("etag"), etag);

    with([](FaultRule &r) { r.range = RangeFault::Ignore; });
    EXPECT_EQ(get(path, resume).status, 200);
    with([](FaultRule &r) { r.range = RangeFault::Always416; });
    EXPECT_EQ(get(path, resume).status, 416);
    // The resume asks for offset 10 but is told 11. A client that appended such a part without
    // checking the start would leave a gap in its file.
    with([](FaultRule &r) { r.range = RangeFault::OtherStart; });
    EXPECT_TRUE(get(path, resume).header("content-range").starts_with("bytes 11-"));
    with([](FaultRule &r) { r.range = RangeFault::OtherTag; });
    EXPECT_NE(get(path, resume).header("etag"), etag);
    // The stated total is one byte too large: for a 500-byte body the header ends in /501.
    with([](FaultRule &r) { r.range = RangeFault::OtherTotal; });
    EXPECT_TRUE(
        get(path, resume).header("content-range").ends_with("/" + std::to_string(body.size() + 1)));

    with([](FaultRule &r) { r.gzip_header = true; });
    EXPECT_EQ(get(path).header("content-encoding"), "gzip");

    with([](FaultRule &r) { r.cut_after = 20; });
    Reply cut = get(path);
    // A transfer that breaks off is reported by the helper as status 0, even though the server had
    // begun an answer.
    EXPECT_EQ(cut.status, 0) << "the connection drops before the stated length";

    // With no stated length the client cannot check the size in advance, so the body is compared
    // in full.
    with([](FaultRule &r) { r.omit_length = true; });
    Reply unknown = get(path);
    EXPECT_EQ(unknown.status, 200);
    EXPECT_TRUE(unknown.header("content-length").empty());
    EXPECT_EQ(unknown.body, body);

    for (int status : {503, 429, 404}) {
        with([&](FaultRule &r) { r.status = status; });
        EXPECT_EQ(get(path).status, status);
    }
    with([](FaultRule &r) {
        r.status = 301;
        r.redirect_to = "http://127.0.0.1:1/elsewhere";
    });
    // The helper hands back the 301 itself and does not follow it, so nothing has to listen at the
    // target.
    Reply moved = get(path);
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(moved.header("location"), "http://127.0.0.1:1/elsewhere");

    // Every rule was one-shot: the plain answer is back.
    EXPECT_EQ(get(path, resume).status, 206);
}

// The request runs on its own thread because get does not return while the server holds the reply.
// Releasing before the request has arrived would prove nothing, hence the wait on held_count.
TEST_F(DownloadTest, HangHoldsTheReplyUntilReleased) {
    community_server::FaultRule rule;
    rule.path = "/levels/" + id;
    rule.hang = true;
    rule.times = 1;
    server().control().add_fault(rule);
    Reply held;
    std::thread client([&] { held = get("/levels/" + id); });
    // Wait for the server to hold the request; no clock is involved, only the request's arrival.
    while (server().held_count() == 0) std::this_thread::yield();
    server().release_held();
    // The client thread writes held, so it may be read here only after the join.
    client.join();
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.body, body);
}

}  // namespace
}  // namespace community_server_test
