/*
 * Builds a ring and a cloud of motes once in _ready, then poses both from the burst's age each
 * frame until it frees itself. Mote positions are worked out afresh from stored starts and
 * velocities, so frame rate adds no drift. Colour is read once in _ready, but cue and direction
 * are read again while posing, so all three should be set before the node enters the tree and left
 * alone after.
 */
#include "game/modules/feedback/special_feedback_burst.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/basis.h"
#include "engine/render/box_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/torus_mesh.h"

namespace velmora {

namespace {

constexpr float RING_INNER = 0.45f;
constexpr float RING_OUTER = 0.48f;
constexpr float MOTE_SPREAD = 0.22f;
const engine::Vector3 MOTE_SIZE(0.035f, 0.065f, 0.035f);

// "door" and "push" are also in hides_motes, so these two cues show no light at all.
bool hides_ring(const std::string &cue) {
    return cue == "door" || cue == "push" || cue == "crack" || cue == "cannon_charge";
}
bool hides_motes(const std::string &cue) {
    return cue == "push" || cue == "door";
}
bool falls(const std::string &cue) {
    return cue == "break" || cue == "crack";
}

}  // namespace

bool SpecialFeedbackBurst::ring_shown() const {
    return _ring && _ring->is_visible();
}

bool SpecialFeedbackBurst::motes_shown() const {
    return _motes && _motes->is_visible();
}

// An index out of range gives the burst's own point. For "break" pointing up, mote 0 starts at
// (0.22, 0, 0) with velocity (0.7, 0.8, 0); at age 0.5 it is at (0.57, 0.225, 0). The fall is not
// turned with the direction, so it stays along the node's -y.
engine::Vector3 SpecialFeedbackBurst::mote_position(int index) const {
    if (index < 0 || index >= mote_count()) return {};
    const float t = static_cast<float>(_age);
    const engine::Vector3 drift =
        falls(cue) ? engine::Vector3(0.0f, -0.7f, 0.0f) : direction * -0.2f;
    return _mote_start[index] + _mote_velocity[index] * t + drift * (t * t);
}

void SpecialFeedbackBurst::_ready() {
    _material = std::make_shared<engine::StandardMaterial>();
    _material->unshaded = true;
    _material->albedo_color = color;
    _material->emission_enabled = true;
    _material->emission = color;
    _material->emission_energy_multiplier = 1.2f;
    _material->transparency = engine::StandardMaterial::Transparency::Alpha;

    // Ring and motes are laid out around +y and turned as a whole to the burst's direction.
    const engine::Basis turn = engine::Basis::rotation_between(engine::Vector3::up(), direction);

    auto torus = std::make_shared<engine::TorusMesh>();
    torus->set_inner_radius(RING_INNER);
    torus->set_outer_radius(RING_OUTER);
    torus->set_rings(32);
    torus->set_ring_segments(4);
    _ring = create_child<engine::MeshInstance3D>("Ring");
    _ring->set_mesh(torus);
    _ring->set_material_override(_material);
    _ring->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    _ring->set_transform(engine::Transform3D(turn, {}));
    _ring->set_visible(!hides_ring(cue));

    const int count = cue == "wind" ? 6 : 12;
    auto box = std::make_shared<engine::BoxMesh>();
    box->set_size(MOTE_SIZE);
    _mote_mesh = std::make_shared<engine::MultiMesh>();
    _mote_mesh->set_mesh(box);
    _mote_mesh->set_instance_count(count);
    _mote_start.clear();
    _mote_velocity.clear();
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / count;
        const engine::Vector3 outward(std::cos(angle), 0.0f, std::sin(angle));
        _mote_start.push_back(turn.xform(outward * MOTE_SPREAD));
        // The cycles of 3 and 4 give twelve motes twelve different pairs of spread and lift. Mote
        // 7 gets 0.83 and 1.4.
        const float spread = 0.7f + 0.13f * static_cast<float>(i % 3);
        const float lift = 0.8f + 0.2f * static_cast<float>(i % 4);
        _mote_velocity.push_back(turn.xform(outward * spread + engine::Vector3::up() * lift));
    }
    _motes = create_child<engine::MultiMeshInstance3D>("Motes");
    _motes->set_multimesh(_mote_mesh);
    _motes->set_material_override(_material);
    _motes->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    _motes->set_visible(!hides_motes(cue));
    // Gives every mote a transform and the ring its starting scale before the first frame step.
    _pose(0.0);
    set_process(true);
}

void SpecialFeedbackBurst::_process(double delta) {
    _age += delta;
    if (_age >= LIFETIME) {
        // Freeing is deferred, so processing stops here to keep the end from running twice.
        set_process(false);
        queue_free();
        return;
    }
    // Fading ends at 0.65 s, but the node stays, fully transparent, until 1 s, along with a sound
    // player attached to it.
    _pose(std::min(_age / FADE_TIME, 1.0));
}

void SpecialFeedbackBurst::_pose(double progress) {
    const float p = static_cast<float>(progress);
    if (_ring) {
        const engine::Basis turn =
            engine::Basis::rotation_between(engine::Vector3::up(), direction);
        // The scale goes from 0.6 to 2.7, taking the ring's outer radius from 0.288 to about 1.3.
        _ring->set_transform(
            engine::Transform3D(turn.scaled(engine::Vector3::one() * (0.6f + 2.1f * p)), {}));
        _ring->set_transparency(p);
    }
    if (_motes) {
        // Squaring lets the motes outlast the ring: at half progress they are 0.25 transparent,
        // the ring 0.5.
        _motes->set_transparency(p * p);
        const float size = std::max(0.01f, 1.0f - 0.8f * p);
        for (int i = 0; i < mote_count(); ++i)
            _mote_mesh->set_instance_transform(
                i, engine::Transform3D(engine::Basis::from_scale(engine::Vector3::one() * size),
                                       mote_position(i)));
    }
}

}  // namespace velmora
