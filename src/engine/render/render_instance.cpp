/*
 * Works out the bounds and the material of a drawable instance, and takes the instance out of its
 * world when it is destroyed.
 */
#include "engine/render/render_instance.h"

#include "engine/render/world_3d.h"

namespace engine {

RenderInstance::~RenderInstance() {
    if (_world) _world->remove_instance(this);
}

AABB RenderInstance::get_local_aabb() const {
    if (custom_aabb.has_surface()) return custom_aabb;
    if (multimesh) return multimesh->get_aabb();
    if (mesh) return mesh->get_aabb();
    return AABB();
}

AABB RenderInstance::get_world_aabb() const {
    return transform.xform(get_local_aabb());
}

// Returns a reference, so the fallback is a static null pointer that outlives the call. An empty
// slot in the surface overrides falls through to the mesh's own material, and an index past the
// end of that list does too.
const std::shared_ptr<Material> &RenderInstance::material_for(int surface) const {
    static const std::shared_ptr<Material> none;
    if (material_override) return material_override;
    if (surface >= 0 && surface < static_cast<int>(surface_override_materials.size()) &&
        surface_override_materials[surface])
        return surface_override_materials[surface];
    const Mesh *m = multimesh ? multimesh->get_mesh().get() : mesh.get();
    if (m)
        if (const MeshSurface *s = m->surface(surface))
            if (s->material) return s->material;
    return none;
}

}  // namespace engine
