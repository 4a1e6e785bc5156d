// The light wood colour texture of the shared wood surface: pale early wood with thin amber
// late-wood rings that wander with the grain, fine fibres along it and a few soft figure
// streaks. Every noise wraps at the picture's edges, so the texture tiles without a seam under
// triplanar mapping.
#pragma once

#include "image_writer.h"

namespace velmora::asset_maker {

inline constexpr int WOOD_TEXTURE_SIZE = 1024;

RgbImage paint_wood(int size = WOOD_TEXTURE_SIZE);

}  // namespace velmora::asset_maker
