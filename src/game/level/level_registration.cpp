/*
 * Hands the engine's class database and resource loader to the level classes, which register
 * themselves: both classes first, the runtime's scene last.
 */
#include "game/level/level_registration.h"

#include "game/level/community_level_runtime.h"
#include "game/level/community_object_motion.h"

namespace velmora {

void register_level_resources(engine::ClassDB &classes, engine::ResourceLoader &loader) {
    CommunityObjectMotion::register_class(classes);
    CommunityLevelRuntime::register_class(classes);
    CommunityLevelRuntime::register_scene(loader);
}

}  // namespace velmora
