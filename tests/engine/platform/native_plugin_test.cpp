/*
 * Pins down how native plugin calls, signals and method probes behave, using a fake plugin tied to
 * the test's tree. Emissions are queued, and handlers run on the main thread when the tree steps,
 * so tests look at the results both before and after a step. The fixture's list of received
 * arguments is the shared record that most handlers write to.
 */
#include "engine/platform/native_plugin.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/fake_native_services.h"
#include "support/fake_platform.h"
#include "support/test_tree.h"

namespace engine {
namespace {

using velmora::test::FakeNativeServices;
using velmora::test::FakePlatformScope;
using Args = NativePlugin::Args;

class NativePluginTest : public velmora::test::TreeTest {
protected:
    FakeNativeServices services{tree()};
    std::vector<Args> received;
    // The handler captures the fixture, so every connection made with it appends to the same list,
    // in order of delivery.
    NativePlugin::Handler record() {
        return [this](const Args &args) { received.push_back(args); };
    }
};

TEST_F(NativePluginTest, RegisteredOnlyWhereTheTestPutsIt) {
    FakePlatformScope fake;
    EXPECT_FALSE(platform().has_singleton(FakeNativeServices::NAME));
    fake.platform.register_singleton(FakeNativeServices::NAME, &services);
    EXPECT_EQ(platform().singleton(FakeNativeServices::NAME), &services);
    {
        // This plugin dies at the end of the block while still registered, and the lookup must
        // then treat the name as absent instead of returning a dangling pointer.
        FakeNativeServices other(tree());
        fake.platform.register_singleton("Other", &other);
        EXPECT_TRUE(platform().has_singleton("Other"));
    }
    EXPECT_FALSE(platform().has_singleton("Other"));  // freed: absent
}

TEST_F(NativePluginTest, AnEmissionInsideACallIsDeliveredOnTheLoop) {
    // Connecting returns a nonzero id; 0 is the refusal, as the missing-signal test shows.
    ASSERT_NE(services.connect("sign_in_result", record()), 0u);
    services.on_call("request_sign_in", [&](const Args &) {
        services.emit("sign_in_result", {true, "ok"});
        // Checked while the call is still running: a handler run here would re-enter the caller
        // halfway through its work.
        EXPECT_TRUE(received.empty());
        return Variant();
    });
    services.call("request_sign_in");
    EXPECT_TRUE(received.empty());
    step();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (Args{true, "ok"}));
}

TEST_F(NativePluginTest, AnEmissionFromAnotherThreadRunsOnTheMainThread) {
    std::thread::id ran_on;
    services.connect("reward_earned", [&](const Args &) { ran_on = std::this_thread::get_id(); });
    services.emit_from_thread("reward_earned", {"ad-1"});
    // A default thread id stands for no thread, so this shows that the handler has not run yet.
    EXPECT_EQ(ran_on, std::thread::id());
    step();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(NativePluginTest, NothingReachesAFreedReceiverOrAClosedConnection) {
    auto *receiver = root()->create_child<Node>("Receiver");
    // Passing the node ties the connection to its lifetime, so freeing it drops the connection
    // without a disconnect.
    services.connect("identity_changed", record(), receiver);
    auto closed = services.connect("identity_changed", record());
    int kept = 0;
    services.connect("identity_changed", [&](const Args &) { ++kept; });
    EXPECT_EQ(services.connection_count("identity_changed"), 3);
    services.emit("identity_changed", {true, "Ada"});
    // The emission is already queued at this point, so delivery has to check again which
    // connections are still live.
    receiver->free();
    services.disconnect(closed);
    step();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(services.connection_count("identity_changed"), 1);
}

TEST_F(NativePluginTest, MissingSignalsAndMethods) {
    services.lack_signal("leaderboard_top_result");
    services.lack_method("request_leaderboard_top");
    EXPECT_EQ(services.connect("leaderboard_top_result", record()), 0u);
    EXPECT_FALSE(services.has_method("request_leaderboard_top"));
    EXPECT_TRUE(services.call("request_leaderboard_top", {"board", 1, ""}).is_null());
    // Recorded all the same, so a test can see an unprobed call reach a plugin without it.
    EXPECT_EQ(services.call_count("request_leaderboard_top"), 1);

    // An offered method list decides probes, whatever the plugin exposes.
    EXPECT_TRUE(services.probe_method("show_leaderboard"));
    services.offer_methods(std::vector<std::string>{"request_leaderboard_top"});
    EXPECT_TRUE(services.probe_method("request_leaderboard_top"));
    // The offered list overrides the probe both ways: a method the plugin lacks now probes true,
    // and one it has probes false. has_method() still reports the plugin itself.
    EXPECT_FALSE(services.probe_method("show_leaderboard"));
    EXPECT_TRUE(services.has_method("show_leaderboard"));
}

TEST_F(NativePluginTest, PlainAnswersUntilScripted) {
    EXPECT_EQ(services.call("is_player_authenticated"), Variant(false));
    EXPECT_EQ(services.call("get_player_id"), Variant(""));
    EXPECT_TRUE(services.call("initialize_services").is_null());
    // A scripted answer replaces the plain default from the next call on.
    services.set_answer("get_player_id", "p-1");
    EXPECT_EQ(services.call("get_player_id"), Variant("p-1"));
    services.call("submit_leaderboard_score", {"board", "61234", "r-1", "p-1"});
    auto calls = services.calls_of("submit_leaderboard_score");
    ASSERT_EQ(calls.size(), 1u);
    // The score goes in as text and must be recorded as text, not turned into a number.
    EXPECT_EQ(calls[0].args[1], Variant("61234"));
}

TEST_F(NativePluginTest, LateAnswersByFramesAndByClock) {
    services.connect("sign_in_result", record());
    services.connect("server_auth_code_result", record());
    services.emit_after_frames("sign_in_result", {true, ""}, 3);
    services.emit_after_ms("server_auth_code_result", {"r-1", true, "code", "p-1", ""}, 35000);
    EXPECT_EQ(services.pending_emissions(), 2);
    step();
    step();
    EXPECT_TRUE(received.empty());
    step();  // emitted in the third frame's process phase, delivered in that frame's flush
    ASSERT_EQ(received.size(), 1u);
    // 34.9 seconds plus the three short frames stays under the 35000 ms delay; the next 0.2
    // seconds goes past it.
    advance(34.9);
    EXPECT_EQ(received.size(), 1u);
    advance(0.2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1][0], Variant("r-1"));
    EXPECT_EQ(services.pending_emissions(), 0);
}

}  // namespace
}  // namespace engine
