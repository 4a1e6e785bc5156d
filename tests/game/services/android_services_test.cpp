/*
 * Drives the bridge between the game and the native Android plugin against a fake plugin, on a
 * clock the tests advance by hand. Without a plugin each request gets a fixed refusal at once.
 * With one, a request goes out with a number, and the plugin answers later by a queued signal
 * carrying that number, so a test emits the signal and then steps the tree. Answers with another
 * number are dropped, and deadlines, privacy changes or leaving the tree release what is still
 * waiting. Privacy settings and the signed-in player act as gates that are checked again while a
 * request runs.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"
#include "engine/io/config_file.h"
#include "game/core/game_settings.h"
#include "game/services/interstitial_ads.h"
#include "services_fixture.h"

namespace velmora::test {
namespace {

using engine::Variant;
using Args = engine::NativePlugin::Args;

// One text for several refusals: no signed-in player, a failed silent restore, and a player who
// changes during a top-ten request.
constexpr const char *CONNECT_TO_COMPARE =
    "Connect Google Play Games to compare your times with players worldwide.";
constexpr const char *SESSION_CHANGED = "Your Google Play Games session changed. Try again.";

// ---- without the plugin (the desktop) ----------------------------------------------------------

class DesktopBridgeTest : public ServicesTest {};

// No step is taken in this test, so each answer has to be given inside the call itself. A caller
// on the desktop can therefore never be left waiting.
TEST_F(DesktopBridgeTest, EveryOperationGivesItsDefinedAnswerAtOnce) {
    start();
    EXPECT_FALSE(bridge->has_plugin());
    EXPECT_FALSE(bridge->is_play_games_configured());
    EXPECT_FALSE(bridge->has_play_games_configuration());
    EXPECT_FALSE(bridge->is_player_authenticated());
    EXPECT_EQ(bridge->player_identifier(), "");
    EXPECT_FALSE(bridge->is_sign_in_in_progress());
    EXPECT_FALSE(bridge->is_identity_refresh_in_progress());
    EXPECT_FALSE(bridge->has_server_auth_code_request());
    EXPECT_FALSE(bridge->supports_leaderboards());
    EXPECT_FALSE(bridge->can_open_play_games_account_settings());
    EXPECT_FALSE(bridge->is_privacy_restart_required());
    EXPECT_FALSE(bridge->is_rewarded_ads_configured());
    EXPECT_FALSE(bridge->is_ads_configured());
    EXPECT_FALSE(bridge->is_ad_showing());
    EXPECT_FALSE(bridge->is_privacy_options_required());
    EXPECT_FALSE(bridge->close_for_privacy_change());
    EXPECT_FALSE(bridge->is_editor_banner_visible());
    EXPECT_FALSE(bridge->is_level_file_transfer_available());
    EXPECT_FALSE(bridge->has_ad_diagnostics());
    EXPECT_EQ(bridge->player_identity_snapshot(), engine::Json::object());
    EXPECT_EQ(bridge->get_editor_banner_size(), engine::Vector2());
    // The safe area is in shares of the view, so (0, 0, 1, 1) means that all of it is free when no
    // banner exists.
    EXPECT_EQ(bridge->get_editor_banner_safe_area(), engine::Rect2(0, 0, 1, 1));
    EXPECT_FALSE(RewardedAdService::is_available());

    std::vector<std::pair<bool, std::string>> results;
    // One handler serves three signals, so `results` also shows that the answers come in the order
    // of the requests.
    auto keep = [&](bool ok, std::string message) { results.emplace_back(ok, message); };
    bridge->sign_in_result.connect(keep);
    bridge->account_settings_result.connect(keep);
    bridge->leaderboard_ui_result.connect(keep);
    std::vector<std::tuple<std::int64_t, bool, std::string>> scores;
    bridge->leaderboard_score_result.connect(
        [&](std::int64_t id, bool ok, std::string m) { scores.emplace_back(id, ok, m); });
    bridge->request_sign_in();
    bridge->open_play_games_account_settings();
    bridge->show_leaderboard("");
    // The score answer carries the caller's own request id, 7, so that the caller can match it to
    // the run it submitted.
    bridge->submit_leaderboard_score("board", 1234, 7);
    const std::vector<std::pair<bool, std::string>> expected = {
        {false, "World rankings are not available yet. Your best times are saved on this device."},
        {false, "Google Play Games account settings are unavailable on this device."},
        {false, "World rankings are not available yet. Your times are saved on this device."},
    };
    EXPECT_EQ(results, expected);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0], std::make_tuple(std::int64_t(7), false,
                                         std::string("World rankings are not available yet.")));

    auto top = bridge->request_leaderboard_top("board");
    ASSERT_TRUE(top.done());
    EXPECT_EQ(top.result().error, CONNECT_TO_COMPARE);
    auto code = bridge->request_server_auth_code("client", "p1");
    ASSERT_TRUE(code.done());
    EXPECT_EQ(code.result().error, "Connect Google Play Games to publish your level.");
    auto refresh = bridge->wait_for_identity_refresh(30.0);
    ASSERT_TRUE(refresh.done());
    EXPECT_FALSE(refresh.result());
    auto file = bridge->import_level_file();
    ASSERT_TRUE(file.done());
    EXPECT_EQ(file.result(),
              (engine::Json{{"ok", false},
                            {"cancelled", false},
                            {"error", "File sharing is unavailable on this device."}}));

    EXPECT_FALSE(bridge->is_advertising_startup_ready());
    // There is no sign-in to wait for here, so the start-up becomes ready within the call.
    bridge->prepare_advertising_after_startup();
    EXPECT_TRUE(bridge->is_advertising_startup_ready());

    const engine::Json diagnostics = bridge->get_ad_diagnostics();
    // The single entry is the "game" part, which the bridge fills in itself; there is no plugin
    // record to merge it with.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics["game"]["advertising_startup_ready"], true);
    EXPECT_EQ(diagnostics["game"]["sign_in_pending"], false);
}

TEST_F(DesktopBridgeTest, LeavesTheCreatorIdentityProviderAlone) {
    bool asked = false;
    // Installed before the bridge starts, so the test notices a bridge that replaces the provider
    // on set-up as well as one that clears it when freed.
    CreatorIdentity::set_play_games_provider([&] {
        asked = true;
        return engine::Json::object();
    });
    start();
    bridge->free();
    bridge = nullptr;
    CreatorIdentity::verified_account_identity();
    EXPECT_TRUE(asked);
}

// ---- set-up, probes, queued delivery -----------------------------------------------------------

class PluginBridgeTest : public ServicesTest {};

TEST_F(PluginBridgeTest, SetUpInitialisesFirstAndAppliesThePrivacyMode) {
    use_plugin();
    start();
    ASSERT_TRUE(bridge->has_plugin());
    ASSERT_FALSE(plugin->calls().empty());
    // Initialisation has to be the very first call, ahead of the privacy mode and all queries.
    EXPECT_EQ(plugin->calls().front().method, "initialize_services");
    const auto modes = plugin->calls_of("set_privacy_mode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].args, (Args{Variant("standard")}));
    // Start-up has not released advertising yet.
    EXPECT_FALSE(plugin->was_called("enable_ads"));
}

// Each row does something that would reach the named method if the plugin had it, and then checks
// that it was not called. The tests for the single features show the same paths with the method
// present.
TEST_F(PluginBridgeTest, ProbedMethodsAreNotCalledWhenThePluginLacksThem) {
    struct Row {
        const char *method;
        std::function<void(AndroidServices &)> use;
    };
    const std::vector<Row> rows = {
        {"get_player_id", [](AndroidServices &b) { b.player_identifier(); }},
        {"is_sign_in_in_progress", [](AndroidServices &b) { b.is_sign_in_in_progress(); }},
        {"is_identity_refresh_in_progress",
         [](AndroidServices &b) { b.is_identity_refresh_in_progress(); }},
        {"get_player_identity_snapshot", [](AndroidServices &b) { b.player_identity_snapshot(); }},
        {"is_rewarded_ads_configured", [](AndroidServices &b) { b.is_rewarded_ads_configured(); }},
        {"is_ad_showing", [](AndroidServices &b) { b.is_ad_showing(); }},
        {"get_editor_banner_safe_area",
         [](AndroidServices &b) { b.get_editor_banner_safe_area(); }},
        {"get_ad_diagnostics", [](AndroidServices &b) { b.get_ad_diagnostics(); }},
        {"close_for_privacy_change", [](AndroidServices &b) { b.close_for_privacy_change(); }},
        {"restore_previous_sign_in", [](AndroidServices &b) { b.attempt_silent_sign_in(); }},
        {"open_play_games_account_settings",
         [](AndroidServices &b) { b.open_play_games_account_settings(); }},
        {"is_privacy_restart_required",
         [](AndroidServices &b) { b.is_privacy_restart_required(); }},
        {"request_server_auth_code",
         [](AndroidServices &b) { b.request_server_auth_code("web", "p1"); }},
        {"cancel_server_auth_code",
         [this](AndroidServices &b) {
             // The withdrawal is sent when a waiting request times out, so a request must be out
             // before the clock passes the deadline.
             b.request_server_auth_code("web", "p1");
             advance(AndroidServices::SERVER_AUTH_TIMEOUT_SECONDS + 0.1);
         }},
        {"request_leaderboard_top", [](AndroidServices &b) { b.request_leaderboard_top("b"); }},
        {"cancel_leaderboard_top",
         [](AndroidServices &b) {
             b.request_leaderboard_top("b");
             b.cancel_leaderboard_top();
         }},
        {"is_ads_configured", [](AndroidServices &b) { b.is_ads_configured(); }},
        {"enable_ads", [](AndroidServices &b) { b.prepare_advertising_after_startup(); }},
        {"disable_ads",
         [this](AndroidServices &b) {
             // Advertising is released first and then switched off, which is when the bridge would
             // tell the plugin to disable it.
             b.prepare_advertising_after_startup();
             privacy->set_ads_enabled(false);
             privacy->set_ads_enabled(true);
         }},
        {"is_rewarded_ad_loaded",
         [](AndroidServices &b) {
             b.prepare_advertising_after_startup();
             b._ad_available();
         }},
        {"is_interstitial_ad_loaded",
         [](AndroidServices &b) {
             b.prepare_advertising_after_startup();
             b._interstitial_available();
         }},
        {"show_rewarded_ad",
         [this](AndroidServices &b) {
             // The advert is reported as loaded and advertising is released, so the absent show
             // method is all that is left to stop the call.
             plugin->set_answer("is_rewarded_ad_loaded", true);
             b.prepare_advertising_after_startup();
             b._show_rewarded([] {}, [] {}, [](const std::string &) {});
         }},
        {"show_interstitial_ad",
         [this](AndroidServices &b) {
             plugin->set_answer("is_interstitial_ad_loaded", true);
             b.prepare_advertising_after_startup();
             b._show_interstitial([] {}, [] {}, [](const std::string &) {});
         }},
        {"set_editor_banner_area",
         [](AndroidServices &b) { b.set_editor_banner_area(engine::Rect2(0, 0.9f, 1, 0.1f)); }},
        {"set_editor_banner_visible",
         [](AndroidServices &b) { b.set_editor_banner_visible(true); }},
        {"get_editor_banner_width_px", [](AndroidServices &b) { b.get_editor_banner_size(); }},
        {"get_editor_banner_height_px", [](AndroidServices &b) { b.get_editor_banner_size(); }},
        {"is_editor_banner_visible",
         [](AndroidServices &b) {
             b.prepare_advertising_after_startup();
             b.is_editor_banner_visible();
         }},
        {"import_level_file", [](AndroidServices &b) { b.import_level_file(); }},
    };
    for (const Row &row : rows) {
        // A method can be lacking in two ways: not exposed at all, or exposed but absent from the
        // plugin's own list of implemented methods. Both must stop the call.
        for (const bool by_list : {false, true}) {
            SCOPED_TRACE(std::string(row.method) + (by_list ? " (method list)" : " (exposed)"));
            use_plugin();
            // A player is signed in, so that a closed identity gate cannot be the reason why a
            // method is not called.
            sign_in("p1");
            if (by_list) {
                // Exposed, but the native side says it is not implemented: the list decides.
                std::vector<std::string> offered;
                // Offers all known methods except the one under test, so the rest of the path
                // works as usual.
                for (const auto &m : FakeNativeServices::all_methods())
                    if (m != row.method) offered.push_back(m);
                plugin->offer_methods(offered);
            } else {
                plugin->lack_method(row.method);
            }
            start();
            // Start-up makes calls of its own, and these must not count for the row.
            plugin->clear_calls();
            row.use(*bridge);
            EXPECT_FALSE(plugin->was_called(row.method));
            bridge->free();
            bridge = nullptr;
        }
    }
}

// The counterpart of the test above: these methods are called even though the plugin's list does
// not name them. The list offers two names, so calls such as `request_sign_in` go out without
// being asked about first.
TEST_F(PluginBridgeTest, UnprobedMethodsAreCalledWithOnlyThePluginPresent) {
    use_plugin();
    sign_in("p1");
    plugin->offer_methods(
        std::vector<std::string>{"submit_leaderboard_score", "import_level_file"});
    start();
    EXPECT_TRUE(plugin->was_called("initialize_services"));
    plugin->clear_calls();
    EXPECT_TRUE(bridge->is_player_authenticated());
    EXPECT_TRUE(bridge->supports_leaderboards());
    bridge->request_sign_in();
    bridge->is_privacy_options_required();
    bridge->show_privacy_options();
    bridge->show_leaderboard("board");
    bridge->submit_leaderboard_score("board", 1000, 4, "p1");
    auto saved = bridge->save_level_file("a.velmora", "level");
    // The save has to be answered before the share, because a second file operation is refused
    // while one is open. The first transfer has number 1.
    plugin->emit("level_file_result", {1, R"({"ok":true})"});
    step();
    ASSERT_TRUE(saved.done());
    auto shared = bridge->share_level_file("a.velmora", "level");
    for (const char *method :
         {"is_play_games_configured", "is_player_authenticated", "request_sign_in",
          "is_privacy_options_required", "show_privacy_options", "show_leaderboard",
          "submit_leaderboard_score", "save_level_file", "share_level_file"}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(plugin->was_called(method));
    }
    // Probed ones stay unasked.
    EXPECT_EQ(bridge->player_identifier(), "");
    EXPECT_FALSE(plugin->was_called("get_player_id"));
}

TEST_F(PluginBridgeTest, PluginSignalsArriveQueuedNeverInsideTheCall) {
    use_plugin();
    plugin->set_answer("is_play_games_configured", true);
    // The fake answers from inside the request, the hardest case for a caller that is not ready
    // for its own answer yet.
    plugin->on_call("request_sign_in", [&](const Args &) {
        plugin->emit("sign_in_result", {true, ""});
        return Variant();
    });
    start();
    std::vector<bool> answers;
    bridge->sign_in_result.connect([&](bool ok, std::string) { answers.push_back(ok); });
    bridge->request_sign_in();
    EXPECT_TRUE(answers.empty());
    // An answer from another thread joins the same queue. Neither has arrived before the step, and
    // then both do, in the order in which they were sent.
    plugin->emit_from_thread("sign_in_result", {false, "later"});
    EXPECT_TRUE(answers.empty());
    step();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// Online services switched off and a pending privacy restart close the online gate alike.
TEST_F(PluginBridgeTest, OnlineServicesOffCloseTheGateButNotTheConfiguration) {
    struct Row {
        const char *name;
        std::function<void()> close;
    };
    // Both rows close the gate after start-up, so the bridge has to look at the current state on
    // each call and not at what it found when it was set up.
    const std::vector<Row> rows = {
        {"online services off", [&] { privacy->set_online_enabled(false); }},
        {"privacy restart pending",
         [&] { plugin->set_answer("is_privacy_restart_required", true); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        use_plugin();
        sign_in("p1");
        // The plugin claims that a sign-in is running, so the false expected below must come from
        // the gate.
        plugin->set_answer("is_sign_in_in_progress", true);
        start();
        row.close();
        EXPECT_FALSE(bridge->is_player_authenticated());
        EXPECT_EQ(bridge->player_identifier(), "");
        EXPECT_FALSE(bridge->is_sign_in_in_progress());
        EXPECT_EQ(bridge->player_identity_snapshot(), engine::Json::object());
        // The configuration is a property of the installation and stays true, unlike the state of
        // the player.
        EXPECT_TRUE(bridge->has_play_games_configuration());
        std::string message;
        bridge->sign_in_result.connect([&](bool, std::string m) { message = m; });
        bridge->request_sign_in();
        EXPECT_EQ(
            message,
            "World rankings are not available yet. Your best times are saved on this device.");
        auto top = bridge->request_leaderboard_top("board");
        ASSERT_TRUE(top.done());
        EXPECT_EQ(top.result().error, CONNECT_TO_COMPARE);
        auto code = bridge->request_server_auth_code("web", "p1");
        ASSERT_TRUE(code.done());
        EXPECT_EQ(code.result().error, "Connect Google Play Games to publish your level.");
        bridge->free();
        bridge = nullptr;
        // The privacy settings outlive the bridge of one row, so the switch is put back before the
        // next one starts.
        privacy->set_online_enabled(true);
    }
}

TEST_F(PluginBridgeTest, TheSnapshotProviderReadsTheNativeIdentity) {
    use_plugin();
    sign_in("p1", "Ann");
    start();
    // The bridge installed itself as the source of the verified identity, so this static call ends
    // up at the plugin's snapshot.
    const PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    EXPECT_TRUE(identity.ok);
    EXPECT_EQ(identity.player_id, "p1");
    // A snapshot that does not parse reads as an empty object, the same as no player.
    plugin->set_answer("get_player_identity_snapshot", "[not json");
    EXPECT_EQ(bridge->player_identity_snapshot(), engine::Json::object());
    bridge->free();
    bridge = nullptr;
    // Freeing the bridge withdraws its provider, so that no later call goes to a destroyed object.
    EXPECT_FALSE(CreatorIdentity::verified_account_identity().ok);
}

TEST_F(PluginBridgeTest, APrivacyRestartClosesTheGatesAndSignalsInOrder) {
    use_plugin();
    sign_in("p1");
    start();
    record_signals();
    plugin->emit("privacy_restart_required");
    step();
    // The order is part of the contract: listeners to the last signal find the identity and
    // advertising changes already announced.
    EXPECT_EQ(signals, (std::vector<std::string>{"identity_changed", "ads_availability_changed",
                                                 "privacy_restart_required"}));
    // The fake's answer was not changed, so the signal alone is enough for the bridge to treat the
    // restart as pending.
    EXPECT_TRUE(bridge->is_privacy_restart_required());
    EXPECT_FALSE(bridge->is_player_authenticated());
}

TEST_F(PluginBridgeTest, ThePrivacyModeApplicationSignalsInOrder) {
    use_plugin();
    start();
    // Recording begins after start-up, so the signals of the first privacy mode are left out. No
    // step follows the change, so the signals come within the setter.
    record_signals();
    privacy->set_ads_enabled(false);
    EXPECT_EQ(signals, (std::vector<std::string>{"identity_changed", "ads_availability_changed",
                                                 "privacy_options_changed"}));
}

TEST_F(PluginBridgeTest, WithoutSetPrivacyModeNothingIsAppliedOrSignalled) {
    // If the mode cannot be passed on, nothing is announced either, so listeners do not react to a
    // change the plugin never received.
    use_plugin().lack_method("set_privacy_mode");
    start();
    record_signals();
    privacy->set_ads_enabled(false);
    EXPECT_TRUE(signals.empty());
}

// ---- silent restore and identity refresh -------------------------------------------------------

TEST_F(PluginBridgeTest, TheSilentRestoreRunsOncePerRun) {
    use_plugin();
    plugin->set_answer("is_play_games_configured", true);
    start();
    privacy->set_online_enabled(false);
    // With online services off the attempt is refused and leaves the one allowed attempt unused,
    // so it can still be made later.
    bridge->attempt_silent_sign_in();  // refused: does not count as started
    EXPECT_FALSE(plugin->was_called("restore_previous_sign_in"));
    privacy->set_online_enabled(true);
    bridge->attempt_silent_sign_in();
    // The second entry point shares the same one attempt, so the plugin still sees a single call.
    bridge->restore_previous_sign_in();
    EXPECT_EQ(plugin->call_count("restore_previous_sign_in"), 1);
    EXPECT_TRUE(bridge->is_sign_in_in_progress());
    EXPECT_TRUE(bridge->is_identity_refresh_in_progress());
    std::vector<std::pair<bool, std::string>> answers;
    bridge->sign_in_result.connect([&](bool ok, std::string m) { answers.emplace_back(ok, m); });
    // Both answers are queued before the step. The first ends the pending restore and the second
    // then finds nothing to answer, so one result is reported, the failure.
    plugin->emit("previous_sign_in_restored", {false});
    plugin->emit("previous_sign_in_restored", {true});  // nothing pending any more: ignored
    step();
    EXPECT_EQ(answers, (std::vector<std::pair<bool, std::string>>{{false, CONNECT_TO_COMPARE}}));
    EXPECT_FALSE(bridge->is_sign_in_in_progress());
}

TEST_F(PluginBridgeTest, NoSilentRestoreWithoutItsAnswerSignal) {
    // Without that signal the restore could never be seen to end, and the sign-in would read as
    // running for good, so it is not started.
    use_plugin().lack_signal("previous_sign_in_restored");
    start();
    bridge->attempt_silent_sign_in();
    EXPECT_FALSE(plugin->was_called("restore_previous_sign_in"));
}

TEST_F(PluginBridgeTest, WaitForIdentityRefresh) {
    use_plugin();
    sign_in("p1");
    plugin->set_answer("is_identity_refresh_in_progress", true);
    start();
    // A wait of zero seconds does not wait: while a refresh is running it answers false at once,
    // even though a player is signed in.
    auto zero = bridge->wait_for_identity_refresh(0.0);
    ASSERT_TRUE(zero.done());
    EXPECT_FALSE(zero.result());
    auto timed_out = bridge->wait_for_identity_refresh(2.0);
    advance(2.1);
    ASSERT_TRUE(timed_out.done());
    EXPECT_FALSE(timed_out.result());
    // The refresh ends well before the ten seconds are up, and the wait then gives true, because
    // p1 is still signed in.
    auto settled = bridge->wait_for_identity_refresh(10.0);
    step();
    plugin->set_answer("is_identity_refresh_in_progress", false);
    step();
    ASSERT_TRUE(settled.done());
    EXPECT_TRUE(settled.result());
    // No refresh running: whether a player is signed in, at once.
    plugin->set_answer("is_player_authenticated", false);
    auto nobody = bridge->wait_for_identity_refresh(0.0);
    ASSERT_TRUE(nobody.done());
    EXPECT_FALSE(nobody.result());
}

// ---- server authorisation codes ----------------------------------------------------------------

class ServerAuthTest : public ServicesTest {
protected:
    // The plugin and the player are in place before the bridge starts, so each test begins with an
    // open gate and request numbers from 1.
    void SetUp() override {
        ServicesTest::SetUp();
        use_plugin();
        sign_in("p1");
        start();
    }
    std::int64_t last_request_id() {
        const auto calls = plugin->calls_of("request_server_auth_code");
        // The number is the third argument, after the client and the expected player. -1 stands
        // for no request sent.
        return calls.empty() ? -1 : calls.back().args.at(2).as_int();
    }
    void answer(std::int64_t id, bool ok, const std::string &code, const std::string &player) {
        // The answer consists of number, success, code, player and error. The error text is filled
        // in for failures alone.
        plugin->emit("server_auth_code_result", {id, ok, code, player, ok ? "" : "native says no"});
    }
};

TEST_F(ServerAuthTest, ACodeForTheExpectedPlayer) {
    auto task = bridge->request_server_auth_code("web", "p1");
    ASSERT_FALSE(task.done());
    const auto calls = plugin->calls_of("request_server_auth_code");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{Variant("web"), Variant("p1"), Variant(1)}));
    // Its code and player would be acceptable, so the number is the one thing that can reject it.
    answer(0, true, "stale", "p1");  // an older id: dropped
    step();
    EXPECT_FALSE(task.done());
    answer(1, true, "code-1", "p1");
    // An answer is queued and delivered in a step, and the waiting request may go on in the
    // following one, so two steps are allowed.
    step(), step();
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result().ok);
    EXPECT_EQ(task.result().code, "code-1");
    EXPECT_EQ(task.result().player_id, "p1");
}

TEST_F(ServerAuthTest, RefusalsAndFailures) {
    struct Row {
        const char *name;
        std::function<void()> before;
        std::string expected;
        std::function<void()> during;  // after the request went out
        int cancels;                   // withdrawals sent to the plugin
    };
    // A withdrawal is expected when the bridge gives up a request the plugin is still working on,
    // which is the case in the two rows with 1. It is not needed when the plugin has answered
    // already, or when the wrong player was expected from the start.
    const std::vector<Row> rows = {
        {"another player expected", [] {}, SESSION_CHANGED, nullptr, 0},
        {"verified player differs", [] {}, SESSION_CHANGED,
         [&] { answer(last_request_id(), true, "c", "p2"); }, 0},
        {"player changes meanwhile", [] {}, SESSION_CHANGED,
         [&] { plugin->set_answer("get_player_id", "p2"); }, 1},
        {"online services switched off", [] {}, SESSION_CHANGED,
         [&] { privacy->set_online_enabled(false); }, 1},
        {"the plugin fails", [] {}, "native says no",
         [&] { answer(last_request_id(), false, "", ""); }, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows change the player or the switch, so both are put back before the next request.
        sign_in("p1");
        privacy->set_online_enabled(true);
        row.before();
        // Cleared for each row, so that the withdrawals and the last request number belong to this
        // row.
        plugin->clear_calls();
        auto task = bridge->request_server_auth_code(
            "web", std::string(row.name) == "another player expected" ? "p9" : "p1");
        // The first row has no such action, and calling an empty `std::function` would throw.
        if (row.during) row.during();
        // The rows finish after different numbers of steps. The loop stops at the first finished
        // one and gives up after five.
        for (int i = 0; i < 5 && !task.done(); ++i) step();
        ASSERT_TRUE(task.done());
        EXPECT_FALSE(task.result().ok);
        // A refused request hands out no code, even in the row where the plugin supplied one for
        // another player.
        EXPECT_EQ(task.result().code, "");
        EXPECT_EQ(task.result().error, row.expected);
        EXPECT_EQ(plugin->call_count("cancel_server_auth_code"), row.cancels);
    }
}

TEST_F(ServerAuthTest, OneAtATimeAndTimedOutWithCancellation) {
    auto first = bridge->request_server_auth_code("web", "p1");
    auto second = bridge->request_server_auth_code("web", "p1");
    // The second request is refused on the spot and leaves the first one untouched, which then
    // runs into its own deadline.
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.result().error, "Community authentication is already in progress.");
    advance(AndroidServices::SERVER_AUTH_TIMEOUT_SECONDS + 0.1);
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.result().error, "Community authentication took too long. Try again.");
    const auto cancels = plugin->calls_of("cancel_server_auth_code");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].args, (Args{Variant(1)}));
    // A late answer for the cancelled request changes nothing; the next request works.
    answer(1, true, "late", "p1");
    // Number 1 is still in the queue when this request is sent. It gets number 2, so the late
    // answer does not match. That it is 2 and not 3 also shows that the refused request used up no
    // number.
    auto third = bridge->request_server_auth_code("web", "p1");
    step();
    answer(2, true, "code-2", "p1");
    step(), step();
    ASSERT_TRUE(third.done());
    EXPECT_EQ(third.result().code, "code-2");
}

TEST_F(ServerAuthTest, LeavingTheTreeCancels) {
    auto task = bridge->request_server_auth_code("web", "p1");
    step();
    // Outside the tree the request can no longer be carried on, so it ends as a changed session
    // and the plugin is told to stop. The bridge is put back into the tree at the end.
    root()->remove_child(bridge);
    step();
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().error, SESSION_CHANGED);
    EXPECT_EQ(plugin->call_count("cancel_server_auth_code"), 1);
    root()->add_child(bridge);
}

TEST_F(ServerAuthTest, WaitsForARunningRefreshBeforeAndAfterTheAnswer) {
    // While the identity is being refreshed the player is not certain, so the request is held back
    // and goes out after the refresh has ended.
    plugin->set_answer("is_identity_refresh_in_progress", true);
    auto task = bridge->request_server_auth_code("web", "p1");
    step();
    EXPECT_FALSE(plugin->was_called("request_server_auth_code"));
    plugin->set_answer("is_identity_refresh_in_progress", false);
    step();
    ASSERT_TRUE(plugin->was_called("request_server_auth_code"));
    // A second refresh starts after the request went out. The player id may change for a while,
    // and this must not end the request with a session error.
    plugin->set_answer("is_identity_refresh_in_progress", true);
    plugin->set_answer("get_player_id", "p2");  // does not count while the refresh runs
    step();
    plugin->set_answer("get_player_id", "p1");
    answer(1, true, "code", "p1");
    step(), step();
    // The answer is here and names the right player, but the final check of the player has to wait
    // for the refresh to end.
    EXPECT_FALSE(task.done());
    plugin->set_answer("is_identity_refresh_in_progress", false);
    step(), step();
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().code, "code");
}

TEST_F(ServerAuthTest, APluginWithoutTheAnswerSignalOffersNoCodes) {
    // The bridge from the set-up is tied to the earlier plugin, so it is freed and a new one
    // started on the reduced plugin.
    bridge->free();
    bridge = nullptr;
    use_plugin().lack_signal("server_auth_code_result");
    sign_in("p1");
    start();
    EXPECT_FALSE(bridge->has_server_auth_code_request());
    auto task = bridge->request_server_auth_code("web", "p1");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().error, "Community authentication is unavailable in this version.");
}

// ---- top ten -----------------------------------------------------------------------------------

TEST(TopTimesValidation, Table) {
    // Fifty characters over the limit of 200 to which a name is cut.
    const std::string long_name(250, 'n');
    struct Row {
        const char *name;
        bool ok;
        std::string rows;
        std::string error;
        bool expect_ok;
        std::string expect_error;
    };
    // A list passes if each time is a whole number above zero and no time is lower than the one
    // before it. 1500.0 counts as whole and 12.5 does not, and 2^63 is one more than a signed
    // 64-bit number holds. A refusal uses the error text handed in, or the general one if that is
    // empty.
    const std::vector<Row> table = {
        {"equal times pass", true,
         R"([{"rank":1,"player_name":"A","milliseconds":900},{"rank":2,"player_name":"B","milliseconds":900},{"rank":3,"player_name":"C","milliseconds":1200}])",
         "", true, ""},
        {"falling time", true, R"([{"milliseconds":900},{"milliseconds":899}])", "", false,
         TOP_SCORES_ERROR},
        {"zero", true, R"([{"milliseconds":0}])", "", false, TOP_SCORES_ERROR},
        {"missing time", true, R"([{"player_name":"A"}])", "", false, TOP_SCORES_ERROR},
        {"fraction", true, R"([{"milliseconds":12.5}])", "", false, TOP_SCORES_ERROR},
        {"whole real", true, R"([{"milliseconds":1500.0}])", "", true, ""},
        {"text time", true, R"([{"milliseconds":"900"}])", "", false, TOP_SCORES_ERROR},
        {"2^63", true, R"([{"milliseconds":9223372036854775808}])", "", false, TOP_SCORES_ERROR},
        {"not an object", true, R"([5])", "", false, TOP_SCORES_ERROR},
        {"eleven rows", true,
         "[" +
             [] {
                 // Builds eleven valid, equal rows, so their number is the one fault. No comma
                 // goes before the first.
                 std::string s;
                 for (int i = 0; i < 11; ++i)
                     s += std::string(i ? "," : "") + R"({"milliseconds":1})";
                 return s;
             }() +
             "]",
         "native error", false, "native error"},
        {"not an array", true, R"({"rows":[]})", "", false, TOP_SCORES_ERROR},
        {"plugin failure", false, "[]", "offline", false, "offline"},
        {"plugin failure without text", false, "[]", "", false, TOP_SCORES_ERROR},
        {"empty list", true, "[]", "", true, ""},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // The check is a static function of the three parts of the answer, so it needs neither
        // bridge nor plugin.
        const TopTimesResult result =
            AndroidServices::validate_top_times(row.ok, row.rows, row.error);
        EXPECT_EQ(result.ok, row.expect_ok);
        EXPECT_EQ(result.error, row.expect_error);
        // One bad row refuses the whole list; the good rows before it are not passed on.
        if (!result.ok) {
            EXPECT_TRUE(result.rows.empty());
        }
    }

    // Faulty ranks and names, unlike times, do not refuse the list. A rank that is absent,
    // fractional, too large or a text becomes -1, and a name that is not text becomes empty.
    const TopTimesResult rows = AndroidServices::validate_top_times(
        true,
        R"([{"player_name":")" + long_name +
            R"(","milliseconds":5},)"
            R"({"rank":2.5,"player_name":"Two\nLines\r","milliseconds":6},)"
            R"({"rank":1e300,"milliseconds":7},{"rank":4,"player_name":17,"milliseconds":8},)"
            R"({"rank":0,"milliseconds":9},{"rank":-3,"milliseconds":10},)"
            R"({"rank":"5","milliseconds":11}])",
        "");
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.rows.size(), 7u);
    // Whole ranks stay as they came, 0 and negative ones too; a text is no rank.
    EXPECT_EQ(rows.rows[4].rank, 0);
    EXPECT_EQ(rows.rows[5].rank, -3);
    EXPECT_EQ(rows.rows[6].rank, -1);
    // The first 200 characters are kept and the rest is dropped.
    EXPECT_EQ(rows.rows[0].player_name, std::string(200, 'n'));
    EXPECT_EQ(rows.rows[0].rank, -1);
    // The line feed and the carriage return each become a space, so a name cannot break the row in
    // which it is shown.
    EXPECT_EQ(rows.rows[1].player_name, "Two Lines ");
    EXPECT_EQ(rows.rows[1].rank, -1);
    EXPECT_EQ(rows.rows[2].rank, -1);
    EXPECT_EQ(rows.rows[3], (TopTimesRow{4, "", 8}));
}

class TopTenTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_plugin();
        sign_in("p1");
        start();
    }
};

TEST_F(TopTenTest, OneRequestAtATimeWithItsIdAndTheExpectedPlayer) {
    auto first = bridge->request_leaderboard_top("board-3");
    auto second = bridge->request_leaderboard_top("board-4");
    // Refused without reaching the plugin, so a single call is recorded below, with number 1 and
    // the signed-in player as its last argument.
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.result().error, TOP_SCORES_ERROR);
    const auto calls = plugin->calls_of("request_leaderboard_top");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{Variant("board-3"), Variant(1), Variant("p1")}));
    // A valid list under a foreign number. Taking it would show the times of another request.
    plugin->emit("leaderboard_top_result", {7, true, R"([{"milliseconds":1}])", ""});
    step(), step();
    EXPECT_FALSE(first.done());
    plugin->emit("leaderboard_top_result",
                 {1, true, R"([{"rank":1,"player_name":"A","milliseconds":1500}])", ""});
    step(), step();
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(first.result().ok);
    EXPECT_EQ(first.result().rows, (std::vector<TopTimesRow>{{1, "A", 1500}}));
}

TEST_F(TopTenTest, CancelTimeoutAndPlayerChange) {
    auto cancelled = bridge->request_leaderboard_top("b");
    step();
    // Cancelling ends the waiting task with the general error and passes the number on, so that
    // the plugin can drop its work as well.
    bridge->cancel_leaderboard_top();
    step();
    ASSERT_TRUE(cancelled.done());
    EXPECT_EQ(cancelled.result().error, TOP_SCORES_ERROR);
    EXPECT_EQ(plugin->calls_of("cancel_leaderboard_top").at(0).args, (Args{Variant(1)}));

    // This request is accepted, which shows that cancelling freed the place for the next one. The
    // timeout does the same for the request after it.
    auto timed_out = bridge->request_leaderboard_top("b");
    advance(AndroidServices::TOP_TIMES_TIMEOUT_SECONDS + 0.1);
    ASSERT_TRUE(timed_out.done());
    EXPECT_EQ(timed_out.result().error, TOP_SCORES_ERROR);

    auto changed = bridge->request_leaderboard_top("b");
    // The times were asked for on behalf of p1. When another player appears, the request ends with
    // the text to connect instead of the general error.
    plugin->set_answer("get_player_id", "p2");
    step();
    ASSERT_TRUE(changed.done());
    EXPECT_EQ(changed.result().error, CONNECT_TO_COMPARE);
}

TEST_F(TopTenTest, NoBoardOrNoAnswerSignal) {
    // An empty board name cannot lead to a list, so it is refused before anything is sent.
    auto empty = bridge->request_leaderboard_top("");
    ASSERT_TRUE(empty.done());
    EXPECT_EQ(empty.result().error, TOP_SCORES_ERROR);
    // The signal is taken away after start-up, so its presence has to be checked at each request
    // and not once on set-up.
    plugin->lack_signal("leaderboard_top_result");
    auto old = bridge->request_leaderboard_top("b");
    ASSERT_TRUE(old.done());
    EXPECT_EQ(old.result().error, TOP_SCORES_ERROR);
}

TEST_F(TopTenTest, ScoresGoAsDecimalText) {
    // The time is sent as text and the request number as a number, so the types have to match as
    // well as the values.
    bridge->submit_leaderboard_score("board", 98765, 3, "p1");
    const auto calls = plugin->calls_of("submit_leaderboard_score");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{Variant("board"), Variant("98765"), Variant(3), Variant("p1")}));
}

// ---- adverts -----------------------------------------------------------------------------------

class AdvertTest : public ServicesTest {
protected:
    // The fake has both adverts loaded, and the pacing service is registered before the bridge
    // starts. The last call releases advertising, since before it the bridge would offer none.
    void SetUp() override {
        ServicesTest::SetUp();
        use_plugin();
        plugin->set_answer("is_rewarded_ad_loaded", true);
        plugin->set_answer("is_interstitial_ad_loaded", true);
        interstitials = root()->create_child<InterstitialAds>(InterstitialAds::SERVICE_NAME);
        tree().services().add(interstitials);
        start();
        // The bridge mutes this local audio server, so the tests can read the mute state directly.
        bridge->set_audio_server(&audio);
        bridge->prepare_advertising_after_startup();
    }
    // The index is looked up by name each time, so it stays right if buses are added or moved.
    int master() const { return audio.get_bus_index("Master"); }

    engine::AudioServer audio;
    InterstitialAds *interstitials = nullptr;
};

TEST_F(AdvertTest, ARewardedAdvertMutesAndGivesTheReward) {
    ASSERT_TRUE(bridge->are_ads_authorised());
    EXPECT_EQ(plugin->call_count("enable_ads"), 1);
    ASSERT_TRUE(RewardedAdService::is_available());
    auto task = RewardedAdService::request_reward();
    // The request goes through the static service to the bridge and from there to the plugin, with
    // the advert's number as the sole argument.
    const auto shows = plugin->calls_of("show_rewarded_ad");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].args, (Args{Variant(1)}));
    EXPECT_TRUE(bridge->is_ad_showing());
    // The sound goes off with the report that the advert is visible; the request alone is not
    // taken as proof of that.
    plugin->emit("reward_shown", {1});
    step();
    EXPECT_TRUE(audio.is_bus_mute(master()));
    // Earning the reward is noted first, and closing the advert then completes the request with it
    // and brings the sound back.
    plugin->emit("reward_earned", {1});
    plugin->emit("reward_closed", {1});
    step();
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result().rewarded);
    EXPECT_FALSE(audio.is_bus_mute(master()));
    EXPECT_FALSE(bridge->is_ad_showing());
}

TEST_F(AdvertTest, APublicationAdvertThroughThePacingService) {
    // The publication is reported for a scene that is in the tree and is the current one.
    auto *scene = root()->create_child<engine::Node>("Editor");
    tree().set_current_scene(scene);
    auto task = interstitials->after_publication("level-1", scene);
    ASSERT_FALSE(task.done());
    EXPECT_EQ(plugin->calls_of("show_interstitial_ad").at(0).args, (Args{Variant(1)}));
    plugin->emit("interstitial_shown", {1});
    step();
    EXPECT_TRUE(audio.is_bus_mute(master()));
    // The pacing service counts an advert when it is shown, so the impression is there before the
    // advert is closed.
    EXPECT_EQ(interstitials->cadence().impressions.size(), 1u);
    plugin->emit("interstitial_closed", {1});
    step();
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result());
    EXPECT_FALSE(audio.is_bus_mute(master()));
}

TEST_F(AdvertTest, ThePlayersOwnMuteStaysAfterTheAdvert) {
    // Muted before the advert starts. The bridge has to put back the state it found; simply
    // switching the sound on would override the player.
    audio.set_bus_mute(master(), true);
    auto task = RewardedAdService::request_reward();
    // Both signals are delivered in one step and in this order, so the mute is set and undone
    // before the check.
    plugin->emit("reward_shown", {1});
    plugin->emit("reward_failed", {1, "no fill"});
    step();
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result().error, "no fill");
    EXPECT_TRUE(audio.is_bus_mute(master()));
}

TEST_F(AdvertTest, TurningAdvertisingOffFailsHeldAdvertsInterstitialFirst) {
    std::vector<std::string> failures;
    bridge->_show_interstitial(
        [] {}, [] {}, [&](const std::string &m) { failures.push_back("interstitial: " + m); });
    // An interstitial is held, so no rewarded advert may start; hold one by hand.
    EXPECT_FALSE(bridge->_ad_available());
    // The held advert fails inside this call, without waiting for the plugin, so its caller is
    // released at once.
    privacy->set_ads_enabled(false);
    EXPECT_EQ(failures, (std::vector<std::string>{"interstitial: Advertising was turned off."}));
    EXPECT_FALSE(bridge->is_ad_showing());
    // "standard" was sent, so advertising was switched off at the plugin too.
    EXPECT_EQ(plugin->call_count("disable_ads"), 1);
    // The late close for the failed advert is dropped.
    plugin->emit("interstitial_closed", {1});
    step();
    // The held advert and its callbacks are gone, so the late signal finds nothing to report to
    // and the failure stays a single one.
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(AdvertTest, ARewardEarnedAfterTheGateClosedIsDropped) {
    auto task = RewardedAdService::request_reward();
    // Sent before the switch but still in the queue when it is turned off, so it arrives after the
    // advert has failed and gives no reward.
    plugin->emit("reward_earned", {1});
    privacy->set_ads_enabled(false);  // fails the held advert at once
    step();
    ASSERT_TRUE(task.done());
    EXPECT_FALSE(task.result().rewarded);
    EXPECT_EQ(task.result().error, "Advertising was turned off.");
}

TEST_F(AdvertTest, OnlineOffSendsUnknownAndNoDisable) {
    // The mode from start-up is forgotten, so the single entry below is the one caused by the
    // switch.
    plugin->clear_calls();
    privacy->set_online_enabled(false);
    const auto modes = plugin->calls_of("set_privacy_mode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].args, (Args{Variant("unknown")}));
    EXPECT_FALSE(bridge->are_ads_authorised());
    // The "unknown" mode goes out without a separate order to disable adverts, in contrast to
    // switching advertising off, which sends one.
    EXPECT_FALSE(plugin->was_called("disable_ads"));
}

// The plugin shows an advert and then never reports its end. The bridge's own deadline has to fail
// it, give back the sound and allow new adverts, or the game would stay silent with no further
// advert.
TEST_F(AdvertTest, ALostAnswerIsReleasedByTheBridgeDeadline) {
    using Show = std::function<void(AndroidServices::FailedCallback)>;
    struct Row {
        const char *kind;
        Show show;
        const char *show_method;
        const char *shown_signal;
        std::string message;
        bool player_muted;
    };
    // Reduces both kinds to one signature with the failure callback alone, since the deadline
    // reports through that one.
    const Show rewarded = [&](AndroidServices::FailedCallback failed) {
        bridge->_show_rewarded([] {}, [] {}, std::move(failed));
    };
    const Show interstitial = [&](AndroidServices::FailedCallback failed) {
        bridge->_show_interstitial([] {}, [] {}, std::move(failed));
    };
    const std::vector<Row> rows = {
        {"rewarded", rewarded, "show_rewarded_ad", "reward_shown",
         "The rewarded ad did not finish. Please try again.", false},
        {"interstitial", interstitial, "show_interstitial_ad", "interstitial_shown",
         "The interstitial ad did not finish.", false},
        {"rewarded, the player muted", rewarded, "show_rewarded_ad", "reward_shown",
         "The rewarded ad did not finish. Please try again.", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        // Sets the sound as the player left it, which is also the state expected after the
        // deadline.
        audio.set_bus_mute(master(), row.player_muted);
        bool failed = false;
        std::string message;
        row.show([&](const std::string &m) {
            failed = true;
            message = m;
        });
        // Numbers go on rising while the bridge lives. The third row is the second rewarded
        // advert, so its number is read from the call instead of being assumed to be 1.
        const Variant id = plugin->calls_of(row.show_method).back().args.at(0);
        plugin->emit(row.shown_signal, {id});
        step();
        ASSERT_TRUE(audio.is_bus_mute(master()));
        // Stops one second short of the deadline. The next 1.5 seconds carry it half a second
        // past, with the tree paused for that part.
        advance(AndroidServices::AD_ANSWER_TIMEOUT_SECONDS - 1.0);
        EXPECT_FALSE(failed);
        tree().set_pause(true);  // real time: runs on while paused
        advance(1.5);
        EXPECT_TRUE(failed);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(audio.is_bus_mute(master()), row.player_muted);
        EXPECT_FALSE(bridge->is_ad_showing());
        // Both kinds have to be free again, because a held advert of one kind blocks the other.
        EXPECT_TRUE(bridge->_ad_available());
        EXPECT_TRUE(bridge->_interstitial_available());
        // The next row needs a running tree again.
        tree().set_pause(false);
    }
}

TEST_F(AdvertTest, AStrayIdIsDropped) {
    struct Row {
        const char *kind;
        std::function<void(AndroidServices::Callback)> show;
        const char *closed_signal;
        const char *failed_signal;
    };
    // Each kind counts its own numbers from 1, so both rows can use 1 on the same bridge, with 0
    // and 2 as the foreign ones.
    const std::vector<Row> rows = {
        {"interstitial",
         [&](AndroidServices::Callback closed) {
             bridge->_show_interstitial([] {}, std::move(closed), [](const std::string &) {});
         },
         "interstitial_closed", "interstitial_failed"},
        {"rewarded",
         [&](AndroidServices::Callback closed) {
             bridge->_show_rewarded([] {}, std::move(closed), [](const std::string &) {});
         },
         "reward_closed", "reward_failed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        // Nothing held: an answer changes nothing.
        plugin->emit(row.closed_signal, {1});
        // Delivers the early signal while nothing is held. Left in the queue, its number 1 would
        // match the advert started next and close it.
        step();
        bool closed = false;
        row.show([&] { closed = true; });
        plugin->emit(row.closed_signal, {2});
        plugin->emit(row.failed_signal, {0, "stale"});
        step();
        // Neither a later nor an earlier number ends the advert, and the bridge goes on holding
        // it.
        EXPECT_FALSE(closed);
        EXPECT_TRUE(bridge->is_ad_showing());
        plugin->emit(row.closed_signal, {1});
        step();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(bridge->is_ad_showing());
    }
}

TEST_F(AdvertTest, ARewardEarnedAfterARestartClosedTheGateCountsForNothing) {
    auto task = RewardedAdService::request_reward();
    // All three signals arrive in one step. The restart closes the gate first, so the reward is
    // ignored, but the close still completes the request. The result is therefore an advert closed
    // without a reward, not one that was turned off.
    plugin->emit("privacy_restart_required");
    plugin->emit("reward_earned", {1});
    plugin->emit("reward_closed", {1});
    step();
    ASSERT_TRUE(task.done());
    EXPECT_FALSE(task.result().rewarded);
    EXPECT_EQ(task.result().error, "The ad was closed without a reward.");
}

TEST_F(AdvertTest, NothingToShowFailsAtOnce) {
    // The loaded state is asked for again when the advert is to be shown, so an advert that has
    // gone since start-up fails here and nothing stays held. The callback runs within the call.
    plugin->set_answer("is_interstitial_ad_loaded", false);
    std::string message;
    bridge->_show_interstitial([] {}, [] {}, [&](const std::string &m) { message = m; });
    EXPECT_EQ(message, "No interstitial ad is available.");
    plugin->set_answer("is_rewarded_ad_loaded", false);
    bridge->_show_rewarded([] {}, [] {}, [&](const std::string &m) { message = m; });
    EXPECT_EQ(message, "Ads are unavailable on this device.");
}

class AdvertStartupTest : public ServicesTest {};

TEST_F(AdvertStartupTest, AdvertsWaitForTheSilentSignInToEnd) {
    use_plugin();
    plugin->set_answer("is_play_games_configured", true);
    start();
    // The restore is running when advertising is prepared, so the release is remembered and made
    // once the sign-in has ended.
    bridge->attempt_silent_sign_in();
    bridge->prepare_advertising_after_startup();
    EXPECT_FALSE(bridge->is_advertising_startup_ready());
    EXPECT_FALSE(plugin->was_called("enable_ads"));
    // The answer ends the wait by itself. Nobody has to prepare advertising a second time, and it
    // is enabled once.
    plugin->emit("previous_sign_in_restored", {true});
    step();
    EXPECT_TRUE(bridge->is_advertising_startup_ready());
    EXPECT_EQ(plugin->call_count("enable_ads"), 1);
}

TEST_F(AdvertStartupTest, TheProtectedProfileSendsChild) {
    // The settings are written to the file and loaded, so the test covers the way a stored profile
    // takes effect. Online services are off and adverts are on.
    engine::ConfigFile file;
    file.set_value("privacy", "protected_profile", true);
    file.set_value("privacy", "online_enabled", false);
    file.set_value("privacy", "ads_enabled", true);
    file.set_value("privacy", "service_model_version", PrivacySettings::SERVICE_MODEL_VERSION);
    ASSERT_EQ(file.save(PrivacySettings::SAVE_PATH), engine::OK);
    privacy->load_settings();
    use_plugin();
    start();
    bridge->prepare_advertising_after_startup();
    EXPECT_EQ(plugin->calls_of("set_privacy_mode").back().args, (Args{Variant("child")}));
    // Under the protected profile adverts remain authorised with online services off, whereas for
    // an ordinary profile the same switch closes them.
    EXPECT_TRUE(bridge->are_ads_authorised());
    EXPECT_EQ(plugin->call_count("enable_ads"), 1);
}

// ---- banner ------------------------------------------------------------------------------------

TEST_F(PluginBridgeTest, BannerAreaAndSafeArea) {
    use_plugin();
    start();
    plugin->clear_calls();
    bridge->set_editor_banner_area(engine::Rect2(0.1f, 0.8f, 0.8f, 0.2f));
    // The height differs by 0.00001, which counts as the same area, so the plugin is not asked to
    // lay out the banner again.
    bridge->set_editor_banner_area(engine::Rect2(0.1f, 0.8f, 0.8f, 0.20001f));
    EXPECT_EQ(plugin->call_count("set_editor_banner_area"), 1);
    EXPECT_EQ(plugin->calls_of("set_editor_banner_visible").back().args, (Args{Variant(false)}));

    struct Row {
        const char *answer;
        engine::Rect2 expected;
    };
    // The answer has to be four numbers describing a rectangle of some size inside the view. 0.95
    // + 0.1 = 1.05 runs past the lower edge, and a text "1" is not a number. Each refused answer
    // gives the empty rectangle.
    const std::vector<Row> rows = {
        {"[0, 0.9, 1, 0.1]", engine::Rect2(0, 0.9f, 1, 0.1f)},
        {"[0, 0.95, 1, 0.1]", engine::Rect2()},
        {"[0, 0.9, 1]", engine::Rect2()},
        {"[-0.1, 0, 0.5, 0.5]", engine::Rect2()},
        {"[0, 0, 0, 0.5]", engine::Rect2()},
        {"[0, 0, \"1\", 0.5]", engine::Rect2()},
        {"not json", engine::Rect2()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        plugin->set_answer("get_editor_banner_safe_area", row.answer);
        EXPECT_EQ(bridge->get_editor_banner_safe_area(), row.expected);
    }
    // A plugin without the method is a different case from a faulty answer: it leaves the whole
    // view free instead of giving an empty area.
    plugin->lack_method("get_editor_banner_safe_area");
    EXPECT_EQ(bridge->get_editor_banner_safe_area(), engine::Rect2(0, 0, 1, 1));
}

// ---- level files -------------------------------------------------------------------------------

TEST_F(PluginBridgeTest, LevelFileTransfers) {
    use_plugin();
    start();
    auto first = bridge->import_level_file();
    // One file operation at a time. The refusal comes at once and the import stays open.
    auto second = bridge->save_level_file("a.velmora", "{}");
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.result()["error"], "Another file operation is already open.");
    plugin->emit("level_file_result", {9, R"({"ok":true})"});  // stray
    step();
    EXPECT_FALSE(first.done());
    // The number matches, so the parsed object is handed to the caller as it came, with its text
    // and file name.
    plugin->emit("level_file_result", {1, R"({"ok":true,"text":"level","file_name":"x"})"});
    step();
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.result()["text"], "level");

    // The refused save used up no number, so this transfer is number 2.
    auto shared = bridge->share_level_file("b.velmora", "text");
    EXPECT_EQ(plugin->calls_of("share_level_file").at(0).args,
              (Args{Variant(2), Variant("b.velmora"), Variant("text")}));
    // This is readable JSON but not an object, so it is replaced by an error object that callers
    // can treat like any other failure.
    plugin->emit("level_file_result", {2, "[1,2]"});
    step();
    ASSERT_TRUE(shared.done());
    EXPECT_EQ(shared.result(), (engine::Json{{"ok", false}, {"error", "Invalid file response."}}));
}

TEST_F(PluginBridgeTest, ALevelFileTransferWithoutAnswerIsReleased) {
    use_plugin();
    start();
    auto lost = bridge->import_level_file();
    // A file dialog may never report back. The deadline ends the wait with a general error.
    advance(AndroidServices::LEVEL_FILE_TIMEOUT_SECONDS + 0.1);
    ASSERT_TRUE(lost.done());
    EXPECT_EQ(lost.result()["error"], "The file could not be opened.");
    // The task stays open instead of being refused, which shows that the lost transfer no longer
    // blocks the next one.
    auto next = bridge->import_level_file();
    EXPECT_FALSE(next.done());
    // Leaving the tree ends the transfer inside the call; no step is needed before the task is
    // done.
    root()->remove_child(bridge);
    ASSERT_TRUE(next.done());
    EXPECT_EQ(next.result()["error"], "The file could not be opened.");
    root()->add_child(bridge);
}

// ---- PC input map and diagnostics --------------------------------------------------------------

TEST_F(PluginBridgeTest, ThePcInputMapIsSentOncePerFrameOfChanges) {
    // The settings are registered before the bridge starts, so that it can find them and follow
    // their signals.
    auto *settings = root()->create_child<GameSettings>("GameSettings");
    tree().services().add(settings);
    use_plugin();
    plugin->set_answer("is_play_games_pc_device", true);
    start();
    step();
    ASSERT_EQ(plugin->call_count("update_pc_input_map"), 1);
    const std::string sent = plugin->calls_of("update_pc_input_map")[0].args.at(0).as_string();
    // A match at position 0 checks the beginning of the text alone and leaves the groups
    // themselves open.
    EXPECT_EQ(sent.rfind("{\"groups\":[", 0), 0u);
    // Both signals ask for a new map, but they fall into the same frame and are sent together: two
    // calls in all, not three.
    settings->input_settings_changed.emit();
    settings->language_changed.emit();
    step();
    EXPECT_EQ(plugin->call_count("update_pc_input_map"), 2);
}

TEST_F(PluginBridgeTest, RegainingTheFocusRetriesTheStartUpAndResendsThePcMap) {
    auto *settings = root()->create_child<GameSettings>("GameSettings");
    tree().services().add(settings);
    use_plugin();
    plugin->set_answer("is_play_games_pc_device", true);
    plugin->set_answer("is_play_games_configured", true);
    // The plugin reports a sign-in that the bridge did not start itself, and this holds back the
    // adverts just as its own would.
    plugin->set_answer("is_sign_in_in_progress", true);
    start();
    step();
    const int sent = plugin->call_count("update_pc_input_map");
    bridge->prepare_advertising_after_startup();
    EXPECT_FALSE(bridge->is_advertising_startup_ready());
    // The sign-in ends without an answer the bridge hears.
    plugin->set_answer("is_sign_in_in_progress", false);
    // Without a signal the bridge does not notice the end by itself, so another frame changes
    // nothing.
    step();
    EXPECT_FALSE(bridge->is_advertising_startup_ready());
    // Coming back to the game is the moment to ask again: the pending start-up is tried once more,
    // and the input map is sent exactly one more time.
    bridge->notification(engine::NOTIFICATION_APPLICATION_FOCUS_IN);
    step();
    EXPECT_TRUE(bridge->is_advertising_startup_ready());
    EXPECT_EQ(plugin->call_count("update_pc_input_map"), sent + 1);
}

TEST_F(PluginBridgeTest, NoPcInputMapOffAPcDevice) {
    auto *settings = root()->create_child<GameSettings>("GameSettings");
    tree().services().add(settings);
    use_plugin();
    start();
    step();
    // The change would cause a new map on a PC device. Here neither start-up nor the change may
    // send one.
    settings->input_settings_changed.emit();
    step();
    EXPECT_FALSE(plugin->was_called("update_pc_input_map"));
}

TEST_F(PluginBridgeTest, DiagnosticsKeepThePluginRecordAndAddTheGame) {
    use_plugin();
    // The plugin's record has a "game" entry of its own. The bridge's section takes its place,
    // while the other entries are kept.
    plugin->set_answer("get_ad_diagnostics", R"({"sdk":"1.2","game":"theirs"})");
    start();
    engine::Json record = bridge->get_ad_diagnostics();
    EXPECT_EQ(record["sdk"], "1.2");
    EXPECT_EQ(record["game"]["ads_allowed_by_settings"], true);
    // An answer that does not parse leaves the last good record in use, so "sdk" still reads
    // "1.2".
    plugin->set_answer("get_ad_diagnostics", "broken");
    EXPECT_EQ(bridge->get_ad_diagnostics()["sdk"], "1.2");
    engine::Json pushed;
    bridge->ads_diagnostics_changed.connect([&](engine::Json j) { pushed = j; });
    // The second signal carries a list instead of a record. It is not passed on, so the listener
    // keeps what the first one brought.
    plugin->emit("ads_diagnostics_changed", {R"({"sdk":"2"})"});
    plugin->emit("ads_diagnostics_changed", {"[]"});
    step();
    EXPECT_EQ(pushed["sdk"], "2");
    // A pushed record gets the game's section added too, so listeners see the same form as callers
    // of `get_ad_diagnostics`.
    EXPECT_TRUE(pushed.contains("game"));
}

}  // namespace
}  // namespace velmora::test
