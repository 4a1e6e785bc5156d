// A mesh drawn at the node, with a whole-node material override and per-surface overrides.
#pragma once

#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/visual_instance_3d.h"

namespace engine {

class MeshInstance3D : public VisualInstance3D {
public:
    void set_mesh(std::shared_ptr<Mesh> mesh) { _instance.mesh = std::move(mesh); }
    const std::shared_ptr<Mesh> &get_mesh() const { return _instance.mesh; }

    // Used for every surface when set.
    void set_material_override(std::shared_ptr<Material> material) {
        _instance.material_override = std::move(material);
    }
    const std::shared_ptr<Material> &get_material_override() const {
        return _instance.material_override;
    }
    // Per surface, under the whole-node override; negative indices are ignored.
    void set_surface_override_material(int surface, std::shared_ptr<Material> material);
    std::shared_ptr<Material> get_surface_override_material(int surface) const;
    int get_surface_override_material_count() const;
    // What the surface is drawn with: the overrides, else the mesh's own (null for none).
    std::shared_ptr<Material> get_active_material(int surface) const {
        return _instance.material_for(surface);
    }

    const char *class_name() const override { return "MeshInstance3D"; }
};

}  // namespace engine
