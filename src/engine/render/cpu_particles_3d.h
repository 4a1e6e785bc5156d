// CPU particles as a scene node: a ParticleEmitter advanced every frame, its live particles
// drawn as instances of the particle mesh. With local coordinates the particles move with the
// node; in world coordinates they stay where they were emitted. The visibility box (in the
// node's space) stands for the bounds when set, so a burst is not culled while it spreads.
#pragma once

#include <memory>

#include "engine/core/signal.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/visual_instance_3d.h"

namespace engine {

class CPUParticles3D : public VisualInstance3D {
public:
    // A one-shot burst emitted everything and its last particle died.
    Signal<> finished;

    CPUParticles3D();

    // Amount, lifetime, shape, ranges, colours and the rest of the simulation settings.
    ParticleEmitter &emitter() { return _emitter; }
    const ParticleEmitter &emitter() const { return _emitter; }

    void set_emitting(bool emitting) { _emitter.set_emitting(emitting); }
    bool is_emitting() const { return _emitter.is_emitting(); }
    void restart() { _emitter.restart(); }

    void set_mesh(std::shared_ptr<Mesh> mesh) { _multimesh->set_mesh(std::move(mesh)); }
    const std::shared_ptr<Mesh> &get_mesh() const { return _multimesh->get_mesh(); }
    void set_material_override(std::shared_ptr<Material> material) {
        _instance.material_override = std::move(material);
    }
    void set_visibility_aabb(const AABB &box);
    const AABB &get_visibility_aabb() const { return _visibility_aabb; }

    const MultiMesh &multimesh() const { return *_multimesh; }

    const char *class_name() const override { return "CPUParticles3D"; }

protected:
    void _process(double delta) override;
    Transform3D _instance_transform() const override;

private:
    void _update_bounds();
    ParticleEmitter _emitter;
    std::shared_ptr<MultiMesh> _multimesh;
    AABB _visibility_aabb;
};

}  // namespace engine
