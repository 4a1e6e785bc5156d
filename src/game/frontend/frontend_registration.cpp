#include "game/frontend/frontend_registration.h"

#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/frontend/startup_intro_stand_in.h"

namespace velmora {

void register_frontend_resources(engine::ClassDB &classes, engine::ResourceLoader &loader) {
    classes.register_class<StartupIntroStandIn, engine::Control>("StartupIntroStandIn");
    loader.register_scene(StartupIntroStandIn::PATH, [] { return new StartupIntroStandIn(); });
}

}  // namespace velmora
