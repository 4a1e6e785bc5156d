// The packaged trampoline scene, built in code: a wooden base on iron coil springs carrying a
// dark sprung mat with a glowing target, its `Platform` top face 0.7 m above the floor.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_trampoline_scene();

}  // namespace velmora
