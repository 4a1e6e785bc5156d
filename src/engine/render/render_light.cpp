/*
 * Takes a light out of its world when it is destroyed.
 */
#include "engine/render/render_light.h"

#include "engine/render/world_3d.h"

namespace engine {

RenderLight::~RenderLight() {
    if (_world) _world->remove_light(this);
}

}  // namespace engine
