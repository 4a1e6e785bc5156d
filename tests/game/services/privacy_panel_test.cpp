/*
 * Drives a PrivacyPanel through its views by emitting button and plugin signals, then checks its
 * captions, notice line, focus and the calls that reach the fake plugin or platform. The order of
 * preparation matters: plugin and profile first, then start(), which creates the bridge, then
 * open(), which shows the panel. After a plugin signal the tree is stepped twice before the panel
 * is read. The tests of DeletionRequestTest use a community server instead of the scripted plugin,
 * and wait for each request to finish.
 */
#include <gtest/gtest.h>

#include "community_online_fixture.h"
#include "engine/io/config_file.h"
#include "engine/platform/platform.h"
#include "engine/render/canvas_layer.h"
#include "engine/ui/gui_viewport.h"
#include "game/services/privacy_panel.h"
#include "game/services/service_screens.h"
#include "screens_fixture.h"

namespace velmora::test {
namespace {

using engine::Variant;
using Panel = PrivacyPanel;

constexpr const char *BRAND = "VELMORA · KORVANE";
constexpr const char *MAIL = "privacy@velmora.games";

class PrivacyPanelTest : public ScreensTest {
protected:
    Panel *open() {
        // The panel joins the viewport before it opens, and the counter is connected before
        // open(), so that a close signal at any later point is counted.
        panel = new Panel();
        gui->add_child(panel);
        panel->closed.connect([this] { ++closed; });
        panel->open(false);
        step();
        return panel;
    }
    // A protected profile, as its settings file says.
    void use_protected_profile() {
        // The service made in SetUp existed before this file, so the file is written first and the
        // service is then freed and created again to load it. Call this before start(), so that
        // the bridge is created with the new service in place. A failed ASSERT leaves only this
        // helper, not the test that called it.
        engine::ConfigFile file;
        file.set_value("privacy", "protected_profile", true);
        file.set_value("privacy", "online_enabled", false);
        file.set_value("privacy", "service_model_version", PrivacySettings::SERVICE_MODEL_VERSION);
        ASSERT_EQ(file.save(std::string(PrivacySettings::SAVE_PATH)), engine::OK);
        privacy->free();
        // The member is set to the new node, because the fixture and the tests go on using
        // `privacy` after the old node is freed.
        privacy = root()->create_child<PrivacySettings>("PrivacySettings");
        tree().services().add(privacy);
        ASSERT_TRUE(privacy->is_restricted());
    }

    Panel *panel = nullptr;
    int closed = 0;
};

TEST_F(PrivacyPanelTest, TheMainViewOnTheDesktopOffersTheNoticeDeletionAndADisabledConnect) {
    start();
    open();
    EXPECT_EQ(panel->name(), "PrivacyPanel");
    EXPECT_TRUE(panel->is_in_group("privacy_panel"));
    // An open panel holds back the device setup; the end of this test checks that closing lets it
    // go again.
    EXPECT_TRUE(setup_host->is_blocked());
    EXPECT_EQ(panel->view(), Panel::View::Main);
    EXPECT_EQ(panel->texts(),
              (std::vector<std::string>{BRAND, "PRIVACY OPTIONS", "", "CONNECT GOOGLE PLAY GAMES",
                                        "PRIVACY NOTICE", "REQUEST DATA DELETION", "BACK"}));
    // Without a plugin there is nothing to connect to, yet the button stays in view. Of the four
    // buttons only this one is disabled, which leaves three for the focus ring.
    EXPECT_TRUE(panel->button("CONNECT GOOGLE PLAY GAMES")->is_disabled());
    // The ring holds the enabled buttons; the first has the focus.
    ASSERT_EQ(panel->focus_ring().size(), 3u);
    EXPECT_EQ(focused(), panel->button("PRIVACY NOTICE"));
    // The ring is closed: the focus moves from BACK, the last button, on to PRIVACY NOTICE, the
    // first.
    EXPECT_EQ(panel->focus_ring().back()->focus_next(), panel->focus_ring().front());

    cancel();
    step();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(setup_host->is_blocked());
}

TEST_F(PrivacyPanelTest, AProtectedProfileShowsTheOfflineSentenceAndNoOnlineChoices) {
    use_protected_profile();
    // The plugin is configured for Play Games here, so the missing connect button must come from
    // the profile and not from a desktop without a bridge.
    use_signed_out_plugin();
    start();
    open();
    EXPECT_EQ(panel->texts(), (std::vector<std::string>{
                                  BRAND, "PRIVACY OPTIONS", "",
                                  "Solo, level creation and your personal best times work offline.",
                                  "PRIVACY NOTICE", "BACK"}));
    panel->button("PRIVACY NOTICE")->pressed.emit();
    EXPECT_EQ(panel->view(), Panel::View::Notice);
    // button() gives null for a caption that is not in the view, so this shows that the policy
    // link is withheld from a protected profile as well.
    EXPECT_EQ(panel->button("OPEN PRIVACY POLICY"), nullptr);
    EXPECT_EQ(panel->texts().back(), "BACK");
}

TEST_F(PrivacyPanelTest, ASignedInPlayerSeesTheConnectedLineAndADisabledConnect) {
    use_plugin();
    // sign_in() scripts its answers on the plugin object, so use_plugin() has to create that
    // object first.
    sign_in("p1");
    start();
    open();
    EXPECT_TRUE(panel->button("CONNECT GOOGLE PLAY GAMES")->is_disabled());
    EXPECT_EQ(panel->notice_text(), "Google Play Games connected. Lower times rank higher.");
    // Signed out again: the line empties.
    plugin->set_answer("is_player_authenticated", false);
    // The new answer is set before the signal goes out, so whoever asks the plugin in response
    // already gets the signed-out state.
    plugin->emit("identity_changed");
    step();
    step();
    EXPECT_EQ(panel->notice_text(), "");
    EXPECT_FALSE(panel->button("CONNECT GOOGLE PLAY GAMES")->is_disabled());
}

TEST_F(PrivacyPanelTest, AFailedSignInShowsTheBridgeMessageAndConnectAgain) {
    use_signed_out_plugin();
    start();
    open();
    // The pointer is kept and read again after the failure, so the test relies on the panel
    // updating this button and not replacing it.
    engine::Button *connect = panel->button("CONNECT GOOGLE PLAY GAMES");
    connect->pressed.emit();
    // The button is disabled within the press itself, before any step, so a second press cannot
    // start another sign-in while one is pending.
    EXPECT_TRUE(connect->is_disabled());
    EXPECT_EQ(panel->notice_text(),
              "Connecting to Google Play Games… Your best times are saved on this device.");
    EXPECT_EQ(plugin->call_count("request_sign_in"), 1);
    // The arguments are the success flag and a message. On failure the panel shows that message as
    // it stands and lets the player try again.
    plugin->emit("sign_in_result", {Variant(false), Variant("Sign-in failed.")});
    step();
    step();
    EXPECT_EQ(panel->notice_text(), "Sign-in failed.");
    EXPECT_FALSE(connect->is_disabled());
}

TEST_F(PrivacyPanelTest, AccountSettingsAndTheConsentFormWhenTheBridgeOffersThem) {
    FakeNativeServices &fake_plugin = use_signed_out_plugin();
    // Scripted before start(), so the bridge finds the consent form required from its first look
    // at the plugin.
    fake_plugin.set_answer("is_privacy_options_required", true);
    start();
    open();
    // An ASSERT and not an EXPECT, because the same button is dereferenced further down.
    ASSERT_NE(panel->button("CHANGE PLAY GAMES ACCOUNT"), nullptr);
    panel->button("ADVERTISING PRIVACY CHOICES")->pressed.emit();
    EXPECT_EQ(plugin->call_count("show_privacy_options"), 1);
    panel->button("CHANGE PLAY GAMES ACCOUNT")->pressed.emit();
    EXPECT_EQ(plugin->call_count("open_play_games_account_settings"), 1);
    plugin->emit("account_settings_result", {Variant(false), Variant("No settings here.")});
    step();
    step();
    EXPECT_EQ(panel->notice_text(), "No settings here.");
}

TEST_F(PrivacyPanelTest, ARestartRequestOnAnyViewLeavesOnlyCloseGame) {
    use_signed_out_plugin();
    start();
    open();
    // The panel is moved away from the main view first, so the restart view has to replace a view
    // other than the one the panel opens with.
    panel->button("PRIVACY NOTICE")->pressed.emit();
    ASSERT_EQ(panel->view(), Panel::View::Notice);
    plugin->emit("privacy_restart_required");
    step();
    step();
    EXPECT_EQ(panel->view(), Panel::View::Restart);
    EXPECT_EQ(panel->texts(),
              (std::vector<std::string>{BRAND, "Close the game to finish disconnecting",
                                        "Your choice is saved. Reopen Velmora to apply it.",
                                        "CLOSE GAME"}));
    // Both ways out are tried, the cancel action and a direct close(). Neither may work here: no
    // close signal is emitted and the panel does not begin to leave.
    cancel();
    panel->close();
    step();
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(panel->is_leaving());
    panel->button("CLOSE GAME")->pressed.emit();
    EXPECT_EQ(plugin->call_count("close_for_privacy_change"), 1);
    // The plugin has the method for closing the game, so the platform must not be asked to quit as
    // well.
    EXPECT_TRUE(fake.platform.quit_codes.empty());
}

TEST_F(PrivacyPanelTest, APluginThatCannotCloseTheGameForTheRestartQuitsThroughThePlatform) {
    // The method is taken away before start(), so the bridge never sees a plugin that has it.
    use_signed_out_plugin().lack_method("close_for_privacy_change");
    start();
    open();
    plugin->emit("privacy_restart_required");
    step();
    step();
    ASSERT_EQ(panel->view(), Panel::View::Restart);
    panel->button("CLOSE GAME")->pressed.emit();
    // Exactly one quit with exit code 0 is expected when the plugin cannot close the game.
    EXPECT_EQ(fake.platform.quit_codes, std::vector<int>{0});
}

TEST_F(PrivacyPanelTest, WithoutAPanelOpenTheRestartRequestMakesOneOnItsOwnLayer) {
    // open() is not called in this test. The factory is what lets the privacy service make a panel
    // for itself when the restart signal arrives.
    install_privacy_panel_factory(*privacy);
    use_signed_out_plugin();
    start();
    plugin->emit("privacy_restart_required");
    step();
    step();
    engine::CanvasLayer *layer = privacy->restart_layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer(), PrivacySettings::RESTART_LAYER_ORDER);
    // The cast gives null both for a missing node and for a node of another type, so the next
    // ASSERT covers the two cases.
    auto *made = dynamic_cast<Panel *>(layer->find_child("PrivacyPanel", true, false));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->view(), Panel::View::Restart);
}

TEST_F(PrivacyPanelTest, TheDeletionViewOnTheDesktopOffersOnlyTheMailLink) {
    start();
    open();
    panel->button("REQUEST DATA DELETION")->pressed.emit();
    ASSERT_EQ(panel->view(), Panel::View::Deletion);
    // No plugin is in use, so the view has no verified request to offer, only the plain mail and
    // the way back.
    EXPECT_EQ(panel->button_captions(),
              (std::vector<std::string>{"EMAIL DELETION REQUEST", "BACK"}));
    panel->button("EMAIL DELETION REQUEST")->pressed.emit();
    // The subject is percent-encoded: %20 stands for a space, so the mail program shows "Velmora -
    // data deletion".
    EXPECT_EQ(fake.platform.opened_urls,
              std::vector<std::string>{std::string("mailto:") + MAIL +
                                       "?subject=Velmora%20-%20data%20deletion"});
    panel->button("BACK")->pressed.emit();
    // BACK on an inner view returns to the main view and does not close the panel.
    EXPECT_EQ(panel->view(), Panel::View::Main);
}

TEST_F(PrivacyPanelTest, TheNoticeViewWithoutCommunityAndItsPolicyLink) {
    start();
    open();
    panel->button("PRIVACY NOTICE")->pressed.emit();
    // One copy is kept because std::find needs its begin and end from the same vector. The lines
    // are searched for singly, so other paragraphs of the notice can change without failing this
    // test.
    const auto texts = panel->texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Community uploads are unavailable until the online service is "
                        "configured. Your local creations stay on your device."),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        std::string("Privacy and deletion requests: ") + MAIL),
              texts.end());
    panel->button("OPEN PRIVACY POLICY")->pressed.emit();
    EXPECT_EQ(fake.platform.opened_urls,
              std::vector<std::string>{"https://velmora.games/velmora-community/privacy.html"});
}

TEST(PrivacyPanelReference, OnlyThirtyTwoHexadecimalDigitsAreAReference) {
    // Digits of either case are accepted. The cases below fail for one reason each: the second has
    // 31 digits, the third has 32 characters but ends in g, which is not hexadecimal.
    EXPECT_TRUE(Panel::is_valid_reference("0123456789abcdef0123456789ABCDEF"));
    EXPECT_FALSE(Panel::is_valid_reference("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(Panel::is_valid_reference("0123456789abcdef0123456789abcdeg"));
    EXPECT_FALSE(Panel::is_valid_reference(""));
}

TEST(PrivacyPanelReference, TheVerifiedMailCarriesTheReferencePercentEncoded) {
    // In the body %0A is a line break and %3A a colon, so the mail has three lines, the second
    // being "Verified request: 00ff". The four-digit reference shows that the link is built
    // without checking the reference; that check is left to is_valid_reference().
    EXPECT_EQ(Panel::verified_mail_link("a@b.c", "00ff"),
              "mailto:a@b.c?subject=Velmora%20-%20data%20deletion&body="
              "Velmora%20-%20Community%20data%20deletion%0AVerified%20request%3A%2000ff%0A"
              "Please%20remove%20my%20Community%20data.");
}

// The verified deletion request against the local community server.
class DeletionRequestTest : public CommunityOnlineTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the viewport and the panel are built on what it sets
        // up.
        CommunityOnlineTest::SetUp();
        gui = root()->create_child<engine::GuiViewport>("Gui");
        gui->set_size(engine::Vector2(1280, 720));
        panel = new Panel();
        gui->add_child(panel);
        panel->open(false);
        step();
        // Goes straight to the deletion view, without a press on the main view's button.
        panel->_show_deletion();
    }
    // The request is asynchronous. This runs the test loop until its continuation has set the
    // flag, so the callers can read the panel's result straight after the call.
    void request() {
        bool done = false;
        panel->_request_deletion().then([&] { done = true; });
        ASSERT_TRUE(run_until([&] { return done; }));
    }
    engine::GuiViewport *gui = nullptr;
    Panel *panel = nullptr;
};

TEST_F(DeletionRequestTest, AVerifiedRequestGivesAReferenceToCopyAndMail) {
    sign_in("p1", "Ann");
    request();
    // The notice is printed on a failure, because that is where the panel puts the error of a
    // refused request.
    ASSERT_TRUE(Panel::is_valid_reference(panel->reference())) << panel->notice_text();
    EXPECT_EQ(panel->notice_text(), "Verified deletion request:\n" + panel->reference());
    const auto captions = panel->button_captions();
    // Guards the subtraction below: the size is unsigned, so with a single caption size() - 2
    // would wrap round to a huge index.
    ASSERT_GE(captions.size(), 2u);
    EXPECT_EQ(captions[captions.size() - 2], "COPY REQUEST REFERENCE");
    EXPECT_EQ(captions.back(), "EMAIL VERIFIED REQUEST");
    panel->button("COPY REQUEST REFERENCE")->pressed.emit();
    EXPECT_EQ(engine::platform().clipboard(), panel->reference());
}

TEST_F(DeletionRequestTest, AFailedRequestShowsTheServicesErrorAndNoReference) {
    // Nobody is signed in, so the request cannot be verified. The panel stays on the deletion view
    // with an error and offers nothing to copy.
    sign_out();
    request();
    EXPECT_TRUE(panel->reference().empty());
    EXPECT_FALSE(panel->notice_text().empty());
    EXPECT_EQ(panel->button("COPY REQUEST REFERENCE"), nullptr);
    EXPECT_EQ(panel->view(), Panel::View::Deletion);
}

TEST_F(DeletionRequestTest, AReplyWithoutAValidReferenceIsRefused) {
    sign_in("p1", "Ann");
    community_server::FaultRule odd;
    odd.method = "POST";
    odd.path = "/account/deletion-request";
    // This reference has 31 digits, one too few. The reply arrives as readable JSON, so the
    // refusal comes from the panel's own check of the reference and not from a failed request.
    odd.raw_body = R"({"reference":"0123456789abcdef0123456789abcde"})";
    server->control().add_fault(odd);
    request();
    EXPECT_EQ(panel->notice_text(),
              std::string("Could not confirm the request. Email ") + MAIL + " instead.");
}

}  // namespace
}  // namespace velmora::test
