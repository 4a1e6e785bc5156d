// The digest table of the game's code that makes scenes and behaviours, generated at build time
// from src/game/code_resources.cmake (see cmake/code_digests.cmake).
#pragma once

#include "engine/core/build_identity.h"

namespace velmora {

const engine::CodeDigests &code_digests();

}  // namespace velmora
