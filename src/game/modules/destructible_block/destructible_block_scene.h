// The packaged destructible block, built in code: a static wooden body with its collision box
// and an empty trim holder, and the sensor that gathers what may hit it. The block sizes all of
// them to the placed object when it enters the tree.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_destructible_block_scene();

}  // namespace velmora
