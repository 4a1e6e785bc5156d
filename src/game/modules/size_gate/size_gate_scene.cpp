#include "game/modules/size_gate/size_gate_scene.h"

#include "game/modules/size_gate/size_gate.h"

namespace velmora {

namespace {

engine::Node *gate(const char *name, double factor) {
    auto *root = new SizeGate();
    root->set_name(name);
    root->set_target_size(factor);
    return root;
}

}  // namespace

engine::Node *build_size_gate_miniature_scene() {
    return gate("SizeGateMiniature", 0.45);
}

engine::Node *build_size_gate_giant_scene() {
    // The catalog's setting sets it again when the course is built; the scene alone already
    // grows the ball.
    return gate("SizeGateGiant", 2.0);
}

engine::Node *build_size_gate_normal_scene() {
    return gate("SizeGateNormal", 1.0);
}

}  // namespace velmora
