/*
 * Puts the node's environment into whichever world `_link` reports and remembers both, to withdraw
 * it later.
 */
#include "engine/render/world_environment.h"

#include "engine/render/world_3d.h"

namespace engine {

WorldEnvironment::WorldEnvironment() : _link(this, [this](World3D *world) { _apply(world); }) {}

void WorldEnvironment::set_environment(std::shared_ptr<Environment> environment) {
    _environment = std::move(environment);
    // With no world yet, the value waits in `_environment` until the link's callback hands _apply
    // a world.
    if (World3D *world = _link.world()) _apply(world);
}

void WorldEnvironment::_apply(World3D *world) {
    // Leaving a world takes back only what this node put there.
    if (_applied_to && _applied_to != world && _applied_to->get_environment() == _applied)
        _applied_to->set_environment(nullptr);
    _applied_to = world;
    _applied = world ? _environment : nullptr;
    if (world) world->set_environment(_environment);
}

}  // namespace engine
