// Ids of GPU-backed resources (meshes, textures, materials): unique in a run, never reused, so
// the renderer's cache never mistakes a new resource for a freed one.
#pragma once

#include <cstdint>

namespace engine {

uint64_t next_render_resource_id();

}  // namespace engine
