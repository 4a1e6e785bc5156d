// The startup intro's road on a manual clock: the film's end or its 12-second cut, the stop of
// the count in the background, the first-run language and controls steps for the connected
// device, the hand-over through the page transition and its retry every 12 seconds.
#include "game/frontend/intro/startup_intro.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/video_player.h"
#include "game/core/game_registration.h"
#include "game/core/input_manager.h"
#include "game/core/scene_transition.h"
#include "game/frontend/language_picker/language_picker.h"
#include "game/services/android_services.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/device_setup.h"
#include "game/setup/device_setup_overlay.h"
#include "../front_page_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Records every page change asked for and answers with the scripted code.
class RecordingTransition final : public SceneTransition {
public:
    // Unlike a real change, an accepted request has no further effect and is_busy() stays false.
    // Any holding back of repeated requests must therefore come from the intro's own state.
    engine::Error change_scene(const std::string &path, const std::string &title,
                               const std::string &subtitle) override {
        asked.push_back(path + " | " + title + " | " + subtitle);
        return answer;
    }
    bool is_busy() const override { return false; }
    std::vector<std::string> asked;
    engine::Error answer = engine::OK;
};

// Counts the events that reach the end of the input stages unhandled.
class UnhandledProbe final : public engine::Node {
public:
    // Without this switch the node would not be offered unhandled events and the count would stay
    // at 0.
    UnhandledProbe() { set_process_unhandled_input(true); }
    int seen = 0;

protected:
    // Counts events of every type, presses and releases alike, and does not mark them as handled.
    void _unhandled_input(const engine::InputEvent &) override { ++seen; }
};

// Joined with the same " | " separators as the recorder uses, so that one string compares path,
// title and subtitle together.
const std::string HOME_REQUEST =
    "Menu/start_screen | VELMORA | Your next adventure awaits.";

// Runs the intro against an asset folder of its own that holds no film until use_film copies one
// in. What a test adds before start() decides the road: a film, an InputManager, a controller or a
// profile that is already set up.
class StartupIntroTest : public test::FrontPageTest {
protected:
    void SetUp() override {
        FrontPageTest::SetUp();
        register_game_resources();
        // Copied into a string before setenv below, which may invalidate the pointer that getenv
        // returned. The optional also tells a variable that was not set from one that was empty.
        if (const char *previous = std::getenv("VELMORA_ASSETS")) saved_assets = previous;
        assets = user_dir() / "assets";
        fs::create_directories(assets / "Menu/Assets/Intro");
        setenv("VELMORA_ASSETS", assets.c_str(), 1);
        // Has to follow the base SetUp, as it is built on that fixture's tree and input map.
        input = std::make_unique<engine::Input>(tree(), &input_map);
        transition = new RecordingTransition();
        transition->set_name(SceneTransition::SERVICE_NAME);
        tree().services().add(static_cast<SceneTransition *>(transition));
        root()->add_child(transition);
        bridge = new AndroidServices();
        bridge->set_name(AndroidServices::SERVICE_NAME);
        tree().services().add(bridge);
        root()->add_child(bridge);
        probe = new UnhandledProbe();
        root()->add_child(probe);
        root()->move_child(probe, 0);  // last in the reverse order of the input stages
    }
    // The environment belongs to the whole process, so a folder left set here would reach the
    // tests that run afterwards. A variable that was unset before is removed again, not set to an
    // empty text.
    void TearDown() override {
        if (saved_assets)
            setenv("VELMORA_ASSETS", saved_assets->c_str(), 1);
        else
            unsetenv("VELMORA_ASSETS");
        FrontPageTest::TearDown();
    }

    // Call before start(). Whatever the fixture is called, it is copied to the one name under
    // which the intro looks for its film.
    void use_film(const char *fixture) {
        fs::copy_file(fs::path(VELMORA_TEST_FIXTURES) / "film" / fixture,
                      assets / "Menu/Assets/Intro/korvane_intro.ogv",
                      fs::copy_options::overwrite_existing);
    }
    // Tests that leave this out run as a touch device. It must come before start(), because the
    // intro settles its device early.
    void add_input_manager() {
        devices = new InputManager();
        devices->set_name(InputManager::SERVICE_NAME);
        tree().services().add(devices);
        root()->add_child(devices);
    }
    // Completes both first-run steps, so that nothing stands between the end of the film and the
    // home page.
    void returning_player() {
        settings->confirm_language("en");
        settings->complete_controls_onboarding();
    }
    StartupIntro *start() {
        auto *intro = new StartupIntro();
        gui->add_child(intro);
        tree().set_current_scene(intro);
        step();
        return intro;
    }

    fs::path assets;
    std::optional<std::string> saved_assets;
    // Members of this class are destroyed before its base, so the input state goes before the
    // input map it points to.
    std::unique_ptr<engine::Input> input;
    RecordingTransition *transition = nullptr;
    AndroidServices *bridge = nullptr;
    InputManager *devices = nullptr;
    UnhandledProbe *probe = nullptr;
};

TEST_F(StartupIntroTest, AShortFilmLeadsOnAtItsEndToTheOfferAndTheHomePage) {
    use_film("test_film.ogv");  // 2 seconds
    returning_player();
    add_input_manager();
    auto *intro = start();
    ASSERT_TRUE(intro->film()->is_playing());
    EXPECT_EQ(intro->film()->bus(), "SFX");
    advance(1.5);
    EXPECT_TRUE(transition->asked.empty());
    EXPECT_FALSE(bridge->is_advertising_startup_ready());
    // 1.5 + 1.0 = 2.5 seconds, past the film's 2 but far from the 12-second cut, so it is the
    // film's own end that leads on.
    advance(1.0);
    EXPECT_EQ(transition->asked, std::vector<std::string>{HOME_REQUEST});
    EXPECT_TRUE(bridge->is_advertising_startup_ready());
    EXPECT_TRUE(intro->is_film_finished());
    EXPECT_FALSE(intro->film()->is_visible());
    EXPECT_FALSE(intro->language_picker());
    EXPECT_FALSE(intro->controls_setup());
    // Longer than the 12-second retry interval. The request was accepted, so no second one may
    // follow.
    advance(20);
    EXPECT_EQ(transition->asked.size(), 1u);
}

TEST_F(StartupIntroTest, ALongFilmIsCutAfterTwelveSecondsOfForegroundTime) {
    use_film("long_film.ogv");  // 14 seconds
    returning_player();
    auto *intro = start();
    advance(5.0);
    tree().notify_application(engine::NOTIFICATION_APPLICATION_PAUSED);
    const double position = intro->film()->stream_position();
    // A minute in the background, five times the limit. If the count ran on here, the film would
    // be cut long before the player came back.
    advance(60.0);
    EXPECT_TRUE(intro->film()->is_paused());
    EXPECT_NEAR(intro->film()->stream_position(), position, 1e-9);
    EXPECT_NEAR(intro->elapsed(), 5.0, 0.05);
    tree().notify_application(engine::NOTIFICATION_APPLICATION_FOCUS_OUT);  // changes nothing
    tree().notify_application(engine::NOTIFICATION_APPLICATION_RESUMED);
    EXPECT_FALSE(intro->film()->is_paused());
    // 5.0 + 6.8 = 11.8 seconds in the foreground, just short of the cut. The 0.4 below brings it
    // to 12.2, while the film still has more than a second left, so only the cut can have stopped
    // it.
    advance(6.8);
    EXPECT_TRUE(transition->asked.empty());
    EXPECT_TRUE(intro->film()->is_playing());
    advance(0.4);
    EXPECT_EQ(transition->asked, std::vector<std::string>{HOME_REQUEST});
    EXPECT_FALSE(intro->film()->is_playing());
}

TEST_F(StartupIntroTest, TheFilmIsFittedInsideThePageWithItsAspect) {
    use_film("test_film.ogv");  // 64 x 48
    returning_player();
    gui->set_size(engine::Vector2(1280, 720));
    auto *intro = start();
    step();
    EXPECT_EQ(intro->film_size(), engine::Vector2(64, 48));
    // The smaller of the two ratios sets the scale: 1280 / 64 = 20 and 720 / 48 = 15, so the film
    // is 64 * 15 = 960 wide. The spare 320 is split evenly, which puts it at x = 160.
    EXPECT_EQ(intro->film()->size(), engine::Vector2(960, 720));
    EXPECT_EQ(intro->film()->position(), engine::Vector2(160, 0));
    gui->set_size(engine::Vector2(640, 1000));
    step();
    // Now the width limits: 640 / 64 = 10 gives a height of 480, and the spare 520 leaves 260
    // above and below.
    EXPECT_EQ(intro->film()->size(), engine::Vector2(640, 480));
    EXPECT_EQ(intro->film()->position(), engine::Vector2(0, 260));
}

TEST_F(StartupIntroTest, WithoutAFilmTheRoadGoesOnAtOnce) {
    returning_player();
    auto *intro = start();
    step();
    EXPECT_TRUE(intro->is_film_finished());
    EXPECT_EQ(intro->film_size(), StartupIntro::FALLBACK_FILM_SIZE);
    EXPECT_EQ(transition->asked, std::vector<std::string>{HOME_REQUEST});
}

TEST_F(StartupIntroTest, AFreshProfileConfirmsALanguageThenSetsUpTheKeyboard) {
    use_film("test_film.ogv");
    add_input_manager();
    // Present so the test can see that the intro blocks the device setup host while it runs.
    auto *host = new DeviceSetup();
    tree().services().add(host);
    gui->add_child(host);
    auto *intro = start();
    EXPECT_TRUE(host->is_blocked());
    advance(2.5);
    LanguagePicker *picker = intro->language_picker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->is_first_launch());
    // The count stands while the player chooses, and cancel leaves no way out.
    advance(20);
    tap_action(engine::InputMap::UI_CANCEL);
    step();
    ASSERT_EQ(intro->language_picker(), picker);
    EXPECT_TRUE(transition->asked.empty());
    picker->choose_language("fr");
    picker->confirm_selection();
    EXPECT_FALSE(intro->controls_setup()) << "the controls step waits for the end of the frame";
    step();
    auto *sheet = dynamic_cast<DeviceSetupOverlay *>(intro->controls_setup());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->device_type(), "keyboard");
    EXPECT_EQ(settings->language(), "fr");
    // Again well past 12 seconds: the open controls sheet holds the road back, just as the
    // language picker did.
    advance(30);
    EXPECT_TRUE(transition->asked.empty());
    sheet->keep_current();
    ASSERT_TRUE(step_until([&] { return !transition->asked.empty(); }, 120));
    EXPECT_TRUE(settings->controls_onboarding_completed());
    EXPECT_FALSE(intro->controls_setup());
    EXPECT_EQ(transition->asked, std::vector<std::string>{HOME_REQUEST});
}

TEST_F(StartupIntroTest, TheControllerWinsAndASetupDoneBeforeShowsNoScreen) {
    add_input_manager();
    input->add_joypad(0, "Pad");
    settings->confirm_language("en");
    {
        // First run: the language is settled and there is no film, so the controls step opens at
        // once. With both an InputManager and a controller present, the controller is chosen over
        // the keyboard.
        auto *intro = start();
        EXPECT_EQ(intro->startup_control_device(), "controller");
        step();
        auto *sheet = dynamic_cast<DeviceSetupOverlay *>(intro->controls_setup());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->device_type(), "controller");
        input->remove_joypad(0);  // the sheet redraws its line and stays for the controller
        step();
        EXPECT_EQ(intro->controls_setup(), sheet);
        EXPECT_EQ(sheet->device_type(), "controller");
        // The first intro goes away with its sheet unanswered, so the controls step is still due
        // when the second one starts.
        gui->remove_child(intro);
        delete intro;
    }
    input->add_joypad(0, "Pad");
    // Records the setup for this device only; onboarding as a whole stays open, as the next line
    // checks. The second intro finds the controller already set up, shows no sheet and completes
    // onboarding itself.
    settings->complete_device_setup("controller");
    EXPECT_FALSE(settings->controls_onboarding_completed());
    auto *intro = start();
    step();
    EXPECT_FALSE(intro->controls_setup());
    EXPECT_TRUE(settings->controls_onboarding_completed());
    EXPECT_EQ(transition->asked, std::vector<std::string>{HOME_REQUEST});
}

TEST_F(StartupIntroTest, WithoutKeyboardOrControllerTheTouchWizardLeadsHomeWhenPutOff) {
    settings->confirm_language("en");
    auto *intro = start();  // no InputManager: a touch device
    step();
    auto *wizard = dynamic_cast<ControlSetupOverlay *>(intro->controls_setup());
    ASSERT_TRUE(wizard);
    EXPECT_FALSE(wizard->is_replay());
    // Putting the wizard off still counts as completed onboarding, so the player is not held up by
    // it on the way home.
    wizard->skip_setup();
    ASSERT_TRUE(step_until([&] { return !transition->asked.empty(); }, 300));
    EXPECT_TRUE(settings->controls_onboarding_completed());
}

TEST_F(StartupIntroTest, AcceptCancelAndStartDuringTheFilmDoNothing) {
    use_film("test_film.ogv");
    returning_player();
    auto *intro = start();
    tap_action(engine::InputMap::UI_ACCEPT);
    tap_action(engine::InputMap::UI_CANCEL);
    joy_button(StartupIntro::CONTROLLER_START_BUTTON);
    joy_button(StartupIntro::CONTROLLER_START_BUTTON, false);
    // Only the three releases pass on.
    EXPECT_EQ(probe->seen, 3);
    EXPECT_TRUE(intro->film()->is_playing());
    EXPECT_TRUE(transition->asked.empty());
    joy_button(3);  // Y is neither accept nor cancel nor Start
    EXPECT_EQ(probe->seen, 4);
}

TEST_F(StartupIntroTest, AFailedHandOverTriesAgainEveryTwelveSeconds) {
    returning_player();
    transition->answer = engine::ERR_BUSY;
    auto *intro = start();
    step();
    ASSERT_EQ(transition->asked.size(), 1u);
    EXPECT_FALSE(intro->is_leaving());
    // Stops just before the interval ends. The 0.2 that follows makes 12.1 seconds since the first
    // request, and the second one is due.
    advance(11.9);
    EXPECT_EQ(transition->asked.size(), 1u);
    advance(0.2);
    EXPECT_EQ(transition->asked.size(), 2u);
    // Accepted, then failing while loading: the failure arrives through the signal.
    transition->answer = engine::OK;
    advance(12.0);
    ASSERT_EQ(transition->asked.size(), 3u);
    EXPECT_TRUE(intro->is_leaving());
    // An accepted request stops the retries: 30 seconds would have held two more.
    advance(30.0);
    EXPECT_EQ(transition->asked.size(), 3u);
    // The recorder said OK and reports nothing later, so the test sends the failure itself. That
    // ends the leaving state and lets the retry run again, with a fourth request inside 12.1
    // seconds.
    transition->transition_failed.emit(StartupIntro::HOME_SCENE, SceneTransition::LOAD_FAILED);
    EXPECT_FALSE(intro->is_leaving());
    advance(12.1);
    EXPECT_EQ(transition->asked.size(), 4u);
    EXPECT_FALSE(settings->language().empty());
}

}  // namespace
}  // namespace velmora
