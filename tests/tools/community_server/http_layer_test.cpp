// What every request meets before and after its endpoint: body caps read no further than the
// stated length, a nesting limit, routing by decoded segments, no compression, and the fault
// rules that tests use to make the server misbehave on purpose.
#include "server_fixture.h"

namespace community_server_test {
namespace {

using community_server::FaultRule;

// The outer object counts as a level too, so the depth is arrays + 1: nested(2) gives {"a":[[]]},
// three levels deep.
std::string nested(int arrays) {
    return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

// Sends one body per row and checks the status. The caps differ by endpoint, so a size that search
// refuses may still be read as a publication.
TEST_F(ServerTest, BodyCapsAndNestingLimit) {
    const std::vector<std::string> json = {"Content-Type: application/json"};
    struct Case {
        const char *name;
        std::string path;
        std::string body;
        int status;
    };
    // Spaces after the braces are legal JSON whitespace, so only the size of this text is unusual.
    // Its 17410 bytes exceed the 16384 of a search and get 413, while a publication of the same
    // text is read and then refused with 400 for its content.
    std::string padding(17 * 1024, ' ');
    // The limits are tested right at their edges: one byte over 24 MiB, and 63 arrays inside the
    // object for 64 levels against 64 arrays for 65. The last row is valid JSON but not an object,
    // which is refused like broken JSON.
    for (const auto &c : std::initializer_list<Case>{
             {"small search", "/levels/search", "{}", 200},
             {"search over 16 KiB", "/levels/search", "{}" + padding, 413},
             {"publication over 16 KiB is read", "/levels", "{}" + padding, 400},
             {"publication over 24 MiB", "/levels", std::string(24 * 1024 * 1024 + 1, ' '), 413},
             {"64 levels deep", "/levels/search", nested(63), 200},
             {"65 levels deep", "/levels/search", nested(64), 400},
             {"not JSON", "/levels/search", "{", 400},
             {"a list", "/levels/search", "[]", 400},
         }) {
        // A body refused on its stated length is never read; the client waits for that answer
        // before sending it, as large uploads do, so the refusal cannot race the upload.
        std::vector<std::string> headers = json;
        if (c.status == 413) headers.push_back("Expect: 100-continue");
        Reply reply = http_request(url(c.path), "POST", c.body, headers);
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.status == 413) {
            // An oversized publication is refused for good, so the client unlocks its draft.
            EXPECT_EQ(reply.json().value("publication_rejected", false), c.path == "/levels")
                << c.name;
        }
    }
    // Without a stated length (chunked) the cap still holds.
    Reply chunked = http_request(url("/levels/search"), "POST", "{}" + padding,
                                 {"Content-Type: application/json", "Transfer-Encoding: chunked"});
    // With no length announced, the server can find the excess only by counting what arrives.
    EXPECT_EQ(chunked.status, 413);
}

// A known path with the wrong method gets 405 and an unknown path gets 404. GET on /levels/search
// gets 404 although POST works there, so the answer is not derived from the POST route. The
// control path looks like any unknown path here.
TEST_F(ServerTest, RoutingAndMethods) {
    struct Case {
        const char *method;
        const char *path;
        int status;
    };
    for (const auto &c : std::initializer_list<Case>{{"GET", "/", 404},
                                                     {"GET", "/nothing", 404},
                                                     {"POST", "/auth/config", 405},
                                                     {"GET", "/auth/play-games", 405},
                                                     {"GET", "/levels", 405},
                                                     {"GET", "/levels/search", 404},
                                                     {"DELETE", "/levels/abc", 405},
                                                     {"GET", "/levels/abc/unknown", 404},
                                                     {"GET", "/_control/requests", 404}}) {
        Reply reply = http_request(url(c.path), c.method);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        // Error replies are JSON as well, so a client can parse them the same way as a success.
        EXPECT_EQ(reply.header("content-type"), "application/json") << c.path;
    }
}

// The client offers gzip and deflate and still gets plain bytes. Tags and range offsets are
// counted on those bytes, so an encoded reply would upset resuming.
TEST_F(ServerTest, RepliesAreNeverCompressed) {
    const std::string id = seed("Plain Bytes");
    Reply reply = get("/levels/" + id, {"Accept-Encoding: gzip, deflate"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.header("content-encoding").empty());
    EXPECT_EQ(reply.json()["id"], id);
}

TEST_F(ServerTest, FaultRulesAnswerInsteadOfTheEndpoint) {
    // The rule names no method, so it applies to the GETs below. It is spent after one request,
    // which keeps the steps of this test apart.
    auto add = [&](auto change) {
        FaultRule rule;
        rule.path = "/auth/config";
        rule.times = 1;
        change(rule);
        server().control().add_fault(rule);
    };
    add([](FaultRule &r) { r.status = 500; });
    Reply bare = get("/auth/config");
    EXPECT_EQ(bare.status, 500);
    // A rule with just a status still sends a JSON body, an empty object.
    EXPECT_EQ(bare.json(), Json::object());

    add([](FaultRule &r) {
        r.status = 500;
        r.error = "Broken on purpose.";
        r.error_code = "broken";
    });
    EXPECT_EQ(get("/auth/config").json(),
              Json({{"error", "Broken on purpose."}, {"error_code", "broken"}}));

    add([](FaultRule &r) { r.redirect_to = "https://example.invalid/auth/config"; });
    Reply moved = get("/auth/config");
    // A redirect without a status of its own becomes 302. Setting status as well overrides that,
    // as the download tests do with 301.
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.header("location"), "https://example.invalid/auth/config");

    // The raw text is sent as it stands with status 200, so a client can be shown a list where it
    // expects an object.
    add([](FaultRule &r) { r.raw_body = "[1,2]"; });
    Reply list = get("/auth/config");
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, "[1,2]");

    // A patch edits the endpoint's real reply instead of replacing it: a null removes the key and
    // another value overwrites it.
    add([](FaultRule &r) {
        r.patch = Json({{"required", nullptr}, {"web_client_id", "plain-id"}});
    });
    Json patched = get("/auth/config").json();
    EXPECT_FALSE(patched.contains("required"));
    EXPECT_EQ(patched["web_client_id"], "plain-id");

    EXPECT_EQ(get("/auth/config").status, 200) << "one-shot rules are spent";
}

TEST_F(ServerTest, SessionReplyFaultsBendTheReply) {
    // The server is started in the other sign-in mode before the rule is added, so the rule lands
    // on the server that answers the sign-in.
    start(test_config(community_server::SignInMode::Verified));
    FaultRule rule;
    rule.method = "POST";
    rule.path = "/auth/play-games";
    rule.times = 1;
    // The three values overwrite fields of an otherwise normal session reply, which lets client
    // tests see sessions that the endpoint itself did not choose.
    rule.patch =
        Json({{"token", std::string(31, 'a')}, {"expires_in", 30}, {"identity_verified", false}});
    server().control().add_fault(rule);
    Json session = post("/auth/play-games", {{"code", code_for("g-1", "A")}}).json();
    EXPECT_EQ(session["token"], std::string(31, 'a'));
    EXPECT_EQ(session["expires_in"], 30);
    EXPECT_EQ(session["identity_verified"], false);
}

TEST_F(ServerTest, CountedRulesAndFailuresAfterAnAcceptedPublication) {
    FaultRule counted;
    // The star also covers longer paths: the level itself and its /times path both use up one of
    // the two failures, and the third request gets through. Seeding in between does not consume
    // the rule.
    counted.path = "/levels/*";
    counted.method = "GET";
    counted.times = 2;
    counted.status = 503;
    server().control().add_fault(counted);
    const std::string id = seed("Counted Course");
    EXPECT_EQ(get("/levels/" + id).status, 503);
    EXPECT_EQ(get("/levels/" + id + "/times").status, 503);
    EXPECT_EQ(get("/levels/" + id).status, 200);

    // The first publication is carried out and answered with 201. The next two requests then fail
    // with 500 whatever they ask for, here a repeated POST and an unrelated GET. This plays the
    // case of a client that loses contact just after its level was stored.
    FaultRule accept_then_fail;
    accept_then_fail.method = "POST";
    accept_then_fail.path = "/levels";
    accept_then_fail.times = 1;
    accept_then_fail.then_fail_next = 2;
    accept_then_fail.then_fail_status = 500;
    server().control().add_fault(accept_then_fail);
    Json request = publication_request(publishable_level("Survivor"), "draft-survivor");
    Reply accepted = post("/levels", request);
    EXPECT_EQ(accepted.status, 201);
    EXPECT_EQ(post("/levels", request).status, 500);
    EXPECT_EQ(get("/levels/" + id).status, 500);
    // The identical request now gets 200 instead of 201, with the same bytes as the first answer.
    // A client can therefore repeat a publication without creating a second level.
    Reply confirmed = post("/levels", request);
    EXPECT_EQ(confirmed.status, 200);
    EXPECT_EQ(confirmed.body, accepted.body);
}

TEST_F(ServerTest, CoverAddressesMayBeAbsolute) {
    community_server::ServerConfig config = test_config();
    config.absolute_cover_urls = true;
    // The setting is part of the configuration, so the server is started again with it before the
    // level is seeded.
    start(config);
    const std::string id = seed("Far Cover");
    const std::string address = get("/levels/" + id).json()["thumbnail_url"];
    EXPECT_EQ(address, url("/covers/" + id + ".jpg"));
    // The address is requested exactly as the reply gave it, with nothing put in front.
    EXPECT_EQ(http_request(address, "GET").status, 200);
}

}  // namespace
}  // namespace community_server_test
