// The sky panorama behind the menus: a soft blue vault that warms toward a low afternoon sun,
// sunlit cumulus overhead seen from below, wisps of cirrus high up, and a sea of cloud tops
// below the horizon, as the floating courses would see it. Drawn by casting a ray per pixel onto
// cloud layers of fractal noise, each lit by marching its density toward the sun.
#pragma once

#include "image_writer.h"

namespace velmora::asset_maker {

struct SkyView {
    int width = 2560;
    int height = 1440;
    float drift = 0;  // moves the clouds along the wind, for animated uses of the same sky
    float yaw = 0;    // turns the view about the vertical (radians)
};

RgbImage paint_sky(const SkyView &view);

}  // namespace velmora::asset_maker
