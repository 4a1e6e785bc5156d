// The web client and its sign-in session against the local community server: sign-in ways,
// single flight, back-off and invalidation, the address rule, replies, headers and deadlines.
// Most cases go through the service's online calls, the way the game reaches the client.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/render/texture.h"
#include "game/community/community_web_client.h"
#include "game/core/project_keys.h"

namespace velmora::test {
namespace {

using community_server::FaultRule;
using community_server::SignInMode;

// The fixture hands out the client that sits inside the service, not a separate one. What a case
// sees through client(), such as the held session, the epoch and the retry state, is therefore
// what the service's own calls left behind, and invalidating it affects the next report.
class CommunityWebClientTest : public CommunityOnlineTest {
protected:
    CommunityWebClient &client() { return service->web_client(); }
};

// ---- sessions, sign-in ways and back-off --------------------------------------------------------

TEST_F(CommunityWebClientTest, ReportsSignInOnceTheVerifiedWayAndKeepTheSession) {
    sign_in("p1");
    const std::string first = seed("Alpha Path");
    const std::string second = seed("Beta Path");
    // The reason is padded and upper-case on purpose: the report must still be accepted, and the
    // later plain "spam" for the same level counts as the same report already made.
    CommunityResult report = run(service->report_level(first, "  SPAM "));
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    ASSERT_TRUE(client().held_session().has_value());
    EXPECT_TRUE(client().held_session()->identity_verified);
    EXPECT_EQ(client().held_session()->native_player_id, "p1");

    EXPECT_TRUE(run(service->report_level(second, "other")).value("reported").get<bool>());
    // Two reports went out but only one code was asked for, so the second one used the session the
    // first sign-in left held.
    EXPECT_EQ(bridge->code_requests, 1);
    // The same level again is answered from the device and sends nothing.
    CommunityResult again = run(service->report_level(first, "spam"));
    EXPECT_TRUE(again.value("already_reported").get<bool>());
}

TEST_F(CommunityWebClientTest, TheDeviceProfileWayNeedsNoCode) {
    start_server(SignInMode::DeviceProfile);
    sign_in("p2", "Bea");
    const std::string level = seed("Gamma Path");
    CommunityResult report = run(service->report_level(level, "broken"));
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    // A profile session is held like a verified one and serves reports, but it stays marked as
    // unverified. Code that needs proof of identity has to look at identity_verified, not only at
    // whether a session exists.
    EXPECT_EQ(bridge->code_requests, 0);
    ASSERT_TRUE(client().held_session().has_value());
    EXPECT_EQ(client().held_session()->auth_mode, "device_profile");
    EXPECT_FALSE(client().held_session()->identity_verified);
    // Account deletion insists on a verified session: it takes the code way even here.
    EXPECT_TRUE(run(service->request_data_deletion()).ok);
    // The held profile session was not enough for the deletion, so one code was requested and the
    // verified session took the place of the profile one.
    EXPECT_EQ(bridge->code_requests, 1);
    EXPECT_TRUE(client().held_session()->identity_verified);
}

TEST_F(CommunityWebClientTest, ALoopbackFixtureServerNeedsNoAccount) {
    start_server(SignInMode::Fixture);
    const std::string level = seed("Delta Path");
    CommunityResult report = run(service->report_level(level, "spam"));
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    // The report went through without sign_in() having been called, and the client still holds
    // nothing afterwards. Code that reads held_session() must not take an empty value as proof
    // that the last request failed.
    EXPECT_FALSE(client().held_session().has_value());  // a fixture session is never kept
    CommunityResult deletion = run(service->request_data_deletion());
    ASSERT_TRUE(deletion.ok) << deletion.error;
    EXPECT_EQ(deletion.data.value("reference", "").size(), 32u);
}

TEST_F(CommunityWebClientTest, A401SignsInAgainExactlyOnce) {
    sign_in("p1");
    const std::string level = seed("Eta Path");
    const std::string other = seed("Theta Path");
    ASSERT_TRUE(run(service->report_level(level, "spam")).value("reported").get<bool>());
    ASSERT_EQ(bridge->code_requests, 1);

    // With times set to 1 only the first POST below /levels/ gets the 401; the repeat after the
    // new sign-in reaches the real handler. That is why the report succeeds and the code count
    // goes from 1 to 2.
    FaultRule expired;
    expired.method = "POST";
    expired.path = "/levels/*";
    expired.times = 1;
    expired.status = 401;
    expired.error = "Community authentication failed. Try again.";
    expired.error_code = "session_invalid";
    server->control().add_fault(expired);
    CommunityResult report = run(service->report_level(other, "spam"));
    EXPECT_TRUE(report.value("reported").get<bool>()) << report.warning;
    EXPECT_EQ(bridge->code_requests, 2);

    // Two 401s in a row: the second is the answer.
    expired.times = 2;
    // Both the request and its one repeat now get a 401. The first causes the third code request;
    // the second causes none, which keeps a server that refuses each session from drawing the
    // client into an endless loop of sign-ins.
    server->control().add_fault(expired);
    const std::string third = seed("Iota Path");
    CommunityResult refused = run(service->report_level(third, "spam"));
    EXPECT_FALSE(refused.value("reported").get<bool>());
    // A report that could not be delivered tells so through `reported` being false and the text in
    // `warning`. A caller that looks only at `error` would miss it.
    EXPECT_EQ(refused.warning, "Community authentication failed. Try again.");
    EXPECT_EQ(bridge->code_requests, 3);
}

TEST_F(CommunityWebClientTest, FailedSignInsBackOff) {
    sign_in("p1");
    // The bridge now fails each code request but still counts it, so code_requests shows how often
    // the client really asked the platform.
    bridge->code_error = "Google said no.";
    const std::string level = seed("Kappa Path");
    struct Step {
        double advance;
        bool asks;
        // Seconds still left to wait once the step is over, not the full length of the back-off:
        // after a 30 s failure and 10 s of waiting it is 20.
        std::int64_t retry_after;
    };
    // A failure waits 30 s; asking inside the wait sends nothing; the next failure waits 60 s.
    const Step steps[] = {{0, true, 30}, {10, false, 20}, {21, true, 60}, {61, true, 120}};
    int expected_requests = 0;
    // Traced on the clock: the failure at 0 s sets a wait of 30; at 10 s the report is turned away
    // with 20 left; at 31 s the wait is over, the second failure sets 60; at 92 s the third sets
    // 120. The turned-away report neither lengthens the wait nor counts as a failure.
    for (const Step &s : steps) {
        advance(s.advance);
        if (s.asks) ++expected_requests;
        CommunityResult report = run(service->report_level(level, "spam"));
        EXPECT_FALSE(report.value("reported").get<bool>());
        EXPECT_EQ(bridge->code_requests, expected_requests) << s.advance;
        EXPECT_EQ(service->authentication_retry_state().value("retry_after_seconds", 0),
                  s.retry_after)
            << s.advance;
    }
    // An invalidation starts again at once.
    client().invalidate_auth_session();
    // Invalidation clears the back-off as well as the session. Later tables rely on this between
    // their rows, since a failed row would otherwise make the next one wait instead of asking the
    // server.
    EXPECT_TRUE(service->authentication_retry_state().empty());
}

// ---- replies ------------------------------------------------------------------------------------

TEST_F(CommunityWebClientTest, ARedirectIsRefused) {
    FaultRule redirect;
    redirect.path = "/levels/search";
    // The target differs from the test server, so a client that followed the redirect would end
    // with some other result than the exact refusal text checked below.
    redirect.redirect_to = "http://127.0.0.1:1/elsewhere";
    server->control().add_fault(redirect);
    CommunityResult page = run(service->browse_levels());
    EXPECT_FALSE(page.ok);
    // A refused redirect is reported as offline, the same flag a missed deadline sets, although
    // the server did answer. Only the text tells the two apart.
    EXPECT_TRUE(page.offline);
    EXPECT_EQ(page.error,
              "Community redirects are disabled. The service must provide a direct HTTPS address.");
}

TEST_F(CommunityWebClientTest, PrivacyTurnedOffMidRequestDropsTheReply) {
    // A level is seeded so that the reply held back has something in it. If the client let the
    // reply through, the list checked at the end would not be empty.
    seed("Lambda Path");
    FaultRule hold;
    hold.path = "/levels/search";
    hold.hang = true;
    server->control().add_fault(hold);
    engine::Task<CommunityResult> task = service->browse_levels();
    // The loop is stepped by hand until the request has arrived at the server, for at most 200
    // rounds. The assertion after it matters: if privacy went off before the request was out, the
    // case would only show a refusal up front and not a dropped reply.
    for (int i = 0; i < 200 && server->held_count() == 0; ++i) {
        engine::HttpTransfer::wait_any_io(20);
        step();
    }
    ASSERT_EQ(server->held_count(), 1u);
    // Privacy must go off before the reply is released. In the other order the reply could be
    // handled while access was still allowed.
    set_online(false);
    server->release_held();
    CommunityResult page = run(std::move(task));
    EXPECT_FALSE(page.ok);
    // The result is marked as restricted because the reason is the player's own setting, not the
    // network or the server.
    EXPECT_TRUE(page.restricted);
    EXPECT_TRUE(page.value("levels").empty());
}

TEST_F(CommunityWebClientTest, ServerErrorsAndBadRepliesHaveTheirTexts) {
    struct Case {
        const char *name;
        FaultRule rule;
        std::string error;
    };
    FaultRule with_message;
    with_message.status = 500;
    with_message.error = "Database is resting.";
    FaultRule bare;
    bare.status = 500;
    bare.raw_body = "oops";
    FaultRule list;
    list.raw_body = "[1, 2]";
    // Replies are read up to 16 MiB, the size a level download may have.
    auto padded = [](std::int64_t size) {
        const std::string head = R"({"levels":[],"pad":")";
        FaultRule rule;
        // The two bytes taken off are the closing quote and brace, so the whole body is exactly
        // `size` bytes long. For a size of 100 the head has 20 bytes, the filler 78 and the end 2.
        // The cap is met to the byte, and one more byte turns the same valid JSON into invalid
        // data.
        rule.raw_body = head + std::string(size - head.size() - 2, 'x') + "\"}";
        return rule;
    };
    const Case cases[] = {
        {"message", with_message, "Database is resting."},
        {"bare", bare, "The community server returned an error (500)."},
        {"list", list, "The community server returned invalid data."},
        {"at the size cap", padded(CommunityWebClient::MAX_JSON_REPLY_BYTES), ""},
        {"over the size cap", padded(CommunityWebClient::MAX_JSON_REPLY_BYTES + 1),
         "The community server returned invalid data."},
    };
    // The row is copied because its rule still needs a path and the table is const. Old rules are
    // cleared first, or the previous row's reply could answer this row's request.
    for (Case c : cases) {
        server->control().clear_faults();
        c.rule.path = "/levels/search";
        server->control().add_fault(c.rule);
        EXPECT_EQ(run(service->browse_levels()).error, c.error) << c.name;
    }
}

// ---- addresses, requests and deadlines ----------------------------------------------------------

TEST_F(CommunityWebClientTest, TheAddressRuleDecidesWhatMayBeContacted) {
    struct Case {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://levels.example", true},
        {"HTTPS://levels.example:8443/api", true},
        {"https://levels.example?next=a@b", true},  // "@" after the authority is the query's
        {"http://127.0.0.1:9/api", true},           // loopback in a debug build
        {"HTTP://LOCALHOST:80", true},
        {"http://[::1]", true},
        {"http://[::1]:8080/api", true},
        {"http://levels.example", false},
        {"http://127.0.0.2", false},
        {"ftp://levels.example", false},
        {"levels.example", false},
        {" https://levels.example", false},
        {"https://levels.example ", false},
        {"https://user@levels.example", false},
        {"https://a b.example", false},
        {"https:///levels", false},
        {"https://levels.example/a\\b", false},
        {"https://levels.example/a\tb", false},
        {"https://levels.example/a\nb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommunityWebClient::transport_url_allowed(c.url), c.allowed) << c.url;

    struct Base {
        const char *setting;
        std::string base;
        bool configured;
    };
    // Reading the setting trims the spaces around it and takes off one trailing slash, not all of
    // them, so two slashes leave one. A base that breaks the address rule is still returned as
    // text; only api_configured() tells that it must not be contacted, so callers have to ask
    // both.
    const Base bases[] = {
        {"  https://levels.example/  ", "https://levels.example", true},
        {"https://levels.example//", "https://levels.example/", true},
        {"https://user@levels.example", "https://user@levels.example", false},
        {"https://levels.example/\\x", "https://levels.example/\\x", false},
        {"", "", false},
    };
    for (const Base &b : bases) {
        // The setting changes under a running service and the next call must already see it. A
        // base address cached at start-up would fail from the second row on.
        tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                      engine::Variant(std::string(b.setting)));
        EXPECT_EQ(service->api_base_url(), b.base) << b.setting;
        EXPECT_EQ(service->api_configured(), b.configured) << b.setting;
    }
}

TEST_F(CommunityWebClientTest, CoverAddressesResolveBelowTheService) {
    tree().settings().set_setting(velmora::project_keys::API_BASE_URL,
                                  engine::Variant(std::string("https://levels.example/")));
    struct Case {
        const char *url;
        // The full address to fetch, or an empty string when the cover must not be requested at
        // all.
        std::string resolved;
    };
    // A colon before the first slash makes the text look like a scheme, so "data:x" is refused
    // while "/data:x" is a plain path below the service. Two leading slashes would name another
    // host and are refused. A full address is kept as it is, but has to pass the same transport
    // rule: https to another host is fine, plain http only to loopback.
    const Case cases[] = {
        {"covers/a.jpg", "https://levels.example/covers/a.jpg"},
        {"/covers/a.jpg", "https://levels.example/covers/a.jpg"},
        {"  /covers/a.jpg ", "https://levels.example/covers/a.jpg"},
        {"/media/a:b.jpg", "https://levels.example/media/a:b.jpg"},
        {"/data:x", "https://levels.example/data:x"},
        {"data:x", ""},
        {"media:x/a.jpg", ""},
        {"//cdn.example/a.jpg", ""},
        {"covers\\a.jpg", ""},
        {"", ""},
        {"https://cdn.example/a.jpg", "https://cdn.example/a.jpg"},
        {"http://cdn.example/a.jpg", ""},
        {"http://127.0.0.1:9/a.jpg", "http://127.0.0.1:9/a.jpg"},
    };
    for (const Case &c : cases) EXPECT_EQ(client().asset_request_url(c.url), c.resolved) << c.url;
}

TEST_F(CommunityWebClientTest, RequestsCarryOnlyTheirOwnHeaders) {
    sign_in("p1");
    community_server::SeedLevel seeded;
    seeded.level = complete_level("Header Path");
    seeded.level["test_passed"] = true;
    seeded.cover = engine::Image(16, 9, 0x3366ccff).encode_jpeg(0.9);
    const std::string id = server->seed_level(seeded).value_or("");
    ASSERT_FALSE(id.empty());
    // Forgetting what was recorded so far makes the list start with the browse call, which lets it
    // be compared with the expected requests index by index.
    server->control().clear_recorded();

    // Page 0 and a size of 100 are passed in; the body checked at the end shows them leaving as
    // page 1 and page size 60.
    const engine::Json item =
        run(service->browse_levels("Header", 0, 100, "title")).value("levels")[0];
    ASSERT_TRUE(run(service->download_level(item)).ok);
    ASSERT_TRUE(run(service->report_level(id, "spam")).value("reported").get<bool>());
    ASSERT_TRUE(run(service->load_thumbnail(item)));

    struct Expected {
        std::string method, path;
        bool json;           // "Accept: application/json"
        bool content_type;   // "Content-Type: application/json" and a body
        bool authorization;  // a bearer token
    };
    // Four calls make six requests: the report is the first that needs a session, so the
    // configuration and the code exchange come right before it. The cover is fetched last, with a
    // session already held, and must still go out without the token; so must the search and the
    // download.
    const std::vector<Expected> expected = {
        {"POST", "/levels/search", true, true, false},
        {"GET", "/levels/" + id, true, false, false},
        {"GET", "/auth/config", true, false, false},
        {"POST", "/auth/play-games", true, true, false},
        {"POST", "/levels/" + id + "/report", true, true, true},
        {"GET", "/covers/" + id + ".jpg", false, false, false},
    };
    const std::vector<community_server::RecordedRequest> seen = server->control().recorded();
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Expected &e = expected[i];
        const auto &headers = seen[i].headers;
        // A missing header reads as an empty string, so one comparison covers both a wrong value
        // and an absent header. The names are looked up in lower case, as the recorded map holds
        // them.
        auto header = [&](const std::string &name) {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        };
        EXPECT_EQ(seen[i].method, e.method) << i;
        EXPECT_EQ(seen[i].path, e.path) << i;
        EXPECT_EQ(header("accept") == "application/json", e.json) << e.path;
        EXPECT_EQ(header("content-type"), e.content_type ? "application/json" : "") << e.path;
        EXPECT_EQ(seen[i].body.empty(), !e.content_type) << e.path;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. The token itself is not compared.
        EXPECT_EQ(header("authorization").rfind("Bearer ", 0) == 0, e.authorization) << e.path;
        // Nothing of the game's own beyond these; the rest is the HTTP client's.
        for (const auto &[name, value] : headers)
            EXPECT_TRUE(name == "host" || name == "accept" || name == "content-type" ||
                        name == "content-length" || name == "authorization")
                << e.path << ": " << name << ": " << value;
    }
    // Compact, with sorted keys; the page as asked and the size bounded.
    EXPECT_EQ(seen[0].body, R"({"page":1,"page_size":60,"search":"Header","sort":"title"})");
    // Index 4 is the report in the order above. It carries the installation token, which is the
    // SHA-256 of the stored id, and so never the id itself. The reason is the plain lower-case
    // word.
    EXPECT_EQ(seen[4].body,
              R"({"installation_id":")" + service->installation_token() + R"(","reason":"spam"})");
}

TEST_F(CommunityWebClientTest, JsonRequestsMeetTheirDeadlineEvenPausedAndCoversWaitForTheGame) {
    const std::string id = seed("Deadline Path");
    // The page is fetched before the faults are armed, because the cover request needs its item
    // and a held search would never deliver one.
    const engine::Json item = run(service->browse_levels()).value("levels")[0];
    FaultRule hold;
    hold.hang = true;
    hold.path = "/levels/search";
    server->control().add_fault(hold);
    hold.path = "/covers/*";
    server->control().add_fault(hold);
    // The count is a running one. The search stays held on the server even after the client has
    // given up on it, so the cover's request is the second, not the first.
    auto reach_server = [&](std::size_t held) {
        return run_until([&] { return server->held_count() == held; }, 400);
    };

    std::vector<std::string> network_errors;
    service->network_error.connect(
        [&](const std::string &message) { network_errors.push_back(message); });
    tree().set_pause(true);
    engine::Task<CommunityResult> page = service->browse_levels();
    ASSERT_TRUE(reach_server(1));
    // The two steps put the deadline between 19.5 s and 20.5 s. The tree is paused the whole time,
    // so a JSON request's clock must not depend on the game running, or a paused menu would wait
    // for ever.
    advance(19.5);
    EXPECT_FALSE(page.done());
    advance(1.0);
    ASSERT_TRUE(page.done());
    EXPECT_EQ(page.result().error, "The community server could not be reached.");
    EXPECT_TRUE(page.result().offline);
    // The failure is announced once through the signal, with the same text the result carries.
    EXPECT_EQ(network_errors,
              std::vector<std::string>{"The community server could not be reached."});

    engine::Task<std::shared_ptr<engine::Texture>> cover = service->load_thumbnail(item);
    ASSERT_TRUE(reach_server(2));
    advance(30.0);  // the game is paused: the cover's clock stands still
    EXPECT_FALSE(cover.done());
    tree().set_pause(false);
    // Only unpaused time counts for a cover. Had the 30 s spent in the pause been added, it would
    // be done by now; instead it gets the same limit of about 20 s from here on.
    advance(19.5);
    EXPECT_FALSE(cover.done());
    advance(1.0);
    ASSERT_TRUE(cover.done());
    // A cover that timed out gives a null texture and leaves no file in the cache path, so a later
    // load does not find a half-fetched picture there.
    EXPECT_FALSE(cover.result());
    EXPECT_FALSE(engine::file_exists(service->thumbnail_path_for_level(id)));
    server->release_held();
}

// ---- sign-in ------------------------------------------------------------------------------------

TEST_F(CommunityWebClientTest, TheSignInConfigurationIsCheckedBeforeAnyCode) {
    sign_in("p1");
    const std::string unconfigured =
        "The community server has not configured secure Google Play Games authentication.";
    struct Case {
        const char *name;
        // Laid over the configuration the server sends. A null stands for a missing field, as the
        // row names say, which is different from a field with a wrong type: a missing "required"
        // is accepted, a text is not.
        engine::Json patch;
        std::string error;  // empty: a session
        int codes;          // code requests made
        bool local_fixture = false;
    };
    const Case cases[] = {
        {"as served", engine::Json::object(), "", 1},
        {"required missing counts as true", {{"required", nullptr}}, "", 1},
        {"mode missing is the verified way", {{"auth_mode", nullptr}}, "", 1},
        {"required not a bool", {{"required", "yes"}}, unconfigured, 0},
        {"another provider", {{"provider", "game_center"}}, unconfigured, 0},
        {"unknown mode", {{"auth_mode", "password"}}, unconfigured, 0},
        {"client id without the suffix",
         {{"web_client_id", "velmora-test.example.com"}},
         "The community server has not configured its Google Play Games client.",
         0},
        // The suffix is all the client checks; the server judges the code's client.
        {"client id that is only the suffix",
         {{"web_client_id", ".apps.googleusercontent.com"}},
         "Community authentication failed. Try again.",
         1},
        {"no sign-in on loopback", {{"required", false}}, "", 0, true},
    };
    for (const Case &c : cases) {
        server->control().clear_faults();
        // Each row has to sign in afresh. The invalidation drops the session of a row that
        // succeeded and the back-off of one that failed; either would keep the patched
        // configuration from being fetched.
        client().invalidate_auth_session();
        const int codes_before = bridge->code_requests;
        FaultRule rule;
        rule.method = "GET";
        rule.path = "/auth/config";
        rule.patch = c.patch;
        server->control().add_fault(rule);
        CommunityWebClient::SessionAnswer answer = run(client().ensure_mutation_session("", true));
        EXPECT_EQ(answer.ok(), c.error.empty()) << c.name;
        // The failure's text is empty on success, so one comparison covers both kinds of row.
        EXPECT_EQ(answer.failure.error, c.error) << c.name;
        EXPECT_EQ(answer.session.local_fixture, c.local_fixture) << c.name;
        // A refused configuration never asks the platform for a code.
        EXPECT_EQ(bridge->code_requests - codes_before, c.codes) << c.name;
    }
}

TEST_F(CommunityWebClientTest, TheSessionReplyIsCheckedAndItsLifetimeBounded) {
    sign_in("p1");
    const std::string invalid = "The community server returned an invalid authentication session.";
    struct Case {
        const char *name;
        engine::Json patch;
        std::string error;         // empty: a held session
        std::int64_t lifetime_ms;  // how long it is used
    };
    // A session is used for its stated life, capped at 3600 s, less 30 s. So 7200 gives 3570000
    // ms, 31 gives 1000 ms, and 30 leaves nothing and is refused. Tokens are checked for length
    // and characters: 512 characters pass, 513 do not, and "=" is refused. A missing
    // identity_verified is accepted here, an explicit false is not.
    const Case cases[] = {
        {"as issued", engine::Json::object(), "", 3570000},
        {"31-character token", {{"token", std::string(31, 'a')}}, invalid, 0},
        {"token with =", {{"token", std::string(42, 'a') + "="}}, invalid, 0},
        {"512-character token", {{"token", std::string(512, 'Z')}}, "", 3570000},
        {"513-character token", {{"token", std::string(513, 'Z')}}, invalid, 0},
        {"expires in 30", {{"expires_in", 30}}, invalid, 0},
        {"expires in 31", {{"expires_in", 31}}, "", 1000},
        {"expires in 7200", {{"expires_in", 7200}}, "", 3570000},
        {"expires as text", {{"expires_in", "3600"}}, invalid, 0},
        {"no player", {{"player_id", ""}}, invalid, 0},
        {"no name", {{"display_name", nullptr}}, invalid, 0},
        {"unverified", {{"identity_verified", false}}, invalid, 0},
        {"verified missing", {{"identity_verified", nullptr}}, "", 3570000},
    };
    for (const Case &c : cases) {
        server->control().clear_faults();
        // Without this a session held from the row before would be handed back and the patched
        // reply never read.
        client().invalidate_auth_session();
        FaultRule rule;
        rule.method = "POST";
        rule.path = "/auth/play-games";
        rule.patch = c.patch;
        server->control().add_fault(rule);
        CommunityWebClient::SessionAnswer answer = run(client().ensure_mutation_session("", true));
        EXPECT_EQ(answer.failure.error, c.error) << c.name;
        // This stops the case if a session is missing, since the lifetime check below dereferences
        // it. For the refused rows it also shows that a bad reply leaves nothing held.
        ASSERT_EQ(client().held_session().has_value(), c.error.empty()) << c.name;
        if (c.error.empty()) {
            // expires_at is a point on the loop's own clock in milliseconds, not a duration, so
            // the present reading is taken off to get the time left.
            EXPECT_EQ(
                client().held_session()->expires_at - std::int64_t(tree().clock().ticks_msec()),
                c.lifetime_ms)
                << c.name;
        }
    }
}

TEST_F(CommunityWebClientTest, A403DropsTheSessionAndIsTheAnswer) {
    sign_in("p1");
    const std::string first = seed("Forbidden One");
    const std::string second = seed("Forbidden Two");
    ASSERT_TRUE(run(service->report_level(first, "spam")).value("reported").get<bool>());
    ASSERT_TRUE(client().held_session().has_value());
    FaultRule forbidden;
    forbidden.method = "POST";
    forbidden.path = "/levels/*";
    forbidden.times = 1;
    forbidden.status = 403;
    forbidden.error = "Verified session required.";
    forbidden.error_code = "verified_session_required";
    server->control().add_fault(forbidden);
    CommunityResult report = run(service->report_level(second, "spam"));
    EXPECT_FALSE(report.value("reported").get<bool>());
    EXPECT_EQ(report.warning, "Verified session required.");
    // Unlike a 401, a 403 is not tried again: the server's words go straight to the player. The
    // session is dropped all the same, so a later protected request has to sign in anew.
    EXPECT_FALSE(client().held_session().has_value());
    EXPECT_EQ(bridge->code_requests, 1);  // no second sign-in for a 403
}

TEST_F(CommunityWebClientTest, APlayerChangedWhileTheRequestRanAsksForTheOriginalAccount) {
    sign_in("p1");
    const std::string level = seed("Switched Path");
    FaultRule hold;
    hold.method = "POST";
    hold.path = "/levels/*";
    hold.hang = true;
    server->control().add_fault(hold);
    engine::Task<CommunityResult> report = service->report_level(level, "spam");
    // The report must already be at the server when the player changes. A change before sending
    // takes another path with another text, "Please try again."
    ASSERT_TRUE(run_until([&] { return server->held_count() == 1; }, 400));
    sign_in("p2", "Bea");
    server->release_held();
    CommunityResult result = run(std::move(report));
    EXPECT_FALSE(result.value("reported").get<bool>());
    // The request had already gone out under the first player, so its outcome is not credited to
    // the second one. The text asks for the original account instead of offering a plain retry.
    EXPECT_EQ(result.warning,
              "Your account or privacy settings changed. Confirm this action with the original "
              "account.");
}

TEST_F(CommunityWebClientTest, OneSignInServesEveryoneWaitingForIt) {
    struct Case {
        const char *name;
        SignInMode mode;
        int codes;
    };
    // Device profile: the reports take the profile session; the deletions need a verified one,
    // which one further sign-in gets for both of them.
    const Case cases[] = {{"verified", SignInMode::Verified, 1},
                          {"device profile", SignInMode::DeviceProfile, 1}};
    for (const Case &c : cases) {
        start_server(c.mode);
        // The session and the code count of the row before must not leak into this one: a session
        // still held would make the sign-in needless and the counts wrong.
        client().invalidate_auth_session();
        sign_in("p1");
        bridge->code_requests = 0;
        server->control().clear_recorded();
        const std::string a = seed("Flight A"), b = seed("Flight B");
        // All four calls are started before any result is waited for, so they need a session at
        // the same time. Waiting after each would only show that a held session is used again, not
        // that one sign-in is shared.
        std::vector<engine::Task<CommunityResult>> tasks;
        tasks.push_back(service->report_level(a, "spam"));
        tasks.push_back(service->report_level(b, "spam"));
        tasks.push_back(service->request_data_deletion());
        tasks.push_back(service->request_data_deletion());
        for (auto &task : tasks) {
            CommunityResult result = run(std::move(task));
            EXPECT_TRUE(result.ok) << c.name << ": " << result.error;
            EXPECT_TRUE(result.warning.empty()) << c.name << ": " << result.warning;
        }
        EXPECT_EQ(bridge->code_requests, c.codes) << c.name;
        int configs = 0;
        for (const auto &request : server->control().recorded())
            configs += request.path == "/auth/config";
        // On the verified server one configuration request serves all four. With device profiles
        // there are two sign-ins, the profile one for the reports and the verified one for the
        // deletions, each reading the configuration once; only the second asks for a code.
        EXPECT_EQ(configs, c.mode == SignInMode::Verified ? 1 : 2) << c.name;
    }
}

TEST_F(CommunityWebClientTest, BackOffReachesFiveMinutesAndAConfigurationFaultWaitsThatAtOnce) {
    sign_in("p1");
    const std::string level = seed("Backoff Path");
    bridge->code_error = "Google said no.";
    // Counted on from the table of the first four: the fifth and later failures wait 300 s.
    for (std::int64_t expected : {30, 60, 120, 300, 300}) {
        CommunityResult report = run(service->report_level(level, "spam"));
        EXPECT_EQ(report.warning, "Google said no.");
        const engine::Json state = service->authentication_retry_state();
        EXPECT_EQ(state.value("retry_after_seconds", 0), expected);
        EXPECT_EQ(state.value("stage", ""), "authentication");
        EXPECT_TRUE(state.value("retryable", false));
        // One second past the wait, so the next report really asks again. After the last round the
        // wait of 300 s is over too, which lets the report below succeed.
        advance(double(expected) + 1.0);
    }
    // A success starts the count again: the next failure, in the same context (a 401 makes
    // the next report sign in afresh), waits 30 s.
    bridge->code_error.clear();
    ASSERT_TRUE(run(service->report_level(level, "spam")).value("reported").get<bool>());
    EXPECT_TRUE(service->authentication_retry_state().empty());
    // The epoch is kept to show that the 401 did not start a new context. The wait of 30 s below
    // is then due to the successful sign-in having reset the count, not to an invalidation.
    const std::uint64_t epoch = client().auth_epoch();
    FaultRule expired;
    expired.method = "POST";
    expired.path = "/levels/*";
    expired.times = 1;
    expired.status = 401;
    server->control().add_fault(expired);
    bridge->code_error = "Google said no.";
    const std::string other = seed("Backoff Other");
    EXPECT_EQ(run(service->report_level(other, "spam")).warning, "Google said no.");
    EXPECT_EQ(client().auth_epoch(), epoch);
    EXPECT_EQ(service->authentication_retry_state().value("retry_after_seconds", 0), 30);

    // A client the server has not configured: five minutes at once, with the server's words.
    bridge->code_error.clear();
    // The 30 s back-off from the failure above is still running; without clearing it the report
    // would be turned away before reaching the misconfigured server.
    client().invalidate_auth_session();
    community_server::ControlSwitches switches;
    switches.sign_in_misconfigured = true;
    server->control().set_switches(switches);
    CommunityResult misconfigured = run(service->report_level(other, "spam"));
    EXPECT_EQ(misconfigured.warning, "Community authentication failed. Try again.");
    const engine::Json state = service->authentication_retry_state();
    // This is the first failure in the new context, which would normally wait 30 s. The server's
    // status and error code are kept in the state, while the player sees only the general text.
    EXPECT_EQ(state.value("retry_after_seconds", 0), 300);
    EXPECT_EQ(state.value("status", 0), 503);
    EXPECT_EQ(state.value("error_code", ""), "google_token_exchange_401_invalid_client");
}

TEST_F(CommunityWebClientTest, ProtectedRequestsWaitForAnIdentityRefresh) {
    sign_in("p1");
    // A session is held before the table starts, so what delays the reports below is the refresh
    // and not a first sign-in.
    ASSERT_TRUE(
        run(service->report_level(seed("Refresh Start"), "spam")).value("reported").get<bool>());
    const std::string changed = "Your account or privacy settings changed. Please try again.";
    struct Case {
        const char *name;
        double refresh_seconds;
        std::string player_after;
        std::string warning;  // empty: sent
    };
    const Case cases[] = {
        {"a short refresh", 2.0, "p1", ""},
        {"a refresh past 125 s", 126.0, "p1", changed},
        {"another player after the refresh", 2.0, "p2", changed},
    };
    for (const Case &c : cases) {
        sign_in("p1");
        const std::string level = seed(std::string("Refresh ") + c.name);
        bridge->refreshing = true;
        const std::uint64_t epoch = client().auth_epoch();
        server->control().clear_recorded();
        engine::Task<CommunityResult> report = service->report_level(level, "spam");
        advance(1.0);
        EXPECT_FALSE(report.done()) << c.name;
        bridge->identity_changed.emit();  // ignored while the refresh runs
        EXPECT_EQ(client().auth_epoch(), epoch) << c.name;
        // Together with the 1 s above this makes the refresh last exactly refresh_seconds. At 126
        // s the wait of 125 s has run out, so the report is given up even though the same player
        // comes back.
        advance(c.refresh_seconds - 1.0);
        EXPECT_TRUE(server->control().recorded().empty()) << c.name;
        // The new player is set while the refresh still counts as running, and only then is the
        // flag dropped. The waiting report thus wakes to a settled identity and can compare it
        // with the one it started under.
        sign_in(c.player_after, c.player_after == "p1" ? "Ann" : "Bea");
        bridge->refreshing = false;
        CommunityResult result = run(std::move(report));
        EXPECT_EQ(result.warning, c.warning) << c.name;
        EXPECT_EQ(result.value("reported").get<bool>(), c.warning.empty()) << c.name;
    }
}

// ---- the client and its owner ------------------------------------------------------------------

// A client of its own on the fixture's loop, whose owner records what it is asked and told.
class StandaloneWebClientTest : public CommunityWebClientTest {
protected:
    // What the owner answers when the client asks who may send a stored publication. Each row sets
    // it before the request is made.
    CommunityWebClient::PublicationSender sender;
    std::vector<std::string> asked_for;
    int observed = 0;
    int changed = 0;
    // Declared last on purpose of order: members are built top to bottom and destroyed in reverse,
    // so the counters and lists its callbacks write to exist for as long as the client does.
    CommunityWebClient own{{.tree = [this] { return &tree(); },
                            .publication_sender =
                                [this](const std::string &publication_id) {
                                    asked_for.push_back(publication_id);
                                    return sender;
                                },
                            .identity_observed = [this] { ++observed; },
                            .context_changed = [this] { ++changed; }}};
};

TEST_F(StandaloneWebClientTest, AStoredPublicationsOwnerDecidesWhoMaySendIt) {
    sign_in("p1");
    struct Case {
        const char *name;
        CommunityWebClient::PublicationSender sender;
        std::string error;  // empty: the request reaches the server
    };
    // A non-empty error stops the request with that text. Otherwise player_id names the one player
    // who may send it, and a different player signed in gets the changed-account text.
    const Case cases[] = {
        {"locked by its owner", {.error = "Locked for now.", .player_id = ""}, "Locked for now."},
        // The sign-in waits for the publication's player, who is not the one signed in.
        {"made by another player",
         {.error = "", .player_id = "p2"},
         "Your account or privacy settings changed. Please try again."},
        {"made by this player", {.error = "", .player_id = "p1"}, ""},
    };
    for (const Case &c : cases) {
        sender = c.sender;
        asked_for.clear();
        server->control().clear_recorded();
        // The publication_id in the body is what makes the client turn to its owner, once per
        // request as checked below.
        CommunityResult sent =
            run(own.request_json("POST", "/levels", {{"publication_id", "pub-1"}}));
        EXPECT_EQ(asked_for, std::vector<std::string>{"pub-1"}) << c.name;
        bool reached = false;
        // Sign-in requests may be recorded as well, so the search is for this one method and path,
        // not for an empty list.
        for (const auto &request : server->control().recorded())
            reached = reached || (request.method == "POST" && request.path == "/levels");
        EXPECT_EQ(reached, c.error.empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(sent.error, c.error) << c.name;
        }
        EXPECT_FALSE(sent.ok) << c.name;  // the server refuses an empty publication
    }
}

TEST_F(StandaloneWebClientTest, ItsOwnerHearsOfEveryChangedContext) {
    sign_in("p1");
    // The standalone client listens to the identity and privacy signals only once this is called;
    // the rows below depend on it.
    own.connect_invalidation();
    struct Case {
        const char *name;
        std::function<void()> change;
        int observed;  // calls of the owner's identity check
        int changed;   // calls of the owner's context change
        bool new_epoch;
    };
    // The rows build on each other and must keep their order. The second puts p2 in place during a
    // refresh, where the signal is ignored; the third only emits again and is then seen as a
    // change. A real change counts two checks, one as for a repeated player and one as for a
    // direct invalidation. The direct call moves the epoch but does not tell the owner of a
    // changed context.
    const Case cases[] = {
        {"the same player again", [&] { bridge->identity_changed.emit(); }, 1, 0, false},
        {"during an identity refresh",
         [&] {
             bridge->refreshing = true;
             sign_in("p2", "Bea");
             bridge->identity_changed.emit();
             bridge->refreshing = false;
         },
         0, 0, false},
        {"another player", [&] { bridge->identity_changed.emit(); }, 2, 1, true},
        {"the privacy choice", [&] { set_online(false); }, 2, 1, true},
        {"a direct invalidation", [&] { own.invalidate_auth_session(); }, 1, 0, true},
    };
    for (const Case &c : cases) {
        observed = changed = 0;
        const std::uint64_t epoch = own.auth_epoch();
        c.change();
        EXPECT_EQ(observed, c.observed) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(own.auth_epoch() != epoch, c.new_epoch) << c.name;
    }
}

TEST_F(StandaloneWebClientTest, OutsideTheLoopItHasNoAddressAndNoAccess) {
    // With no tree and no callbacks the client has no settings to read and no privacy choice to
    // ask. It must answer with an empty address and a refusal instead of reaching through the null
    // functions.
    CommunityWebClient detached{{.tree = nullptr,
                                 .publication_sender = nullptr,
                                 .identity_observed = nullptr,
                                 .context_changed = nullptr}};
    EXPECT_EQ(detached.api_base_url(), "");
    EXPECT_FALSE(detached.api_configured());
    EXPECT_FALSE(detached.online_access_allowed());
    CommunityResult refused = run(detached.send_json("GET", "/auth/config"));
    // The refusal comes back as an ordinary restricted result, so callers need no separate check
    // for a client outside the loop.
    EXPECT_TRUE(refused.restricted);
    EXPECT_TRUE(own.api_configured());  // the same settings, read through the loop
}

}  // namespace
}  // namespace velmora::test
