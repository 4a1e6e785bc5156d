// The community browser's stand-in: COMMUNITY on the home screen leads through the page
// transition to it and, once that change has finished, straight back to a working home screen.
#include "game/frontend/stand_ins/community_browser_stand_in.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../front_end_game_fixture.h"
#include "engine/ui/label.h"
#include "game/frontend/home/adventure_card.h"
#include "game/frontend/home/start_screen.h"

namespace velmora {
namespace {

class CommunityBrowserStandInTest : public test::FrontEndGameTest {};

TEST_F(CommunityBrowserStandInTest, CommunityLeadsToTheStandInAndBackToAWorkingHomeScreen) {
    std::vector<std::string> finished;
    // The handler captures the local vector by reference and appends each reported path, so both
    // the number and the order of finished changes can be compared at the end.
    transition->transition_finished.connect(
        [&finished](std::string path) { finished.push_back(path); });
    ASSERT_EQ(t.tree().change_scene_to_file(StartScreen::PATH), engine::OK);
    ASSERT_TRUE(settled_on<StartScreen>());
    frame();
    // The weak reference turns null once this page is freed, which lets the wait below tell the
    // returned home screen from the original one.
    engine::WeakRef<StartScreen> first = page<StartScreen>();

    test::PlayerDevice pad(t.tree(), *input, *settings, test::PlayerDevice::Kind::Controller);
    ASSERT_TRUE(first->solo_card()->has_focus());
    pad.tap(engine::InputMap::UI_RIGHT);
    ASSERT_TRUE(first->community_card()->has_focus());
    pad.tap(engine::InputMap::UI_ACCEPT);
    ASSERT_TRUE(first->is_launching());

    bool stand_in_seen = false;
    ASSERT_TRUE(run_until(
        [&] {
            stand_in_seen = stand_in_seen || page<CommunityBrowserStandIn>();
            // Needs the first page gone, a new home screen current and the transition idle; a home
            // screen alone would already match at the start.
            return !first && page<StartScreen>() && !transition->is_busy();
        },
        10.0));
    EXPECT_TRUE(stand_in_seen);
    EXPECT_EQ(finished, (std::vector<std::string>{CommunityBrowserStandIn::PATH,
                                                  CommunityBrowserStandIn::HOME_PAGE}));
    StartScreen *home = page<StartScreen>();
    EXPECT_EQ(home->tagline_label()->text(), "ROLL. EXPLORE. CREATE.");
    ASSERT_TRUE(run_until([&] { return home->solo_card()->has_focus(); }, 0.2));
    EXPECT_FALSE(home->is_blocked());
    EXPECT_FALSE(t.logged(engine::LogLevel::Error));
}

}  // namespace
}  // namespace velmora
