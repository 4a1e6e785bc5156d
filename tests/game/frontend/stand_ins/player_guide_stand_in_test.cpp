// The player guide's stand-in as its two callers meet it: the home screen's HOW TO PLAY and the
// settings overlay's GAME GUIDE each open it by path, see it close at once and get the page, and
// the focus, back.
#include "game/frontend/stand_ins/player_guide_stand_in.h"

#include <gtest/gtest.h>

#include "../front_end_game_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/frontend/home/start_screen.h"
#include "game/setup/control_settings_overlay.h"

namespace velmora {
namespace {

class PlayerGuideStandInTest : public test::FrontEndGameTest {
protected:
    StartScreen *open_home() {
        EXPECT_EQ(t.tree().change_scene_to_file(StartScreen::PATH), engine::OK);
        EXPECT_TRUE(settled_on<StartScreen>());
        frame();
        return page<StartScreen>();
    }
};

TEST_F(PlayerGuideStandInTest, HowToPlayOpensTheGuideWhichClosesAtOnceAndGivesTheFocusBack) {
    StartScreen *home = open_home();
    ASSERT_TRUE(home);
    test::PlayerDevice keyboard(t.tree(), *input, *settings, test::PlayerDevice::Kind::Keyboard);
    home->guide_button()->grab_focus();
    keyboard.tap(engine::InputMap::UI_ACCEPT);
    ASSERT_TRUE(home->guide_overlay()) << "the guide opens by its path";
    EXPECT_TRUE(dynamic_cast<PlayerGuideStandIn *>(home->guide_overlay()));
    EXPECT_TRUE(home->is_blocked());
    ASSERT_TRUE(run_until([&] { return !home->guide_overlay() && !home->is_blocked(); }, 0.1));
    ASSERT_TRUE(run_until([&] { return home->guide_button()->has_focus(); }, 0.1));
    EXPECT_EQ(home->tagline_label()->text(), "ROLL. EXPLORE. CREATE.");
    // The page is free again: the next press acts.
    keyboard.tap(engine::InputMap::UI_ACCEPT);
    EXPECT_TRUE(home->guide_overlay());
}

TEST_F(PlayerGuideStandInTest, TheSettingsGuideButtonGetsTheFocusBackWithTheSheetStillOpen) {
    StartScreen *home = open_home();
    ASSERT_TRUE(home);
    home->open_settings();
    auto *overlay = dynamic_cast<ControlSettingsOverlay *>(home->settings_overlay());
    ASSERT_TRUE(overlay);
    t.advance(0.3);
    auto *guide_button = dynamic_cast<engine::Button *>(overlay->find_control("GameGuideButton"));
    ASSERT_TRUE(guide_button);
    guide_button->pressed.emit();
    ASSERT_TRUE(overlay->find_child_of_type<PlayerGuideStandIn>()) << "opened over the sheet";
    ASSERT_TRUE(run_until([&] { return guide_button->has_focus(); }, 0.2));
    EXPECT_FALSE(overlay->find_child_of_type<PlayerGuideStandIn>());
    EXPECT_TRUE(overlay->is_visible());
    EXPECT_TRUE(home->is_settings_open());
}

}  // namespace
}  // namespace velmora
