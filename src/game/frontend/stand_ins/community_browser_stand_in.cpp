#include "game/frontend/stand_ins/community_browser_stand_in.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "game/core/scene_transition.h"
#include "game/frontend/sky_backdrop.h"

namespace velmora {

CommunityBrowserStandIn::CommunityBrowserStandIn() {
    set_name("CommunityLevelBrowser");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The page may show for a moment between the two covers: the home screen's sky, not a hole.
    auto *sky = new SkyBackdrop("Menu/Assets/menu_oak_sky.jpg");
    sky->set_name("Sky");
    sky->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    add_child(sky);
}

void CommunityBrowserStandIn::_ready() {
    if (auto *transition = services().find<SceneTransition>()) {
        // A refused or failed way home is tried again once the transition is free, so the
        // player who dismisses its failure cover is not left on an empty page.
        transition->transition_failed.connect(this, [this](std::string path, std::string) {
            if (path == HOME_PAGE) _leaving = false;
        });
    }
    set_process(true);
}

void CommunityBrowserStandIn::_process(double) {
    if (!_leaving) _go_home();
}

void CommunityBrowserStandIn::_go_home() {
    auto *transition = services().find<SceneTransition>();
    // The change that brought this page is still fading its cover away: wait for it.
    if (transition && transition->is_busy()) return;
    _leaving = true;
    if (transition) {
        const engine::Error error =
            transition->change_scene(HOME_PAGE, "VELMORA", "Choose your next adventure");
        if (error == engine::OK) return;
        if (error == engine::ERR_BUSY) {
            _leaving = false;
            return;
        }
    }
    if (const engine::Error error = tree()->change_scene_to_file(HOME_PAGE); error != engine::OK)
        engine::log_error("Unable to open the home screen: %s", engine::error_text(error));
}

}  // namespace velmora
