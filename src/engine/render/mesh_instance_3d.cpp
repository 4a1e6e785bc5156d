/*
 * Stores per-surface material overrides in the inherited `_instance`, growing the list on demand
 * and reading entries outside it as null.
 */
#include "engine/render/mesh_instance_3d.h"

namespace engine {

void MeshInstance3D::set_surface_override_material(int surface,
                                                   std::shared_ptr<Material> material) {
    if (surface < 0) return;
    auto &list = _instance.surface_override_materials;
    if (surface >= static_cast<int>(list.size())) {
        // A null past the end already reads as null, so clearing never grows the list.
        if (!material) return;
        list.resize(static_cast<size_t>(surface) + 1);
    }
    list[static_cast<size_t>(surface)] = std::move(material);
}

std::shared_ptr<Material> MeshInstance3D::get_surface_override_material(int surface) const {
    const auto &list = _instance.surface_override_materials;
    if (surface < 0 || surface >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(surface)];
}

int MeshInstance3D::get_surface_override_material_count() const {
    // Counts the mesh's surfaces, so it can differ from the stored list's length.
    return _instance.mesh ? _instance.mesh->get_surface_count() : 0;
}

}  // namespace engine
