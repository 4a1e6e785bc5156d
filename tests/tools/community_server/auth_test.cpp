// Sign-in and sessions: the configuration reply per sign-in way, both ways of getting a session,
// the checks on one-time codes, and the check every protected request passes.
#include "server_fixture.h"

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "core/sign_in_code.h"
#include "engine/io/sha256.h"

namespace community_server_test {
namespace {

using community_server::ServerConfig;
using community_server::ServerMode;
using community_server::SignInMode;

TEST_F(ServerTest, AuthConfigNamesTheSignInWay) {
    struct Case {
        SignInMode mode;
        bool required;
        const char *auth_mode;
    };
    // Fixture and Verified both report google_verified, so in this reply only the required flag
    // tells them apart.
    for (auto [mode, required, auth_mode] :
         std::initializer_list<Case>{{SignInMode::Fixture, false, "google_verified"},
                                     {SignInMode::DeviceProfile, true, "device_profile"},
                                     {SignInMode::Verified, true, "google_verified"}}) {
        start(test_config(mode));
        Reply reply = get("/auth/config");
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("content-type"), "application/json");
        Json expected = {{"required", required},
                         {"provider", "play_games"},
                         {"auth_mode", auth_mode},
                         {"web_client_id", WEB_CLIENT}};
        EXPECT_EQ(reply.json(), expected) << community_server::sign_in_mode_name(mode);
    }
}

TEST_F(ServerTest, VerifiedCodeGivesAVerifiedSession) {
    start(test_config(SignInMode::Verified));
    // The name goes in with outer spaces and the control character \x01 and must come back as "Ada
    // Lovelace". The space after \x01 also ends the hex escape.
    Reply reply = post("/auth/play-games", {{"code", code_for("g-123", "  Ada\x01 Lovelace  ")}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    Json session = reply.json();
    const std::string token = session["token"];
    // 43 characters from the 64-letter URL-safe alphabet below carry 6 bits each, 258 in total,
    // which is just enough for 256 bits.
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(
        token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"),
        std::string::npos);
    EXPECT_EQ(session["expires_in"], 3600);
    EXPECT_EQ(session["player_id"], "g-123");
    EXPECT_EQ(session["display_name"], "Ada Lovelace");
    EXPECT_EQ(session["identity_verified"], true);
    // The token works on /account/, which only a verified session reaches.
    EXPECT_EQ(post("/account/deletion-request", {{"confirm", true}}, token).status, 200);
}

TEST_F(ServerTest, RejectedCodesCarryTheirPublicErrorCodes) {
    start(test_config(SignInMode::Verified));
    // Used three times below: as the source of the tampered code, then for the one accepted
    // sign-in, then again as a reused code.
    const std::string good = code_for("g-1", "Ada");
    // Each set of claims differs from an acceptable one in a single point: the client, an expiry
    // one second past, an expiry an hour ahead, or a blank name. Each has its own nonce, so a
    // refusal cannot come from reuse. Expiry times are taken from the server's clock, which the
    // tests can move.
    community_server::SignInClaims foreign{"g-1", "Ada", "other.apps.googleusercontent.com", "n-x",
                                           server().control().now() + 60};
    community_server::SignInClaims expired{"g-1", "Ada", WEB_CLIENT, "n-y",
                                           server().control().now() - 1};
    community_server::SignInClaims too_long{"g-1", "Ada", WEB_CLIENT, "n-z",
                                            server().control().now() + 3600};
    community_server::SignInClaims nameless{"g-1", " \t", WEB_CLIENT, "n-w",
                                            server().control().now() + 60};
    std::string tampered = good;
    // An 'A' becomes 'B' and anything else becomes 'A', so the character is sure to change
    // whatever the code holds there.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    struct Case {
        std::string name;
        std::string code;
        int status;
        const char *error_code;
    };
    const char *invalid_grant = "google_token_exchange_400_invalid_grant";
    // The order of the rows matters. The good code must be accepted once before the last row can
    // show that its nonce is spent, and it must still work after its tampered copy was refused.
    std::vector<Case> cases = {
        {"not a code", "hello", 401, invalid_grant},
        {"tampered", tampered, 401, invalid_grant},
        {"other secret",
         community_server::make_sign_in_code(
             "wrong", {"g-1", "Ada", WEB_CLIENT, "n-v", server().control().now() + 60}),
         401, invalid_grant},
        {"expired", community_server::make_sign_in_code(CODE_SECRET, expired), 401, invalid_grant},
        {"lives too long", community_server::make_sign_in_code(CODE_SECRET, too_long), 401,
         invalid_grant},
        {"blank name", community_server::make_sign_in_code(CODE_SECRET, nameless), 401,
         invalid_grant},
        {"other client", community_server::make_sign_in_code(CODE_SECRET, foreign), 503,
         "google_token_exchange_401_invalid_client"},
        {"first use", good, 200, ""},
        {"reused nonce", good, 401, invalid_grant},
    };
    // The rows share one server and run in sequence, so what one row leaves behind is seen by the
    // next. A code for another client answers 503 and not 401: it is reported as a client
    // configuration failure, with the same error code the misconfigured switch gives in the next
    // test.
    for (const auto &c : cases) {
        Reply reply = post("/auth/play-games", {{"code", c.code}});
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.status != 200) {
            // value() falls back to an empty string when the key is missing, so a reply without it
            // shows up as a mismatch.
            EXPECT_EQ(reply.json().value("error_code", ""), c.error_code) << c.name;
            EXPECT_EQ(reply.json().value("error", ""),
                      "Community authentication failed. Try again.")
                << c.name;
        }
    }
}

TEST_F(ServerTest, SignInSwitchesAnswerConfigurationAndUpstreamFailures) {
    start(test_config(SignInMode::Verified));
    community_server::ControlSwitches switches;
    switches.sign_in_misconfigured = true;
    server().control().set_switches(switches);
    EXPECT_EQ(post("/auth/play-games", {{"code", code_for("g", "A")}}).json()["error_code"],
              "google_token_exchange_401_invalid_client");
    // Starting again from default switches turns the misconfigured one off, so the second reply
    // can only come from the upstream switch.
    switches = {};
    switches.sign_in_upstream_down = true;
    server().control().set_switches(switches);
    Reply down = post("/auth/play-games", {{"code", code_for("g", "A")}});
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.json()["error_code"], "google_token_exchange_503_upstream_unavailable");
}

TEST_F(ServerTest, DeviceProfileOnlyWhenTheTestAsksForIt) {
    // Both other sign-in ways must refuse a self-declared profile, including Fixture, which
    // otherwise lets requests through without a token.
    for (SignInMode mode : {SignInMode::Fixture, SignInMode::Verified}) {
        start(test_config(mode));
        Reply refused =
            post("/auth/play-games-profile", {{"player_id", "p"}, {"display_name", "P"}});
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.json()["error_code"], "device_profile_disabled");
    }
    start(test_config(SignInMode::DeviceProfile));
    Reply reply =
        post("/auth/play-games-profile", {{"player_id", "p-7"}, {"display_name", "Seven"}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json()["identity_verified"], false);
    EXPECT_EQ(reply.json()["player_id"], "p-7");
    const std::string token = reply.json()["token"];
    // An unverified session never reaches /account/, but may report in the test configuration.
    Reply account = post("/account/deletion-request", {{"confirm", true}}, token);
    EXPECT_EQ(account.status, 403);
    EXPECT_EQ(account.json()["error_code"], "verified_session_required");
    EXPECT_EQ(post("/levels/title-availability", {{"title", "Sky Road"}}, token).status, 200);
}

TEST_F(ServerTest, NamedPlayerSessionsCountOnlyInTheTestConfiguration) {
    // The database has to be a file because several servers open it one after another. The process
    // id keeps test runs at the same time apart, and a file left by an earlier run is removed
    // before the start.
    const std::string path =
        ::testing::TempDir() + "named_sessions_" + std::to_string(getpid()) + ".db";
    std::remove(path.c_str());
    ServerConfig config = test_config(SignInMode::DeviceProfile);
    config.database_path = path;
    start(config);
    Reply named = post("/auth/play-games-profile", {{"player_id", "p-3"}, {"display_name", "P"}});
    ASSERT_EQ(named.status, 200);
    const std::string named_token = named.json()["token"];
    // The named and the verified session are both made on this first server, so they differ only
    // in how the player signed in.
    const std::string verified_token = sign_in("g-3");
    ASSERT_FALSE(verified_token.empty());
    // Every restarted server is set back to this moment. The sessions therefore never age between
    // the rows, and a 401 cannot come from expiry.
    const std::int64_t clock = server().control().now();
    // The same database under another configuration: only the verified session still counts.
    struct Case {
        ServerMode mode;
        const std::string &token;
        int status;
    };
    // The named session counts in Test and is refused in Local, where the verified one still
    // passes. The last row returns to Test with the named token and shows that the refusal did not
    // delete the session from the database.
    for (const auto &[mode, token, status] :
         std::initializer_list<Case>{{ServerMode::Test, named_token, 200},
                                     {ServerMode::Local, named_token, 401},
                                     {ServerMode::Local, verified_token, 200},
                                     {ServerMode::Test, named_token, 200}}) {
        config = test_config(SignInMode::Verified);
        config.mode = mode;
        config.database_path = path;
        start(config);
        server().control().set_clock(clock);
        Reply reply = post("/levels/title-availability", {{"title", "Sky Road"}}, token);
        EXPECT_EQ(reply.status, status) << community_server::server_mode_name(mode);
        if (status == 401) {
            EXPECT_EQ(reply.json()["error_code"], "session_invalid");
        }
    }
    // The server is stopped first so that it no longer holds the files. SQLite keeps -wal and -shm
    // files beside a database in write-ahead mode, and they are removed with it.
    server().stop();
    for (const char *suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// A plain TEST, because each configuration gets a server object of its own. start() must return
// false and also explain itself in error.
TEST(ServerConfiguration, UnsafeConfigurationsRefuseToStart) {
    struct Case {
        const char *name;
        ServerConfig config;
    };
    // Every case begins as the working test configuration and changes only what its name says,
    // plus the mode and address needed to reach that check.
    auto make = [](ServerMode mode, SignInMode sign_in, std::string bind = {}) {
        ServerConfig config = test_config(sign_in);
        config.mode = mode;
        config.bind_address = std::move(bind);
        return config;
    };
    ServerConfig no_secret = make(ServerMode::Test, SignInMode::Verified);
    no_secret.code_secret.clear();
    ServerConfig short_session = make(ServerMode::Test, SignInMode::Fixture);
    short_session.session_seconds = 30;
    ServerConfig bad_client = make(ServerMode::Test, SignInMode::Fixture);
    bad_client.web_client_id = "velmora-test";
    // The case without TLS uses the verified way on the loopback address, so neither the sign-in
    // way nor the address can be the reason for its refusal.
    for (const auto &[name, config] : std::initializer_list<Case>{
             {"strict with fixture", make(ServerMode::Strict, SignInMode::Fixture, "127.0.0.1")},
             {"strict with device profile",
              make(ServerMode::Strict, SignInMode::DeviceProfile, "127.0.0.1")},
             {"strict without TLS", make(ServerMode::Strict, SignInMode::Verified, "127.0.0.1")},
             {"test on every address", make(ServerMode::Test, SignInMode::Fixture, "0.0.0.0")},
             {"local on every address", make(ServerMode::Local, SignInMode::Fixture, "0.0.0.0")},
             {"local with device profile", make(ServerMode::Local, SignInMode::DeviceProfile)},
             {"verified without a secret", no_secret},
             {"sessions of 30 seconds", short_session},
             {"client id without the suffix", bad_client},
         }) {
        community_server::CommunityServer server(config);
        std::string error;
        EXPECT_FALSE(server.start(error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST_F(ServerTest, ProtectedRequestsCheckTheirSession) {
    // Fixture way: no token is the fixture player; a token is still checked.
    EXPECT_EQ(post("/levels/title-availability", {{"title", "Sky Road"}}).status, 200);
    EXPECT_EQ(post("/account/deletion-request", {{"confirm", true}}).status, 200);
    // The made-up token has the same 43 characters as a real one, so its length does not give it
    // away.
    Reply bad = post("/levels/title-availability", {{"title", "Sky Road"}}, std::string(43, 'x'));
    EXPECT_EQ(bad.status, 401);
    EXPECT_EQ(bad.json()["error_code"], "session_invalid");

    start(test_config(SignInMode::Verified));
    Reply missing = post("/levels/title-availability", {{"title", "Sky Road"}});
    EXPECT_EQ(missing.status, 401);
    // A missing token answers session_required, while an unknown or expired one answers
    // session_invalid. The status is 401 in both cases, so a client has to read error_code to tell
    // them apart.
    EXPECT_EQ(missing.json()["error_code"], "session_required");
    EXPECT_EQ(missing.json()["error"], "Community authentication failed. Try again.");

    const std::string token = sign_in("g-5");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(post("/levels/title-availability", {{"title", "Sky Road"}}, token).status, 200);
    // Sessions end with their time on the server clock.
    server().control().set_clock(server().control().now() + 3601);
    // The clock now stands 3601 seconds after the sign-in, one more than the 3600 the session was
    // given. The same token passed just before, so only time has ended it.
    Reply expired = post("/levels/title-availability", {{"title", "Sky Road"}}, token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json()["error_code"], "session_invalid");
}

TEST_F(ServerTest, SessionsAreStoredByTheirDigestOnly) {
    ServerConfig config = test_config(SignInMode::Verified);
    const std::string path =
        ::testing::TempDir() + "sessions_digest_" + std::to_string(getpid()) + ".db";
    std::remove(path.c_str());
    config.database_path = path;
    start(config);
    const std::string token = sign_in("g-9");
    ASSERT_FALSE(token.empty());
    // The server is stopped before its files are read, so that it is no longer writing to them.
    server().stop();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Recent writes may still be in the write-ahead log, so its bytes are searched as well. If
    // there is no such file, nothing is appended.
    std::ifstream wal(path + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_EQ(bytes.find("g-9"), std::string::npos);
    // Finding the digest proves that the session was really stored. Without this check, the two
    // absences above would also hold for an empty or missing file.
    EXPECT_NE(bytes.find(engine::sha256_hex(token)), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(ServerTest, RecordedRequestsHoldTheTokenDigestNotTheToken) {
    // The reply is ignored: "abc" belongs to no session, and the request must be recorded all the
    // same.
    post("/levels/title-availability", {{"title", "Sky Road"}}, "abc");
    auto recorded = server().control().recorded();
    ASSERT_FALSE(recorded.empty());
    // The scheme word stays readable and only the token is replaced, by "sha256:" and its digest.
    // A test can still match a known token by hashing it the same way.
    EXPECT_EQ(recorded.back().headers.at("authorization"),
              "Bearer sha256:" + engine::sha256_hex("abc"));
}

}  // namespace
}  // namespace community_server_test

namespace community_server_test {
namespace {

TEST_F(ServerTest, SignInAttemptsAreLimitedPerAddress) {
    community_server::ServerConfig config = test_config(community_server::SignInMode::Verified);
    // With a limit of 2, the first sign-in and the rejected code use up the hour, so the valid
    // third code gets 429. Failed attempts therefore count as well.
    config.limits.sign_ins_per_address_hour = 2;
    start(config);
    EXPECT_FALSE(sign_in("g-1").empty());
    EXPECT_EQ(post("/auth/play-games", {{"code", "not-a-code"}}).status, 401);
    Reply limited = post("/auth/play-games", {{"code", code_for("g-1", "A")}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["error"], "Community authentication failed. Try again.");
    // One second more than an hour frees the address again without any real waiting.
    server().control().advance_clock(3601);
    EXPECT_FALSE(sign_in("g-1").empty());
}

TEST_F(ServerTest, TestControlOverHttpNeedsTheToken) {
    community_server::ServerConfig config = test_config(community_server::SignInMode::Verified);
    config.control_token = "t0ken";
    start(config);
    const std::vector<std::string> control = {"Content-Type: application/json",
                                              "X-Control-Token: t0ken"};
    // Without the control token the path answers 404 and not 401 or 403, so the reply does not
    // reveal that it exists.
    EXPECT_EQ(http_request(url("/_control/sign-in"), "POST", R"({"mode":"fixture"})",
                           {"Content-Type: application/json"})
                  .status,
              404);
    ASSERT_EQ(
        http_request(url("/_control/sign-in"), "POST", R"({"mode":"device_profile"})", control)
            .status,
        200);
    // The server was started as Verified, so this shows that the change takes effect while it
    // runs, without a restart.
    EXPECT_EQ(get("/auth/config").json()["auth_mode"], "device_profile");
    EXPECT_EQ(post("/auth/play-games-profile", {{"player_id", "p"}, {"display_name", "P"}}).status,
              200);
    ASSERT_EQ(
        http_request(url("/_control/clock"), "POST", R"({"unix_seconds":2000000000})", control)
            .status,
        200);
    // Control over HTTP and control() in the process act on the same state: the 2000000000 sent as
    // JSON is what now() returns.
    EXPECT_EQ(server().control().now(), 2000000000);
    ASSERT_EQ(http_request(url("/_control/switches"), "POST", R"({"sign_in_upstream_down":true})",
                           control)
                  .status,
              200);
    // "x" is not a valid code, yet the reply is 503 and not 401, so the upstream switch takes
    // effect before the code is judged.
    EXPECT_EQ(post("/auth/play-games", {{"code", "x"}}).status, 503);
    // The token is right here, so the 400 is about the content: an unknown etag value is refused,
    // not ignored.
    EXPECT_EQ(
        http_request(url("/_control/faults"), "POST", R"({"etag":"sideways"})", control).status,
        400);
}

}  // namespace
}  // namespace community_server_test
