// The packaged fan scene, built in code: an iron drum set flush in the floor with a wooden
// collar, a grille over a four-bladed rotor, and glowing air rings that climb the column.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_fan_scene();

}  // namespace velmora
