// The packaged floating text: the root alone, since the module builds its label in code.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_floating_text_scene();

}  // namespace velmora
