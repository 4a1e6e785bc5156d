/*
 * Catches a ball that moves into the intake, draws it to the chamber while the ring heats up, and
 * fires it along the barrel. The entry signal defers to `_try_capture`, which starts the hold;
 * each physics step then moves the ball until `_fire` launches it or `_cancel_capture` gives it
 * up. Both ends set a rearm time on `_clock`, so the same ball is not caught again at once.
 * `_hold` is the shared state: the cannon counts as loaded while its ball is alive.
 */
#include "game/modules/cannon/cannon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/scene_parts.h"

namespace velmora {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
const engine::Color CHARGE_COLD = engine::Color::from_rgba8(0x45, 0xdd, 0xeb);
const engine::Color CHARGE_HOT = engine::Color::from_rgba8(0xff, 0xd0, 0x78);

bool is_number(const engine::Variant &value) {
    return value.is<double>() || value.is<std::int64_t>();
}

// Eases in and out between the two limits, which must differ: a quarter of the way gives 0.0625 *
// 2.5, about 0.16, and halfway gives 0.5.
double smoothstep(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

void Cannon::set_launch_speed(double value) {
    // A value that is not finite leaves the old one in place. The stored speed is unbounded;
    // `_fire` clamps it to 8..40 on use.
    if (std::isfinite(value)) _launch_speed = value;
}

void Cannon::set_elevation_degrees(double value) {
    if (!std::isfinite(value)) return;
    _elevation_degrees = std::clamp(value, 0.0, 80.0);
    // Outside the tree only the number is stored; `_ready` aims the barrel with it later.
    if (is_inside_tree()) _aim();
}

void Cannon::set_capture_duration(double value) {
    if (std::isfinite(value)) _capture_duration = value;
}

void Cannon::set_rearm_delay(double value) {
    if (std::isfinite(value)) _rearm_delay = value;
}

void Cannon::set_enabled(bool enabled) {
    _enabled = enabled;
    if (!enabled && is_inside_tree()) _cancel_capture(false);
}

bool Cannon::is_loaded() const {
    return !ModuleBall::is_gone(_hold.ball());
}

engine::Vector3 Cannon::launch_direction() const {
    // The pivot's frame includes the elevation. Until `_ready` has found the pivot, the cannon's
    // own forward axis stands in.
    const engine::Node3D *frame = _pivot ? _pivot : this;
    return (-frame->global_transform().basis.z).normalized();
}

bool Cannon::set_setting(std::string_view key, const engine::Variant &value) {
    // Non-numeric values are refused before the key is looked at. A known key returns true even if
    // its setter ignores a value that is not finite.
    if (!is_number(value)) return false;
    const double number = value.as_real();
    if (key == "launch_speed")
        set_launch_speed(number);
    else if (key == "elevation_degrees")
        set_elevation_degrees(number);
    else if (key == "capture_duration")
        set_capture_duration(number);
    else if (key == "rearm_delay")
        set_rearm_delay(number);
    else
        return false;
    return true;
}

engine::Variant Cannon::get_setting(std::string_view key) const {
    if (key == "launch_speed") return _launch_speed;
    if (key == "elevation_degrees") return _elevation_degrees;
    if (key == "capture_duration") return _capture_duration;
    if (key == "rearm_delay") return _rearm_delay;
    return {};
}

void Cannon::_ready() {
    _pivot = dynamic_cast<engine::Node3D *>(get_node("BarrelPivot"));
    _barrel_visual = dynamic_cast<engine::Node3D *>(get_node("BarrelPivot/BarrelVisual"));
    _chamber = dynamic_cast<engine::Node3D *>(get_node("BarrelPivot/Chamber"));
    _muzzle = dynamic_cast<engine::Node3D *>(get_node("BarrelPivot/Muzzle"));
    _flash = dynamic_cast<engine::Node3D *>(get_node("BarrelPivot/Muzzle/Flash"));
    _intake = dynamic_cast<engine::Area3D *>(get_node("Intake"));
    _aim();
    if (auto *tube =
            dynamic_cast<engine::MeshInstance3D *>(get_node("BarrelPivot/BarrelVisual/Tube")))
        tube->set_mesh(_tube_mesh());
    _build_barrel_collision();
    if (auto *ring =
            dynamic_cast<engine::MeshInstance3D *>(get_node("BarrelPivot/BarrelVisual/ChargeRing")))
        if (auto original = std::dynamic_pointer_cast<engine::StandardMaterial>(
                ring->get_material_override())) {
            // The ring gets its own copy of the material, so charging this cannon does not tint
            // others that share the original.
            _ring_material = std::make_shared<engine::StandardMaterial>(*original);
            ring->set_material_override(_ring_material);
        }
    if (_intake) {
        _intake->body_entered.connect(this, &Cannon::_on_body_entered);
        _intake->body_exited.connect(this, &Cannon::_on_body_exited);
    }
    if (_flash) _flash->set_visible(false);
    _show_charge();
    finish_setup();
}

void Cannon::_exit_tree() {
    _cancel_capture(false);
}

void Cannon::_apply_mode() {
    if (is_preview()) _cancel_capture(false);
    const bool active = !is_preview();
    _monitor_later(_intake, active);
    set_physics_process(active);
    // No capture may rest on entries from before the preview, and `_try_capture` demands one.
    if (!active) _inside.clear();
}

void Cannon::_aim() {
    if (!_pivot) return;
    engine::Vector3 rotation = _pivot->rotation();
    // Only the x angle is replaced, so any other turn of the pivot stays.
    rotation.x = static_cast<float>(_elevation_degrees * std::numbers::pi / 180.0);
    _pivot->set_rotation(rotation);
}

// An entry can outlast its time while the ball stays in the intake, so the clock decides, not the
// mere presence of the id.
bool Cannon::_rearm_pending(engine::ObjectId id) const {
    auto it = _rearm_until.find(id);
    return it != _rearm_until.end() && _clock < it->second;
}

void Cannon::_on_body_entered(engine::Node3D *body) {
    engine::RigidBody3D *ball = ModuleBall::as_player(body);
    if (!ball) return;
    // Noted before the tests below, since `_try_capture` and the clean-up of rearm times need to
    // know of refused balls too. Only an entry starts a capture, so a refused ball must leave and
    // come back.
    _inside[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
    if (is_preview() || !_enabled || is_loaded()) return;
    if (ball->is_freeze_enabled() || _rearm_pending(ball->id())) return;
    // Moving into the cannon, front-wards, in the cannon's own frame without its scale.
    const engine::Basis rotation = global_transform().basis.orthonormalized();
    const engine::Vector3 local = rotation.xform_inv(ball->linear_velocity());
    // Forward is -z, so a local z velocity of -3 counts as 3 inwards, and a ball coming out of the
    // cannon gives a negative number.
    if (-local.z <= MIN_ENTRY_SPEED) return;
    // The ball may be freed before the deferred call runs, so only a weak handle travels with it.
    engine::WeakRef<engine::RigidBody3D> handle(ball);
    call_deferred([this, handle] { _try_capture(handle); });
}

void Cannon::_on_body_exited(engine::Node3D *body) {
    if (body) _inside.erase(body->id());
}

void Cannon::_try_capture(engine::WeakRef<engine::RigidBody3D> handle) {
    engine::RigidBody3D *ball = handle.get();
    // Tests everything again, as things can change before the deferred call. If two balls enter in
    // one step, both calls are queued; the first loads the cannon and the second stops here.
    if (ModuleBall::is_gone(ball) || is_preview() || !_enabled || is_loaded()) return;
    if (ball->is_freeze_enabled() || !_inside.contains(ball->id()) || _rearm_pending(ball->id()) ||
        ModuleBall::has_live_holder(*ball) || ModuleBall::is_terminal(*ball))
        return;
    _hold.take(*ball, *this);
    _capture_time = 0.0;
    // The start point serves twice: the glide begins there and a cancelled ball returns there.
    // Setting `_last_position` to it as well lets the first step pass the teleport test.
    _capture_start = _last_position = ball->global_position();
    SpecialFeedback::play(this, "cannon_charge", _chamber_position(), launch_direction());
    capture_started.emit(ball);
}

engine::Vector3 Cannon::_chamber_position() const {
    return _chamber ? _chamber->global_position() : global_position();
}

void Cannon::_physics_process(double delta) {
    _clock += delta;
    for (auto it = _inside.begin(); it != _inside.end();)
        it = it->second.get() ? std::next(it) : _inside.erase(it);
    // A rearm time is dropped only when it has run out and the ball has left the intake.
    for (auto it = _rearm_until.begin(); it != _rearm_until.end();)
        it = (_clock >= it->second && !_inside.contains(it->first)) ? _rearm_until.erase(it)
                                                                    : std::next(it);

    // Recoil falls from 1 to 0 in about 0.29 s. The flash shows while it is above 0.72, so for the
    // first 0.08 s.
    _recoil = std::max(0.0f, _recoil - 3.5f * static_cast<float>(delta));
    if (_barrel_visual) {
        engine::Vector3 at = _barrel_visual->position();
        // Pushes the barrel back by up to 0.24 along +z; at half recoil it is still 0.17 back, so
        // the return starts gently.
        at.z = std::sin(_recoil * PI / 2) * 0.24f;
        _barrel_visual->set_position(at);
    }
    if (_flash) {
        _flash->set_visible(_recoil > 0.72f);
        const float scale = 0.7f + 0.4f * _recoil;
        _flash->set_scale({scale, scale, scale});
    }

    engine::RigidBody3D *ball = _hold.ball();
    // Also the idle path: with no live ball the charge is reset and no signal is sent.
    if (ModuleBall::is_gone(ball)) {
        _hold.clear();
        _charge = 0.0f;
        _show_charge();
        return;
    }
    if (is_preview() || !_enabled || ModuleBall::is_terminal(*ball)) {
        _cancel_capture(false);
        return;
    }
    // The ball should still be where the last step put it. A larger gap means something else moved
    // it, so the capture ends and the ball stays at its new place.
    if (ball->global_position().distance_to(_last_position) > TELEPORT_TOLERANCE) {
        _cancel_capture(true);
        return;
    }
    _capture_time += delta;
    const double duration = std::max(0.2, _capture_duration);
    // A hold of whole physics steps ends on its last step, not one later for rounding.
    const double progress = std::clamp((_capture_time + 1e-9) / duration, 0.0, 1.0);
    // The glide is finished when progress reaches DRAW_IN_SHARE; for the rest of the hold the ball
    // sits in the chamber. The chamber's position is read each step, so the ball follows a barrel
    // that is being re-aimed.
    const float glide = static_cast<float>(smoothstep(0.0, DRAW_IN_SHARE, progress));
    _last_position = _capture_start.lerp(_chamber_position(), glide);
    ball->set_global_position(_last_position);
    _charge = static_cast<float>(progress);
    _show_charge();
    if (progress >= 1.0) _fire();
}

void Cannon::_fire() {
    engine::RigidBody3D *ball = _hold.ball();
    if (!ball) return;
    const engine::Vector3 direction = launch_direction();
    const engine::Node3D *frame = _pivot ? _pivot : this;
    const engine::Vector3 barrel_end = frame->global_transform().xform({0, 0, BARREL_FRONT});
    // Takes the larger of the fixed clearance and the distance to the muzzle node, so the ball
    // starts beyond the barrel's front.
    const float clearance = std::max(
        MUZZLE_CLEARANCE, _muzzle ? barrel_end.distance_to(_muzzle->global_position()) : 0.0f);
    ball->set_global_position(barrel_end + direction * clearance);
    // The hold lets go before the launch velocity is written, and the old velocities are not
    // restored because the launch replaces them.
    _restore_body(false);
    ModuleBall::protect_momentum(*ball, MOMENTUM_PROTECTION);
    const engine::Vector3 velocity =
        direction * static_cast<float>(std::clamp(_launch_speed, 8.0, 40.0));
    ball->set_linear_velocity(velocity);
    ball->set_angular_velocity({});
    ball->set_sleeping(false);
    _rearm_until[ball->id()] = _clock + std::max(0.2, _rearm_delay);
    // Cleared before `launched` is emitted, so a handler already finds the cannon empty. The rearm
    // time is set by then too.
    _hold.clear();
    _recoil = 1.0f;
    _charge = 0.0f;
    _show_charge();
    SpecialFeedback::play(this, "cannon", ball->global_position(), direction);
    launched.emit(ball, velocity);
}

// Three outcomes: a teleported ball stays where it is, a terminal one is neither moved nor given
// its speed back, and any other returns to where it was caught with its old velocities. A ball
// that no longer exists only clears the hold, without a signal.
void Cannon::_cancel_capture(bool leave_in_place) {
    engine::RigidBody3D *ball = _hold.ball();
    if (ModuleBall::is_gone(ball)) {
        _hold.clear();
        return;
    }
    const bool terminal = ModuleBall::is_terminal(*ball);
    const bool put_back = !leave_in_place && !terminal;
    if (put_back) ball->set_global_position(_capture_start);
    _restore_body(put_back);
    _rearm_until[ball->id()] = _clock + std::max(0.2, _rearm_delay);
    _hold.clear();
    _charge = 0.0f;
    _show_charge();
    capture_cancelled.emit(ball);
}

void Cannon::_restore_body(bool restore_velocities) {
    _hold.release(*this, restore_velocities);
}

void Cannon::_show_charge() {
    if (!_ring_material) return;
    _ring_material->albedo_color = CHARGE_COLD.lerp(CHARGE_HOT, _charge);
    _ring_material->emission_enabled = true;
    _ring_material->emission = _ring_material->albedo_color;
    // Energy runs from 0.35 when cold to 2.35 at full charge.
    _ring_material->emission_energy_multiplier = 0.35f + 2.0f * _charge;
}

void Cannon::_build_barrel_collision() {
    auto *body = dynamic_cast<engine::StaticBody3D *>(get_node("BarrelPivot/BarrelCollision"));
    // The plates are added as internal children, so the count has to include those; otherwise a
    // second `_ready` would add sixteen more.
    if (!body || body->child_count(true) > 0) return;
    // Side length of a regular 16-sided ring around radius 0.76, about 0.30, so neighbouring
    // plates meet at their outer faces without a gap.
    const float width = 2.0f * 0.76f * std::tan(PI / 16);
    for (int index = 0; index < 16; ++index) {
        const float a = 2 * PI * static_cast<float>(index) / 16;
        auto box = std::make_shared<engine::BoxShape3D>();
        box->set_size({0.17f, width, 3.2f});
        auto *plate = new engine::CollisionShape3D();
        char name[16];
        std::snprintf(name, sizeof name, "TubeWall%02d", index);
        plate->set_name(name);
        plate->set_shape(box);
        // The turn points each plate's thin x side outwards. Centred at 0.675 and 0.17 thick, it
        // fills radii 0.59 to 0.76, the same as the tube mesh, so change both together.
        plate->set_transform(
            engine::Transform3D(engine::Basis::from_axis_angle({0, 0, 1}, a),
                                {std::cos(a) * 0.675f, std::sin(a) * 0.675f, -1.05f}));
        body->add_child(plate, engine::Node::InternalMode::BACK);
    }
}

// Builds a hollow tube from four quads per segment: outer wall, inner wall, front rim and rear
// rim. With 40 segments that makes 40 * 4 * 6 = 960 vertices.
std::shared_ptr<engine::Mesh> Cannon::_tube_mesh() {
    constexpr int SEGMENTS = 40;
    constexpr float OUTER = 0.76f, INNER = 0.59f;
    engine::MeshArrays arrays;
    auto quad = [&](engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d,
                    engine::Vector3 na, engine::Vector3 nb, engine::Vector3 nc,
                    engine::Vector3 nd) {
        // Splits the quad into triangles a-b-c and a-c-d with no shared vertices, so the walls and
        // the flat rims can keep different normals at the same point.
        for (auto [v, n] : {std::pair{a, na}, {b, nb}, {c, nc}, {a, na}, {c, nc}, {d, nd}}) {
            arrays.vertices.push_back(v);
            arrays.normals.push_back(n);
        }
    };
    for (int i = 0; i < SEGMENTS; ++i) {
        const float a0 = 2 * PI * static_cast<float>(i) / SEGMENTS;
        const float a1 = 2 * PI * static_cast<float>(i + 1) / SEGMENTS;
        const engine::Vector3 r0(std::cos(a0), std::sin(a0), 0), r1(std::cos(a1), std::sin(a1), 0);
        const engine::Vector3 front(0, 0, BARREL_FRONT), rear(0, 0, BARREL_REAR);
        quad(r0 * OUTER + rear, r1 * OUTER + rear, r1 * OUTER + front, r0 * OUTER + front, r0, r1,
             r1, r0);
        // The inner wall's normals point to the axis, so the bore is lit from inside.
        quad(r0 * INNER + rear, r0 * INNER + front, r1 * INNER + front, r1 * INNER + rear, -r0, -r0,
             -r1, -r1);
        const engine::Vector3 ahead(0, 0, -1), behind(0, 0, 1);
        quad(r0 * INNER + front, r0 * OUTER + front, r1 * OUTER + front, r1 * INNER + front, ahead,
             ahead, ahead, ahead);
        quad(r0 * INNER + rear, r1 * INNER + rear, r1 * OUTER + rear, r0 * OUTER + rear, behind,
             behind, behind, behind);
    }
    // Must run before the arrays are moved into the mesh below.
    SceneParts::face_along_normals(arrays);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface_from_arrays(engine::PrimitiveType::Triangles, std::move(arrays));
    return mesh;
}

}  // namespace velmora
