/*
 * Tests the host that decides when a device setup sheet may appear and what happens to the game
 * around it. A request waits in a list until the host's poll finds no blocking reason, modal or
 * dialog in the way; the sheet then opens, and the host pauses the tree, stops the run clock and
 * takes input and focus from the page. Closing the sheet undoes what the host itself changed. The
 * first fixture records the opened and closed signals in one list so that their order can be
 * compared, while the second adds an input service for connection and touch behaviour.
 */
#include "game/setup/device_setup.h"

#include <string>
#include <vector>

#include <memory>

#include "engine/input/input.h"
#include "engine/resource/class_db.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/device_setup_overlay.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

// A scene node with held touches, as the on-screen controls have.
class HeldTouches final : public engine::Node {
public:
    // The two counters tell how often the host called each method, so both a missing call and a
    // repeated one are caught.
    int releases = 0;
    int edit_resets = 0;
    const char *class_name() const override { return "HeldTouches"; }
};

class DeviceSetupTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        // The methods are registered by name, which lets the host call them on a scene node whose
        // C++ type it does not know.
        engine::ClassDB::instance()
            .register_class<HeldTouches, engine::Node>("HeldTouches")
            .method("release_all",
                    [](HeldTouches &node, const engine::VariantArray &) {
                        ++node.releases;
                        return engine::Variant();
                    })
            .method("_reset_edit_input", [](HeldTouches &node, const engine::VariantArray &) {
                ++node.edit_resets;
                return engine::Variant();
            });
        host = new DeviceSetup();
        host->set_name(DeviceSetup::SERVICE_NAME);
        tree().services().add(host);
        gui->add_child(host);
        host->opened.connect([this](std::string type) { events.push_back("opened " + type); });
        host->closed.connect([this](std::string type) { events.push_back("closed " + type); });
        step();
    }

    // Steps until the host shows a sheet, at most `seconds` of frames.
    bool opens_within(double seconds) {
        // The small margin keeps rounding in the repeated additions from losing the last frame.
        // With 0 seconds the loop still checks once and steps once.
        for (double t = 0; t <= seconds + 1e-9; t += FRAME) {
            if (host->is_open()) return true;
            step();
        }
        // The last step may be the one that opened the sheet, so the state is read once more after
        // the loop.
        return host->is_open();
    }

    // A run of the first course on the current page.
    LevelManager *start_run() {
        // The path marks the page as a course and has to be set before the run begins below.
        page->set_scene_file_path("assets://Scene/Facile/Scene 01 - First Turns.scn");
        auto *levels = new LevelManager();
        levels->set_name("LevelManager");
        tree().services().add(levels);
        root()->add_child(levels);
        levels->begin_current_level_run(true);
        return levels;
    }

    DeviceSetup *host = nullptr;
    std::vector<std::string> events;
};

TEST_F(DeviceSetupTest, OnlyReplaysOfTheKeyboardOrControllerAreTaken) {
    struct Case {
        const char *type;
        bool replay;
        bool taken;
    };
    // A type is taken only for a replay, and only for the two devices that have a sheet. The empty
    // type stands for a request that names no device.
    for (auto [type, replay, taken] : std::initializer_list<Case>{{"keyboard", false, false},
                                                                  {"controller", false, false},
                                                                  {"touch", true, false},
                                                                  {"", true, false},
                                                                  {"keyboard", true, true}})
        EXPECT_EQ(host->request_setup(type, replay), taken) << type << " " << replay;
    // The refused requests must leave nothing behind, so the one accepted type is the whole list.
    EXPECT_EQ(host->pending_types(), std::vector<std::string>{"keyboard"});
}

TEST_F(DeviceSetupTest, WithoutTheSettingsServiceEveryRequestIsRefused) {
    tree().services().remove("GameSettings");
    EXPECT_FALSE(host->request_setup("keyboard", true));
    // Long enough for many polls, so a request that was queued in spite of the refusal would show
    // itself.
    advance(1.0);
    EXPECT_FALSE(host->is_open());
}

TEST_F(DeviceSetupTest, AReplayOpensWithinOnePollPausesTheGameAndStopsTheRunClock) {
    LevelManager *levels = start_run();
    // Puts time on the run clock first, so that a clock that was restarted instead of resumed
    // would be noticed below.
    advance(1.0);

    ASSERT_TRUE(host->request_setup("controller", true));
    // The host looks at its waiting requests at intervals, so a sheet need not be there right
    // after the request, but one interval is the most it may take.
    ASSERT_TRUE(opens_within(DeviceSetup::POLL_INTERVAL));
    EXPECT_TRUE(tree().is_paused());
    EXPECT_EQ(events, std::vector<std::string>{"opened controller"});
    ASSERT_NE(host->overlay(), nullptr);
    EXPECT_EQ(host->overlay()->name(), "DeviceSetupOverlay");
    EXPECT_EQ(host->overlay()->device_type(), "controller");
    EXPECT_EQ(host->overlay()->keep_button()->text(), "CANCEL");

    const double before = levels->current_elapsed_seconds();
    advance(3.0);
    // Three seconds of frames pass with the sheet open; the tolerance leaves room for a few
    // frames, not for a running clock.
    EXPECT_NEAR(levels->current_elapsed_seconds(), before, 0.05);
    host->overlay()->keep_current();
    EXPECT_FALSE(host->is_open());
    EXPECT_FALSE(tree().is_paused());
    advance(1.0);
    // One second after closing, the clock has gained one second: the time spent on the sheet is
    // not added and the earlier time is not lost.
    EXPECT_NEAR(levels->current_elapsed_seconds(), before + 1.0, 0.05);
    EXPECT_EQ(events.back(), "closed controller");
}

TEST_F(DeviceSetupTest, RequestsForAnOpenOrWaitingTypeAddNothing) {
    ASSERT_TRUE(host->request_setup("keyboard", true));
    ASSERT_TRUE(opens_within(0.2));
    // True means the request is satisfied, not that something was queued: the type is already on
    // screen and the waiting list stays empty.
    EXPECT_TRUE(host->request_setup("keyboard", true));
    EXPECT_TRUE(host->pending_types().empty());
    EXPECT_TRUE(host->request_setup("controller", true));
    // Asking twice for a waiting type is accepted both times, yet the list holds it once.
    EXPECT_TRUE(host->request_setup("controller", true));
    EXPECT_EQ(host->pending_types(), std::vector<std::string>{"controller"});
}

TEST_F(DeviceSetupTest, TheLaterReplayIsServedFirstOnceTheReasonIsCleared) {
    host->set_blocked(DeviceSetup::REASON_GAME_GUIDE, true);
    host->request_setup("keyboard", true);
    host->request_setup("controller", true);
    advance(1.0);
    EXPECT_FALSE(host->is_open());

    host->set_blocked(DeviceSetup::REASON_GAME_GUIDE, false);
    ASSERT_TRUE(opens_within(0.2));
    // Waiting replays are served newest first: keyboard was asked for before controller, and
    // controller opens.
    EXPECT_EQ(host->active_type(), "controller");
    host->overlay()->keep_current();
    // The older request is not lost; it opens by itself once the first sheet has closed.
    ASSERT_TRUE(opens_within(0.2));
    EXPECT_EQ(host->active_type(), "keyboard");
    EXPECT_EQ(events, (std::vector<std::string>{"opened controller", "closed controller",
                                                "opened keyboard"}));
}

TEST_F(DeviceSetupTest, ReasonsAreASetAndNeverCloseAnOpenSheet) {
    host->set_blocked("start_screen", true);
    // Held twice and cleared once below. Since reasons form a set and not a count, that single
    // clear is enough to unblock the host.
    host->set_blocked("start_screen", true);
    host->set_blocked("language_selection", false);  // never held: nothing happens
    EXPECT_TRUE(host->is_blocked());
    host->set_blocked("start_screen", false);
    EXPECT_FALSE(host->is_blocked());

    host->request_setup("keyboard", true);
    ASSERT_TRUE(opens_within(0.2));
    // A reason only keeps new sheets from opening. This one is already open and stays through a
    // second of polls.
    host->set_blocked(DeviceSetup::REASON_SCENE_TRANSITION, true);
    advance(1.0);
    EXPECT_TRUE(host->is_open());
}

TEST_F(DeviceSetupTest, AnotherModalHoldsAWaitingReplayButAnOpenSettingsOverlayDoesNot) {
    struct Case {
        const char *what;
        std::function<engine::Control *()> make;
        bool holds;
    };
    // The first three overlays are plain controls known to the host by their names, the editor
    // guide by its group, so renaming either would let a sheet open on top of them.
    const std::vector<Case> cases = {
        {"touch setup wizard",
         [] {
             auto *c = new engine::Control();
             c->set_name("ControlSetupOverlay");
             return c;
         },
         true},
        {"player guide",
         [] {
             auto *c = new engine::Control();
             c->set_name("GameGuideOverlay");
             return c;
         },
         true},
        {"welcome",
         [] {
             auto *c = new engine::Control();
             c->set_name("WelcomeOverlay");
             return c;
         },
         true},
        {"editor guide",
         [] {
             auto *c = new engine::Control();
             c->add_to_group("game_guide");
             return c;
         },
         true},
        {"settings overlay",
         [] {
             // Replays are asked for from this overlay, so if it held them they would wait for as
             // long as it was shown.
             auto *c = new ControlSettingsOverlay();
             return c;
         },
         false},
    };
    for (const Case &c : cases) {
        engine::Control *modal = c.make();
        page->add_child(modal);
        step();
        modal->show();
        host->request_setup("keyboard", true);
        advance(0.5);
        // A modal that holds the request must leave the host closed after half a second; the
        // settings overlay must not.
        EXPECT_EQ(host->is_open(), !c.holds) << c.what;
        if (c.holds) {
            modal->hide();
            // Hiding the modal is enough. The request was kept waiting and needs no second call.
            EXPECT_TRUE(opens_within(0.2)) << c.what;
        }
        // Closes the sheet in both kinds of case, so that the next one starts with an idle host.
        if (host->overlay()) host->overlay()->keep_current();
        step();
        modal->free();
    }
}

TEST_F(DeviceSetupTest, AVisibleDialogHoldsTheSheetUntilItCloses) {
    auto *dialog = new engine::Control();
    gui->add_child(dialog);
    step();
    // This control has neither a known name nor a group; it holds the sheet by being on the
    // viewport's modal stack.
    gui->push_modal(dialog);
    host->request_setup("controller", true);
    advance(0.6);
    EXPECT_FALSE(host->is_open());
    gui->remove_modal(dialog);
    EXPECT_TRUE(opens_within(0.2));
}

TEST_F(DeviceSetupTest, AnAlreadyPausedGameStaysPausedAndItsRunClockIsLeftAlone) {
    LevelManager *levels = start_run();
    // Both the run and the tree are stopped before the sheet opens, so the host finds nothing of
    // its own to undo on closing.
    levels->pause_current_run();  // the course's own pause menu
    tree().set_pause(true);

    host->request_setup("keyboard", true);
    ASSERT_TRUE(opens_within(0.2));
    host->overlay()->keep_current();
    EXPECT_TRUE(tree().is_paused());
    // Read after the sheet has closed, so any growth from here on can only come from a run that
    // was wrongly resumed.
    const double elapsed = levels->current_elapsed_seconds();
    advance(2.0);
    EXPECT_NEAR(levels->current_elapsed_seconds(), elapsed, 0.05) << "the run was resumed";
}

TEST_F(DeviceSetupTest, ChangingSceneClosesTheSheetAndUnpausesWithoutResumingTheRun) {
    LevelManager *levels = start_run();
    host->request_setup("keyboard", true);
    ASSERT_TRUE(opens_within(0.2));
    auto *button = new engine::Button("Play");
    button->set_focus_mode(engine::Control::FocusMode::All);

    auto *next = gui->create_child<engine::Control>("NextPage");
    next->add_child(button);
    // Replacing the current scene is what closes the sheet; no button or method of the sheet is
    // used.
    tree().set_current_scene(next);
    step();
    EXPECT_FALSE(host->is_open());
    EXPECT_FALSE(tree().is_paused());
    EXPECT_EQ(events.back(), "closed keyboard");
    const double elapsed = levels->current_elapsed_seconds();
    advance(1.0);
    // The tree runs again, but the clock belongs to the course that was left, so unlike an
    // ordinary close this one does not resume it.
    EXPECT_NEAR(levels->current_elapsed_seconds(), elapsed, 0.05) << "the run was resumed";
}

TEST_F(DeviceSetupTest, TheSceneLosesItsInputAndFocusWhileTheSheetIsShownAndGetsThemBack) {
    auto *button = new engine::Button("Play");
    button->set_focus_mode(engine::Control::FocusMode::All);
    page->add_child(button);
    auto *touches = page->create_child<HeldTouches>("TouchSurface");
    // Three kinds of input are switched on and unhandled input is left off, so that the check
    // after closing can tell restoring the former flags from switching everything on.
    touches->set_process_input(true);
    touches->set_process_unhandled_key_input(true);
    touches->set_process_shortcut_input(true);
    // This node is freed while the sheet is open, so the host's record of changed nodes includes
    // one that no longer exists when it restores them.
    auto *gone = page->create_child<engine::Node>("Gone");
    gone->set_process_unhandled_input(true);
    step();
    button->grab_focus();

    host->request_setup("keyboard", true);
    ASSERT_TRUE(opens_within(0.2));
    EXPECT_FALSE(touches->is_processing_input());
    EXPECT_FALSE(touches->is_processing_unhandled_key_input());
    EXPECT_FALSE(touches->is_processing_shortcut_input());
    EXPECT_EQ(touches->releases, 1);
    EXPECT_EQ(touches->edit_resets, 1);
    // With no focus mode the page's button cannot be reached by focus navigation behind the sheet;
    // the old mode has to be remembered for later.
    EXPECT_EQ(button->focus_mode(), engine::Control::FocusMode::None);
    EXPECT_FALSE(button->has_focus());
    // Services outside the current page keep their input.
    EXPECT_TRUE(host->overlay()->is_processing_input());

    gone->free();
    host->overlay()->save_setup();
    step();
    EXPECT_TRUE(touches->is_processing_input());
    EXPECT_TRUE(touches->is_processing_unhandled_key_input());
    EXPECT_TRUE(touches->is_processing_shortcut_input());
    // It was off before the sheet opened, so it must still be off.
    EXPECT_FALSE(touches->is_processing_unhandled_input());
    EXPECT_EQ(button->focus_mode(), engine::Control::FocusMode::All);
    EXPECT_TRUE(button->has_focus());
}

TEST_F(DeviceSetupTest, AFocusedControlThatWasHiddenMeanwhileGetsNoFocus) {
    auto *button = new engine::Button("Play");
    button->set_focus_mode(engine::Control::FocusMode::All);
    page->add_child(button);
    step();
    button->grab_focus();
    host->request_setup("keyboard", true);
    ASSERT_TRUE(opens_within(0.2));
    // The button held the focus when the sheet opened, but a hidden control must not get it back.
    button->hide();
    host->overlay()->keep_current();
    step();
    EXPECT_FALSE(button->has_focus());
}

TEST_F(DeviceSetupTest, ASettingsOverlayIsToldWhileAReplayRuns) {
    auto *overlay = new ControlSettingsOverlay();
    page->add_child(overlay);
    step();
    overlay->open();
    advance(0.3);
    auto *keyboard_button = overlay->find_control("KeyboardSetupButton");
    ASSERT_NE(keyboard_button, nullptr);
    overlay->show_page("keyboard");
    // Gives the host a control to return the focus to, which is checked after the save.
    keyboard_button->grab_focus();
    // Goes through the overlay's own handler, so the request reaches the host the way a player's
    // press would send it.
    static_cast<engine::Button *>(keyboard_button)->pressed.emit();
    EXPECT_EQ(overlay->active_page(), "keyboard");
    ASSERT_TRUE(opens_within(0.2));
    EXPECT_TRUE(overlay->is_device_setup_open());
    // The overlay itself stays visible and hides only its content, so that it can show the same
    // page again when the sheet ends.
    EXPECT_FALSE(overlay->find_control("SafeMargin")->is_visible());
    overlay->close();  // refused while the sheet runs
    EXPECT_TRUE(overlay->is_visible());

    host->overlay()->choose_profile("wasd");
    host->overlay()->save_setup();
    step();
    step();
    EXPECT_FALSE(overlay->is_device_setup_open());
    EXPECT_TRUE(overlay->find_control("SafeMargin")->is_visible());
    EXPECT_TRUE(keyboard_button->has_focus());
    EXPECT_EQ(settings->keyboard_profile(), "wasd");
    // The overlay has to refresh its texts after the sheet saved: the forward binding now reads W
    // from the WASD preset.
    EXPECT_EQ(overlay->keyboard_binding_button("ball_move_forward")->text(), "W");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Adds a real input service and device manager to the tree, which the sheet needs to tell whether
// its controller is connected and the host needs to release touch input.
class DeviceSetupWithInputTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        // The test owns this object through the unique pointer, whereas the nodes below are handed
        // to the tree.
        input = std::make_unique<engine::Input>(tree(), &input_map);
        devices = new InputManager();
        devices->set_name(InputManager::SERVICE_NAME);
        tree().services().add(devices);
        root()->add_child(devices);
        host = new DeviceSetup();
        tree().services().add(host);
        gui->add_child(host);
        step();
    }
    std::unique_ptr<engine::Input> input;
    InputManager *devices = nullptr;
    DeviceSetup *host = nullptr;
};

TEST_F(DeviceSetupWithInputTest, TheSheetsConnectionLineFollowsItsControllerAndTheSheetStays) {
    input->add_joypad(0, "Pad");
    EXPECT_FALSE(host->is_open()) << "a first connection opens nothing";
    ASSERT_TRUE(host->request_setup("controller", true));
    advance(0.3);
    ASSERT_TRUE(host->is_open());
    // Reads the label anew on each call, so the same expression can be checked after every change
    // of connection.
    const auto line = [this] { return host->overlay()->connection_label()->text(); };
    EXPECT_EQ(line(), "CONTROLLER CONNECTED   /   YOUR CONTROL SETUP");
    input->remove_joypad(0);
    // No frame is stepped after the removal: the line follows the connection change at once, and
    // the sheet stays open.
    EXPECT_EQ(line(), "CONTROLLER SETUP   /   Reconnect your device to try it live");
    EXPECT_TRUE(host->is_open());
    input->add_joypad(0, "Pad");
    EXPECT_EQ(line(), "CONTROLLER CONNECTED   /   YOUR CONTROL SETUP");
}

TEST_F(DeviceSetupWithInputTest, TouchHeldWhenTheSheetOpensIsReleasedAndStaysReleased) {
    // A touch movement is in force before the request, as if a finger rested on the on-screen
    // stick.
    devices->set_touch_movement(engine::Vector2(0, 1));
    host->request_setup("keyboard", true);
    advance(0.3);
    ASSERT_TRUE(host->is_open());
    EXPECT_FALSE(devices->touch_motion_active());
    host->overlay()->keep_current();
    // Closing gives the page its input back but not the old movement; otherwise the ball would
    // roll with no finger down.
    EXPECT_EQ(devices->movement_vector(), engine::Vector2());
}

}  // namespace
}  // namespace velmora
