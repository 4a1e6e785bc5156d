/*
 * Collects the registration calls of the game's subsystems into one entry point. The version with
 * arguments fills the registries it is given; the one without fills the process-wide ones once and
 * adds the code digests and the setup and service screens.
 */
#include "game/core/game_registration.h"

#include "engine/core/build_identity.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/core/code_digests.h"
#include "game/frontend/frontend_registration.h"
#include "game/level/level_registration.h"
#include "game/modules/module_registry.h"
#include "game/play/loading_overlay.h"
#include "game/play/play_scenes.h"
#include "game/play/results/level_complete_overlay.h"
#include "game/services/service_screens.h"
#include "game/setup/setup_scenes.h"

namespace velmora {

// Has no guard of its own against repeated calls; the once-only rule is kept by the version
// without arguments.
void register_game_resources(engine::ClassDB &classes, engine::ResourceLoader &loader) {
    register_frontend_resources(classes, loader);
    PlayScenes::register_classes(classes);
    PlayScenes::register_scenes(loader);
    ModuleRegistry::install(classes, loader);
    register_level_resources(classes, loader);
    classes.register_class<LoadingOverlay, engine::CanvasLayer>("LoadingOverlay");
    loader.register_scene(LoadingOverlay::PATH, [] { return new LoadingOverlay(); });
    classes.register_class<LevelCompleteOverlay, engine::CanvasLayer>("LevelCompleteOverlay");
    loader.register_scene(LevelCompleteOverlay::PATH, [] { return new LevelCompleteOverlay(); });
}

void register_game_resources() {
    // The initializer of a local static runs once, even when several threads arrive together, so
    // later calls skip the whole block.
    static const bool done = [] {
        // Before anything made in code is prepared or compared: the identity of that code.
        engine::install_code_digests(code_digests());
        register_game_resources(engine::ClassDB::instance(), engine::ResourceLoader::instance());
        // The setup screens register into the process-wide registries only.
        register_setup_scenes();
        register_service_screens();
        return true;
    }();
    (void)done;
}

}  // namespace velmora
