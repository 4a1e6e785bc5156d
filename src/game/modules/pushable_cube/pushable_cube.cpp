/*
 * Keeps a physics block in step with the object placed in the level. Each frame _process compares
 * the root's placement, the dimensions and the mass with those last applied, and only a difference
 * or a forced call rebuilds the body and puts it at rest. While live, the physics tick only
 * listens for shoves by the ball and plays a sound; it applies no force.
 */
#include "game/modules/pushable_cube/pushable_cube.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

// Stored without the clamp: 25 reads back as 25, but the body gets 10. Only NaN and infinity are
// replaced, by the default.
void PushableCube::set_body_mass(double value) {
    _body_mass = std::isfinite(value) ? value : DEFAULT_BODY_MASS;
}

void PushableCube::set_dimensions(const engine::Vector3 &value) {
    _dimensions = BoxGeometry::safe_dimensions(value);
}

bool PushableCube::set_setting(std::string_view key, const engine::Variant &value) {
    if (key != "body_mass" || (!value.is<double>() && !value.is<std::int64_t>())) return false;
    set_body_mass(value.as_real());
    return true;
}

engine::Variant PushableCube::get_setting(std::string_view key) const {
    return key == "body_mass" ? engine::Variant(_body_mass) : engine::Variant();
}

void PushableCube::_ready() {
    _body = get_node<engine::RigidBody3D>("Body");
    _wood = get_node<engine::MeshInstance3D>("Body/Wood");
    _straps = get_node<engine::Node3D>("Body/Straps");
    if (_body) _collision = _body->find_child_of_type<engine::CollisionShape3D>(false);
    _band = WorkshopVisuals::packaged(BAND_MATERIAL,
                                      WorkshopVisuals::material(WorkshopVisuals::BRASS, 0.8f));
    // Runs in preview too, so that moving or resizing the placed object reaches the body there.
    set_process(true);
    finish_setup();  // applying the mode forces the first refresh
}

void PushableCube::_apply_mode() {
    _refresh_geometry(true);
}

// Does nothing before setup is done, as finish_setup makes the first refresh itself.
void PushableCube::reset_state() {
    if (is_set_up()) _refresh_geometry(true);
}

void PushableCube::_process(double) {
    _refresh_geometry(false);
}

void PushableCube::_refresh_geometry(bool forced) {
    if (!is_inside_tree() || !_body) return;
    const engine::Transform3D placement = global_transform();
    if (!ModuleBall::is_finite(placement) || ModuleBall::is_degenerate(placement.basis)) return;
    // The placement compared is the root's, not the body's, so a block rolling away under physics
    // does not set off a refresh, which would stop it. An unusable placement returned earlier
    // without being recorded, so the next frame tries again.
    if (!forced && _placed && placement.is_equal_approx(_last_placement) &&
        _dimensions.is_equal_approx(_last_dimensions) && std::fabs(_body_mass - _last_mass) < 1e-6)
        return;
    _placed = true;
    _last_placement = placement;
    _last_dimensions = _dimensions;
    _last_mass = _body_mass;
    const engine::Vector3 size =
        BoxGeometry::configure(*this, *_body, _wood, _collision, _dimensions);
    if (_straps) BoxGeometry::update_straps(*_straps, size, _band);
    _body->set_mass(static_cast<float>(std::clamp(_body_mass, MIN_BODY_MASS, MAX_BODY_MASS)));
    _body->set_linear_velocity({});
    _body->set_angular_velocity({});
    _body->set_freeze_enabled(is_preview());
    _body->set_sleeping(false);
    _push_cooldown = 0.0;
    set_physics_process(!is_preview());
}

void PushableCube::_physics_process(double delta) {
    if (!_body || is_preview() || _body->is_freeze_enabled()) return;
    // One shove can last many ticks; the cooldown of 0.95 s, about 57 ticks at 60 per second,
    // keeps its sound from repeating on each.
    _push_cooldown = std::max(0.0, _push_cooldown - delta);
    if (_push_cooldown > 0.0) return;
    engine::PhysicsWorld3D *world = _body->get_world_3d();
    if (!world) return;
    const engine::Vector3 velocity = _body->linear_velocity();
    const float horizontal = std::hypot(velocity.x, velocity.z);
    const engine::PhysicsDirectBodyState3D state = _body->get_direct_state();
    for (const engine::PhysicsContact &contact : state.get_contacts()) {
        auto *ball = ModuleBall::as_player(world->object_of(contact.collider));
        if (!ball || ball->is_freeze_enabled()) continue;
        // Either sign of a shove is enough: sideways speed above 0.4, or an impulse that grows
        // with the mass, 0.52 for the default 0.65 kg. Vertical speed is left out, so a plain fall
        // does not count as speed.
        if (horizontal > PUSH_SPEED ||
            contact.impulse.length() > PUSH_IMPULSE_PER_KG * _body->mass()) {
            _push_cooldown = PUSH_COOLDOWN;
            SpecialFeedback::play(this, "push", _body->global_position(), engine::Vector3::up());
            return;
        }
    }
}

}  // namespace velmora
