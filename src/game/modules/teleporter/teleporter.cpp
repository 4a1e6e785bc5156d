/*
 * Sends a ball from one portal to its only partner. The entry signal checks side and speed, then
 * defers to _try_teleport, which checks the ball again, has the destination lock it and only then
 * moves it. A lock lives in two places: a meta on the ball, which makes a portal refuse it, and an
 * entry in the destination's _locks, whose physics tick decides when to let go. The partner is
 * looked up afresh for each attempt, while the _paired flag behind the colour is refreshed on a
 * timer.
 */
#include "game/modules/teleporter/teleporter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/resource/resource_loader.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/module_link.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

const engine::Color PAIRED_COLOR(0.08f, 0.86f, 0.98f);
const engine::Color UNPAIRED_COLOR(1.0f, 0.45f, 0.12f);

// Callers invert the frame or normalise its axes, which gives no usable result for a non-finite or
// collapsed basis.
bool placeable(const engine::Transform3D &frame) {
    return ModuleBall::is_finite(frame) && !ModuleBall::is_degenerate(frame.basis);
}

// The meta names a portal that still exists.
bool locked(const engine::Node &ball) {
    return ball.has_meta(Teleporter::BODY_LOCK) &&
           ball.get_meta(Teleporter::BODY_LOCK).as_object() != nullptr;
}

// A mark naming another portal stays, so one portal's cleanup cannot free a ball that another
// holds.
void unlock_if_mine(engine::Node &ball, const Teleporter &portal) {
    if (ball.has_meta(Teleporter::BODY_LOCK) &&
        ball.get_meta(Teleporter::BODY_LOCK).as_object() == &portal)
        ball.remove_meta(Teleporter::BODY_LOCK);
}

}  // namespace

bool Teleporter::set_setting(std::string_view key, const engine::Variant &value) {
    if (key != "link_id" || !value.is<std::string>()) return false;
    set_link_id(value.as_string());
    return true;
}

engine::Variant Teleporter::get_setting(std::string_view key) const {
    return key == "link_id" ? engine::Variant(_link_id) : engine::Variant();
}

engine::Node *Teleporter::get_link_scope() const {
    return ModuleLink::scope_of(*this);
}

bool Teleporter::holds_lock(const engine::Node *ball) const {
    return ball && _locks.contains(ball->id());
}

void Teleporter::_ready() {
    _trigger = dynamic_cast<engine::Area3D *>(get_node("Trigger"));
    // The glow material is duplicated so that each portal can show its own colour and pulse; the
    // three frame meshes then share that copy.
    if (auto *glow = dynamic_cast<engine::MeshInstance3D *>(get_node("Frame/Glow")))
        if (auto shared =
                std::dynamic_pointer_cast<engine::StandardMaterial>(glow->get_material_override()))
            _glow = std::static_pointer_cast<engine::StandardMaterial>(shared->duplicate());
    if (!_glow) _glow = WorkshopVisuals::glow(UNPAIRED_COLOR, 0.8f);
    for (const char *path : {"Frame/Glow", "Frame/TopGlow", "Frame/RightGlow"})
        if (auto *mesh = dynamic_cast<engine::MeshInstance3D *>(get_node(path)))
            mesh->set_material_override(_glow);
    if (auto *face = dynamic_cast<engine::MeshInstance3D *>(get_node("Surface"))) {
        // Without the shader the portal still works: _surface stays null and _update_color skips
        // it.
        auto shader = engine::ResourceLoader::instance().load(SURFACE_SHADER).get<engine::Shader>();
        if (shader) {
            _surface = std::make_shared<engine::ShaderMaterial>(shader);
            face->set_material_override(_surface);
        } else {
            engine::log_error("Teleporter: the portal surface shader %s is missing",
                              SURFACE_SHADER);
        }
    }
    WorkshopVisuals::decorate_portal(*this, _glow);
    add_to_group(GROUP);
    if (_trigger) {
        _trigger->body_entered.connect(this, &Teleporter::_on_body_entered);
        _trigger->body_exited.connect(this, &Teleporter::_on_body_exited);
    }
    finish_setup();
    _update_color();
}

void Teleporter::_exit_tree() {
    // A portal out of the tree may still exist, and its marks would go on blocking the balls that
    // carry them.
    _clear_locks();
}

void Teleporter::_apply_mode() {
    const bool live = !is_preview();
    _monitor_later(_trigger, live);
    set_physics_process(live);
    _inside.clear();
    _clear_locks();
    _update_color();
}

void Teleporter::_clear_locks() {
    for (auto &[id, lock] : _locks)
        if (engine::RigidBody3D *ball = lock.ball.get()) unlock_if_mine(*ball, *this);
    _locks.clear();
}

Teleporter *Teleporter::_partner() const {
    if (!_enabled || is_preview() || !is_inside_tree()) return nullptr;
    // A blank name pairs with nothing. Trimming serves this test only; the comparison below takes
    // names as written, spaces included.
    if (ModuleLink::trimmed(_link_id).empty()) return nullptr;
    engine::Node *scope = get_link_scope();
    std::vector<Teleporter *> found;
    for (engine::Node *member : tree()->nodes_in_group(GROUP)) {
        auto *portal = dynamic_cast<Teleporter *>(member);
        if (!portal || portal->is_queued_for_deletion() || !portal->_enabled ||
            portal->is_preview() || portal->_link_id != _link_id ||
            portal->get_link_scope() != scope)
            continue;
        found.push_back(portal);
    }
    // The search also finds this portal, so a pair is exactly two hits. A third portal of the same
    // name and scope leaves all three unpaired.
    if (found.size() != 2) return nullptr;
    if (found[0] == this) return found[1];
    if (found[1] == this) return found[0];
    return nullptr;
}

void Teleporter::_lock_arrival(engine::RigidBody3D &ball, Teleporter &source) {
    ball.set_meta(BODY_LOCK, engine::Variant(this));
    _locks[ball.id()] = Lock{engine::WeakRef<engine::RigidBody3D>(&ball),
                             engine::WeakRef<Teleporter>(&source), ARRIVAL_GRACE};
}

void Teleporter::_on_body_entered(engine::Node3D *body) {
    engine::RigidBody3D *ball = ModuleBall::as_player(body);
    if (!ball) return;
    // Recorded before the checks below, because _inside follows the trigger and not whether the
    // ball may be sent.
    _inside[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
    if (is_preview() || !_enabled) return;
    const engine::Transform3D frame = global_transform();
    if (!placeable(frame)) return;
    // A negative local z means that the ball came in from behind the face.
    if (frame.affine_inverse().xform(ball->global_position()).z < 0.0f) return;
    const engine::Vector3 front = frame.basis.orthonormalized().z;
    // The front points along local z, so a ball going in has a negative dot product: rolling
    // straight in at 2 gives -2 and passes, rolling sideways gives 0 and is refused.
    if (ball->linear_velocity().dot(front) >= -static_cast<float>(MIN_ENTRY_SPEED)) return;
    engine::WeakRef<engine::RigidBody3D> handle(ball);
    // The ball may be freed, frozen or out of the trigger by the time this runs, hence the weak
    // handle and the second round of checks.
    call_deferred([this, handle] { _try_teleport(handle); });
}

void Teleporter::_on_body_exited(engine::Node3D *body) {
    if (body) _inside.erase(body->id());
}

void Teleporter::_try_teleport(engine::WeakRef<engine::RigidBody3D> handle) {
    engine::RigidBody3D *ball = handle.get();
    if (ModuleBall::is_gone(ball) || !ball->is_in_group(ModuleBall::PLAYER_GROUP) ||
        ball->is_freeze_enabled() || !ModuleBall::is_finite(ball->linear_velocity()) ||
        !ModuleBall::is_finite(ball->angular_velocity()) || ModuleBall::is_terminal(*ball))
        return;
    // A ball that has just arrived also enters this trigger; its lock is what stops it from being
    // sent back.
    if (!_live() || !_enabled || !_inside.contains(ball->id()) || locked(*ball)) return;
    Teleporter *destination = _partner();
    if (!destination) return;
    const engine::Transform3D from = global_transform();
    const engine::Transform3D to = destination->global_transform();
    if (!placeable(from) || !placeable(to)) return;

    // In through this face, out of the other: a half turn about up between the two frames, so
    // what lay to the ball's right stays to its right.
    const engine::Basis rs = from.basis.orthonormalized();
    const engine::Basis rd = to.basis.orthonormalized();
    const engine::Basis half_turn =
        engine::Basis::from_axis_angle(engine::Vector3::up(), std::numbers::pi_v<float>);
    // The transpose undoes the source rotation, being the inverse of an orthonormal basis. With
    // both portals unrotated, a velocity of (1, 0, -2) becomes (-1, 0, 2): out of the front, at
    // the same speed.
    const engine::Basis transfer = rd * half_turn * rs.transposed();

    // This height is in the source's own scale. A ball at 0.3 is raised to 0.6, which a
    // destination of scale 2 turns into 1.2; at scale 0.5 the result would be 0.3, so the outer
    // max restores 0.6.
    const float h = from.affine_inverse().xform(ball->global_position()).y;
    const float height = std::max(
        MIN_EXIT_HEIGHT, std::clamp(h, MIN_EXIT_HEIGHT, MAX_EXIT_HEIGHT) * to.basis.y.length());
    // The ball comes out on the centre line, whatever its sideways offset on entry. A destination
    // of depth scale 2 puts it 3 units ahead, and a shrunken one still 1.5.
    const engine::Vector3 exit =
        to.origin + to.basis.y.normalized() * height +
        to.basis.z.normalized() * std::max(EXIT_DISTANCE, EXIT_DISTANCE * to.basis.z.length());

    // Locked before the move, so that an entry reported by the far trigger finds the mark in
    // place.
    destination->_lock_arrival(*ball, *this);
    const engine::Transform3D placed(transfer * ball->global_transform().basis, exit);
    // Both velocities are read before the transform is set. The transfer has no scale in it, so
    // speed and spin keep their size between portals of different sizes.
    const engine::Vector3 linear = transfer.xform(ball->linear_velocity());
    const engine::Vector3 angular = transfer.xform(ball->angular_velocity());
    ball->set_global_transform(placed);
    ball->set_linear_velocity(linear);
    ball->set_angular_velocity(angular);
    ball->set_sleeping(false);

    _flash();
    destination->_flash();
    SpecialFeedback::play(this, "teleport", from.origin + from.basis.y.normalized() * 1.5f,
                          from.basis.z.normalized());
    SpecialFeedback::play(destination, "teleport", to.origin + to.basis.y.normalized() * 1.5f,
                          to.basis.z.normalized());
    // Emitted last, so listeners find the ball already at the destination with its new velocity.
    teleported.emit(ball, destination);
}

void Teleporter::_physics_process(double delta) {
    // A full flash fades in about a third of a second.
    _pulse = std::max(0.0f, _pulse - static_cast<float>(PULSE_FALL * delta));
    _refresh -= delta;
    // The timer starts at zero, so the first tick looks for a partner at once; later ticks search
    // the group only about four times a second.
    if (_refresh <= 0.0) {
        _refresh = PAIR_REFRESH;
        _paired = _partner() != nullptr;
    }
    _update_color();

    for (auto it = _locks.begin(); it != _locks.end();) {
        Lock &lock = it->second;
        engine::RigidBody3D *ball = lock.ball.get();
        if (!ball) {
            it = _locks.erase(it);
            continue;
        }
        lock.grace -= delta;
        bool inside = _trigger && _trigger->overlaps_body(ball);
        Teleporter *source = lock.source.get();
        // A ball still touching the source portal also stays locked, or it could be sent again
        // from there.
        if (!inside && source && source->is_inside_tree() && source->_trigger)
            inside = source->_trigger->overlaps_body(ball);
        // Both conditions must hold: a ball clear after 0.1 s waits for the 0.25 s grace to end,
        // and one resting in a trigger for 2 s stays locked throughout.
        if (lock.grace <= 0.0 && !inside) {
            unlock_if_mine(*ball, *this);
            it = _locks.erase(it);
            continue;
        }
        ++it;
    }
    // Drops balls that were freed while inside, so that dead handles do not pile up.
    std::erase_if(_inside, [](const auto &entry) { return !entry.second.get(); });
}

void Teleporter::_update_color() {
    // A preview has no partner by rule, yet it shows the paired colour.
    const engine::Color colour = (_paired || is_preview()) ? PAIRED_COLOR : UNPAIRED_COLOR;
    if (_glow) {
        // At full pulse the colour goes 65% of the way to white and the emission energy rises from
        // 0.8 to 2.8.
        _glow->albedo_color = colour.lerp(engine::Color(1, 1, 1, 1), 0.65f * _pulse);
        _glow->emission_enabled = true;
        _glow->emission = colour;
        _glow->emission_energy_multiplier = 0.8f + 2.0f * _pulse;
    }
    if (_surface) {
        _surface->set_shader_parameter("portal_color", colour);
        _surface->set_shader_parameter("charge", _pulse);
    }
}

}  // namespace velmora
