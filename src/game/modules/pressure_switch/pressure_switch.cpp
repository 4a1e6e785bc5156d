/*
 * Turns contact with a plate into open requests on doors. The area's signals only keep a list of
 * candidate bodies; each physics tick tests them for a real contact on the top face, and a change
 * between pressed and unpressed drives doors, signals and sound. The doors asked on a press are
 * kept as weak references, so that the same ones are released later, also on a mode change or on
 * leaving the tree.
 */
#include "game/modules/pressure_switch/pressure_switch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/module_link.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/switch_door/switch_door.h"

namespace velmora {

namespace {

const engine::Color PRESSED_COLOR(0.14f, 1.0f, 0.55f);
const engine::Color READY_COLOR(0.04f, 0.8f, 0.94f);

// Tested on entry and again on each tick, so a body that has left both groups while over the plate
// no longer presses.
bool presses_plates(const engine::RigidBody3D &body) {
    return body.is_in_group(ModuleBall::PLAYER_GROUP) ||
           body.is_in_group(PressureSwitch::PUSHABLE_GROUP);
}

}  // namespace

// NaN and infinity become 0, the value that latches on a press. Finite input is clamped: -3 gives
// 0 and 500 gives 120.
void PressureSwitch::set_open_duration(double value) {
    _open_duration = std::isfinite(value) ? std::clamp(value, 0.0, 120.0) : 0.0;
}

bool PressureSwitch::set_setting(std::string_view key, const engine::Variant &value) {
    if (key == "link_id" && value.is<std::string>()) {
        set_link_id(value.as_string());
        return true;
    }
    if (key == "open_duration" && (value.is<double>() || value.is<std::int64_t>())) {
        set_open_duration(value.as_real());
        return true;
    }
    return false;
}

engine::Variant PressureSwitch::get_setting(std::string_view key) const {
    if (key == "link_id") return engine::Variant(_link_id);
    if (key == "open_duration") return engine::Variant(_open_duration);
    return {};
}

engine::Node *PressureSwitch::get_link_scope() const {
    return ModuleLink::scope_of(*this);
}

void PressureSwitch::_ready() {
    _platform = dynamic_cast<engine::StaticBody3D *>(get_node("Platform"));
    _candidates_area = dynamic_cast<engine::Area3D *>(get_node("ContactCandidates"));
    _visual = dynamic_cast<engine::Node3D *>(get_node("Visual"));
    // Each switch glows on its own, so its light is a copy of the scene's.
    if (auto *light = dynamic_cast<engine::MeshInstance3D *>(get_node("Visual/Light")))
        if (auto shared = std::dynamic_pointer_cast<engine::StandardMaterial>(
                light->get_material_override())) {
            _light = std::static_pointer_cast<engine::StandardMaterial>(shared->duplicate());
            light->set_material_override(_light);
        }
    // Without a usable light in the scene a fresh one is made, so that decorate_switch and
    // _show_light have a material to work on.
    if (!_light) _light = WorkshopVisuals::glow(READY_COLOR, 0.6f);
    WorkshopVisuals::decorate_switch(*this, _light);
    if (_candidates_area) {
        _candidates_area->body_entered.connect(this, &PressureSwitch::_on_body_entered);
        _candidates_area->body_exited.connect(this, &PressureSwitch::_on_body_exited);
    }
    finish_setup();
}

void PressureSwitch::_exit_tree() {
    _release_doors();
}

// Either mode starts afresh: listed bodies are dropped, doors held by this switch are released and
// a latch is forgotten. The released signal is not emitted here.
void PressureSwitch::_apply_mode() {
    const bool live = !is_preview();
    _monitor_later(_candidates_area, live);
    set_physics_process(live);
    _candidates.clear();
    _release_doors();
    _pressed = false;
    _latched = false;
    _show_light();
}

void PressureSwitch::_on_body_entered(engine::Node3D *body) {
    auto *rigid = dynamic_cast<engine::RigidBody3D *>(body);
    if (!rigid || !presses_plates(*rigid)) return;
    for (const Candidate &known : _candidates)
        if (known.id == rigid->id()) return;
    _candidates.push_back({rigid->id(), engine::WeakRef<engine::RigidBody3D>(rigid)});
}

void PressureSwitch::_on_body_exited(engine::Node3D *body) {
    if (!body) return;
    std::erase_if(_candidates, [&](const Candidate &c) { return c.id == body->id(); });
}

// Returns the first candidate in entry order that really presses. The loop runs on after a hit so
// that dead entries are still erased; a frozen body stays listed and can press on a later tick.
engine::RigidBody3D *PressureSwitch::_pressing_body() {
    const engine::Transform3D frame = global_transform();
    if (!ModuleBall::is_finite(frame.origin) || ModuleBall::is_degenerate(frame.basis))
        return nullptr;
    engine::RigidBody3D *pressing = nullptr;
    for (auto it = _candidates.begin(); it != _candidates.end();) {
        engine::RigidBody3D *body = it->body.get();
        if (!body || body->is_queued_for_deletion()) {
            it = _candidates.erase(it);
            continue;
        }
        if (!pressing && body->is_inside_tree() && !body->is_freeze_enabled() &&
            ModuleBall::is_finite(body->linear_velocity()) && !ModuleBall::is_terminal(*body) &&
            presses_plates(*body) && _has_top_contact(*body))
            pressing = body;
        ++it;
    }
    return pressing;
}

// Being over the plate is not enough: the body's centre must lie above the top face and one
// contact must touch this platform near that face with a normal pointing up. The negated
// comparisons also turn NaN away.
bool PressureSwitch::_has_top_contact(const engine::RigidBody3D &body) const {
    if (!_platform) return false;
    const engine::Transform3D frame = global_transform();
    const engine::Transform3D to_local = frame.affine_inverse();
    if (!(to_local.xform(body.global_position()).y > PLATE_TOP)) return false;
    const float scale = frame.basis.y.length();
    if (!(scale > 0.0f)) return false;
    const engine::Vector3 up = frame.basis.y.normalized();
    // The tolerance is a world distance brought into local units: at scale 2 it is 0.0175, so
    // local heights from 0.0425 to 0.0775 pass.
    const float tolerance = CONTACT_TOLERANCE / scale;
    // The state is a copy: its contacts must outlive the loop over them.
    const auto state = body.get_direct_state();
    for (const engine::PhysicsContact &contact : state.get_contacts()) {
        if (contact.collider_object != static_cast<const void *>(_platform) &&
            contact.collider != _platform->get_rid())
            continue;
        const engine::Vector3 local = to_local.xform(contact.collider_position);
        if (std::fabs(local.y - PLATE_TOP) > tolerance) continue;
        if (contact.normal.dot(up) >= MIN_NORMAL_UP) return true;
    }
    return false;
}

void PressureSwitch::_physics_process(double delta) {
    engine::RigidBody3D *pressing = _pressing_body();
    const bool pressed = pressing != nullptr;
    // Only a change acts, so a second body taking over without a gap triggers nothing new.
    // _pressed is set before the signal, so a listener asking is_pressed gets true.
    if (pressed && !_pressed) {
        _activate_doors();
        if (_open_duration <= 0.0) _latched = true;
        const engine::Transform3D frame = global_transform();
        SpecialFeedback::play(this, "switch", frame.xform({0, 0.1f, 0}),
                              frame.basis.y.normalized());
        _pressed = true;
        activated.emit(pressing);
    } else if (!pressed && _pressed) {
        _release_doors();
        _pressed = false;
        released.emit();
    }
    _pressed = pressed;

    // The disk moves by a limited step: with a delta of 1/60 the step is about 0.133, so a full
    // press takes eight ticks, the last cut short to land on 1.
    const float step = static_cast<float>(PRESS_RATE * delta);
    const float goal = _pressed ? 1.0f : 0.0f;
    _press_level += std::clamp(goal - _press_level, -step, step);
    if (_visual) {
        engine::Vector3 at = _visual->position();
        at.y = -PRESS_DEPTH * _press_level;
        _visual->set_position(at);
    }
    _show_light();
}

// A blank link name opens nothing. A door with the same name in another link scope is left alone.
void PressureSwitch::_activate_doors() {
    _doors.clear();
    const std::string name = ModuleLink::trimmed(_link_id);
    if (name.empty() || !is_inside_tree()) return;
    engine::Node *scope = get_link_scope();
    for (engine::Node *member : tree()->nodes_in_group(SwitchDoor::GROUP)) {
        auto *door = dynamic_cast<SwitchDoor *>(member);
        if (!door || door->is_queued_for_deletion() || door->link_id() != _link_id) continue;
        if (door->get_link_scope() != scope) continue;
        door->request_open(this, std::max(0.0, _open_duration));
        _doors.emplace_back(door);
    }
}

// The list is emptied before any door is called, so a nested call finds nothing to release twice.
// Doors that no longer exist are skipped.
void PressureSwitch::_release_doors() {
    std::vector<engine::WeakRef<SwitchDoor>> doors;
    doors.swap(_doors);
    for (const auto &handle : doors)
        if (SwitchDoor *door = handle.get()) door->release_switch(this);
}

// A latched switch stays green after the body leaves, but glows at 0.6 instead of 1.2.
void PressureSwitch::_show_light() {
    if (!_light) return;
    const engine::Color colour = (_pressed || _latched) ? PRESSED_COLOR : READY_COLOR;
    _light->albedo_color = colour;
    _light->emission_enabled = true;
    _light->emission = colour;
    _light->emission_energy_multiplier = _pressed ? 1.2f : 0.6f;
}

}  // namespace velmora
