/*
 * Checks a single HTTP transfer on its own, without a node or a tree. The caller starts it, then
 * polls it with the amount of its own time that has passed and waits for socket activity in
 * between, until poll returns true and the result can be read. Most cases pass zero time, so only
 * the server's behaviour or a refusal at the start can end them; the deadline case feeds in time
 * by hand.
 */
#include "engine/net/http_transfer.h"

#include <gtest/gtest.h>

#include "test_http_server.h"

namespace engine {
namespace {

using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;

// Drives a transfer with none of its owner's time passing, so only the answer ends it.
void run(HttpTransfer &t) {
    while (!t.poll(0.0)) t.wait_io(50);
}

// Request for `path` on the test server, with plain http allowed since that is what the server
// speaks. Callers change the other fields before starting.
HttpTransfer::Request get(const TestHttpServer &server, const std::string &path) {
    HttpTransfer::Request r;
    r.url = server.url(path);
    r.allow_http = true;
    return r;
}

TEST(HttpTransfer, ReportsStatusHeadersAndBody) {
    struct Case {
        int status;
        HttpTransfer::Outcome outcome;
    };
    // Success means that a full answer came back, not that the server was content: 404 and 500
    // count as Success, so callers must look at the status too. Redirects get their own outcome
    // but still carry status, headers and body.
    for (auto c : std::initializer_list<Case>{{200, HttpTransfer::Outcome::Success},
                                              {404, HttpTransfer::Outcome::Success},
                                              {500, HttpTransfer::Outcome::Success},
                                              {302, HttpTransfer::Outcome::Redirect},
                                              {307, HttpTransfer::Outcome::Redirect}}) {
        TestHttpServer server([&](const TestRequest &) {
            TestResponse r;
            r.status = c.status;
            r.headers = {{"Content-Type", "application/json"},
                         {"X-Trace", "a"},
                         {"Location", "https://elsewhere.example/next"}};
            r.body = "{\"ok\":true}";
            return r;
        });
        ASSERT_TRUE(server.ok());
        HttpTransfer t;
        ASSERT_TRUE(t.start(get(server, "/levels?page=2")));
        run(t);
        EXPECT_EQ(t.result().outcome, c.outcome) << c.status;
        EXPECT_EQ(t.result().status, c.status);
        EXPECT_EQ(t.result().body, "{\"ok\":true}");
        // Sent as "X-Trace" but stored under a lower-case key, so lookups in the result must use
        // lower case.
        EXPECT_EQ(t.result().headers.at("x-trace"), "a");
        // Never followed: the server saw one request.
        EXPECT_EQ(server.requests().size(), 1u) << c.status;
    }
}

TEST(HttpTransfer, SendsMethodHeadersAndBody) {
    TestHttpServer server([](const TestRequest &) { return TestResponse{}; });
    HttpTransfer t;
    auto request = get(server, "/levels");
    request.method = "POST";
    request.headers = {"Content-Type: application/json", "Authorization: Bearer abc"};
    request.body = "{\"title\":\"Sky\"}";
    ASSERT_TRUE(t.start(request));
    run(t);
    ASSERT_EQ(server.requests().size(), 1u);
    auto seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/levels");
    EXPECT_EQ(seen.body, "{\"title\":\"Sky\"}");
    EXPECT_EQ(seen.header("authorization"), "Bearer abc");
    EXPECT_EQ(seen.header("content-type"), "application/json");
}

TEST(HttpTransfer, DeadlineCountsOnlyTheOwnersTime) {
    TestHttpServer server([](const TestRequest &) {
        TestResponse r;
        r.body = std::string(1000, 'x');
        // Ten of the 1000 body bytes go out and then the server holds, which leaves the deadline
        // as the only way for the transfer to end.
        r.stall_after = 10;
        return r;
    });
    HttpTransfer t;
    ASSERT_TRUE(t.start(get(server, "/slow")));
    // The owner is paused: however long the wait, no time passes for the deadline.
    while (server.requests().empty()) {
        EXPECT_FALSE(t.poll(0.0));
        t.wait_io(50);
    }
    // The zero-time polls above added nothing, so the total is 19.9 here and 20.1 after the next
    // call, with the limit in between.
    EXPECT_FALSE(t.poll(19.9));
    EXPECT_TRUE(t.poll(0.2));
    EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::TimedOut);
    server.release_stalls();
}

TEST(HttpTransfer, BodyOverTheCapIsDropped) {
    // A chunked answer states no length in advance, so there the cap can only be enforced by
    // counting what arrives.
    for (bool chunked : {false, true}) {
        TestHttpServer server([&](const TestRequest &) {
            TestResponse r;
            r.body = std::string(5000, 'x');
            r.chunked = chunked;
            return r;
        });
        HttpTransfer t;
        auto request = get(server, "/big");
        // The body has 5000 bytes, 904 over this cap. The part that fitted must not be handed out
        // as if it were the whole answer.
        request.max_body_bytes = 4096;
        ASSERT_TRUE(t.start(request));
        run(t);
        EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::BodyTooLarge) << chunked;
        EXPECT_TRUE(t.result().body.empty());
    }
}

TEST(HttpTransfer, RefusedBeforeStarting) {
    struct Case {
        const char *url;
        bool allow_http;
        const char *method;
        const char *header;
    };
    // Each row has one flaw and is otherwise acceptable, so a refusal can be traced to that flaw.
    // The last row's header holds a line break that would begin a second header.
    for (auto c : std::initializer_list<Case>{
             {"http://127.0.0.1:1/", false, "GET", "A: b"},       // plain http not allowed
             {"ftp://example.com/x", true, "GET", "A: b"},        // no such scheme
             {"https://user@example.com/", true, "GET", "A: b"},  // user info
             {"https://example.com/", true, "BREW", "A: b"},      // unknown method
             {"https://example.com/", true, "GET", "A: b\r\nInjected: 1"},
         }) {
        HttpTransfer t;
        HttpTransfer::Request r;
        r.url = c.url;
        r.allow_http = c.allow_http;
        r.method = c.method;
        r.headers = {c.header};
        EXPECT_FALSE(t.start(r)) << c.url;
        EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::CantStart) << c.url;
        // A refused transfer is finished at once, so an owner waiting on done() does not hang.
        EXPECT_TRUE(t.done());
    }
}

TEST(HttpTransfer, NoServerIsAConnectionFailure) {
    int port;
    {
        // The server lives only for this block. That yields a real port number on which nothing
        // listens any more.
        TestHttpServer gone([](const TestRequest &) { return TestResponse{}; });
        port = gone.port();
    }
    HttpTransfer t;
    HttpTransfer::Request r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    r.allow_http = true;
    // Starting succeeds even with nobody listening; the failure only shows once the transfer is
    // polled.
    ASSERT_TRUE(t.start(r));
    run(t);
    EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::CantConnect);
}

TEST(HttpTransfer, BrokenBodyIsAConnectionError) {
    TestHttpServer server([](const TestRequest &) {
        TestResponse r;
        r.body = std::string(1000, 'x');
        // The connection closes after 100 of the 1000 bytes. A status of 200 has already arrived
        // by then, but a body cut short must not count as Success.
        r.cut_after = 100;
        return r;
    });
    HttpTransfer t;
    ASSERT_TRUE(t.start(get(server, "/cut")));
    run(t);
    EXPECT_EQ(t.result().outcome, HttpTransfer::Outcome::ConnectionError);
}

}  // namespace
}  // namespace engine
