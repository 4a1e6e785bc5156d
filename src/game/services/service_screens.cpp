/*
 * Connects five service screens to callers that know them by a name or a path. The class table
 * turns a call by name with a list of variants into a typed call on the screen, and the resource
 * loader turns a path into a new screen. A caller such as the settings overlay loads the scene,
 * adds the node to the tree and then calls "open" by name, so registration has to come before the
 * first such load.
 */
#include "game/services/service_screens.h"

#include "engine/core/variant.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/core/privacy_settings.h"
#include "game/services/ad_diagnostics_panel.h"
#include "game/services/leaderboard_overlay.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/play_games_connection_prompt.h"
#include "game/services/privacy_panel.h"

namespace velmora {

namespace {

using engine::VariantArray;

// An argument the caller left out reads as an empty string, so "open_community" with one argument
// passes that text and an empty second one.
std::string text_argument(const VariantArray &args, std::size_t index) {
    return args.size() > index ? args[index].as_string() : std::string();
}

}  // namespace

void register_service_screens() {
    engine::ClassDB &classes = engine::ClassDB::instance();
    classes.register_class<AdDiagnosticsPanel, engine::Node>("AdDiagnosticsPanel")
        .method("close", [](AdDiagnosticsPanel &panel, const VariantArray &) { panel.close(); })
        .signal("closed");
    classes.register_class<LeaderboardOverlay, engine::Node>("LeaderboardOverlay")
        .method("open", [](LeaderboardOverlay &overlay, const VariantArray &) { overlay.open(); })
        .method("close", [](LeaderboardOverlay &overlay, const VariantArray &) { overlay.close(); })
        .signal("closed");
    classes.register_class<PlayGamesConnectionPrompt, engine::Node>("PlayGamesConnectionPrompt")
        .signal("resolved");
    classes.register_class<MapRankingsOverlay, engine::Node>("MapRankingsOverlay")
        .method("open_solo",
                [](MapRankingsOverlay &overlay, const VariantArray &args) {
                    // Without arguments the number falls back to 0 and the text to an empty
                    // string; {3} becomes open_solo(3, "").
                    overlay.open_solo(args.empty() ? 0 : int(args[0].as_int()),
                                      text_argument(args, 1));
                })
        .method("open_community",
                [](MapRankingsOverlay &overlay, const VariantArray &args) {
                    overlay.open_community(text_argument(args, 0), text_argument(args, 1));
                })
        .method("close", [](MapRankingsOverlay &overlay, const VariantArray &) { overlay.close(); })
        .signal("closed");
    classes.register_class<PrivacyPanel, engine::Node>("PrivacyPanel")
        .method("open",
                [](PrivacyPanel &panel, const VariantArray &args) {
                    // A missing argument counts as false. The settings overlay passes false here,
                    // as it sends true just to its control setup screen.
                    panel.open(!args.empty() && args[0].is_truthy());
                })
        .method("close", [](PrivacyPanel &panel, const VariantArray &) { panel.close(); })
        .method("_refresh", [](PrivacyPanel &panel, const VariantArray &) { panel._refresh(); })
        .signal("confirmed")
        .signal("closed");

    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    // Each factory returns a new node whenever it runs, so two screens made from one path share no
    // instance.
    loader.register_scene(AdDiagnosticsPanel::PATH, [] { return new AdDiagnosticsPanel(); });
    loader.register_scene(LeaderboardOverlay::PATH, [] { return new LeaderboardOverlay(); });
    loader.register_scene(PlayGamesConnectionPrompt::PATH,
                          [] { return new PlayGamesConnectionPrompt(); });
    loader.register_scene(MapRankingsOverlay::PATH, [] { return new MapRankingsOverlay(); });
    loader.register_scene(PrivacyPanel::PATH, [] { return new PrivacyPanel(); });
}

// These panels are made directly, without a look-up by resource path, and are not yet in a tree
// when handed over.
void install_privacy_panel_factory(PrivacySettings &privacy) {
    privacy.set_panel_factory([]() -> engine::Node * { return new PrivacyPanel(); });
}

}  // namespace velmora
