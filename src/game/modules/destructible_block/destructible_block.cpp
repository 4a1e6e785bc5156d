/*
 * Tracks balls and pushable blocks near the block and shatters it when one strikes hard enough.
 * The candidate sensor fills `_tracked`, and each physics step tests those bodies against their
 * velocity from the step before; a hit hides the block, disables its collision and throws out
 * eight fragments. The frame update runs apart from this: it refits the geometry when the object
 * is moved or resized and animates the fragments, so it keeps working after the break. `_broken`
 * and the preview mode together decide whether the sensor and the physics step run.
 */
#include "game/modules/destructible_block/destructible_block.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

// The lower limit of 1 is not applied here but in _hits_hard_enough(), so break_speed() can return
// a smaller value than the one in force.
void DestructibleBlock::set_break_speed(double value) {
    _break_speed = std::isfinite(value) ? value : DEFAULT_BREAK_SPEED;
}

void DestructibleBlock::set_dimensions(const engine::Vector3 &value) {
    _dimensions = BoxGeometry::safe_dimensions(value);
}

bool DestructibleBlock::is_tracking(const engine::Node *body) const {
    return body && _tracked.contains(body->id());
}

bool DestructibleBlock::set_setting(std::string_view key, const engine::Variant &value) {
    // Whole numbers are accepted too, so a stored 4 works as well as 4.0.
    if (key != "break_speed" || (!value.is<double>() && !value.is<std::int64_t>())) return false;
    set_break_speed(value.as_real());
    return true;
}

engine::Variant DestructibleBlock::get_setting(std::string_view key) const {
    return key == "break_speed" ? engine::Variant(_break_speed) : engine::Variant();
}

void DestructibleBlock::_ready() {
    _body = get_node<engine::StaticBody3D>("Body");
    _visual = get_node<engine::Node3D>("Body/Visual");
    _wood = get_node<engine::MeshInstance3D>("Body/Visual/Wood");
    _bands = get_node<engine::Node3D>("Body/Visual/Bands");
    _candidates = get_node<engine::Area3D>("Candidates");
    if (_body) _collision = _body->find_child_of_type<engine::CollisionShape3D>(false);
    if (_candidates)
        _candidate_shape = _candidates->find_child_of_type<engine::CollisionShape3D>(false);
    _band = WorkshopVisuals::packaged(BAND_MATERIAL,
                                      WorkshopVisuals::material(WorkshopVisuals::BRASS, 0.8f));
    if (_candidates) {
        _candidates->body_entered.connect(this, &DestructibleBlock::_on_body_entered);
        _candidates->body_exited.connect(this, &DestructibleBlock::_on_body_exited);
    }
    // Forced, because the geometry has to be fitted once even though nothing has changed yet.
    _refresh_geometry(true);
    set_process(true);
    finish_setup();
    // Set last, so a mode change applied during setup only switches the block on and does not run
    // a full reset or emit `restored`.
    _initialised = true;
}

void DestructibleBlock::_apply_mode() {
    // A preview change after setup starts the block over; the first one only switches it on.
    if (_initialised)
        reset_state();
    else
        _apply_live();
}

void DestructibleBlock::_apply_live() {
    const bool live = !is_preview() && !_broken;
    _monitor_later(_candidates, live);
    set_physics_process(live);
}

void DestructibleBlock::reset_state() {
    // Cleared before _apply_live() below, which reads it; otherwise the sensor and the physics
    // step would stay off.
    _broken = false;
    _tracked.clear();
    _clear_fragments();
    // Before setup only the plain state is reset: the nodes are not ready to be changed and
    // `restored` is not emitted.
    if (!is_set_up()) return;
    _set_collision_later(true);
    if (_visual) _visual->show();
    _refresh_geometry(true);
    _apply_live();
    restored.emit();
}

void DestructibleBlock::_on_body_entered(engine::Node3D *body) {
    if (is_preview() || _broken) return;
    auto *rigid = dynamic_cast<engine::RigidBody3D *>(body);
    if (!rigid ||
        (!rigid->is_in_group(ModuleBall::PLAYER_GROUP) && !rigid->is_in_group(PUSHABLE_GROUP)))
        return;
    // The entry velocity serves as the first "before" sample, so a body that strikes on the very
    // next step can already be judged. At 20 m/s the 1 m sensor margin is crossed in 0.05 s.
    _tracked[rigid->id()] = {engine::WeakRef<engine::RigidBody3D>(rigid), rigid->linear_velocity()};
}

void DestructibleBlock::_on_body_exited(engine::Node3D *body) {
    if (body) _tracked.erase(body->id());
}

void DestructibleBlock::_physics_process(double) {
    for (auto it = _tracked.begin(); it != _tracked.end();) {
        engine::RigidBody3D *body = it->second.body.get();
        if (ModuleBall::is_gone(body)) {
            it = _tracked.erase(it);
            continue;
        }
        // Frozen, non-finite or terminal bodies cannot break the block, but they stay tracked and
        // sampled, so they count again once they recover.
        const bool live = !body->is_freeze_enabled() &&
                          ModuleBall::is_finite(body->linear_velocity()) &&
                          !ModuleBall::is_terminal(*body);
        if (live && _hits_hard_enough(*body, it->second.velocity)) {
            _break(*body);
            // Must leave the loop at once: _break() clears `_tracked`, which invalidates `it`.
            return;
        }
        // Sampled after the test, because by the time a contact is reported the collision has
        // already changed the body's velocity. The test needs the speed it arrived with.
        it->second.velocity = body->linear_velocity();
        ++it;
    }
}

// One contact with this block is enough, and the larger of the two measures decides; they are not
// added. With a threshold of 4, a body arriving at (0, -5, 0) on a top face with normal (0, 1, 0)
// has an inward speed of 5 and breaks it, while one sliding at (5, 0, 0) scores 0.
bool DestructibleBlock::_hits_hard_enough(const engine::RigidBody3D &body,
                                          const engine::Vector3 &before) const {
    if (!_body) return false;
    const double threshold = std::max(MIN_BREAK_SPEED, _break_speed);
    const double mass = std::max(static_cast<double>(body.mass()), 0.01);
    const engine::PhysicsDirectBodyState3D state = body.get_direct_state();
    for (const engine::PhysicsContact &contact : state.get_contacts()) {
        if (contact.collider != _body->get_rid()) continue;
        // The normal points from the block toward the body: moving into the block is negative.
        const double inward = std::max(0.0, -static_cast<double>(before.dot(contact.normal)));
        // Impulse over mass is the change of speed the blow caused: 12 N·s on a 2 kg body gives 6
        // m/s. The mass floor of 0.01 above prevents division by zero.
        const double impulse = static_cast<double>(contact.impulse.length()) / mass;
        if (std::max(inward, impulse) >= threshold) return true;
    }
    return false;
}

// `_broken` is set first because _apply_live() reads it to stop the sensor and the physics step.
// The signal comes last, so a listener finds the block fully broken and may call reset_state(),
// which also removes the new fragments.
void DestructibleBlock::_break(engine::RigidBody3D &body) {
    _broken = true;
    _set_collision_later(false);
    if (_visual) _visual->hide();
    _tracked.clear();
    _apply_live();
    _spawn_fragments();
    const engine::Vector3 at = _body ? _body->global_position() : global_position();
    SpecialFeedback::play(this, "break", at, engine::Vector3::up());
    broken.emit(&body);
}

void DestructibleBlock::_set_collision_later(bool enabled) {
    if (!_collision) return;
    engine::WeakRef<engine::CollisionShape3D> shape(_collision);
    // Deferred because a break is decided during the physics step, when shapes should not be
    // switched. The weak reference covers a shape freed before the call runs.
    call_deferred([shape, enabled] {
        if (engine::CollisionShape3D *collision = shape.get()) collision->set_disabled(!enabled);
    });
}

void DestructibleBlock::_spawn_fragments() {
    _clear_fragments();
    const engine::Transform3D block =
        _body ? _body->global_transform() : BoxGeometry::placement_transform(*this);
    _fragment_turn = block.basis;
    _fragment_age = 0.0;
    std::shared_ptr<engine::Material> surface =
        _wood ? _wood->get_material_override() : WorkshopVisuals::wood();
    auto shape = std::make_shared<engine::BoxMesh>();
    // Pieces are 0.45 of the block on each axis with centres a quarter of its size from the
    // middle. For a 1.5 block that is 0.675 wide at ±0.375, leaving gaps of 0.075 so the pieces
    // start apart.
    shape->set_size(_world_size * 0.45f);
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) {
                auto *piece = create_child<engine::MeshInstance3D>("Fragment");
                piece->set_mesh(shape);
                piece->set_material_override(surface);
                // Detached from the parent's transform, so moving or scaling the object does not
                // drag the flying pieces along.
                piece->set_as_top_level(true);
                const engine::Vector3 octant =
                    engine::Vector3(x * _world_size.x, y * _world_size.y, z * _world_size.z) *
                    0.25f;
                piece->set_global_transform({block.basis, block.xform(octant)});
                // In the block's own axes each piece leaves at ±2 sideways and 1.7 or 3.7 upward,
                // the upper four faster. A tilted block throws them along its tilt, while gravity
                // later pulls along world y.
                _fragments.push_back({engine::WeakRef<engine::MeshInstance3D>(piece),
                                      block.basis.xform({2 * x, 2.7f + y, 2 * z})});
            }
}

void DestructibleBlock::_update_fragments(double delta) {
    if (_fragments.empty()) return;
    _fragment_age += delta;
    if (_fragment_age >= FRAGMENT_LIFE) {
        _clear_fragments();
        return;
    }
    const float dt = static_cast<float>(delta);
    // Full size until age 0.85, then a linear shrink: at age 1.1 the scale is (1.35 - 1.1) / 0.5 =
    // 0.5. The floor of 0.001 keeps the basis from collapsing to zero.
    const float scale = static_cast<float>(
        std::clamp((FRAGMENT_LIFE - _fragment_age) / FRAGMENT_SHRINK, 0.001, 1.0));
    const engine::Vector3 axis = engine::Vector3(0.7f, 0.4f, 0.6f).normalized();
    // Computed from the starting rotation and the total age, not added up frame by frame, so
    // rounding errors do not build up.
    const engine::Basis turn =
        _fragment_turn.rotated_local(axis, FRAGMENT_SPIN * static_cast<float>(_fragment_age));
    const engine::Basis shaped = turn * engine::Basis::from_scale({scale, scale, scale});
    for (Fragment &fragment : _fragments) {
        engine::MeshInstance3D *piece = fragment.mesh.get();
        if (!piece) continue;
        fragment.velocity.y -= GRAVITY * dt;
        const engine::Vector3 at = piece->global_position() + fragment.velocity * dt;
        piece->set_global_transform({shaped, at});
    }
}

void DestructibleBlock::_clear_fragments() {
    for (Fragment &fragment : _fragments)
        if (engine::MeshInstance3D *piece = fragment.mesh.get()) piece->queue_free();
    _fragments.clear();
    _fragment_age = 0.0;
}

void DestructibleBlock::_process(double delta) {
    _refresh_geometry(false);
    _update_fragments(delta);
}

void DestructibleBlock::_refresh_geometry(bool forced) {
    if (!is_inside_tree() || !_body) return;
    const engine::Transform3D placement = global_transform();
    // An unusable placement is skipped without being recorded, so the last good geometry stays in
    // place.
    if (!ModuleBall::is_finite(placement) || ModuleBall::is_degenerate(placement.basis)) return;
    if (!forced && _placed && placement.is_equal_approx(_last_placement) &&
        _dimensions.is_equal_approx(_last_dimensions))
        return;
    _placed = true;
    _last_placement = placement;
    _last_dimensions = _dimensions;
    // The sensor, the straps and the fragments all take their size from this result, so it has to
    // come before them.
    _world_size = BoxGeometry::configure(*this, *_body, _wood, _collision, _dimensions);
    if (_candidates) {
        // Top level, so the object's scale is not applied a second time to a box already measured
        // in world units.
        _candidates->set_as_top_level(true);
        _candidates->set_global_transform(_body->global_transform());
        if (_candidate_shape) {
            auto box = std::make_shared<engine::BoxShape3D>();
            // Doubled because the margin applies on both sides: a 1.5 block gets a 3.5 sensor.
            const float reach = 2 * SENSOR_REACH;
            box->set_size(_world_size + engine::Vector3(reach, reach, reach));
            _candidate_shape->set_transform({});
            _candidate_shape->set_shape(box);
        }
    }
    if (_bands) BoxGeometry::update_straps(*_bands, _world_size, _band, true);
}

}  // namespace velmora
