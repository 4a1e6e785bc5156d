/*
 * Runs HTTP request nodes inside a scene tree against a loopback server and checks what their
 * completed signal reports. A request is started on a node, frames are stepped until its transfer
 * ends, and the signal handler appends the outcome to a list shared by the fixture. The cases
 * cover reuse after completion, parallel requests, awaiting from a coroutine, deadlines under
 * pause, refusal before sending, and cancellation.
 */
#include "engine/net/http_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "support/test_tree.h"
#include "test_http_server.h"

namespace engine {
namespace {

using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;
using Outcome = HttpRequest::Outcome;

// Collects the results of the nodes made through add_request. The tree owns those nodes; the
// fixture keeps only weak references, since a test may free a node itself.
class HttpRequestTest : public velmora::test::TreeTest {
protected:
    // Plain http is allowed because the local server speaks nothing else. The handler captures the
    // fixture, so it must not fire once `results` is gone.
    HttpRequest *add_request() {
        auto *req = root()->create_child<HttpRequest>("Request");
        req->set_allow_http(true);
        req->completed.connect([this](HttpRequest::Result r) { results.push_back(std::move(r)); });
        requests.emplace_back(req);
        return req;
    }
    // Steps frames, letting the loopback peer answer between them, until `count` results have
    // arrived. It waits on every transfer still under way: a finished one has nothing to wait on.
    bool finish(size_t count = 1) {
        // The frame limit turns a request that never completes into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 600 && results.size() < count; ++i) {
            HttpTransfer::wait_any_io(20);
            step();
        }
        return results.size() >= count;
    }
    // A request still running when a test stops is cancelled here, while `results` is alive to
    // take its report, not later when the tree is torn down after this fixture's members.
    void TearDown() override {
        // The weak reference reads as null for a node that the test has already freed.
        for (auto &weak : requests)
            if (auto *req = weak.get()) req->free();
    }
    std::vector<HttpRequest::Result> results;
    std::vector<WeakRef<HttpRequest>> requests;
};

TestResponse stalled(const TestRequest &) {
    TestResponse r;
    r.body = "never finished";
    // Holds the answer before the first body byte, so the request stays under way until it is
    // cancelled or times out.
    r.stall_after = 0;
    return r;
}

TEST_F(HttpRequestTest, CompletesOnTheLoopWithTheReply) {
    TestHttpServer server([](const TestRequest &req) {
        TestResponse r;
        // The method picks the reply, so one server serves both the plain success and the redirect
        // below.
        r.status = req.method == "POST" ? 201 : 302;
        r.headers = {{"Location", "https://elsewhere.example/"}};
        r.body = req.body;
        return r;
    });
    auto *req = add_request();
    ASSERT_EQ(req->request(server.url("/levels"), {"Content-Type: application/json"}, "POST",
                           "{\"a\":1}"),
              OK);
    EXPECT_TRUE(req->is_busy());
    // A second request on a busy node is refused without disturbing the first; the server's count
    // of one request further down confirms nothing was sent.
    EXPECT_EQ(req->request(server.url("/again")), ERR_BUSY);
    ASSERT_TRUE(finish());
    EXPECT_FALSE(req->is_busy());
    EXPECT_EQ(results[0].outcome, Outcome::Success);
    EXPECT_EQ(results[0].status, 201);
    EXPECT_EQ(results[0].body, "{\"a\":1}");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json");

    // The node can be used again; a redirect is reported, not followed.
    ASSERT_EQ(req->request(server.url("/moved")), OK);
    ASSERT_TRUE(finish(2));
    EXPECT_EQ(results[1].outcome, Outcome::Redirect);
    EXPECT_EQ(results[1].headers.at("location"), "https://elsewhere.example/");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpRequestTest, SeveralRunAtOnce) {
    TestHttpServer server([](const TestRequest &req) {
        TestResponse r;
        r.body = req.path;
        return r;
    });
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(add_request()->request(server.url("/n" + std::to_string(i))), OK);
    ASSERT_TRUE(finish(3));
    std::vector<std::string> bodies;
    for (const auto &r : results) bodies.push_back(r.body);
    // Parallel requests may finish in any order, so the bodies are sorted before comparing.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"/n0", "/n1", "/n2"}));
}

TEST_F(HttpRequestTest, AwaitedByACoroutine) {
    TestHttpServer server([](const TestRequest &) {
        TestResponse r;
        r.body = "{}";
        return r;
    });
    auto *req = add_request();
    std::optional<int> status;
    // Everything comes in as parameters, which are copied into the coroutine frame. Captures would
    // live in the temporary lambda, which is gone after this statement while the coroutine is
    // still suspended.
    auto task = [](HttpRequest *req, std::string url, std::optional<int> *status) -> Task<> {
        if (req->request(url) != OK) co_return;
        auto result = co_await req->completed;
        if (result) *status = result->status;
        req->queue_free();
    }(req, server.url("/x"), &status);
    // The coroutine frees its own node, so the loop must look it up afresh on every pass.
    WeakRef<HttpRequest> weak(req);
    for (int i = 0; i < 600 && !status; ++i) {
        if (auto *r = weak.get()) r->wait_io(20);
        step();
    }
    EXPECT_EQ(status, 200);
    // One further frame makes sure the queued free has been carried out.
    step();
    EXPECT_EQ(weak.get(), nullptr);
}

TEST_F(HttpRequestTest, DeadlineCountsOnlyProcessedTime) {
    TestHttpServer server(stalled);
    auto *pausable = add_request();
    auto *always = add_request();
    always->set_process_mode(Node::ProcessMode::ALWAYS);
    ASSERT_EQ(pausable->request(server.url("/p")), OK);
    ASSERT_EQ(always->request(server.url("/a")), OK);
    tree().set_pause(true);
    // Only the ALWAYS node is processed while paused. It reaches 19.5 and then 20.5 seconds, and
    // its deadline falls between the two.
    advance(19.5);
    EXPECT_TRUE(results.empty());
    advance(1.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, Outcome::TimedOut);
    EXPECT_TRUE(pausable->is_busy());
    advance(30.0);
    EXPECT_EQ(results.size(), 1u);
    tree().set_pause(false);
    // 50.5 paused seconds have gone by, yet the pausable node starts counting from zero here and
    // needs the same 20 or so.
    advance(19.5);
    EXPECT_EQ(results.size(), 1u);
    advance(1.0);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].outcome, Outcome::TimedOut);
}

TEST_F(HttpRequestTest, RefusedRequestsEmitNothing) {
    TestHttpServer server(stalled);
    auto *req = add_request();
    req->set_allow_http(false);
    EXPECT_EQ(req->request(server.url("/plain-http")), ERR_CANT_CONNECT);
    EXPECT_FALSE(req->last_error().empty());
    req->set_allow_http(true);
    // A line break inside a header would start another header on the wire, so the request is
    // refused.
    EXPECT_EQ(req->request(server.url("/x"), {"Bad\r\nHeader: y"}), ERR_CANT_CONNECT);
    EXPECT_EQ(req->request(server.url("/x"), {}, "BREW"), ERR_CANT_CONNECT);
    // A node outside the tree gets no frames to drive its transfer.
    HttpRequest detached;
    EXPECT_EQ(detached.request(server.url("/x")), ERR_UNCONFIGURED);
    // Gives a wrongly queued report time to arrive before the list is checked.
    advance(1.0);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpRequestTest, CancelledByCallOrByLeavingTheTree) {
    TestHttpServer server(stalled);
    auto *req = add_request();
    ASSERT_EQ(req->request(server.url("/x")), OK);
    req->cancel_request();
    // The report arrives inside the cancel call itself; no frame is stepped in between. The same
    // holds for free() below.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, Outcome::Cancelled);
    ASSERT_EQ(req->request(server.url("/y")), OK);
    req->free();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].outcome, Outcome::Cancelled);
}

}  // namespace
}  // namespace engine
