/*
 * Checks the covered change from one page to another: a request is accepted or refused at once,
 * the cover fades in, the page is swapped, and the cover fades out again. The fixture puts an old
 * page in a window, registers a next page with the shared loader, and records the finished and
 * failed signals in lists. Tests then step frames by hand and look at the cover, the current page
 * and those lists. Failure, pause and keyboard input under the cover are handled in tests of their
 * own.
 */
#include "game/core/scene_transition.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/core/input_event.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/window_root.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

constexpr const char *NEXT_PAGE = "Test/transition_next_page";

// Each page carries one focusable button, which gives the focus and key tests something to act on.
// The name tells the old page from the new one after a swap.
engine::Control *make_page(const char *name) {
    auto *page = new engine::Control();
    page->set_name(name);
    page->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
    auto *button = new engine::Button("Play");
    button->set_name("Play");
    button->set_focus_mode(engine::Control::FocusMode::All);
    button->set_size({200, 60});
    page->add_child(button);
    return page;
}

struct SceneTransitionTest : ::testing::Test {
    // Has to be declared before `t`, since members are initialised in declaration order and `t` is
    // built from this pointer. The unique_ptr made there takes ownership, so the fixture must not
    // delete the window.
    engine::WindowRoot *window = new engine::WindowRoot();
    test::TestTree t{std::unique_ptr<engine::Node>(window)};
    SceneTransition *transition = nullptr;
    engine::Control *old_page = nullptr;
    std::vector<std::string> finished;
    std::vector<std::pair<std::string, std::string>> failed;

    void SetUp() override {
        // The loader is a single shared instance, so the page stays registered until TearDown
        // removes it.
        engine::ResourceLoader::instance().register_scene(NEXT_PAGE,
                                                          [] { return make_page("Next"); });
        transition = new SceneTransition();
        t.root()->add_child(transition);
        t.tree().services().add(transition);
        transition->transition_finished.connect(
            [this](std::string path) { finished.push_back(path); });
        transition->transition_failed.connect([this](std::string path, std::string message) {
            failed.push_back({path, message});
        });
        old_page = make_page("Old");
        ASSERT_EQ(t.tree().change_scene_to_node(old_page), engine::OK);
        // One frame runs here so that each test begins with the old page in place.
        t.step();
    }
    void TearDown() override { engine::ResourceLoader::instance().unregister_scene(NEXT_PAGE); }

    // Steps frames until `done`, letting the background loader finish first so that a loaded
    // machine cannot outrun it.
    ::testing::AssertionResult run_until(const std::function<bool()> &done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            // The condition is tested before each step, so one that already holds costs no frame.
            if (done()) return ::testing::AssertionSuccess();
            engine::ResourceLoader::instance().wait_idle();
            t.step();
        }
        return ::testing::AssertionFailure() << "not reached in " << frames << " frames";
    }
    // Sends a full tap, press and then release, with both key codes set so that a binding on
    // either one matches. Input is dispatched at once, without a frame, so callers can check its
    // effect on the next line.
    void key(int32_t code) {
        for (bool pressed : {true, false}) {
            engine::InputEventKey k;
            k.keycode = k.physical_keycode = code;
            k.pressed = pressed;
            t.tree().dispatch_input(k);
        }
    }
};

TEST_F(SceneTransitionTest, RefusesWhileBusyAndForAMissingPageWithoutShowingAnything) {
    // A page that does not exist is refused by the call itself, before the cover appears. A file
    // that exists but cannot be read is accepted first and fails later, as the broken page test
    // shows.
    EXPECT_EQ(transition->change_scene("Test/no_such_page"), engine::ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(transition->is_busy());
    EXPECT_FALSE(transition->is_visible());

    ASSERT_EQ(transition->change_scene(NEXT_PAGE, "COURSES", "Pick one."), engine::OK);
    EXPECT_EQ(transition->change_scene(NEXT_PAGE), engine::ERR_BUSY);
    // The refused second request leaves no trace: the list still holds one entry although both
    // calls named the same page.
    EXPECT_EQ(transition->requests(), std::vector<std::string>{NEXT_PAGE});
    ASSERT_TRUE(run_until([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<std::string>{NEXT_PAGE});
    EXPECT_TRUE(failed.empty());
}

TEST_F(SceneTransitionTest, SwapsOnlyUnderTheOpaqueCoverAndRevealsTheNewPage) {
    ASSERT_EQ(transition->change_scene(NEXT_PAGE), engine::OK);
    EXPECT_TRUE(transition->is_busy());
    EXPECT_TRUE(transition->is_visible());
    // The cover is already visible but fully transparent, so the fade starts from zero without a
    // jump.
    EXPECT_EQ(transition->cover_opacity(), 0.0f);

    // Even a page that is ready at once waits for the cover's fade-in.
    double covered_for = 0.0;
    // A value no cover can have, so the opacity check below fails if the swap was never observed.
    float opacity_at_swap = -1.0f;
    // Adds up frame time until the current page changes and samples the opacity in that very
    // frame. The five second limit ends the loop if the swap never comes, and the assertion after
    // it reports that.
    while (t.tree().current_scene() == old_page && covered_for < 5.0) {
        engine::ResourceLoader::instance().wait_idle();
        t.step();
        covered_for += test::TestTree::FRAME;
        if (t.tree().current_scene() != old_page) opacity_at_swap = transition->cover_opacity();
    }
    ASSERT_NE(t.tree().current_scene(), old_page);
    EXPECT_EQ(t.tree().current_scene()->name(), "Next");
    EXPECT_GE(covered_for, SceneTransition::FADE_IN_SECONDS);
    EXPECT_GE(opacity_at_swap, 0.999f);
    // The swap is not the end of the transition: it stays busy until the cover has faded out.
    EXPECT_TRUE(transition->is_busy());

    double revealing = 0.0;
    ASSERT_TRUE(run_until([&] {
        revealing += test::TestTree::FRAME;
        return !transition->is_busy();
    }));
    EXPECT_GE(revealing, SceneTransition::FADE_OUT_SECONDS);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_FALSE(transition->is_visible());
    EXPECT_TRUE(transition->requests().empty());
}

TEST_F(SceneTransitionTest, AFailedLoadKeepsTheOldPageUntilBackReturnsTheFocus) {
    const std::string broken = (t.user_dir() / "broken.scn").string();
    // The file exists, so the request is accepted, but its text is not a scene, so the error comes
    // from the load itself.
    std::ofstream(broken) << "not a scene";
    auto *play = dynamic_cast<engine::Control *>(old_page->get_node("Play"));
    ASSERT_NE(play, nullptr);
    play->grab_focus();

    ASSERT_EQ(transition->change_scene(broken), engine::OK);
    ASSERT_TRUE(run_until([&] { return !failed.empty(); }));
    EXPECT_EQ(failed[0].first, broken);
    EXPECT_EQ(failed[0].second, SceneTransition::LOAD_FAILED);
    EXPECT_EQ(transition->status_text(), SceneTransition::LOAD_FAILED);
    EXPECT_TRUE(transition->is_back_shown());
    EXPECT_TRUE(transition->is_busy());
    // A full second passes to show that the error neither clears itself nor lets a swap through;
    // the transition waits for the player.
    t.advance(1.0);
    EXPECT_EQ(t.tree().current_scene(), old_page);
    EXPECT_TRUE(finished.empty());

    key(SDLK_ESCAPE);  // the cancel action goes back, as BACK does
    EXPECT_FALSE(transition->is_busy());
    EXPECT_FALSE(transition->is_visible());
    EXPECT_TRUE(play->has_focus());
    // Going back closes the failed attempt without reporting it a second time.
    EXPECT_EQ(failed.size(), 1u);
}

TEST_F(SceneTransitionTest, RunsToItsEndWhileTheGameIsPaused) {
    t.tree().set_pause(true);
    ASSERT_EQ(transition->change_scene(NEXT_PAGE), engine::OK);
    ASSERT_TRUE(run_until([&] { return !finished.empty(); }));
    EXPECT_EQ(t.tree().current_scene()->name(), "Next");
}

TEST_F(SceneTransitionTest, NoPageTakesInputUnderTheCover) {
    int presses = 0;
    auto *play = dynamic_cast<engine::Button *>(old_page->get_node("Play"));
    play->pressed.connect([&] { ++presses; });
    play->grab_focus();
    key(SDLK_RETURN);
    // Shows that the key does reach the button while nothing covers it. Without this, the
    // unchanged count below would prove nothing.
    ASSERT_EQ(presses, 1);
    ASSERT_EQ(transition->change_scene(NEXT_PAGE), engine::OK);
    // Pressed before any frame has run, when the cover is still transparent: input is blocked from
    // the moment of the request and not from the end of the fade.
    key(SDLK_RETURN);
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace velmora
