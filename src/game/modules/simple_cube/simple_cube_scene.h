// The packaged wooden block, built in code: a plain solid block of planked wood with iron edge
// protectors, no behaviour and no settings. Creators resize it by the object scale, which its
// static body and look follow as they are.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_simple_cube_scene();

}  // namespace velmora
