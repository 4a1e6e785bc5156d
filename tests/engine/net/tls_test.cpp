// Both clients over https to a loopback peer whose certificate a test CA signed: trusted with
// that CA, refused without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/net/http_transfer.h"
#include "engine/net/streaming_download.h"
#include "test_http_server.h"

namespace engine {
namespace {

using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;

const std::string TLS_DIR = std::string(VELMORA_TEST_FIXTURES) + "/tls";

// A file that can't be opened gives an empty string, not an exception.
std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TestHttpServer::Tls test_certificate() {
    return {read_text(TLS_DIR + "/server.pem"), read_text(TLS_DIR + "/server.key")};
}

TestResponse hello(const TestRequest &) {
    TestResponse r;
    r.body = "{\"secure\":true}";
    return r;
}

// One server answers both rounds, so the CA file is the only thing that differs between them.
TEST(Tls, RequestTrustsOnlyTheGivenAuthority) {
    TestHttpServer server(hello, test_certificate());
    ASSERT_TRUE(server.ok());
    // The round with the CA comes first: its success shows that the server and its certificate
    // work, so the refusal that follows can't be blamed on a dead peer.
    for (bool with_ca : {true, false}) {
        HttpTransfer t;
        HttpTransfer::Request r;
        r.url = server.url("/levels");
        if (with_ca) r.ca_file = TLS_DIR + "/ca.pem";
        // The transfer advances only while it is polled; wait_io between polls keeps the loop from
        // spinning.
        ASSERT_TRUE(t.start(r));
        while (!t.poll(0.0)) t.wait_io(50);
        if (with_ca) {
            EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::Success) << t.result().error;
            EXPECT_EQ(t.result().body, "{\"secure\":true}");
        } else {
            EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::CantConnect) << t.result().error;
        }
    }
}

// The same check through the download, which reports its outcome from join() instead of being
// polled.
TEST(Tls, DownloadTrustsOnlyTheGivenAuthority) {
    TestHttpServer server(hello, test_certificate());
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() /
               ("velmora_tls_" + std::to_string(::getpid()));
    for (bool with_ca : {true, false}) {
        StreamingDownload d;
        StreamingDownload::Options o;
        o.url = server.url("/levels/1");
        o.path = (dir / "level.json").string();
        if (with_ca) o.ca_file = TLS_DIR + "/ca.pem";
        ASSERT_TRUE(d.start(o));
        auto result = d.join();
        EXPECT_EQ(result.outcome,
                  with_ca ? StreamingDownload::Outcome::Ok : StreamingDownload::Outcome::CantConnect)
            << result.detail;
    }
    // Also fine if the directory was not created: remove_all then removes nothing.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
