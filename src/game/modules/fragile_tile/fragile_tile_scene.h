// The packaged fragile tile, built in code: a 4 m square static slab whose top lies at the
// tile's origin, the sensor above it, and its look (planked wood in an iron frame with brass
// corners and a crack pattern whose amber glow the tile drives) under one node that shakes.
#pragma once

namespace engine {
class Node;
}

namespace velmora {

engine::Node *build_fragile_tile_scene();

}  // namespace velmora
