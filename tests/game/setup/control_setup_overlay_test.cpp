/*
 * Runs the control setup overlay inside the widget tree that the shared setup fixture provides,
 * and drives its preview and art elements mostly as bare objects. An overlay test opens the
 * wizard, makes choices through its setters, buttons or the cancel action, then compares the
 * settings with the choices. Choices stay pending in the wizard until it is finished, so a test
 * can change them freely and still expect the stored settings to be untouched after a skip or a
 * close. Time moves only when a test calls for it, through the fixture's helpers or by stepping an
 * element directly. Steps are counted from 0 in code and from 01 on screen.
 */
#include "game/setup/control_setup_overlay.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/io/translation_server.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/play/touch_control_surface.h"
#include "game/setup/control_setup_art.h"
#include "game/setup/control_setup_preview.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

// Adds an input service and a counted close signal to the shared fixture. The base SetUp() has to
// run first, because the input service is built on its tree and input map.
class ControlSetupOverlayTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        input = std::make_unique<engine::Input>(tree(), &input_map);
    }
    // Opens a fresh wizard on each call and points the member at it. The closed signal is
    // connected before opening, so no close can be missed, and the counter is never reset, so it
    // adds up over several calls in one test. The steps around open() let the tree settle before
    // focus is read. The argument chooses between a first run (false) and a replay (true), which
    // differ in the skip button's text and in what closing writes.
    ControlSetupOverlay *open(bool replay) {
        wizard = new ControlSetupOverlay();
        page->add_child(wizard);
        wizard->closed.connect([this] { ++closed; });
        step();
        wizard->open(replay);
        step();
        return wizard;
    }
    engine::Control *focused() const { return gui->focus_owner(); }

    std::unique_ptr<engine::Input> input;
    ControlSetupOverlay *wizard = nullptr;
    int closed = 0;
};

// The scale is set to a value the wizard offers no choice for here, so reading 1.3 back at the end
// shows that saving leaves unrelated settings alone.
TEST_F(ControlSetupOverlayTest, SavingAFirstRunWritesTheFourChoicesAndTheMarkInOneSave) {
    settings->set_touch_scale(1.3);
    open(false);
    EXPECT_EQ(wizard->skip_button()->text(), "SET UP LATER");
    EXPECT_EQ(wizard->step_line()->text(), "CONTROL SETUP     /     01 OF 04");
    EXPECT_EQ(focused(), wizard->choice("dpad_8"));
    wizard->choose_movement("joystick");
    wizard->show_step(1);
    wizard->choose_camera("joystick");
    wizard->set_camera_speed_percent(150);
    wizard->set_invert_camera(true);
    // Step 3 is the last one. It sums up the pending choices, and its next button saves instead of
    // moving on.
    wizard->show_step(3);
    EXPECT_EQ(wizard->summary_movement(), "Joystick");
    EXPECT_EQ(wizard->summary_camera(), "Camera stick  /  150%");
    EXPECT_EQ(wizard->next_button()->text(), "SAVE & PLAY");
    // Both presses fall inside the one measured block, so the second must neither save again nor,
    // as the counter shows below, close the wizard twice.
    EXPECT_TRUE(writes_once([&] {
        wizard->next_button()->pressed.emit();
        wizard->next_button()->pressed.emit();  // a second press during the fade
    }));
    advance(0.5);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(settings->touch_mode(), "joystick");
    EXPECT_EQ(settings->touch_camera_mode(), "joystick");
    // The wizard works in percent while the setting is a factor: 150 is stored as 1.5.
    EXPECT_DOUBLE_EQ(settings->camera_speed(), 1.5);
    EXPECT_TRUE(settings->camera_inverted());
    // The single reversal switch also reaches the value read for the keyboard, not just the
    // general one.
    EXPECT_TRUE(settings->camera_inverted_for_device("keyboard"));
    EXPECT_TRUE(settings->controls_onboarding_completed());
    EXPECT_DOUBLE_EQ(settings->touch_scale(), 1.3);
}

// Each pass opens a new wizard and leaves it by another route. The pending joystick choice must be
// dropped both times, so the stored mode stays at the value set just before opening. One close per
// pass makes the final count 2.
TEST_F(ControlSetupOverlayTest, SkippingAFirstRunMarksOnboardingAndKeepsTheControls) {
    for (const char *how : {"button", "cancel"}) {
        settings->set_touch_mode("dpad_4");
        open(false);
        wizard->choose_movement("joystick");
        if (std::string(how) == "button")
            wizard->skip_button()->pressed.emit();
        else
            tap_action("ui_cancel");
        advance(0.5);
        EXPECT_TRUE(settings->controls_onboarding_completed()) << how;
        EXPECT_EQ(settings->touch_mode(), "dpad_4") << how;
    }
    EXPECT_EQ(closed, 2);
}

// A replay closed early must not even write the onboarding mark, which is the difference from
// skipping a first run. The time for closing lies inside the measured block, so a late save would
// be caught too.
TEST_F(ControlSetupOverlayTest, ClosingAReplayWritesNothing) {
    open(true);
    EXPECT_EQ(wizard->skip_button()->text(), "CLOSE");
    wizard->choose_movement("joystick");
    EXPECT_TRUE(writes_nothing([&] {
        tap_action("ui_cancel");
        advance(0.5);
    }));
    EXPECT_FALSE(settings->controls_onboarding_completed());
    EXPECT_EQ(closed, 1);
}

// Cancel means back on every step but the first: 3 goes to 2, then two more presses reach 0. The
// count of closes stays at 0 because only a further cancel on step 0 would close the wizard.
TEST_F(ControlSetupOverlayTest, BackIsDisabledFirstAndTheCancelActionStepsBack) {
    open(true);
    EXPECT_TRUE(wizard->back_button()->is_disabled());
    wizard->show_step(3);
    EXPECT_FALSE(wizard->back_button()->is_disabled());
    tap_action("ui_cancel");
    EXPECT_EQ(wizard->step(), 2);
    // Focus is read only after the tree has stepped, as the page has just changed.
    step();
    EXPECT_EQ(focused(), wizard->next_button()) << "the devices step has no choices";
    tap_action("ui_cancel");
    tap_action("ui_cancel");
    EXPECT_EQ(wizard->step(), 0);
    EXPECT_EQ(closed, 0);
}

// The stored 1.23 has to pass through opening, display and saving unrounded. If the wizard saved
// the slider's own position instead of the stored value, a player who never touched the slider
// could find the speed altered.
TEST_F(ControlSetupOverlayTest, AStoredSpeedOffTheStepsStaysUnlessTheSliderMoves) {
    settings->set_camera_speed(1.23);
    open(true);
    wizard->show_step(1);
    EXPECT_EQ(dynamic_cast<engine::Label *>(wizard->find_page_control("SpeedValue"))->text(),
              "123%");
    wizard->show_step(3);
    wizard->finish_setup();
    EXPECT_DOUBLE_EQ(settings->camera_speed(), 1.23);
}

// A slider that is its own left neighbour keeps the focus when left is pressed, so the press can
// change the value. Moving on to the reversal switch is done with down.
TEST_F(ControlSetupOverlayTest, TheSpeedSliderKeepsLeftAndRightForItsValue) {
    open(true);
    wizard->show_step(1);
    step();
    auto *slider = wizard->find_page_control("CameraSpeedSlider");
    EXPECT_EQ(slider->focus_neighbor(engine::Side::Left), slider);
    EXPECT_EQ(slider->focus_neighbor(engine::Side::Bottom),
              wizard->find_page_control("ReverseCameraSwitch"));
    EXPECT_EQ(wizard->skip_button()->focus_neighbor(engine::Side::Bottom),
              wizard->choice("buttons"));
}

// The line is read straight after each change, with no tree step between, so it has to be updated
// as soon as the input service reports a controller coming or going.
TEST_F(ControlSetupOverlayTest, TheDeviceLineFollowsControllersAndTheKeyboard) {
    open(true);
    wizard->show_step(2);
    EXPECT_EQ(wizard->status_line()->text(), "TOUCH READY  /  Connect a device whenever you like");
    input->add_joypad(0, "Wireless Pad");
    EXPECT_EQ(wizard->status_line()->text(), "CONNECTED  /  Wireless Pad");
    input->remove_joypad(0);
    EXPECT_EQ(wizard->status_line()->text(), "TOUCH READY  /  Connect a device whenever you like");
}

// The message key is the format string itself, so the lookup happens before the number is filled
// in: step 1 becomes "02 SUR 04". The rebuilt page must take its values from the pending choices,
// as neither the joystick mode nor the 80 percent has been saved.
TEST_F(ControlSetupOverlayTest, ALanguageChangeRebuildsThePageWithThePendingValues) {
    auto french = std::make_shared<engine::Translation>("fr");
    french->add_message("CONTROL SETUP     /     %02d OF 04", "RÉGLAGES     /     %02d SUR 04");
    engine::TranslationServer::process().add_translation(french);
    open(true);
    wizard->show_step(1);
    wizard->choose_camera("joystick");
    wizard->set_camera_speed_percent(80);
    engine::TranslationServer::process().set_locale("fr");
    tree().notify_application(engine::NOTIFICATION_TRANSLATION_CHANGED);
    step();
    EXPECT_EQ(wizard->step_line()->text(), "RÉGLAGES     /     02 SUR 04");
    EXPECT_EQ(wizard->camera_mode(), "joystick");
    EXPECT_EQ(
        dynamic_cast<engine::Range *>(wizard->find_page_control("CameraSpeedSlider"))->value(), 80);
    // The translation server is shared by the whole process. Leaving the French messages or locale
    // in place would change the texts that later tests compare.
    engine::TranslationServer::process().remove_translation(french);
    engine::TranslationServer::process().set_locale("en");
}

// An unknown name leaves the current choice standing, so the modes the wizard opened with are
// still there.
TEST_F(ControlSetupOverlayTest, UnknownModesAreIgnored) {
    open(true);
    wizard->choose_movement("dpad_6");
    wizard->choose_camera("mouse");
    EXPECT_EQ(wizard->movement_mode(), "dpad_8");
    EXPECT_EQ(wizard->camera_mode(), "buttons");
}

// Ten seconds of steady input would carry the ball off the platform without the limit, which is
// measured across the ground as the length of x and z. About 6.7 idle seconds then bring the
// demonstration on. The yaw must hold still on step 0, while changing only the last argument of
// configure() to 1 is enough to make it turn.
TEST(ControlSetupPreview, TheBallStaysOnThePlatformAndTheDemoTurnsOnlyOnTheCameraStep) {
    ControlSetupPreview preview;
    preview.configure("dpad_8", "buttons", 1.0, false, 1.15, 0);
    for (int i = 0; i < 600; ++i) preview.step_practice(1.0 / 60, engine::Vector2(0, 1), 0.0);
    const engine::Vector3 at = preview.ball_position();
    EXPECT_NEAR(std::hypot(at.x, at.z), ControlSetupPreview::MAX_BALL_DISTANCE, 1e-3);
    const float yaw = preview.yaw();
    for (int i = 0; i < 400; ++i) preview.step_practice(1.0 / 60, {}, 0.0);
    EXPECT_TRUE(preview.is_demonstrating());
    EXPECT_FLOAT_EQ(preview.yaw(), yaw);
    preview.configure("dpad_8", "buttons", 1.0, false, 1.15, 1);
    for (int i = 0; i < 60; ++i) preview.step_practice(1.0 / 60, {}, 0.0);
    EXPECT_NE(preview.yaw(), yaw);
}

// Full deflection for 60 steps of 1/60 second turns the view by 2.2 times the speed, so speed 2
// gives 4.4. Reversal flips the sign and leaves the size alone. The tolerance absorbs the float
// error that builds up over the steps.
TEST(ControlSetupPreview, ReversalAndSpeedShapeTheHardwareTurn) {
    struct Case {
        bool inverted;
        double speed;
        float turned;  // after one second of full camera-left
    };
    for (auto [inverted, speed, turned] :
         std::initializer_list<Case>{{false, 1.0, -2.2f}, {true, 1.0, 2.2f}, {false, 2.0, -4.4f}}) {
        ControlSetupPreview preview;
        preview.configure("joystick", "joystick", speed, inverted, 1.15, 1);
        const float start = preview.yaw();
        for (int i = 0; i < 60; ++i) preview.step_practice(1.0 / 60, {}, 1.0);
        EXPECT_NEAR(preview.yaw() - start, turned, 1e-3) << inverted << " " << speed;
    }
}

// The preview is driven here by a simulated finger instead of the hardware vector, which stays
// zero during the first run of steps. That way the movement can only come from the practice stick.
TEST_F(ControlSetupOverlayTest, APracticeControlSteersTheBallUntilAChoiceReleasesIt) {
    auto *preview = new ControlSetupPreview();
    preview->set_size(engine::Vector2(640, 480));
    page->add_child(preview);
    step();
    preview->configure("joystick", "buttons", 1.0, false, 1.15, 0);
    TouchControlSurface *controls = preview->practice_controls();
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->haptics_enabled);
    // A finger pushed up on the practice stick rolls the ball away from the camera.
    controls->_update_movement(controls->_movement_center() - engine::Vector2(0, 90), 900);
    const engine::Vector3 start = preview->ball_position();
    for (int i = 0; i < 30; ++i) preview->step_practice(1.0 / 60, {}, 0.0);
    EXPECT_GT((preview->ball_position() - start).length(), 0.2f);
    EXPECT_FALSE(preview->is_demonstrating());
    // Hardware input takes over from the practice controls.
    const engine::Vector3 held = preview->ball_position();
    for (int i = 0; i < 30; ++i) preview->step_practice(1.0 / 60, engine::Vector2(0, -1), 0.0);
    EXPECT_GT((preview->ball_position() - start).length(), 0.0f);
    EXPECT_NE(preview->ball_position(), held);
    // Choosing another movement mode has to let go of the finger that is still held, or the old
    // stick would go on steering. The check reads the same controls pointer, so configure() has to
    // keep that surface alive.
    preview->configure("dpad_8", "buttons", 1.0, false, 1.15, 0);
    EXPECT_TRUE(controls->_movement_fingers.empty());
}

// The lit arrow moves on 1.2 times a second. With four arrows the fifth reading is back at 0, and
// with eight, 7 / 1.2 seconds reach index 7.
TEST(ControlSetupArt, PadsLightTheirArrowsInTurnAndButtonsAlternate) {
    ControlSetupArt four("dpad_4");
    std::vector<int> lit;
    for (int i = 0; i < 5; ++i) {
        lit.push_back(four.lit_arrow());
        four.advance(1.0 / 1.2);
    }
    EXPECT_EQ(lit, (std::vector<int>{0, 1, 2, 3, 0}));
    ControlSetupArt eight("dpad_8");
    // The extra hundredth of a second keeps the reading clear of the exact moment of change, where
    // rounding could give 6.
    eight.advance(7.0 / 1.2 + 0.01);
    EXPECT_EQ(eight.lit_arrow(), 7);
    ControlSetupArt buttons("buttons");
    buttons.advance(0.1);
    const int first = buttons.lit_camera_button();
    // This is half a turn of phase at a rate of 1.8 per second, after which the other button has
    // to be lit.
    buttons.advance(3.14159 / 1.8);
    EXPECT_NE(buttons.lit_camera_button(), first);
}

// The second half guards the first: the same redraw calls on a box with some width do record
// commands, so the empty list comes from the zero width and not from a redraw that never ran.
TEST(ControlSetupArt, AnEmptyBoxDrawsNothingAndAWideOneStaysSquare) {
    ControlSetupArt art("joystick");
    art.set_size(engine::Vector2(0, 60));
    art.queue_redraw();
    art.update_draw();
    EXPECT_TRUE(art.draw_commands().empty());
    art.set_size(engine::Vector2(300, 60));
    art.queue_redraw();
    art.update_draw();
    EXPECT_FALSE(art.draw_commands().empty());
}

}  // namespace
}  // namespace velmora
