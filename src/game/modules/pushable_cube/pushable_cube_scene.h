// The packaged movable block, built in code: a free rigid body in the movable-block group that
// reports its contacts, with its collision box, wooden box and an empty trim holder. The block
// sizes them to the placed object when it enters the tree.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_pushable_cube_scene();

}  // namespace velmora
