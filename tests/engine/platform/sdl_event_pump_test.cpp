/*
 * Feeds SDL events to the pump and checks what comes out: notifications to the tree, key and
 * action state in Input, and action events reaching a node. Notifications and the release on focus
 * loss take effect inside handle(), while key presses wait in a queue until the tree steps. Most
 * tests pass events straight to handle(); one goes through SDL's own queue to show that a frame
 * polls it.
 */
#include "engine/platform/sdl_event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/test_tree.h"

namespace engine {
namespace {

// Records what reaches an ordinary node in the tree. Only action events are kept, so a plain key
// event leaves no entry in the list.
struct Watcher : Node {
    std::vector<int> notices;
    std::vector<std::pair<std::string, bool>> actions;
    void _ready() override { set_process_unhandled_input(true); }
    void _notification(int what) override {
        // The application and window notices under test lie in this range; lower-numbered ones
        // would upset the exact list comparisons.
        if (what >= 1000) notices.push_back(what);
    }
    void _unhandled_input(const InputEvent &event) override {
        if (auto *a = event.as<InputEventAction>()) actions.push_back({a->action, a->pressed});
    }
};

// The event is zeroed first, so fields a test does not set hold no stray values.
SDL_Event window_event(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event key_event(SDL_Keycode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

class SdlEventPumpTest : public velmora::test::TreeTest {
protected:
    // Members are built in this order, and the pump takes a reference to the input, so the input
    // has to come first.
    Input input{tree()};
    SdlEventPump pump{tree(), input};
    Watcher *watcher = root()->create_child<Watcher>("Watcher");
};

TEST_F(SdlEventPumpTest, ApplicationStateBecomesNotifications) {
    struct Case {
        SDL_Event event;
        int notice;
    };
    SDL_Event background{}, foreground{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    for (auto c : std::initializer_list<Case>{
             {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), NOTIFICATION_APPLICATION_FOCUS_IN},
             {window_event(SDL_WINDOWEVENT_FOCUS_LOST), NOTIFICATION_APPLICATION_FOCUS_OUT},
             {background, NOTIFICATION_APPLICATION_PAUSED},
             {foreground, NOTIFICATION_APPLICATION_RESUMED},
             {window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 720),
              NOTIFICATION_WM_SIZE_CHANGED}}) {
        // Cleared for each case, so the comparison also proves that an event gives exactly one
        // notice.
        watcher->notices.clear();
        pump.handle(c.event);
        EXPECT_EQ(watcher->notices, std::vector<int>{c.notice}) << c.notice;
    }
    // The size comes from the two data fields of the size event handled last in the loop.
    EXPECT_EQ(pump.translator().window_size(), Vector2(1280.0f, 720.0f));
    EXPECT_FALSE(tree().quit_requested());
}

TEST_F(SdlEventPumpTest, CloseRequestQuitsUnlessTheGameTakesOver) {
    pump.set_auto_accept_quit(false);
    pump.handle(window_event(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(watcher->notices, std::vector<int>{NOTIFICATION_WM_CLOSE_REQUEST});
    EXPECT_FALSE(tree().quit_requested());
    pump.set_auto_accept_quit(true);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    pump.handle(quit);
    // The close notice goes out in both modes, for a window close as well as for SDL_QUIT. The
    // setting decides only whether the tree is also asked to quit.
    EXPECT_EQ(watcher->notices.size(), 2u);
    EXPECT_TRUE(tree().quit_requested());
}

TEST_F(SdlEventPumpTest, FocusLossLetsGoOfHeldKeys) {
    pump.handle(key_event(SDLK_LEFT, true));
    step();
    ASSERT_TRUE(input.is_action_pressed(InputMap::UI_LEFT));
    pump.handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    // No step comes between the focus loss and this check: polled state clears at once, while the
    // release event reaches nodes on the next step.
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_LEFT));
    EXPECT_FALSE(input.is_key_pressed(SDLK_LEFT));
    step();
    // Only the release is listed, because the press went in as a key event, which the watcher does
    // not keep.
    EXPECT_EQ(watcher->actions, (std::vector<std::pair<std::string, bool>>{
                                    {InputMap::UI_LEFT, false}}));
}

TEST_F(SdlEventPumpTest, AKeyPressedJustBeforeTheFocusGoesIsNotHeldAfter) {
    // Both in one poll: the press is still queued when the focus goes.
    pump.handle(key_event(SDLK_LEFT, true));
    // The key-up may never come once the focus is gone, so a queued press applied later would
    // leave the key held for good.
    pump.handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    step();
    EXPECT_FALSE(input.is_key_pressed(SDLK_LEFT));
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_LEFT));
    step();
    EXPECT_EQ(watcher->actions,
              (std::vector<std::pair<std::string, bool>>{{InputMap::UI_LEFT, false}}));
}

TEST_F(SdlEventPumpTest, BackButtonIsOnePressAndReleaseOfCancel) {
    velmora::test::FakePlatformScope handheld;
    // Set before any event is handled, since the back key is treated specially only on a handheld.
    handheld.platform.set_feature(FEATURE_ANDROID, true);
    pump.handle(key_event(SDLK_AC_BACK, true));
    pump.handle(key_event(SDLK_AC_BACK, false));
    pump.handle(key_event(SDLK_AC_BACK, true));  // a second request in the same frame
    pump.handle(key_event(SDLK_AC_BACK, false));
    step();
    const std::vector<std::pair<std::string, bool>> once{{InputMap::UI_CANCEL, true},
                                                         {InputMap::UI_CANCEL, false}};
    EXPECT_EQ(watcher->actions, once);
    // Press and release both happen within one frame, so after the step the action already counts
    // as released.
    EXPECT_TRUE(input.is_action_just_released(InputMap::UI_CANCEL));
    EXPECT_FALSE(input.is_key_pressed(SDLK_AC_BACK));
    watcher->actions.clear();
    // There is no key-up this time, yet the full pair is still expected: the key-down alone
    // produces both events.
    pump.handle(key_event(SDLK_AC_BACK, true));  // the next frame's request counts
    step();
    EXPECT_EQ(watcher->actions, once);
}

TEST_F(SdlEventPumpTest, OnTheDesktopTheBackKeyIsAnOrdinaryKey) {
    // A fake with no features set acts as a desktop on whatever machine runs the test.
    velmora::test::FakePlatformScope desktop;
    pump.handle(key_event(SDLK_AC_BACK, true));
    step();
    EXPECT_TRUE(watcher->actions.empty());
    EXPECT_FALSE(input.is_action_pressed(InputMap::UI_CANCEL));
    EXPECT_TRUE(input.is_key_pressed(SDLK_AC_BACK));
}

TEST_F(SdlEventPumpTest, PollsSdlsQueueAtTheStartOfTheFrame) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event down = key_event(SDLK_RETURN, true);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    // The event so far sits only in SDL's queue, and the input learns of it when the next frame
    // polls.
    EXPECT_FALSE(input.is_key_pressed(SDLK_RETURN));
    step();
    EXPECT_TRUE(input.is_key_pressed(SDLK_RETURN));
    EXPECT_TRUE(input.is_action_just_pressed(InputMap::UI_ACCEPT));
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 4711;  // never opened: ignored
    pump.handle(removed);
    EXPECT_TRUE(input.get_connected_joypads().empty());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace engine
