/*
 * Each frame the emitter advances, its particles are written into the multimesh that the instance
 * draws, and placement and bounds are refreshed.
 */
#include "engine/render/cpu_particles_3d.h"

namespace engine {

CPUParticles3D::CPUParticles3D() : _multimesh(std::make_shared<MultiMesh>()) {
    _instance.multimesh = _multimesh;
    _instance.cast_shadow = false;
    _multimesh->set_visible_instance_count(0);
    _emitter.finished = [this] { finished.emit(); };
    set_process(true);
}

void CPUParticles3D::set_visibility_aabb(const AABB &box) {
    _visibility_aabb = box;
    _update_bounds();
}

Transform3D CPUParticles3D::_instance_transform() const {
    // World-space particles already carry their global positions, so the node's transform would be
    // applied twice.
    return _emitter.local_coords ? global_transform() : Transform3D();
}

void CPUParticles3D::_update_bounds() {
    // In world coordinates the instance sits at the origin, so the node's box is moved there.
    _instance.custom_aabb = _emitter.local_coords || !is_inside_tree()
                                ? _visibility_aabb
                                : global_transform().xform(_visibility_aabb);
}

void CPUParticles3D::_process(double delta) {
    // Advancing comes before write_to, or the multimesh would show the previous frame's particles.
    _emitter.advance(delta, global_transform());
    _emitter.write_to(*_multimesh);
    _update_placement();
    _update_bounds();
}

}  // namespace engine
