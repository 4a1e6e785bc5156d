// The packaged accelerator scene, built in code: a low wooden strip with a dark iron deck, brass
// side rails and five rows of glowing chevrons pointing along -z.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_accelerator_scene();

}  // namespace velmora
