// The packaged pressure switch scene, built in code: a low round plate whose top face lies at
// y = 0.06, its sensor above it and the moving disk with its light.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_pressure_switch_scene();

}  // namespace velmora
