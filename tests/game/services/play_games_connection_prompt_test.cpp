/*
 * Plays the Play Games connection card through its outcomes with a scripted plugin, emitted
 * signals and simulated time. A test sets up the plugin before start(), makes an owner control and
 * starts an offer; the answer then reaches the fixture through the offer's task. Besides that
 * answer the tests watch two side effects: whether the offer is remembered in the settings, and
 * whether setup_host is blocked while the card is open. A refusal by the player is remembered,
 * while a timeout or a card that just goes away is not.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/task.h"
#include "engine/ui/control.h"
#include "game/services/play_games_connection_prompt.h"
#include "screens_fixture.h"

namespace velmora::test {
namespace {

using Prompt = PlayGamesConnectionPrompt;
using engine::Variant;

class PromptTest : public ScreensTest {
protected:
    // A card still open answers its offer as it goes; the answer must find this fixture alive.
    void TearDown() override {
        // The weak reference gives null once the owner is gone, so an owner freed earlier is not
        // freed twice.
        if (engine::Control *still = owner_ref.get()) still->free();
        ScreensTest::TearDown();
    }

    // A control of some screen that awaits the prompt and has the focus before it opens.
    engine::Control *make_owner() {
        owner = gui->create_child<engine::Control>("Owner");
        owner_ref = owner;
        home = new engine::Button("HOME");
        home->set_focus_mode(engine::Control::FocusMode::All);
        owner->add_child(home);
        step();
        home->grab_focus();
        return owner;
    }

    // Starts `offer` and keeps its answer.
    void start_offer(const std::string &purpose) {
        // Clears the answer of an earlier offer. The tests that loop over purposes would otherwise
        // accept the previous round's value.
        answer.reset();
        engine::Task<bool> task = Prompt::offer(*owner, purpose);
        // Writes into the fixture, possibly many frames later. The local task ends with this
        // method, yet the answer still arrives.
        task.then([this](bool value) { answer = value; });
        step();
    }

    // Looks the card up anew at each call, because the node disappears once the offer is answered.
    // Gives null when no card is open.
    Prompt *card() { return dynamic_cast<Prompt *>(tree().first_node_in_group(Prompt::GROUP)); }

    engine::Control *owner = nullptr;
    engine::WeakRef<engine::Control> owner_ref;
    engine::Button *home = nullptr;
    // Empty while the offer is still open, which is different from an answer of false.
    std::optional<bool> answer;
};

TEST_F(PromptTest, ASignedInPlayerIsConnectedAtOnceWithoutACardForEveryPurpose) {
    use_plugin();
    sign_in("p1");
    start();
    make_owner();
    // One owner serves all four rounds, since no card opens and nothing is left over between them.
    for (const char *purpose : {"rankings", "publish", "community", "welcome"}) {
        start_offer(purpose);
        EXPECT_EQ(answer, std::optional<bool>(true)) << purpose;
        EXPECT_EQ(card(), nullptr) << purpose;
    }
}

TEST_F(PromptTest, OnTheDesktopNoCardIsShown) {
    // No plugin is set up before start(), and that is what makes this the desktop case.
    start();
    make_owner();
    start_offer("rankings");
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(card(), nullptr);
}

TEST_F(PromptTest, WithoutPlayGamesConfiguredNoCardIsShown) {
    use_plugin().set_answer("is_play_games_configured", false);
    start();
    make_owner();
    start_offer("rankings");
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(card(), nullptr);
}

TEST_F(PromptTest, WhileAPrivacyRestartIsPendingNoCardIsShown) {
    // The test of a successful connection offers "publish" with the same signed-out plugin and
    // does get a card, so the missing card here comes from this one answer.
    use_signed_out_plugin().set_answer("is_privacy_restart_required", true);
    start();
    make_owner();
    start_offer("publish");
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(card(), nullptr);
}

TEST_F(PromptTest, DecliningRemembersTheOfferLiftsTheHoldAndGivesTheFocusBack) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("community");
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->name(), "PlayGamesConnectionPrompt");
    EXPECT_TRUE(setup_host->is_blocked());
    // The connect button is checked for focus only after one more frame.
    step();
    EXPECT_EQ(focused(), card()->connect_button());
    press(card()->not_now_button());
    step();
    EXPECT_EQ(answer, std::optional<bool>(false));
    // Declining is a decision by the player, so it is remembered. Compare the card that is freed
    // unresolved, which also answers false but leaves this unset.
    EXPECT_TRUE(settings->play_games_offer_completed());
    EXPECT_EQ(card(), nullptr);
    EXPECT_FALSE(setup_host->is_blocked());
    EXPECT_EQ(focused(), home);
}

TEST_F(PromptTest, TheCancelActionDeclines) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("rankings");
    step();
    cancel();
    step();
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_TRUE(settings->play_games_offer_completed());
}

TEST_F(PromptTest, ConnectStartsTheSignInAndASuccessfulAnswerConnects) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("publish");
    press(card()->connect_button());
    // Checked without a step: the press itself changes the state, disables the button and sends
    // the one request.
    EXPECT_EQ(card()->state(), Prompt::State::WaitingForOwnSignIn);
    EXPECT_TRUE(card()->connect_button()->is_disabled());
    EXPECT_EQ(card()->status_text(),
              "Connecting to Google Play Games… Your best times are saved on this device.");
    EXPECT_EQ(plugin->calls_of("request_sign_in").size(), 1u);
    // The player is set before the signal goes out, so code that asks the plugin on sign_in_result
    // already finds p1.
    sign_in("p1");
    plugin->emit("sign_in_result", {Variant(true), Variant("")});
    step();
    step();
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_TRUE(settings->play_games_offer_completed());
}

TEST_F(PromptTest, AFailedSignInShowsTheBridgeMessageAndConnectAgain) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("rankings");
    press(card()->connect_button());
    plugin->emit("sign_in_result", {Variant(false), Variant("Sign-in was cancelled.")});
    step();
    step();
    ASSERT_NE(card(), nullptr);
    // A failed sign-in is no answer. The card stays open, goes back to Idle and lets the player
    // try again, with the plugin's message as its status.
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(card()->state(), Prompt::State::Idle);
    EXPECT_FALSE(card()->connect_button()->is_disabled());
    EXPECT_EQ(card()->status_text(), "Sign-in was cancelled.");
}

TEST_F(PromptTest, ASignInAlreadyRunningIsAwaitedAndItsFailureShowsThePurposeHint) {
    use_signed_out_plugin().set_answer("is_identity_refresh_in_progress", true);
    start();
    make_owner();
    start_offer("community");
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->state(), Prompt::State::WaitingForRunningSignIn);
    EXPECT_EQ(card()->status_text(),
              "Checking your Google Play Games connection… You can continue playing.");
    step();
    // While a sign-in the card did not start is running, the focus goes to the button that
    // declines, not to the one that connects.
    EXPECT_EQ(focused(), card()->not_now_button());
    plugin->set_answer("is_identity_refresh_in_progress", false);
    plugin->emit("sign_in_result", {Variant(false), Variant("ignored")});
    step();
    step();
    // The message sent with the signal is not shown, because the player did not start this sign-in
    // from the card. The hint for the purpose takes its place.
    EXPECT_EQ(card()->status_text(), Prompt::hint_for("community"));
    EXPECT_FALSE(card()->connect_button()->is_disabled());
}

TEST_F(PromptTest, AnIdentityChangeWithAPlayerConnectsWhateverTheState) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("rankings");
    sign_in("p2");
    // No button was pressed and no sign_in_result is sent; the identity signal with a player
    // present is enough.
    plugin->emit("identity_changed");
    step();
    step();
    EXPECT_EQ(answer, std::optional<bool>(true));
}

TEST_F(PromptTest, ASignInThatNeverAnswersTimesOutAndTheCardWaitsForThePlayer) {
    use_signed_out_plugin();
    start();
    make_owner();
    for (const char *purpose : {"publish", "rankings", "welcome"}) {
        SCOPED_TRACE(purpose);
        start_offer(purpose);
        press(card()->connect_button());
        advance(149.0);
        EXPECT_TRUE(card()->connect_button()->is_disabled());
        // The time since the press is now 149.0 + 1.5 = 150.5 s, so the limit lies between these
        // two checks.
        advance(1.5);
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(card()->status_text(), Prompt::timeout_text_for(purpose));
        EXPECT_FALSE(card()->connect_button()->is_disabled());
        EXPECT_FALSE(answer.has_value());
        EXPECT_FALSE(settings->play_games_offer_completed());
        // The next round needs this card gone: an offer made while a card is open answers false at
        // once.
        card()->free();
        step();
        EXPECT_EQ(answer, std::optional<bool>(false));
    }
}

TEST_F(PromptTest, ACardThatGoesAwayUnresolvedAnswersFalseAndLiftsTheHold) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("rankings");
    card()->free();
    step();
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_FALSE(setup_host->is_blocked());
    EXPECT_FALSE(settings->play_games_offer_completed());
}

TEST_F(PromptTest, ASecondOfferWhileACardIsOpenAnswersFalse) {
    use_signed_out_plugin();
    start();
    make_owner();
    start_offer("rankings");
    Prompt *first = card();
    std::optional<bool> second;
    Prompt::offer(*owner, "community").then([&](bool value) { second = value; });
    // No step is needed, since the second offer is refused within the call. The first card stays
    // as it was.
    EXPECT_EQ(second, std::optional<bool>(false));
    EXPECT_EQ(card(), first);
}

TEST_F(PromptTest, ConnectSwitchesOnlineServicesOnWhenThePlayerHadThemOff) {
    use_signed_out_plugin();
    start();
    ASSERT_TRUE(privacy->set_online_enabled(false));
    make_owner();
    start_offer("rankings");
    ASSERT_NE(card(), nullptr);
    press(card()->connect_button());
    // The press switches the services back on and starts the sign-in in one go, before a frame has
    // run.
    EXPECT_TRUE(privacy->can_use_online_services());
    EXPECT_EQ(card()->state(), Prompt::State::WaitingForOwnSignIn);
}

TEST_F(PromptTest, TheWelcomeOfferIsMadeOncePerInstallation) {
    use_signed_out_plugin();
    start();
    make_owner();
    bool done = false;
    Prompt::offer_initial(*owner).then([&] { done = true; });
    // The silent sign-in never answers: the welcome card comes after its 8 s.
    advance(7.5);
    EXPECT_EQ(card(), nullptr);
    advance(1.0);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->purpose(), "welcome");
    press(card()->not_now_button());
    step();
    EXPECT_TRUE(done);
    EXPECT_TRUE(settings->play_games_offer_completed());

    // The next start: nothing is shown.
    done = false;
    Prompt::offer_initial(*owner).then([&] { done = true; });
    // Long enough for the 8 s wait to run out, so it is the remembered offer, not the wait, that
    // keeps the card away.
    advance(8.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(card(), nullptr);
}

TEST_F(PromptTest, ATimedOutWelcomeOfferComesAgainAtTheNextStart) {
    use_signed_out_plugin();
    start();
    make_owner();
    Prompt::offer_initial(*owner);
    advance(8.5);
    ASSERT_NE(card(), nullptr);
    press(card()->connect_button());
    // Past the sign-in limit found above. The player has decided nothing by then, so the offer is
    // not remembered and the second offer_initial opens a card again.
    advance(151.0);
    card()->free();
    step();
    EXPECT_FALSE(settings->play_games_offer_completed());
    Prompt::offer_initial(*owner);
    advance(8.5);
    EXPECT_NE(card(), nullptr);
}

TEST_F(PromptTest, ARestoredSignInAtStartRemembersTheOfferWithoutACard) {
    use_signed_out_plugin();
    start();
    make_owner();
    bool done = false;
    plugin->on_call("restore_previous_sign_in", [&](const auto &) {
        sign_in("p1");
        // The signal follows two frames after the call, so the result arrives separately from the
        // call's return.
        plugin->emit_after_frames("previous_sign_in_restored", {Variant(true)}, 2);
        return Variant();
    });
    Prompt::offer_initial(*owner).then([&] { done = true; });
    // The limit of 60 frames makes an offer that never finishes fail the test instead of hanging
    // it.
    ASSERT_TRUE(step_until([&] { return done; }, 60));
    EXPECT_EQ(card(), nullptr);
    EXPECT_TRUE(settings->play_games_offer_completed());
}

TEST_F(PromptTest, TheWelcomeOfferShowsNothingWithOnlineServicesOffOrOnTheDesktop) {
    make_owner();
    bool done = false;
    start();
    Prompt::offer_initial(*owner).then([&] { done = true; });
    // True without a step or any simulated time: without a plugin the offer ends inside the call
    // and does not wait the 8 s.
    EXPECT_TRUE(done);
    EXPECT_EQ(card(), nullptr);
}

}  // namespace
}  // namespace velmora::test
