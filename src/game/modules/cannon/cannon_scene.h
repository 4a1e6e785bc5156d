// The packaged ball cannon, built in code: an iron barrel on a wooden wheeled carriage, a
// charge ring round its breech, and a wooden entrance apron at the rear whose volume takes the
// ball in.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_cannon_scene();

}  // namespace velmora
