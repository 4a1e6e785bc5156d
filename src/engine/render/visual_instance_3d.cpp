/*
 * Mirrors a node's placement, visibility, shadow and transparency settings into a render instance,
 * which the world link adds to a world or takes out of it.
 */
#include "engine/render/visual_instance_3d.h"

#include <algorithm>

#include "engine/render/world_3d.h"

namespace engine {

VisualInstance3D::VisualInstance3D()
    : _link(this, [this](World3D *world) {
          if (world) {
              // Refreshed before the instance is added, because _transform_changed skips updates
              // while the node is outside a tree.
              _instance.transform = _instance_transform();
              _instance.visible = is_visible_in_tree();
              world->add_instance(&_instance);
          } else if (World3D *old = _instance.world()) {
              old->remove_instance(&_instance);
          }
      }) {}

void VisualInstance3D::set_cast_shadows_setting(ShadowCasting setting) {
    _instance.cast_shadow = setting == ShadowCasting::On;
}

void VisualInstance3D::set_transparency(float transparency) {
    _instance.transparency = std::clamp(transparency, 0.0f, 1.0f);
}

void VisualInstance3D::_transform_changed() {
    if (is_inside_tree()) _update_placement();
}

void VisualInstance3D::_visibility_changed() {
    _instance.visible = is_visible_in_tree();
}

}  // namespace engine
