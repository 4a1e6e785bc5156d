// The platform-service screens on a test tree: an interface viewport of 1280 x 720 to hold
// them, the settings, course progress and leaderboard services beside the bridge of
// ServicesTest, and the device setup host the screens hold back.
#pragma once

#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/services/leaderboard_service.h"
#include "game/setup/device_setup.h"
#include "services_fixture.h"

namespace velmora::test {

class ScreensTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        gui = root()->create_child<engine::GuiViewport>("Gui");
        gui->set_size(engine::Vector2(1280, 720));
        settings = root()->create_child<GameSettings>("GameSettings");
        tree().services().add(settings);
        levels = root()->create_child<LevelManager>("LevelManager");
        tree().services().add(levels);
        setup_host = root()->create_child<DeviceSetup>(DeviceSetup::SERVICE_NAME);
        tree().services().add(setup_host);
    }

    void TearDown() override {
        if (leaderboards) leaderboards->free();
        leaderboards = nullptr;
        ServicesTest::TearDown();
    }

    // A plugin that knows Play Games and leaderboards but has nobody signed in.
    FakeNativeServices &use_signed_out_plugin() {
        FakeNativeServices &fake_plugin = use_plugin();
        fake_plugin.set_answer("is_play_games_configured", true);
        fake_plugin.set_answer("is_player_authenticated", false);
        return fake_plugin;
    }

    // The leaderboard service with boards for every course and the full game.
    LeaderboardService *start_leaderboards(bool with_boards = true) {
        if (with_boards) write_boards();
        leaderboards = new LeaderboardService();
        leaderboards->set_board_files("userdata://addon/services.cfg",
                                      "userdata://addon/leaderboards.json");
        root()->add_child(leaderboards);
        tree().services().add(leaderboards);
        step();
        return leaderboards;
    }

    static void write_boards();

    void press(engine::Button *button) {
        ASSERT_NE(button, nullptr);
        button->pressed.emit();
    }
    void action(const char *name) {
        engine::InputEventAction event;
        event.action = name;
        event.pressed = true;
        tree().dispatch_input(event);
        event.pressed = false;
        tree().dispatch_input(event);
    }
    void cancel() { action(engine::InputMap::UI_CANCEL); }
    engine::Control *focused() const { return gui->focus_owner(); }

    engine::GuiViewport *gui = nullptr;
    GameSettings *settings = nullptr;
    LevelManager *levels = nullptr;
    DeviceSetup *setup_host = nullptr;
    LeaderboardService *leaderboards = nullptr;
};

}  // namespace velmora::test
