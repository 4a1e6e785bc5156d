// Whether a box of space is free of anything that moves: the question a module asks before it
// puts a solid part back where a ball or a movable block might be standing. Static course
// geometry never blocks; only rigid bodies do.
#pragma once

#include <vector>

#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Node;
}

namespace velmora {

class Clearance final {
public:
    static constexpr int MAX_HITS = 64;

    // A box of `size` placed at `at` in the world that serves `context`, tested against the
    // course layer (areas not included), `exclude` left out. True outside a tree.
    static bool box_is_clear(const engine::Node &context, const engine::Vector3 &size,
                             const engine::Transform3D &at,
                             const std::vector<engine::PhysicsBodyId> &exclude);
};

}  // namespace velmora
