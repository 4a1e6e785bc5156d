/*
 * Works the control settings overlay through its named controls and through key, controller and
 * mouse events, and compares the result with GameSettings. Much of it is about when the settings
 * file is written: writes_once and writes_nothing wrap an action and check the writes it causes.
 * Some changes save at once, others only alter the settings in memory until a later save. The
 * overlay is opened in SetUp, and time is advanced after opening and closing before the state is
 * checked.
 */
#include "game/setup/control_settings_overlay.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/input/input.h"
#include "engine/input/key_names.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/slider.h"
#include "game/core/audio_manager.h"
#include "game/play/touch_control_surface.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

class ControlSettingsOverlayTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        // The input object lives as long as the fixture, because tests read its vibrations and
        // plug controllers into it.
        input = std::make_unique<engine::Input>(tree(), &input_map);
        overlay = new ControlSettingsOverlay();
        page->add_child(overlay);
        overlay->closed.connect([this] { ++closed; });
        step();
        overlay->open();
        advance(0.3);
    }
    // Finds a control by name and casts it. A missing control and one of another type both give
    // null and a failure that names the control.
    template <class T = engine::Control>
    T *control(const char *name) {
        auto *found = dynamic_cast<T *>(overlay->find_control(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Emits the signal directly, so the button needs neither focus nor a visible page. It does not
    // flip a toggle's state; tests that need this call set_pressed().
    void press(const char *name) { control<engine::BaseButton>(name)->pressed.emit(); }
    engine::Control *focused() const { return gui->focus_owner(); }

    std::unique_ptr<engine::Input> input;
    ControlSettingsOverlay *overlay = nullptr;
    int closed = 0;
};

TEST_F(ControlSettingsOverlayTest, OpensOnTheTouchPageAndTheBumpersCycleThePagesBothWays) {
    EXPECT_EQ(overlay->active_page(), "touch");
    EXPECT_EQ(focused(), control("TouchTabButton"));
    // The touch page is the first, so the left bumper wraps round to the last, audio, and the
    // right bumper wraps forward to touch again. The focus goes along to the tab of the new page.
    joy_button(ControlSettingsOverlay::BUTTON_LEFT_BUMPER);
    step();
    EXPECT_EQ(overlay->active_page(), "audio");
    EXPECT_EQ(focused(), control("AudioTabButton"));
    EXPECT_TRUE(control("AudioPage")->is_visible());
    EXPECT_FALSE(control("TouchPage")->is_visible());
    EXPECT_TRUE(control<engine::Button>("AudioTabButton")->is_pressed());
    joy_button(ControlSettingsOverlay::BUTTON_RIGHT_BUMPER);
    step();
    EXPECT_EQ(overlay->active_page(), "touch");
    EXPECT_EQ(focused(), control("TouchTabButton"));
}

TEST_F(ControlSettingsOverlayTest, ReopeningShowsThePageActiveAtClose) {
    // A page other than the first is chosen, so a reopening that merely went back to the start
    // would be noticed.
    overlay->show_page("controller");
    tap_action("ui_cancel");
    advance(0.3);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(overlay->is_visible());
    overlay->open();
    advance(0.3);
    EXPECT_EQ(overlay->active_page(), "controller");
    EXPECT_EQ(focused(), control("ControllerTabButton"));
}

TEST_F(ControlSettingsOverlayTest, CancelClosesTheFullScreenEditorFirstThenTheOverlay) {
    press("EditFullscreenButton");
    EXPECT_TRUE(control("TouchFullscreenEditor")->is_visible());
    // The first cancel is used up by the editor: it saves once, closes the editor and returns the
    // focus to the button that opened it. Only the second cancel reaches the overlay.
    EXPECT_TRUE(writes_once([&] { tap_action("ui_cancel"); }));
    advance(0.3);
    EXPECT_FALSE(control("TouchFullscreenEditor")->is_visible());
    EXPECT_EQ(focused(), control("EditFullscreenButton"));
    EXPECT_TRUE(overlay->is_visible());
    tap_action("ui_cancel");
    advance(0.3);
    EXPECT_EQ(closed, 1);
}

TEST_F(ControlSettingsOverlayTest, SizeClassesFollowTheOverlaysOwnSize) {
    struct Case {
        float width, height;
        bool narrow, compact, stacked;
    };
    // The three flags are separate. At 1200 x 600 the overlay is compact but not stacked; at 900 x
    // 700 it is stacked but not narrow, so the controller page turns vertical while the touch page
    // keeps its columns.
    for (auto [width, height, narrow, compact, stacked] :
         std::initializer_list<Case>{{1280, 720, false, false, false},
                                     {900, 700, false, true, true},
                                     {1200, 600, false, true, false},
                                     {700, 500, true, true, true}}) {
        gui->set_size(engine::Vector2(width, height));
        step();
        EXPECT_EQ(overlay->is_narrow(), narrow) << width << "x" << height;
        EXPECT_EQ(overlay->is_compact(), compact) << width << "x" << height;
        EXPECT_EQ(overlay->is_stacked(), stacked) << width << "x" << height;
        EXPECT_EQ(control<engine::BoxContainer>("TouchPage")->is_vertical(), narrow);
        EXPECT_EQ(control<engine::BoxContainer>("ControllerPage")->is_vertical(), stacked);
        EXPECT_EQ(control("Info")->is_visible(), !compact);
        // The binding buttons give up width in the compact layout, from 230 down to 160.
        EXPECT_EQ(overlay->keyboard_binding_button("ball_menu")->custom_minimum_size().x,
                  compact ? 160 : 230);
    }
}

TEST_F(ControlSettingsOverlayTest, EachImmediateSettingWritesTheFileOnceAndSlidersWaitForASave) {
    EXPECT_TRUE(writes_once([&] { press("ModeJoystickButton"); }));
    EXPECT_EQ(settings->touch_mode(), "joystick");
    EXPECT_TRUE(control<engine::Button>("ModeJoystickButton")->is_pressed());
    EXPECT_FALSE(control<engine::Button>("Mode8Button")->is_pressed());
    // rfind with position 0 looks only at the start of the text, so this is a test for a prefix.
    EXPECT_EQ(control<engine::Label>("MovementModeHelp")->text().rfind("Small moves", 0), 0u);

    // The slider counts in percent and the setting is a factor, so 140 becomes 1.4. The setting
    // and its label change at once, but the file is left alone.
    EXPECT_TRUE(writes_nothing([&] { control<engine::Range>("TouchSizeSlider")->set_value(140); }));
    EXPECT_DOUBLE_EQ(settings->touch_scale(), 1.4);
    EXPECT_EQ(control<engine::Label>("TouchSizeValue")->text(), "140%");
    EXPECT_TRUE(
        writes_nothing([&] { control<engine::Range>("CameraSpeedSlider")->set_value(150); }));
    EXPECT_DOUBLE_EQ(settings->camera_speed(), 1.5);

    // The order matters. InvertCameraToggle reverses the camera for controller and keyboard
    // together; KeyboardInvertToggle then starts from on and switches the keyboard alone back off.
    for (const char *toggle : {"HapticsToggle", "InvertCameraToggle", "MusicEnabled",
                               "KeyboardInvertToggle", "HideTouchControls"})
        EXPECT_TRUE(writes_once([&] {
            // Sets the opposite of the present state, so each toggle really changes whatever its
            // default is.
            control<engine::BaseButton>(toggle)->set_pressed(
                !control<engine::BaseButton>(toggle)->is_pressed());
        })) << toggle;
    EXPECT_FALSE(settings->music_enabled());
    EXPECT_EQ(control<engine::Button>("MusicEnabled")->text(), "OFF");
    EXPECT_TRUE(settings->camera_inverted_for_device("controller")) << "reversal sets both";
    EXPECT_FALSE(settings->camera_inverted_for_device("keyboard")) << "then the keyboard alone";

    // A volume slider writes at every step.
    for (double v : {40.0, 41.0, 42.0})
        EXPECT_TRUE(writes_once([&] { control<engine::Range>("MusicVolume")->set_value(v); }));
    // Closing makes a save of its own, even though the toggles and volume steps before it have
    // already written the file.
    EXPECT_TRUE(writes_once([&] { overlay->close(); }));
    advance(0.3);
    EXPECT_EQ(closed, 1);
}

TEST_F(ControlSettingsOverlayTest, HidingTheTouchControlsDisablesButKeepsTheAlwaysShowSwitch) {
    // Switched on before the touch controls are hidden, so the test can tell a kept value from one
    // that was off all along.
    control<engine::BaseButton>("AlwaysShowTouchToggle")->set_pressed(true);
    control<engine::BaseButton>("HideTouchControls")->set_pressed(true);
    auto *always = control<engine::BaseButton>("AlwaysShowTouchToggle");
    EXPECT_TRUE(always->is_disabled());
    EXPECT_TRUE(always->is_pressed());
    EXPECT_TRUE(settings->touch_always_visible());
    control<engine::BaseButton>("HideTouchControls")->set_pressed(false);
    EXPECT_FALSE(always->is_disabled());
}

TEST_F(ControlSettingsOverlayTest, SwitchingHapticsOnVibratesOnceAndOffDoesNot) {
    // Haptics are switched off first, so that switching them on is a real change. Only that change
    // may vibrate, as a sample for the player.
    control<engine::BaseButton>("HapticsToggle")->set_pressed(false);
    EXPECT_TRUE(input->vibrations().empty());
    control<engine::BaseButton>("HapticsToggle")->set_pressed(true);
    ASSERT_EQ(input->vibrations().size(), 1u);
    // A single short pulse of 18 milliseconds at a quarter of full strength.
    EXPECT_NEAR(input->vibrations()[0].duration, 0.018, 1e-6);
    EXPECT_NEAR(input->vibrations()[0].strong, 0.25f, 1e-6);
}

TEST_F(ControlSettingsOverlayTest, TheResetsRestoreTheirDefaults) {
    // Every group is moved off its defaults before the resets, so each reset has something to
    // restore and a reset that reached into another group would show.
    settings->set_touch_mode("joystick");
    settings->set_touch_scale(1.5);
    settings->set_camera_speed(1.8);
    settings->set_camera_inverted(true);
    settings->set_music_volume(0.2);
    settings->set_sfx_enabled(false);

    press("ResetTouchButton");
    EXPECT_EQ(settings->touch_mode(), "dpad_8");
    EXPECT_EQ(control<engine::Label>("TouchSizeValue")->text(), "115%");
    EXPECT_EQ(control<engine::Label>("TouchSpacingValue")->text(), "16%");
    EXPECT_EQ(control<engine::Label>("TouchOpacityValue")->text(), "78%");
    EXPECT_DOUBLE_EQ(settings->camera_speed(), 1.8) << "the touch reset leaves the camera";

    // The camera reset behaves like the camera speed slider: the settings change, but the file is
    // not written yet.
    EXPECT_TRUE(writes_nothing([&] { press("ResetCameraButton"); }));
    EXPECT_EQ(control<engine::Label>("CameraSpeedValue")->text(), "100%");
    EXPECT_FALSE(settings->camera_inverted());
    EXPECT_TRUE(control<engine::Button>("CameraButtonsButton")->is_pressed());

    press("ResetAudioButton");
    EXPECT_EQ(control<engine::Label>("MusicValue")->text(), "68%");
    EXPECT_EQ(control<engine::Label>("SfxValue")->text(), "95%");
    EXPECT_EQ(control<engine::Button>("SfxEnabled")->text(), "ON");
}

TEST_F(ControlSettingsOverlayTest, TheMusicSliderMovesTheMusicBus) {
    engine::AudioServer audio;
    audio.attach(tree());
    auto *music = new AudioManager(3);
    tree().services().add(music);
    root()->add_child(music);
    step();
    // The slider is in percent and the bus in decibels. Half the amplitude is 20 · log10(0.5),
    // about -6.02 dB.
    control<engine::Range>("MusicVolume")->set_value(50);
    step();
    EXPECT_NEAR(audio.get_bus_volume_db(audio.get_bus_index("Music")), -6.02, 0.01);
}

TEST_F(ControlSettingsOverlayTest, AKeyCaptureRebindsOneActionAndGivesTheRowFocusBack) {
    overlay->show_page("keyboard");
    engine::Button *row = overlay->keyboard_binding_button("ball_move_forward");
    // The signal alone does not move the focus, so the row takes it first; the end of the test
    // checks that it comes back here.
    row->grab_focus();
    row->pressed.emit();
    EXPECT_TRUE(control("CaptureOverlay")->is_visible());
    EXPECT_EQ(control<engine::Label>("CaptureTitle")->text(), "PRESS A KEY");
    EXPECT_EQ(control<engine::Label>("CaptureHint")->text(), "MOVE FORWARD\nESC / VIEW TO CANCEL");
    // The captured key saves the settings once. The code is the lower-case 'i', while the row
    // shows it as "I".
    EXPECT_TRUE(writes_once([&] { tap_key('i'); }));
    step();
    EXPECT_FALSE(overlay->is_capturing());
    EXPECT_FALSE(control("CaptureOverlay")->is_visible());
    EXPECT_EQ(settings->keyboard_bindings().at("ball_move_forward"), 'i');
    // The opposite direction keeps its arrow key: a capture changes one action and leaves the rest
    // of the set, though the profile as a whole now counts as custom.
    EXPECT_EQ(settings->keyboard_bindings().at("ball_move_back"), engine::keys::DOWN);
    EXPECT_EQ(settings->keyboard_profile(), "custom");
    EXPECT_EQ(row->text(), "I");
    EXPECT_EQ(focused(), row);
    EXPECT_TRUE(overlay->is_visible()) << "the interface keys stayed out of it";
}

TEST_F(ControlSettingsOverlayTest, EscapeCancelsACaptureAndResetBringsTheMenuKeyBack) {
    overlay->show_page("keyboard");
    overlay->keyboard_binding_button("ball_menu")->pressed.emit();
    // Escape is also the menu action's present key. Pressing it still cancels, and the binding
    // stays as it was because nothing was written to it.
    tap_key(engine::keys::ESCAPE);
    EXPECT_FALSE(overlay->is_capturing());
    EXPECT_TRUE(overlay->is_visible()) << "the cancel went to the capture only";
    EXPECT_EQ(settings->keyboard_bindings().at("ball_menu"), engine::keys::ESCAPE);

    overlay->keyboard_binding_button("ball_menu")->pressed.emit();
    tap_key('p');
    EXPECT_EQ(overlay->keyboard_binding_button("ball_menu")->text(), "P");
    // Capturing a key another action holds leaves both on it.
    overlay->keyboard_binding_button("ball_camera_left")->pressed.emit();
    // The key is not taken away from its first holder, and the capture is not refused. Code that
    // looks up an action by its key must therefore expect more than one match.
    tap_key('p');
    EXPECT_EQ(settings->keyboard_bindings().at("ball_menu"), 'p');
    EXPECT_EQ(settings->keyboard_bindings().at("ball_camera_left"), 'p');
    press("ResetKeyboardButton");
    EXPECT_EQ(overlay->keyboard_binding_button("ball_menu")->text(), "Escape");
    EXPECT_EQ(settings->keyboard_profile(), "arrows");
}

TEST_F(ControlSettingsOverlayTest, ControllerCapturesMakeTheProfileCustomAndAPresetReplacesThem) {
    overlay->show_page("controller");
    auto *profiles = control<engine::OptionButton>("ControllerProfile");
    EXPECT_EQ(profiles->selected(), 0);
    overlay->controller_binding_button("ball_move_left")->pressed.emit();
    EXPECT_EQ(control<engine::Label>("CaptureTitle")->text(), "MOVE OR PRESS A CONTROL");
    // Half a push is below the threshold, so the capture goes on waiting; 0.7 in the same
    // direction is enough to bind.
    joy_axis(0, -0.5f);
    EXPECT_TRUE(overlay->is_capturing());
    joy_axis(0, -0.7f);
    EXPECT_FALSE(overlay->is_capturing());
    // The minus sign is the direction of the axis, kept from the sign of the push.
    EXPECT_EQ(overlay->controller_binding_button("ball_move_left")->text(), "LEFT STICK X -");
    EXPECT_EQ(profiles->selected(), 3) << "custom, though it equals the preset";

    overlay->controller_binding_button("ball_menu")->pressed.emit();
    joy_button(4);  // View cancels
    EXPECT_FALSE(overlay->is_capturing());
    EXPECT_EQ(overlay->controller_binding_button("ball_menu")->text(), "START / OPTIONS");

    // Entry 0 is the dual_stick preset. Choosing it replaces the captured bindings with the
    // preset's.
    profiles->item_selected.emit(0);
    EXPECT_EQ(settings->controller_profile(), "dual_stick");
    EXPECT_EQ(settings->controller_bindings(), GameSettings::CONTROLLER_PRESETS.at("dual_stick"));
    // Entry 3 is the custom profile. It has no bindings of its own to load, so choosing it leaves
    // the present ones in place.
    profiles->item_selected.emit(3);
    EXPECT_EQ(settings->controller_bindings(), GameSettings::CONTROLLER_PRESETS.at("dual_stick"));
}

TEST_F(ControlSettingsOverlayTest, TheControllerStatusCountsTheConnectedControllers) {
    auto *status = control<engine::Label>("ControllerStatus");
    EXPECT_EQ(status->text(), "NO CONTROLLER CONNECTED");
    // The label is read without a step in between, so it has to follow the connection at once. One
    // controller has its own singular wording.
    input->add_joypad(0, "One");
    EXPECT_EQ(status->text(), "1 CONTROLLER READY");
    input->add_joypad(1, "Two");
    EXPECT_EQ(status->text(), "2 CONTROLLERS READY");
    input->remove_joypad(0);
    input->remove_joypad(1);
    EXPECT_EQ(status->text(), "NO CONTROLLER CONNECTED");
}

TEST_F(ControlSettingsOverlayTest, TheLanguageSelectorShowsTheLanguagesOwnName) {
    settings->set_language("fr");
    // The overlay was already open when the language changed, so it is closed and opened again
    // before the selector is read.
    overlay->close();
    advance(0.3);
    overlay->open();
    EXPECT_EQ(control<engine::Button>("LanguageSelector")->text(), "Français");
    settings->set_language("en");
}

TEST_F(ControlSettingsOverlayTest, TheFocusLinksFollowThePageColumns) {
    using engine::Side;
    // The links are checked in both directions here, since a link down does not by itself make a
    // link back up.
    EXPECT_EQ(control("CloseButton")->focus_neighbor(Side::Bottom), control("LanguageSelector"));
    EXPECT_EQ(control("LanguageSelector")->focus_neighbor(Side::Top), control("CloseButton"));
    EXPECT_EQ(control("TouchTabButton")->focus_neighbor(Side::Right), control("Mode4Button"));
    EXPECT_EQ(control("TouchSizeSlider")->focus_neighbor(Side::Top), control("Mode8Button"));
    // The columns are closed: going down from the last control of a page leads back to that page's
    // own tab.
    EXPECT_EQ(control("ResetTouchButton")->focus_neighbor(Side::Bottom), control("TouchTabButton"));
    EXPECT_EQ(control("KeyboardTabButton")->focus_neighbor(Side::Right),
              control("KeyboardSetupButton"));
    EXPECT_EQ(control("ResetControllerButton")->focus_neighbor(Side::Bottom),
              control("ControllerTabButton"));
    // No neighbour is set on this side, and the lookup gives null.
    EXPECT_EQ(control("ControllerProfile")->focus_neighbor(Side::Left), nullptr);
    EXPECT_EQ(control("CameraSpeedSlider")->focus_neighbor(Side::Top),
              control("CameraJoystickButton"));
    EXPECT_EQ(control("MusicVolume")->focus_neighbor(Side::Top), control("MusicEnabled"));
}

TEST_F(ControlSettingsOverlayTest, DraggingAGroupMovesItOnBothSurfacesAndSavesWhenLifted) {
    auto *preview = control<TouchControlSurface>("TouchPreviewSurface");
    auto *editor = control<TouchControlSurface>("TouchFullscreenSurface");
    // The layout must be settled before the positions are read, or the drag would start beside the
    // group.
    gui->update_layout();
    const engine::Vector2 before = settings->touch_move_anchor();
    // The group's centre is relative to the surface, so the surface's global position is added to
    // get a point for the mouse events.
    const engine::Vector2 from = preview->global_position() + preview->_movement_center();
    const auto mouse = [this](engine::Vector2 at, bool pressed, bool motion) {
        if (motion) {
            engine::InputEventMouseMotion event;
            event.position = event.global_position = at;
            // The mask says that the left button is held during the motion, which makes it a drag
            // and not a mere hover.
            event.button_mask = engine::mouse_button_bit(engine::MouseButton::Left);
            tree().dispatch_input(event);
            return;
        }
        engine::InputEventMouseButton event;
        event.position = event.global_position = at;
        event.button_index = engine::MouseButton::Left;
        event.pressed = pressed;
        tree().dispatch_input(event);
    };
    // Pressing and dragging 60 to the left and 30 up moves the anchor in the settings straight
    // away, without a write for each motion event.
    EXPECT_TRUE(writes_nothing([&] {
        mouse(from, true, false);
        mouse(from - engine::Vector2(60, 30), false, true);
    }));
    EXPECT_NE(settings->touch_move_anchor(), before);
    // The drag happened on the preview, yet the full-screen editor's surface has the new anchor
    // too, so the two cannot show different layouts.
    EXPECT_EQ(editor->move_anchor, settings->touch_move_anchor());
    // Releasing at the point where the drag ended makes the single save.
    EXPECT_TRUE(writes_once([&] { mouse(from - engine::Vector2(60, 30), false, false); }));
}

TEST_F(ControlSettingsOverlayTest, SurfacesTakeNoTouchesWhileADeviceSetupRuns) {
    auto *preview = control<TouchControlSurface>("TouchPreviewSurface");
    EXPECT_TRUE(preview->_controls_enabled);
    // The surfaces are shut off while a device setup is active and come back with the end of it,
    // without the overlay being reopened.
    overlay->set_device_setup_active(true);
    EXPECT_FALSE(preview->_controls_enabled);
    overlay->set_device_setup_active(false);
    EXPECT_TRUE(preview->_controls_enabled);
}

}  // namespace
}  // namespace velmora
