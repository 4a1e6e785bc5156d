// What a 3D world shows where nothing is drawn and how it lights and fogs what is: background
// (flat colour or sky), ambient light and depth fog. Colours are sRGB.
#pragma once

#include <memory>

#include "engine/math/color.h"
#include "engine/render/texture.h"

namespace engine {

class Environment {
public:
    enum class Background { ClearColor, Sky };
    enum class SkyMode { Gradient, Panorama };

    Background background_mode = Background::ClearColor;
    Color background_color{0.3f, 0.3f, 0.3f, 1.0f};

    // Gradient sky: above the horizon from horizon to top colour, below from ground horizon to
    // ground bottom colour; the smaller the curve, the narrower the horizon band.
    SkyMode sky_mode = SkyMode::Gradient;
    Color sky_top_color{0.385f, 0.454f, 0.55f, 1.0f};
    Color sky_horizon_color{0.646f, 0.656f, 0.67f, 1.0f};
    Color ground_bottom_color{0.2f, 0.169f, 0.133f, 1.0f};
    Color ground_horizon_color{0.646f, 0.656f, 0.67f, 1.0f};
    float sky_curve = 0.15f;
    float ground_curve = 0.02f;
    // Panorama sky: an equirectangular picture, its centre column straight ahead (-z).
    std::shared_ptr<Texture> sky_panorama;
    float sky_energy = 1.0f;

    Color ambient_light_color{0, 0, 0, 1};
    float ambient_light_energy = 1.0f;

    bool fog_enabled = false;
    Color fog_light_color{0.518f, 0.553f, 0.608f, 1.0f};
    float fog_density = 0.01f;  // exponential: visibility exp(-density * distance)
    float fog_sky_affect = 1.0f;
};

}  // namespace engine
