/*
 * Runs a floor tile's cycle of cracking, vanishing and coming back. The sensor's signals only
 * maintain the set of candidate balls; the physics step polls that set for real contact with the
 * top and moves the state from READY to CRACKING to BROKEN. reset_state() closes the cycle and
 * also serves preview changes and outside callers. Collision changes are deferred, so the state
 * can be ahead of the physics shape for a moment.
 */
#include "game/modules/fragile_tile/fragile_tile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/clearance.h"
#include "game/modules/kit/module_ball.h"

namespace velmora {

// NaN and infinity fall back to the default. Finite values are kept as given, even negative ones,
// because the lower bound is applied when the delay is used: a stored 0.05 reads back as 0.05 but
// cracks for 0.15 s.
void FragileTile::set_break_delay(double value) {
    _break_delay = std::isfinite(value) ? value : DEFAULT_BREAK_DELAY;
}

void FragileTile::set_respawn_delay(double value) {
    _respawn_delay = std::isfinite(value) ? value : DEFAULT_RESPAWN_DELAY;
}

const char *FragileTile::cycle_state() const {
    switch (_state) {
        case State::READY:
            return "ready";
        case State::CRACKING:
            return "cracking";
        case State::BROKEN:
            return "broken";
    }
    // Reached only if the value matches no enumerator.
    return "ready";
}

bool FragileTile::is_tracking(const engine::Node *body) const {
    return body && _tracked.contains(body->id());
}

bool FragileTile::set_setting(std::string_view key, const engine::Variant &value) {
    // Whole numbers are accepted as well as reals, so 2 works like 2.0. Other types are refused
    // before the key is looked at.
    if (!value.is<double>() && !value.is<std::int64_t>()) return false;
    if (key == "break_delay")
        set_break_delay(value.as_real());
    else if (key == "respawn_delay")
        set_respawn_delay(value.as_real());
    else
        return false;
    return true;
}

engine::Variant FragileTile::get_setting(std::string_view key) const {
    if (key == "break_delay") return engine::Variant(_break_delay);
    if (key == "respawn_delay") return engine::Variant(_respawn_delay);
    return {};
}

void FragileTile::_ready() {
    _platform = get_node<engine::StaticBody3D>("Platform");
    _candidates = get_node<engine::Area3D>("Candidates");
    _visual = get_node<engine::Node3D>("Visual");
    if (_platform) _platform_shape = _platform->find_child_of_type<engine::CollisionShape3D>(false);
    // Taken before any shaking, since each shake is an offset from this position and reset_state()
    // returns to it.
    if (_visual) _visual_rest = _visual->position();
    // Each tile drives its own warning glow.
    if (auto *warning = get_node<engine::MeshInstance3D>("Visual/Warning"))
        if (auto original = std::dynamic_pointer_cast<engine::StandardMaterial>(
                warning->get_material_override())) {
            _warning = std::make_shared<engine::StandardMaterial>(*original);
            warning->set_material_override(_warning);
        }
    if (_candidates) {
        _candidates->body_entered.connect(this, &FragileTile::_on_body_entered);
        _candidates->body_exited.connect(this, &FragileTile::_on_body_exited);
    }
    finish_setup();
    // Set last, so that a mode change during finish_setup() takes the short branch in
    // _apply_mode() instead of a full reset.
    _initialised = true;
}

void FragileTile::_apply_mode() {
    // A preview change after setup starts the cycle over; the first one only switches it on.
    if (_initialised)
        reset_state();
    else
        _apply_live();
}

void FragileTile::_apply_live() {
    // In a preview both the sensor and the physics step are off, so the cycle cannot advance.
    const bool live = !is_preview();
    _monitor_later(_candidates, live);
    set_physics_process(live);
}

void FragileTile::reset_state() {
    _state = State::READY;
    _timer = 0.0;
    _clear_steps = 0;
    _tracked.clear();
    // The plain fields above are reset even before setup; what follows needs the nodes.
    if (!is_set_up()) return;
    _set_collision_later(true);
    if (_visual) {
        _visual->show();
        _visual->set_position(_visual_rest);
    }
    _set_glow(REST_GLOW);
    _apply_live();
    // A ball already standing in the sensor is not announced again: take it as entering now.
    engine::WeakRef<FragileTile> self(this);
    // The weak reference covers a tile freed before the deferred call runs. A ball that is also
    // announced by the signal does no harm, because the map holds one entry per id.
    call_deferred([self] {
        FragileTile *tile = self.get();
        if (!tile || !tile->_candidates) return;
        for (engine::Node3D *body : tile->_candidates->get_overlapping_bodies())
            tile->_on_body_entered(body);
    });
}

void FragileTile::_on_body_entered(engine::Node3D *body) {
    if (is_preview()) return;
    if (engine::RigidBody3D *ball = ModuleBall::as_player(body))
        _tracked[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
}

void FragileTile::_on_body_exited(engine::Node3D *body) {
    if (body) _tracked.erase(body->id());
}

void FragileTile::_physics_process(double delta) {
    switch (_state) {
        case State::READY:
            _step_ready();
            break;
        case State::CRACKING:
            _step_cracking(delta);
            break;
        case State::BROKEN:
            _step_broken(delta);
            break;
    }
}

void FragileTile::_step_ready() {
    if (!_platform) return;
    // Normalized because a scaled tile has a Y axis that is not of unit length.
    const engine::Vector3 up = global_transform().basis.y.normalized();
    ModuleBall::TopFace face;
    face.height = TOP_TOLERANCE;
    face.half_x = face.half_z = TOP_HALF_SIZE;
    face.min_dot = TOP_MIN_DOT;
    face.inclusive = true;
    for (auto it = _tracked.begin(); it != _tracked.end();) {
        engine::RigidBody3D *ball = it->second.get();
        if (ModuleBall::is_gone(ball)) {
            it = _tracked.erase(it);
            continue;
        }
        // Advance before the test, so that `continue` moves on to the next ball; the erase above
        // already yields the next iterator.
        ++it;
        // A finishing ball still cracks the tile; only a held one does not.
        if (ball->is_freeze_enabled() || !ModuleBall::touches_top(*ball, *_platform, up, face))
            continue;
        // The state changes before the signal goes out, so listeners see "cracking". The return
        // after the emit matters too: a listener may call reset_state(), which clears the map
        // being walked.
        _state = State::CRACKING;
        _timer = 0.0;
        SpecialFeedback::play(this, "crack", global_position(), up);
        cracking_started.emit(ball);
        return;
    }
}

void FragileTile::_step_cracking(double delta) {
    _timer += delta;
    // Progress depends on time alone, so a ball that rolls off does not stop the collapse. With a
    // delay of 0.8, 0.4 s gives p = 0.5 and a shake reach of 0.024.
    const double p = std::clamp(_timer / std::max(MIN_BREAK_DELAY, _break_delay), 0.0, 1.0);
    if (_visual) {
        const float reach = static_cast<float>(0.012 + 0.024 * p);
        const engine::Vector3 shake(static_cast<float>(std::sin(57 * _timer)), 0.0f,
                                    static_cast<float>(std::cos(63 * _timer)));
        _visual->set_position(_visual_rest + shake * reach);
    }
    // The sine is mapped to 0..1 and scaled by progress, so the pulse peaks near 2.1 at half time
    // and 3.6 at the end.
    _set_glow(static_cast<float>(0.6 + (0.5 + 0.5 * std::sin(25 * _timer)) * p * 3));
    if (p < 1.0) return;
    _state = State::BROKEN;
    _timer = 0.0;
    if (_visual) _visual->hide();
    _set_collision_later(false);
    SpecialFeedback::play(this, "break", global_position(),
                          global_transform().basis.y.normalized());
    broken.emit();
}

void FragileTile::_step_broken(double delta) {
    _timer += delta;
    if (_timer < std::max(MIN_RESPAWN_DELAY, _respawn_delay)) return;
    // The timer is not restarted by a blocked step; only the count of clear steps is. Clear,
    // clear, blocked, clear, clear, clear brings the tile back on the sixth step.
    if (!_space_is_clear()) {
        _clear_steps = 0;
        return;
    }
    if (++_clear_steps < CLEAR_STEPS_TO_RETURN) return;
    reset_state();
    SpecialFeedback::play(this, "restore", global_position(),
                          global_transform().basis.y.normalized());
    restored.emit();
}

bool FragileTile::_space_is_clear() const {
    std::vector<engine::PhysicsBodyId> exclude;
    // The tile's own platform lies inside the tested box and would otherwise count as an obstacle.
    if (_platform && _platform->get_rid()) exclude.push_back(_platform->get_rid());
    // Multiplying on the right applies the drop in the tile's own frame, so a tilted tile tests a
    // tilted slab.
    const engine::Transform3D at =
        global_transform() * engine::Transform3D({}, {0, -CLEARANCE_DROP, 0});
    return Clearance::box_is_clear(*this, {CLEARANCE_SIDE, CLEARANCE_HEIGHT, CLEARANCE_SIDE}, at,
                                   exclude);
}

void FragileTile::_set_collision_later(bool enabled) {
    if (!_platform_shape) return;
    engine::WeakRef<engine::CollisionShape3D> shape(_platform_shape);
    // Deferred so the shape is not switched in the middle of the physics step that asks for it;
    // the shape may be gone by then.
    call_deferred([shape, enabled] {
        if (engine::CollisionShape3D *collision = shape.get()) collision->set_disabled(!enabled);
    });
}

void FragileTile::_set_glow(float energy) {
    if (_warning) _warning->emission_energy_multiplier = energy;
}

}  // namespace velmora
