/*
 * Registers a RenderLight with the 3D world the node belongs to, and copies the node's transform
 * and visibility into it as they change.
 */
#include "engine/render/directional_light_3d.h"

#include "engine/render/world_3d.h"

namespace engine {

DirectionalLight3D::DirectionalLight3D()
    : _link(this, [this](World3D *world) {
          if (world) {
              // Copied here because _transform_changed skips nodes outside the tree.
              _light.transform = global_transform();
              _light.visible = is_visible_in_tree();
              world->add_light(&_light);
          } else if (World3D *old = _light.world()) {
              old->remove_light(&_light);
          }
      }) {}

void DirectionalLight3D::_transform_changed() {
    if (is_inside_tree()) _light.transform = global_transform();
}

void DirectionalLight3D::_visibility_changed() {
    _light.visible = is_visible_in_tree();
}

}  // namespace engine
