#include "game/core/game_registration.h"

#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/frontend/frontend_registration.h"

namespace velmora {

void register_game_resources(engine::ClassDB &classes, engine::ResourceLoader &loader) {
    register_frontend_resources(classes, loader);
}

void register_game_resources() {
    static const bool done = [] {
        register_game_resources(engine::ClassDB::instance(), engine::ResourceLoader::instance());
        return true;
    }();
    (void)done;
}

}  // namespace velmora
