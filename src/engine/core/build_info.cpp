/*
 * Returns the asset folder that the build sets through VELMORA_SOURCE_ASSETS.
 */
#include "engine/core/build_info.h"

namespace engine {

const char *source_asset_root() {
    return VELMORA_SOURCE_ASSETS;
}

}  // namespace engine
