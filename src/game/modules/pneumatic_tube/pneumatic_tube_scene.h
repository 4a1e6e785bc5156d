// The four packaged tube pieces: each is the root alone, with its piece kind set, since a piece
// builds all its geometry from its curve.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_pneumatic_intake_scene();
engine::Node *build_pneumatic_straight_scene();
engine::Node *build_pneumatic_elbow_45_scene();
engine::Node *build_pneumatic_elbow_90_scene();

}  // namespace velmora
