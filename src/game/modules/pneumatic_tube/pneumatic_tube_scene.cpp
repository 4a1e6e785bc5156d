/*
 * Builds the four tube scenes through one helper; they differ only in root name and piece kind.
 */
#include "game/modules/pneumatic_tube/pneumatic_tube_scene.h"

#include "game/modules/pneumatic_tube/pneumatic_tube.h"

namespace velmora {

namespace {

// Name and kind are set before the piece has a parent. The root is returned without one, so the
// caller decides where it goes.
engine::Node *piece(const char *name, int kind) {
    auto *root = new PneumaticTube();
    root->set_name(name);
    root->set_piece_type(kind);
    return root;
}

}  // namespace

engine::Node *build_pneumatic_intake_scene() {
    return piece("PneumaticIntake", PneumaticTube::INTAKE);
}

engine::Node *build_pneumatic_straight_scene() {
    return piece("PneumaticStraight", PneumaticTube::STRAIGHT);
}

engine::Node *build_pneumatic_elbow_45_scene() {
    return piece("PneumaticElbow45", PneumaticTube::ELBOW_45);
}

engine::Node *build_pneumatic_elbow_90_scene() {
    return piece("PneumaticElbow90", PneumaticTube::ELBOW_90);
}

}  // namespace velmora
