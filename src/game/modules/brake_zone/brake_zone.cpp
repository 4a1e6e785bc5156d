/*
 * Stops a ball that touches the pad's top face, keeps it still for a while and lets it go at rest.
 * The sensor's signals only note balls in `_nearby`; the physics step then drops old latches, ages
 * the running holds and tests the nearby balls for contact. `_stop` fills `_held` and `_latched`
 * together, but the latch outlives the hold, so a ball still lying on the pad is not caught again.
 * Live balls leave a hold through `_release`, while vanished ones are simply erased.
 */
#include "game/modules/brake_zone/brake_zone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/area_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"

namespace velmora {

namespace {

const engine::Color AMBER = engine::Color::from_rgba8(0xed, 0xbd, 0x57);
const engine::Color CYAN = engine::Color::from_rgba8(0x8c, 0xf8, 0xff);
const char *const LIGHTS[] = {"Ring", "StopLeft", "StopRight", "LeftLight", "RightLight"};

bool is_gone_or_terminal(const engine::RigidBody3D *ball) {
    // The order matters: `is_terminal` gets a dereferenced pointer, so the gone test has to
    // short-circuit first.
    return ModuleBall::is_gone(ball) || ModuleBall::is_terminal(*ball);
}

}  // namespace

void BrakeZone::set_stop_duration(double value) {
    if (std::isfinite(value)) _stop_duration = value;
}

void BrakeZone::set_enabled(bool enabled) {
    _enabled = enabled;
    if (!enabled && is_inside_tree()) _release_all();
}

bool BrakeZone::is_holding(const engine::Node *body) const {
    return body && _held.contains(body->id());
}

const engine::Color &BrakeZone::glow_color() const {
    // The result is a reference, so the fallback needs static storage to outlive the call.
    static const engine::Color none;
    return _glow ? _glow->albedo_color : none;
}

bool BrakeZone::set_setting(std::string_view key, const engine::Variant &value) {
    if (key != "stop_duration" || (!value.is<double>() && !value.is<std::int64_t>())) return false;
    set_stop_duration(value.as_real());
    return true;
}

engine::Variant BrakeZone::get_setting(std::string_view key) const {
    return key == "stop_duration" ? engine::Variant(_stop_duration) : engine::Variant();
}

void BrakeZone::_ready() {
    _platform = dynamic_cast<engine::StaticBody3D *>(get_node("Platform"));
    _candidates = dynamic_cast<engine::Area3D *>(get_node("Candidates"));
    // Works on a copy of the ring's material, so this zone's flash does not recolour other users
    // of the original. The five lights share that copy, and one write in `_update_glow` changes
    // them together.
    if (auto *ring = dynamic_cast<engine::MeshInstance3D *>(get_node("Details/Ring")))
        if (auto original =
                std::dynamic_pointer_cast<engine::StandardMaterial>(ring->get_material_override()))
            _glow = std::make_shared<engine::StandardMaterial>(*original);
    if (_glow)
        for (const char *name : LIGHTS)
            if (auto *light = dynamic_cast<engine::MeshInstance3D *>(
                    get_node(std::string("Details/") + name)))
                light->set_material_override(_glow);
    if (_candidates) {
        _candidates->body_entered.connect(this, &BrakeZone::_on_body_entered);
        _candidates->body_exited.connect(this, &BrakeZone::_on_body_exited);
    }
    finish_setup();
}

void BrakeZone::_exit_tree() {
    _release_all();
}

void BrakeZone::_apply_mode() {
    _release_all();
    _nearby.clear();
    // Forgetting the latches lets a ball stopped before the mode change be stopped again without
    // first going clear.
    _latched.clear();
    const bool live = !is_preview();
    _monitor_later(_candidates, live);
    set_physics_process(live);
}

void BrakeZone::_on_body_entered(engine::Node3D *body) {
    if (engine::RigidBody3D *ball = ModuleBall::as_player(body))
        _nearby[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
}

void BrakeZone::_on_body_exited(engine::Node3D *body) {
    if (body) _nearby.erase(body->id());
}

void BrakeZone::_physics_process(double delta) {
    // Comes before the early return below, so a flash still fades while the zone is disabled.
    _update_glow(delta);

    const engine::Transform3D frame = global_transform();
    const engine::Transform3D to_local = frame.affine_inverse();
    // A latch ends once the ball leaves a box in the zone's own frame. The pad's edge is at 2.25,
    // so sideways the ball's centre must get 1.25 beyond it; a bounce up to 4 high keeps the
    // latch.
    for (auto it = _latched.begin(); it != _latched.end();) {
        engine::RigidBody3D *ball = it->second.get();
        bool keep = !ModuleBall::is_gone(ball);
        if (keep) {
            const engine::Vector3 p = to_local.xform(ball->global_position());
            keep = std::fabs(p.x) <= 3.5f && std::fabs(p.z) <= 3.5f && p.y <= 4.0f && p.y >= -1.5f;
        }
        it = keep ? std::next(it) : _latched.erase(it);
    }

    const double duration = std::clamp(_stop_duration, 0.15, 2.0);
    // Ids are collected first because `_release` erases from `_held`, which would break the
    // iterator of this loop.
    std::vector<engine::ObjectId> to_release;
    for (auto it = _held.begin(); it != _held.end();) {
        Held &held = it->second;
        engine::RigidBody3D *ball = held.hold.ball();
        if (ModuleBall::is_gone(ball)) {
            it = _held.erase(it);
            continue;
        }
        // A ball found more than the tolerance from its stop position was moved by something else,
        // so it is let go where it is instead of being pulled back.
        if (!_enabled || is_preview() || ModuleBall::is_terminal(*ball) ||
            ball->global_position().distance_to(held.stop_position) > STOP_TOLERANCE) {
            to_release.push_back(it->first);
        } else {
            // With steps of 0.1 s, a 0.35 s hold ends on the fourth step, when the time reaches
            // 0.4.
            held.time += delta;
            ball->set_linear_velocity({});
            ball->set_angular_velocity({});
            if (held.time >= duration) to_release.push_back(it->first);
        }
        ++it;
    }
    for (engine::ObjectId id : to_release) _release(id);

    if (!_enabled || is_preview() || ModuleBall::is_degenerate(frame.basis)) return;
    // The inverse transpose keeps the normal square to the face under uneven scale. It needs an
    // invertible basis, hence the degenerate test above.
    const engine::Vector3 up =
        frame.basis.inverse().transposed().xform(engine::Vector3::up()).normalized();

    for (auto it = _nearby.begin(); it != _nearby.end();) {
        engine::RigidBody3D *ball = it->second.get();
        if (ModuleBall::is_gone(ball)) {
            _latched.erase(it->first);
            it = _nearby.erase(it);
            continue;
        }
        // Advances before the tests, so each `continue` moves on and the iterator survives if this
        // ball's entry is erased during `_stop`.
        ++it;
        if (_latched.contains(ball->id()) || ball->is_freeze_enabled() ||
            is_gone_or_terminal(ball) || ModuleBall::has_live_holder(*ball) ||
            !_touching_top(*ball, up))
            continue;
        _stop(*ball, up);
    }
}

bool BrakeZone::_touching_top(const engine::RigidBody3D &ball, const engine::Vector3 &up) const {
    if (!_platform) return false;
    ModuleBall::TopFace face;
    face.height = 0.05f;
    // Half of the 4.06 wide iron deck built by the scene; keep the two in step.
    face.half_x = face.half_z = 2.03f;
    face.min_dot = 0.75f;
    return ModuleBall::touches_top(ball, *_platform, up, face);
}

// Latch, hold and stop position are set before `stopped` goes out, so a handler that asks
// `is_holding` gets true.
void BrakeZone::_stop(engine::RigidBody3D &ball, const engine::Vector3 &up) {
    _latched[ball.id()] = engine::WeakRef<engine::RigidBody3D>(&ball);
    Held &held = _held[ball.id()];
    held.time = 0.0;
    held.stop_position = ball.global_position();
    held.hold.take(ball, *this);
    _flash = FLASH_TIME;
    SpecialFeedback::play(this, "brake", ball.global_position() - up * 0.4f, up);
    stopped.emit(&ball);
}

void BrakeZone::_release(engine::ObjectId id) {
    auto it = _held.find(id);
    if (it == _held.end()) return;
    // The entry leaves the map before `released` is emitted, so a handler sees the ball as free
    // and a nested release of the same id does nothing.
    Held held = std::move(it->second);
    _held.erase(it);
    engine::RigidBody3D *ball = held.hold.ball();
    held.hold.release(*this, false);
    if (ball) released.emit(ball);
}

void BrakeZone::_release_all() {
    std::vector<engine::ObjectId> ids;
    for (const auto &[id, held] : _held) ids.push_back(id);
    for (engine::ObjectId id : ids) _release(id);
}

void BrakeZone::_update_glow(double delta) {
    _flash = std::max(0.0, _flash - delta);
    if (!_glow) return;
    // From 0.6 the flash stays fully cyan until it drops to 1/3, about 0.27 s, then fades to
    // amber. Energy falls from 1.8 to 0.6 over the whole time.
    const float mix = static_cast<float>(std::min(1.0, 3.0 * _flash));
    _glow->albedo_color = AMBER.lerp(CYAN, mix);
    _glow->emission = _glow->albedo_color;
    _glow->emission_energy_multiplier = static_cast<float>(0.6 + 2.0 * _flash);
}

}  // namespace velmora
