// The packaged teleporter scene, built in code: the portal face in the local x-y plane facing
// +z, its plain frame (which the workshop kit replaces by a carved arch), the solid arch and the
// trigger reaching in front of the face.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_teleporter_scene();

}  // namespace velmora
