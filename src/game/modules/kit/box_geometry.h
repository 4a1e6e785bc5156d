// Turns a freely resized block module into box geometry of its world size: the body placed
// top-level with an unscaled transform, a collision box and a visual box of exactly that size,
// and the block's trim (edge protectors, plank joints, cracks, inlays and grips) to match.
// Keeps no state.
#pragma once

#include <memory>

#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {
class CollisionShape3D;
class Material;
class MeshInstance3D;
class Node;
class Node3D;
}  // namespace engine

namespace velmora {

class BoxGeometry final {
public:
    static constexpr float DEFAULT_SIZE = 1.5f;
    static constexpr float MIN_SIZE = 0.08f;

    static engine::Vector3 safe_dimensions(const engine::Vector3 &value);
    static engine::Vector3 world_dimensions(const engine::Node3D &module_root,
                                            const engine::Vector3 &dimensions);
    static engine::Transform3D placement_transform(const engine::Node3D &module_root);
    static engine::Vector3 configure(const engine::Node3D &module_root, engine::Node3D &body,
                                     engine::MeshInstance3D *visual,
                                     engine::CollisionShape3D *collision,
                                     const engine::Vector3 &dimensions);
    // Replaces the parent's children by `BrassProtectors`, `PlankJointsAndCracks` and
    // `IdentificationInlays`, built for `world_size`.
    static void update_straps(engine::Node &parent, const engine::Vector3 &world_size,
                              std::shared_ptr<engine::Material> band, bool breakable = false);
};

}  // namespace velmora
