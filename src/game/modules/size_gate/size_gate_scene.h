// The three packaged size gate scenes: each is only the gate's root, which builds its model in
// code; the normal gate's root asks for factor 1.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_size_gate_miniature_scene();
engine::Node *build_size_gate_giant_scene();
engine::Node *build_size_gate_normal_scene();

}  // namespace velmora
