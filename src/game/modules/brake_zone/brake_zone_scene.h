// The packaged full-stop zone, built in code: a square wooden pad with an iron stopping deck, an
// amber ring and hold mark, and two lamps on iron posts beside it.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_brake_zone_scene();

}  // namespace velmora
