// A multi-mesh (one mesh, many transforms and colours) drawn at the node.
#pragma once

#include <memory>

#include "engine/render/multi_mesh.h"
#include "engine/render/visual_instance_3d.h"

namespace engine {

// Keeps the multi-mesh and the override in the inherited `_instance`. The multi-mesh is held by
// shared pointer, so later changes to its transforms, such as those from
// ParticleEmitter::write_to, reach this node without setting it again.
class MultiMeshInstance3D : public VisualInstance3D {
public:
    void set_multimesh(std::shared_ptr<MultiMesh> multimesh) {
        _instance.multimesh = std::move(multimesh);
    }
    const std::shared_ptr<MultiMesh> &get_multimesh() const { return _instance.multimesh; }
    void set_material_override(std::shared_ptr<Material> material) {
        _instance.material_override = std::move(material);
    }
    const std::shared_ptr<Material> &get_material_override() const {
        return _instance.material_override;
    }

    const char *class_name() const override { return "MultiMeshInstance3D"; }
};

}  // namespace engine
