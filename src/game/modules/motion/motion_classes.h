// Registers the trap motions (`arm1`, `arm2`, `trap_motion`) with the class registry, with their
// authoring properties and the `_apply_motion` operation the object-motion wrapper calls.
#pragma once

namespace engine {
class ClassDB;
}

namespace velmora {

void register_motion_classes(engine::ClassDB &db);

}  // namespace velmora
