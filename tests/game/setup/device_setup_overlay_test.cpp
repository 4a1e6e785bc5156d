/*
 * Drives the device setup sheet directly, without the host that queues and opens it in play. Each
 * test opens a sheet through the fixture, acts on it by method calls, emitted presses or key
 * events, and then reads its widgets and the settings object. Choices stay pending inside the
 * sheet until a save; closing is reported once through the finished signal, with true for a save
 * and false for keeping or cancelling. The write-counting helpers wrap the closing step, since
 * several settings have to reach the file in one write.
 */
#include "game/setup/device_setup_overlay.h"

#include <string>
#include <vector>

#include "engine/input/key_names.h"
#include "engine/io/translation.h"
#include "engine/io/translation_server.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/setup/device_setup_art.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

class DeviceSetupOverlayTest : public test::SetupTest {
protected:
    // The signal is connected before the sheet opens, so no early emission could be missed, and
    // one frame runs before a test reads focus or text. A replay of false is the first-run form of
    // the sheet.
    DeviceSetupOverlay *open(const std::string &type, bool replay) {
        sheet = new DeviceSetupOverlay();
        gui->add_child(sheet);
        sheet->finished.connect([this](bool saved) { results.push_back(saved); });
        sheet->open(type, replay);
        step();
        return sheet;
    }
    engine::Control *focused() const { return gui->focus_owner(); }

    DeviceSetupOverlay *sheet = nullptr;
    // One entry for each emission of finished. Comparing the whole vector therefore checks the
    // value and also that the signal fired just once.
    std::vector<bool> results;
};

TEST_F(DeviceSetupOverlayTest, AFirstRunKeyboardSheetShowsThePresetsWithTheStoredOneFocused) {
    open("keyboard", false);
    EXPECT_EQ(sheet->profile_ids(), (std::vector<std::string>{"arrows", "wasd", "zqsd"}));
    // Nothing has been stored yet, so the profile in force is the arrows preset and its button
    // takes the focus.
    EXPECT_EQ(focused(), sheet->profile_button("arrows"));
    EXPECT_EQ(sheet->keep_button()->text(), "KEEP CURRENT");
    EXPECT_EQ(sheet->header_label()->text(), "Find your keys.");
    // A choice's text is its name, a line break and then the keys it uses.
    EXPECT_EQ(sheet->profile_button("wasd")->text(), "WASD\nMove: W A S D   /   Camera: Q and E");
    // Without an input service the device cannot be tried live.
    EXPECT_EQ(sheet->connection_label()->text(),
              "KEYBOARD SETUP   /   Reconnect your device to try it live");
}

TEST_F(DeviceSetupOverlayTest, AStoredCustomControllerProfileIsOfferedLastAndKeptOnSave) {
    // Moving a single action to button 3 is enough to make the bindings match no preset, which is
    // what brings up the fourth choice, custom.
    GameSettings::ControllerBinding binding = {{engine::Variant("type"), engine::Variant("button")},
                                               {engine::Variant("index"), engine::Variant(3)}};
    settings->set_controller_binding("ball_menu", binding);
    // Plain auto makes a copy, so the comparison after the save is against the bindings as they
    // were before the sheet opened.
    const auto stored = settings->controller_bindings();
    open("controller", true);
    EXPECT_EQ(sheet->profile_ids(), (std::vector<std::string>{"dual_stick", "dpad_triggers",
                                                              "stick_triggers", "custom"}));
    EXPECT_EQ(focused(), sheet->profile_button("custom"));
    // Only the camera direction is touched. The pending profile stays custom, so the save has to
    // leave the bindings alone while still storing the direction and the completed mark.
    sheet->choose_camera(true);
    EXPECT_TRUE(writes_once([&] { sheet->save_setup(); }));
    EXPECT_EQ(settings->controller_bindings(), stored);
    EXPECT_EQ(settings->controller_profile(), "custom");
    EXPECT_TRUE(settings->camera_inverted_for_device("controller"));
    EXPECT_TRUE(settings->controller_setup_completed());
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(DeviceSetupOverlayTest, TryingAProfileAndCancellingAReplayWritesNothing) {
    open("keyboard", true);
    // Trying a profile changes the illustration only; the stored profile is still arrows after the
    // cancel below.
    sheet->choose_profile("wasd");
    EXPECT_EQ(sheet->illustration()->profile(), "wasd");
    EXPECT_TRUE(writes_nothing([&] { tap_action("ui_cancel"); }));
    EXPECT_EQ(settings->keyboard_profile(), "arrows");
    EXPECT_FALSE(settings->keyboard_setup_completed());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(sheet->is_visible());
    // Presses after closing are refused.
    sheet->save_setup();
    // A second finished signal would have made this two entries.
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(DeviceSetupOverlayTest, SavingAFirstRunChoiceWritesThePresetTheDirectionAndTheMarkOnce) {
    open("keyboard", false);
    sheet->choose_profile("zqsd");
    sheet->choose_camera(true);
    // Emitting the button's own signal covers its connection to the save as well as the save
    // itself.
    EXPECT_TRUE(writes_once([&] { sheet->save_button()->pressed.emit(); }));
    // The full bindings are compared with the preset table, so a save that stored just the
    // profile's name would fail here.
    EXPECT_EQ(settings->keyboard_bindings(), GameSettings::KEYBOARD_PRESETS.at("zqsd"));
    EXPECT_TRUE(settings->camera_inverted_for_device("keyboard"));
    EXPECT_TRUE(settings->keyboard_setup_completed());
    EXPECT_EQ(results, std::vector<bool>{true});
}

// Keeping drops the pending profile and direction but still records the setup as completed. The
// result is false because it tells whether the choices were saved, not whether the setup is done.
TEST_F(DeviceSetupOverlayTest, KeepCurrentOnAFirstRunOnlyMarksTheSetupDone) {
    open("keyboard", false);
    sheet->choose_profile("wasd");
    sheet->choose_camera(true);
    sheet->keep_current();
    EXPECT_TRUE(settings->keyboard_setup_completed());
    EXPECT_EQ(settings->keyboard_profile(), "arrows");
    EXPECT_FALSE(settings->camera_inverted_for_device("keyboard"));
    EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(DeviceSetupOverlayTest, AnUnknownProfileIsIgnored) {
    open("keyboard", true);
    // This is a controller profile, so a keyboard sheet does not offer it and the pending choice
    // stays as it was.
    sheet->choose_profile("dual_stick");
    EXPECT_EQ(sheet->pending_profile(), "arrows");
}

TEST_F(DeviceSetupOverlayTest, TheFocusRingWrapsFromTheKeepButtonToTheFirstProfile) {
    open("keyboard", true);
    step();
    // The end of the ring runs from the reversed button to save, then keep, then back to the first
    // profile. Both sides of the wrap are checked, because each control stores its own neighbours.
    EXPECT_EQ(sheet->keep_button()->focus_neighbor(engine::Side::Bottom),
              sheet->profile_button("arrows"));
    EXPECT_EQ(sheet->profile_button("arrows")->focus_neighbor(engine::Side::Top),
              sheet->keep_button());
    EXPECT_EQ(sheet->save_button()->focus_neighbor(engine::Side::Bottom), sheet->keep_button());
    EXPECT_EQ(sheet->reversed_button()->focus_next(), sheet->save_button());
    // The interface's own keys move along it.
    sheet->profile_button("arrows")->grab_focus();
    tap_action("ui_up");
    EXPECT_EQ(focused(), sheet->keep_button());
}

TEST_F(DeviceSetupOverlayTest, HeldKeysReachTheDiagramWhateverHasFocus) {
    open("keyboard", true);
    // The caption depends on the pending profile: W means forward only once WASD is chosen, as the
    // sheet opens with the arrows preset.
    sheet->choose_profile("wasd");
    key(engine::keys::W, true);
    EXPECT_EQ(sheet->illustration()->caption(), "MOVE FORWARD");
    // Released again so that the test does not end with the key held.
    key(engine::keys::W, false);
}

TEST_F(DeviceSetupOverlayTest, TheHintFollowsTheChosenProfileAndDirection) {
    open("controller", true);
    sheet->choose_profile("dpad_triggers");
    sheet->choose_camera(true);
    // The first line comes from the profile and the second from the direction, so both pending
    // choices must have reached the label.
    EXPECT_EQ(sheet->hint_label()->text(),
              "Move: D-pad   /   Camera: left and right triggers\nCamera turns are reversed.");
}

TEST_F(DeviceSetupOverlayTest, ALanguageChangeTranslatesTheChoicesHintAndConnectionLine) {
    auto french = std::make_shared<engine::Translation>("fr");
    french->add_message("WASD", "ZQSD (fr)");
    french->add_message("Camera turns follow the controls.", "La caméra suit les commandes.");
    // The device name is a message of its own that fills the placeholder: KEYBOARD becomes
    // CLAVIER, which gives CONFIGURATION CLAVIER in the finished line.
    french->add_message("%s SETUP   /   Reconnect your device to try it live",
                        "CONFIGURATION %s   /   Reconnectez l'appareil");
    french->add_message("KEYBOARD", "CLAVIER");
    engine::TranslationServer::process().add_translation(french);
    // The sheet is opened in English first, so the texts it has already set must be built again
    // when the notification arrives.
    open("keyboard", true);
    engine::TranslationServer::process().set_locale("fr");
    tree().notify_application(engine::NOTIFICATION_TRANSLATION_CHANGED);
    step();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the translation. The keys after the line break have no French message here
    // and are not compared.
    EXPECT_EQ(sheet->profile_button("wasd")->text().rfind("ZQSD (fr)\n", 0), 0u);
    EXPECT_NE(sheet->hint_label()->text().find("La caméra suit les commandes."), std::string::npos);
    EXPECT_EQ(sheet->connection_label()->text(),
              "CONFIGURATION CLAVIER   /   Reconnectez l'appareil");
    // The translation server belongs to the whole process; without these two lines later tests
    // would see French texts.
    engine::TranslationServer::process().remove_translation(french);
    engine::TranslationServer::process().set_locale("en");
}

}  // namespace
}  // namespace velmora
