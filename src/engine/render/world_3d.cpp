/*
 * Keeps a world's lists in step with the `_world` pointer of each entry, which tells whether and
 * where the entry is listed.
 */
#include "engine/render/world_3d.h"

#include <algorithm>

namespace engine {

World3D::~World3D() {
    for (RenderInstance *i : _instances) i->_world = nullptr;
    for (RenderLight *l : _lights) l->_world = nullptr;
}

void World3D::add_instance(RenderInstance *instance) {
    if (!instance || instance->_world == this) return;
    // Must precede the new assignment: the old world's remove does nothing once `_world` names
    // another world.
    if (instance->_world) instance->_world->remove_instance(instance);
    instance->_world = this;
    _instances.push_back(instance);
}

void World3D::remove_instance(RenderInstance *instance) {
    if (!instance || instance->_world != this) return;
    // The `_world` check above implies the entry is listed, so erase is not handed end().
    _instances.erase(std::find(_instances.begin(), _instances.end(), instance));
    instance->_world = nullptr;
}

void World3D::add_light(RenderLight *light) {
    if (!light || light->_world == this) return;
    if (light->_world) light->_world->remove_light(light);
    light->_world = this;
    _lights.push_back(light);
}

void World3D::remove_light(RenderLight *light) {
    if (!light || light->_world != this) return;
    _lights.erase(std::find(_lights.begin(), _lights.end(), light));
    light->_world = nullptr;
}

}  // namespace engine
