// A directional light as the renderer sees it: it shines along the transform's -z axis. The
// first visible light with shadows on gets the world's one shadow map.
#pragma once

#include "engine/math/color.h"
#include "engine/math/transform_3d.h"

namespace engine {

class World3D;

class RenderLight {
public:
    RenderLight() = default;
    ~RenderLight();
    RenderLight(const RenderLight &) = delete;
    RenderLight &operator=(const RenderLight &) = delete;

    Transform3D transform;
    Color color{1, 1, 1, 1};
    float energy = 1.0f;
    bool visible = true;
    bool shadow_enabled = false;
    float shadow_max_distance = 100.0f;  // the shadow map covers the view up to this distance
    float shadow_bias = 0.03f;

    World3D *world() const { return _world; }

private:
    friend class World3D;
    World3D *_world = nullptr;
};

}  // namespace engine
