// One drawable thing in a 3D world: a mesh or a multi-mesh at a transform, with material
// overrides, a shadow switch and a transparency. Nodes own one and register it with the world
// of their viewport; tests and tools may drive one directly.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/math/color.h"
#include "engine/math/transform_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"

namespace engine {

class World3D;

class RenderInstance {
public:
    RenderInstance() = default;
    ~RenderInstance();
    RenderInstance(const RenderInstance &) = delete;
    RenderInstance &operator=(const RenderInstance &) = delete;

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<MultiMesh> multimesh;  // drawn instead of mesh when set
    Transform3D transform;
    bool visible = true;
    // Which material a surface uses: the whole-instance override, else the surface override,
    // else the mesh surface's own, else a plain white one.
    std::shared_ptr<Material> material_override;
    std::vector<std::shared_ptr<Material>> surface_override_materials;
    bool cast_shadow = true;
    // 0 is opaque as the material says; above 0 fades the instance and draws it with the
    // transparent surfaces.
    float transparency = 0.0f;
    Color modulate{1, 1, 1, 1};  // multiplies the albedo (particles use it for their colour)
    // Bounds used for culling instead of the mesh's when it has a size (particles, 3D text).
    AABB custom_aabb;
    // Turns the instance to face the camera (keeping position and scale) when drawn: labels.
    bool billboard = false;

    // Bounds of what this instance draws, in its own space and in the world's.
    AABB get_local_aabb() const;
    AABB get_world_aabb() const;
    const std::shared_ptr<Material> &material_for(int surface) const;

    World3D *world() const { return _world; }

private:
    friend class World3D;
    World3D *_world = nullptr;
};

}  // namespace engine
