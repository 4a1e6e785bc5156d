// The packaged linked door scene, built in code: two posts with a header beam, the sliding leaf
// `Panel` with its solid body and status stripes, and the `Safety` sensor over the doorway.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_switch_door_scene();

}  // namespace velmora
