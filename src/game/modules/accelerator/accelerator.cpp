/*
 * Pushes player balls that rest on the platform's top along its local -z until they reach a target
 * speed, and runs a wave of light over the arrow rows. `_ready` finds the nodes and connects the
 * area signals, which keep the set of candidate balls in `_tracked`. Each physics step tests those
 * candidates for real contact, gives a kick on first touch and then a steady force. `_apply_mode`
 * resets this state and decides which of the two update loops run.
 */
#include "game/modules/accelerator/accelerator.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/area_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"

namespace velmora {

namespace {

// The finite test comes first because `std::clamp` would hand a NaN straight back. With 8 to 40, a
// value of 50 becomes 40, while NaN or infinity becomes the fallback.
double clamped_or(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

bool is_number(const engine::Variant &value) {
    return value.is<double>() || value.is<std::int64_t>();
}

// The world normal of a local plane whose normal is local +y, right under unequal scaling.
engine::Vector3 top_plane_normal(const engine::Basis &basis) {
    // Needs an invertible basis, so `_physics_process` rejects degenerate ones before calling
    // this.
    return basis.inverse().transposed().xform(engine::Vector3::up()).normalized();
}

}  // namespace

void Accelerator::set_target_speed(double value) {
    _target_speed = clamped_or(value, 8.0, 40.0, DEFAULT_TARGET_SPEED);
}

void Accelerator::set_acceleration(double value) {
    _acceleration = clamped_or(value, 8.0, 100.0, DEFAULT_ACCELERATION);
}

// Before setup only the flag is kept; `_apply_mode` reads it when it runs.
void Accelerator::set_preview_playing(bool playing) {
    _preview_playing = playing;
    if (is_set_up()) _apply_mode();
}

// Normalized, so stretching the module along z does not strengthen the push.
engine::Vector3 Accelerator::boost_direction() const {
    return (-global_transform().basis.z).normalized();
}

float Accelerator::row_glow(int row) const {
    if (row < 0 || row >= row_count() || !_rows[row].material) return 0.0f;
    return _rows[row].material->emission_energy_multiplier;
}

// True means the key was known and the value numeric, not that it was stored unchanged: a target
// speed of 100 is accepted and kept as 40.
bool Accelerator::set_setting(std::string_view key, const engine::Variant &value) {
    if (!is_number(value)) return false;
    if (key == "target_speed")
        set_target_speed(value.as_real());
    else if (key == "acceleration")
        set_acceleration(value.as_real());
    else
        return false;
    return true;
}

engine::Variant Accelerator::get_setting(std::string_view key) const {
    if (key == "target_speed") return _target_speed;
    if (key == "acceleration") return _acceleration;
    return {};
}

void Accelerator::_ready() {
    _platform = dynamic_cast<engine::StaticBody3D *>(get_node("Platform"));
    _candidates = dynamic_cast<engine::Area3D *>(get_node("ContactCandidates"));
    // Each row gets its own copy of its first mesh's material, so the wave can light the rows
    // one after the other.
    if (engine::Node *arrows = get_node("Arrows")) {
        for (engine::Node *row : arrows->children()) {
            std::shared_ptr<engine::StandardMaterial> copy;
            for (engine::Node *part : row->children()) {
                auto *mesh = dynamic_cast<engine::MeshInstance3D *>(part);
                if (!mesh) continue;
                if (!copy) {
                    auto original = std::dynamic_pointer_cast<engine::StandardMaterial>(
                        mesh->get_material_override());
                    // A row whose first mesh has no standard material keeps a null `copy`. It is
                    // still added below, so row indices go on matching the order of the children.
                    if (!original) break;
                    copy = std::make_shared<engine::StandardMaterial>(*original);
                }
                mesh->set_material_override(copy);
            }
            _rows.push_back({copy});
        }
    }
    if (_candidates) {
        _candidates->body_entered.connect(this, &Accelerator::_on_body_entered);
        _candidates->body_exited.connect(this, &Accelerator::_on_body_exited);
    }
    finish_setup();
}

void Accelerator::_apply_mode() {
    _tracked.clear();
    // Forgetting past entries makes the next touch count as a first one, with a new kick.
    _entered.clear();
    _clock = 0.0;
    const bool live = !is_preview();
    _monitor_later(_candidates, live);
    set_physics_process(live);
    set_process(live || _preview_playing);
    // Puts the rows back to an even glow, so a stopped wave does not stay frozen mid-pulse.
    _set_glow(PREVIEW_GLOW);
}

void Accelerator::_on_body_entered(engine::Node3D *body) {
    if (engine::RigidBody3D *ball = ModuleBall::as_player(body))
        _tracked[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
}

void Accelerator::_on_body_exited(engine::Node3D *body) {
    if (!body) return;
    _tracked.erase(body->id());
    // Leaving the area re-arms the kick; a ball that only bounces inside it gets no second one.
    _entered.erase(body->id());
}

void Accelerator::_physics_process(double delta) {
    const engine::Basis basis = global_transform().basis;
    if (!enabled || ModuleBall::is_degenerate(basis)) return;
    const engine::Vector3 normal = top_plane_normal(basis);
    const engine::Vector3 direction = boost_direction();
    for (auto it = _tracked.begin(); it != _tracked.end();) {
        engine::RigidBody3D *ball = it->second.get();
        // A ball can vanish without an exit signal, so dead entries are dropped from both
        // containers here.
        if (ModuleBall::is_gone(ball)) {
            _entered.erase(it->first);
            it = _tracked.erase(it);
            continue;
        }
        ++it;
        if (ball->is_freeze_enabled() || !ModuleBall::is_finite(ball->linear_velocity()) ||
            ModuleBall::is_terminal(*ball) || !_touching_top(*ball, normal))
            continue;
        ModuleBall::protect_momentum(*ball, MOMENTUM_PROTECTION);
        const float mass = ball->mass();
        double forward = ball->get_direct_state().get_linear_velocity().dot(direction);
        // The first touch is used up even when the ball is already fast enough to need no impulse.
        if (_entered.insert(ball->id()).second) {
            const double entry = _target_speed * ENTRY_SPEED_FRACTION;
            if (forward < entry) {
                ball->apply_central_impulse(direction *
                                            static_cast<float>((entry - forward) * mass));
                forward = entry;
                SpecialFeedback::play(this, "boost", ball->global_position(), direction);
            }
        }
        const double remaining = _target_speed - forward;
        if (remaining <= 0.0) continue;
        // Caps the last push so it does not overshoot: at 19.8 of 20 with a delta of 0.02, 0.2 /
        // 0.02 gives 10, which replaces an acceleration of 30. The floor on delta prevents
        // division by zero.
        const double amount = std::min(_acceleration, remaining / std::max(delta, 0.0001));
        ball->set_sleeping(false);
        ball->apply_central_force(direction * static_cast<float>(amount * mass));
        // Listeners receive the acceleration, without the mass factor used for the force.
        accelerated.emit(ball, direction * static_cast<float>(amount));
    }
}

bool Accelerator::_touching_top(const engine::RigidBody3D &ball,
                                const engine::Vector3 &normal) const {
    if (!_platform) return false;
    ModuleBall::TopFace face;
    // Divided by the vertical scale to keep the tolerance constant in world units: at scale 2 it
    // is 0.0175.
    face.height = 0.035f / std::max(global_transform().basis.y.length(), 0.001f);
    face.half_x = 1.62f;
    face.half_z = 3.02f;
    face.min_dot = 0.75f;
    return ModuleBall::touches_top(ball, *_platform, normal, face);
}

void Accelerator::_process(double delta) {
    if (!enabled) return;
    _clock += delta;
    for (int i = 0; i < row_count(); ++i) {
        if (!_rows[i].material) continue;
        // Each row trails the one before by 1.7 radians, about 0.28 seconds at this rate. Negative
        // sine halves are cut to zero and the fourth power narrows the peaks, so the glow runs
        // from 0.65 to 2.15.
        const double pulse = std::pow(std::max(0.0, std::sin(_clock * 6.0 - 1.7 * i)), 4.0);
        _rows[i].material->emission_energy_multiplier = static_cast<float>(0.65 + 1.5 * pulse);
    }
}

void Accelerator::_set_glow(float energy) {
    for (Row &row : _rows)
        if (row.material) row.material->emission_energy_multiplier = energy;
}

}  // namespace velmora
