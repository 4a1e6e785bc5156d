// Shows one platform-service screen in a real window, as the game would, for a look or a
// screenshot under Xvfb: on the desktop (no native plugin) or with the tests' scriptable plugin
// signed in, with rows and diagnostics; in any interface language.
//
//   velmora_service_screens_preview --screen times|topten|prompt|privacy|diagnostics
//                                   [--fake] [--lang ar] [--seconds 6]
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/json.h"
#include "engine/io/safe_format.h"
#include "engine/resource/resource_loader.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/services/ad_diagnostics_panel.h"
#include "game/services/android_services.h"
#include "game/services/leaderboard_overlay.h"
#include "game/services/leaderboard_service.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/play_games_connection_prompt.h"
#include "game/services/privacy_panel.h"
#include "preview_window.h"
#include "support/fake_native_services.h"
#include "support/fake_platform.h"

namespace {

using engine::Variant;

// An empty command line shows the times screen in English for 8 seconds without the plugin. The
// screen name is not checked during parsing; main does that when it picks the screen.
struct Options {
    std::string screen = "times";
    bool fake = false;
    std::string language = "en";
    double seconds = 8.0;
};

// Gives nullopt for an unknown argument and for an option whose value is missing at the end of the
// line. A repeated option takes its last value.
std::optional<Options> parse(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only asks whether another argument follows, not what it looks like: in "--lang --fake"
        // the language becomes "--fake" and the plugin stays off.
        const bool has_value = i + 1 < argc;
        if (argument == "--screen" && has_value)
            options.screen = argv[++i];
        else if (argument == "--lang" && has_value)
            options.language = argv[++i];
        else if (argument == "--seconds" && has_value)
            options.seconds = std::atof(argv[++i]);
        else if (argument == "--fake")
            options.fake = true;
        else
            return std::nullopt;
    }
    return options;
}

// The plugin signed in as "Ann", with Play Games, leaderboards, a top ten and diagnostics.
void script_plugin(velmora::test::FakeNativeServices &plugin, bool signed_in) {
    plugin.set_answer("is_play_games_configured", true);
    // The same flag sets this answer, the player id and the identity snapshot, so the three cannot
    // contradict each other.
    plugin.set_answer("is_player_authenticated", signed_in);
    plugin.set_answer("get_player_id", signed_in ? "player-ann" : "");
    plugin.set_answer("is_privacy_options_required", true);
    plugin.set_answer("get_player_identity_snapshot",
                      engine::canonical_json({{"authenticated", signed_in},
                                              {"configured", true},
                                              {"display_name", "Ann"},
                                              {"player_id", signed_in ? "player-ann" : ""}}));
    // The rows cover awkward layouts: a very long name, right-to-left text, a rank of 0 and a time
    // above one hour, where 3723004 ms is 1 h 2 min 3.004 s.
    const std::string rows =
        R"([{"rank":1,"player_name":"Mirela Kovač","milliseconds":71234},)"
        R"({"rank":2,"player_name":"Ann","milliseconds":73890},)"
        R"({"rank":3,"player_name":"سارة الحربي","milliseconds":74002},)"
        R"({"rank":4,"player_name":"Tobias Lindqvist-Ekström the Unstoppable Roller","milliseconds":79950},)"
        R"({"rank":0,"player_name":"Kenji","milliseconds":81200},)"
        R"({"rank":6,"player_name":"Oluwaseun","milliseconds":3723004}])";
    // The rows are captured by value because the handler runs after this function has returned.
    // The request's second argument is handed back first in the result, and the result follows 20
    // frames later, not within the call.
    plugin.on_call("request_leaderboard_top", [&plugin, rows](const auto &args) {
        plugin.emit_after_frames("leaderboard_top_result",
                                 {args.at(1), Variant(true), Variant(rows), Variant("")}, 20);
        return Variant();
    });
    // A mix of states at once: a rewarded ad that is cached but no longer fresh, an interstitial
    // still loading, a banner requested with an invalid placement, and a consent error that blocks
    // ads.
    plugin.set_answer(
        "get_ad_diagnostics",
        engine::canonical_json(
            {{"configured", {{"rewarded", true}, {"interstitial", true}, {"banner", true}}},
             {"blocked_reason", "consent_required"},
             {"app", {{"version_name", "1.0.0"}, {"version_code", 12}}},
             {"consent",
              {{"can_request_ads", false},
               {"last_error",
                {{"message", "Consent form unavailable"}, {"code", 3}, {"domain", "UMP"}}}}},
             {"sdk", {{"initializing", true}}},
             {"rewarded", {{"cached", true}, {"fresh", false}, {"load_attempts", 2}}},
             {"interstitial", {{"loading", true}, {"load_attempts", 1}}},
             {"banner", {{"enabled", true}, {"requested", true}, {"placement_valid", false}}}}));
}

// A quiet page behind the screen, as the start screen would be.
class PreviewPage final : public engine::Control {
public:
    // Fills the whole window, so a screen added as its child has the full area for its layout.
    PreviewPage() { set_anchors_and_offsets_preset(PRESET_FULL_RECT); }
};

}  // namespace

// Returns 2 for bad arguments or an unknown screen, 1 when no window opens and 0 after a normal
// run. The order of the set-up matters: platform, window, plugin, game, then the data, and the
// chosen screen last.
int main(int argc, char **argv) {
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr,
                     "velmora_service_screens_preview --screen times|topten|prompt|privacy|"
                     "diagnostics [--fake] [--lang CODE] [--seconds N]\n");
        return 2;
    }
    const Options options = *parsed;

    // The handheld platform is in place before the window's tree, whose pages ask it.
    std::optional<velmora::test::FakePlatformScope> fake;
    // The scope is declared before the window and therefore destroyed after it, so the tree is
    // also taken down with the fake platform in place. Without --fake it stays empty.
    if (options.fake) {
        fake.emplace();
        fake->platform.set_feature(engine::FEATURE_ANDROID, true);
    }
    auto window = velmora::PreviewWindow::open({.title = "Velmora"});
    if (!window) return 1;
    engine::SceneTree &tree = window->tree();

    std::unique_ptr<velmora::test::FakeNativeServices> plugin;
    if (options.fake) {
        // The plugin needs the tree and so comes after the window, but it is registered before
        // start_game, so code that looks for it during the start finds it.
        plugin = std::make_unique<velmora::test::FakeNativeServices>(tree);
        // The prompt needs a signed-out player: for one already signed in, the offer answers true
        // at once and no card appears.
        script_plugin(*plugin, options.screen != "prompt");
        fake->platform.register_singleton(velmora::test::FakeNativeServices::NAME, plugin.get());
    }
    window->start_game();
    if (options.fake) {
        // The boards a services add-on would package, for every course and the full game.
        engine::make_folder("userdata://addon");
        engine::ConfigFile boards;
        boards.set_value("leaderboards", "full_game", "board-full");
        // The keys are padded to two digits and the board names are not: level 3 is stored as
        // "level_03" with the value "board-3".
        for (int level = 1; level <= 37; ++level)
            boards.set_value("leaderboards", engine::safe_format("level_%02d", {level}),
                             "board-" + std::to_string(level));
        boards.save("userdata://addon/services.cfg");
        // The service made by start_game goes first, so that its replacement is the only one
        // registered.
        if (auto *old = tree.services().find<velmora::LeaderboardService>())
            old->free();
        auto *leaderboards = new velmora::LeaderboardService();
        leaderboards->set_name(velmora::LeaderboardService::SERVICE_NAME);
        // Set before the node joins the tree, so anything it does on entering already sees these
        // files.
        leaderboards->set_board_files("userdata://addon/services.cfg",
                                      "userdata://addon/none.json");
        tree.services().add(leaderboards);
        tree.root()->add_child(leaderboards);
    }
    auto *settings = tree.services().find<velmora::GameSettings>();
    // Set before the page and the screen are made, so their texts are in the chosen language from
    // the start.
    if (settings) settings->set_language(options.language, false);
    if (auto *levels = tree.services().find<velmora::LevelManager>();
        levels && options.fake) {
        // Gives levels 1 to 14 rising times, from 41.0 + 3.7 = 44.7 up to 41.0 + 51.8 = 92.8, and
        // leaves the later levels untouched.
        for (int level = 1; level <= 14; ++level) levels->complete_level(level, 41.0 + level * 3.7);
    }

    auto *page = new PreviewPage();
    tree.change_scene_to_node(page);
    // One frame runs with the page as the current scene before a screen is put on it.
    tree.run_frame();

    if (options.screen == "times") {
        auto *overlay = new velmora::LeaderboardOverlay();
        page->add_child(overlay);
        overlay->open();
    } else if (options.screen == "topten") {
        auto *overlay = new velmora::MapRankingsOverlay();
        page->add_child(overlay);
        // Level 3 is among the 37 boards written above, so with --fake this screen has a board to
        // ask for.
        overlay->open_solo(3, velmora::LevelManager::level_title(3));
    } else if (options.screen == "prompt") {
        // The offer creates and shows the card itself, so nothing is added to the page here. The
        // returned task is dropped, as the preview has no use for the answer.
        velmora::PlayGamesConnectionPrompt::offer(*page, "rankings");
    } else if (options.screen == "privacy") {
        auto *panel = new velmora::PrivacyPanel();
        page->add_child(panel);
        panel->open(false);
    } else if (options.screen == "diagnostics") {
        page->add_child(new velmora::AdDiagnosticsPanel());
    } else {
        std::fprintf(stderr, "Unknown screen %s\n", options.screen.c_str());
        return 2;
    }

    window->run({.seconds = options.seconds});
    return 0;
}
