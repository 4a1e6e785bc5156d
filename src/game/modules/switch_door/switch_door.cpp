/*
 * Drives a sliding door from a table of open requests, keyed by the id of the asking node.
 * request_open and release_switch only edit that table or the permanent flag. Each physics tick
 * then drops expired requests, settles on opening or closing, moves the leaf one step and
 * recolours the stripe. A change of mode wipes all of this and puts the leaf back down.
 */
#include "game/modules/switch_door/switch_door.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/area_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/resource/class_db.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_link.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

const engine::Color REQUESTED_COLOR(0.16f, 1.0f, 0.56f);
const engine::Color OBSTRUCTED_COLOR(1.0f, 0.67f, 0.1f);
const engine::Color CLOSED_COLOR(0.06f, 0.84f, 0.95f);

}  // namespace

bool SwitchDoor::set_setting(std::string_view key, const engine::Variant &value) {
    if (key != "link_id" || !value.is<std::string>()) return false;
    set_link_id(value.as_string());
    return true;
}

engine::Variant SwitchDoor::get_setting(std::string_view key) const {
    return key == "link_id" ? engine::Variant(_link_id) : engine::Variant();
}

engine::Node *SwitchDoor::get_link_scope() const {
    return ModuleLink::scope_of(*this);
}

bool SwitchDoor::is_requested() const {
    return _permanent || !_requests.empty();
}

void SwitchDoor::_ready() {
    _panel = dynamic_cast<engine::Node3D *>(get_node("Panel"));
    _safety = dynamic_cast<engine::Area3D *>(get_node("Safety"));
    // Both faces of this leaf share one status colour of their own.
    if (auto *stripe = dynamic_cast<engine::MeshInstance3D *>(get_node("Panel/Stripe")))
        if (auto shared = std::dynamic_pointer_cast<engine::StandardMaterial>(
                stripe->get_material_override())) {
            _stripe = std::static_pointer_cast<engine::StandardMaterial>(shared->duplicate());
            stripe->set_material_override(_stripe);
        }
    if (!_stripe) _stripe = WorkshopVisuals::glow(CLOSED_COLOR, 1.0f);
    if (auto *back = dynamic_cast<engine::MeshInstance3D *>(get_node("Panel/BackStripe")))
        back->set_material_override(_stripe);
    WorkshopVisuals::decorate_door(*this, _stripe);
    add_to_group(GROUP);
    // Comes last because it runs _apply_mode, which uses the panel, sensor and stripe found above.
    finish_setup();
}

void SwitchDoor::_apply_mode() {
    const bool live = !is_preview();
    _monitor_later(_safety, live);
    set_physics_process(live);
    _requests.clear();
    _permanent = false;
    _opening = false;
    _open_amount = 0.0f;
    _place_panel();
    _show_status(false, false);
}

void SwitchDoor::request_open(engine::Node *source, double duration) {
    if (is_preview() || !source || source->is_queued_for_deletion()) return;
    if (!std::isfinite(duration) || duration < 0.0) return;
    engine::ClassDB &classes = engine::ClassDB::instance();
    // The source can be of any class: it is known only by the method and the link_id property that
    // it registers.
    if (!classes.has_method(*source, "get_link_scope")) return;
    if (ModuleLink::reported_scope(*source) != get_link_scope()) return;
    engine::Variant name;
    if (!classes.get(*source, "link_id", name) || !name.is<std::string>() ||
        name.as_string() != _link_id)
        return;
    // Only _apply_mode clears this flag, so releasing the switch does not undo it.
    if (duration == 0.0) {
        _permanent = true;
        return;
    }
    // There is one entry per source, so asking again replaces the old one and restores its full
    // duration.
    _requests[source->id()] = Request{engine::WeakRef<engine::Node>(source), true, duration};
}

void SwitchDoor::release_switch(engine::Node *source) {
    if (!source) return;
    auto it = _requests.find(source->id());
    // The entry stays until _physics_process has counted it down; a source without an entry is
    // ignored.
    if (it != _requests.end()) it->second.held = false;
}

bool SwitchDoor::_doorway_obstructed() const {
    // Without this test a ball resting at a shut door would count as an obstruction and open it.
    if (!_safety || _open_amount <= 0.0f) return false;
    for (engine::Node3D *body : _safety->get_overlapping_bodies())
        if (dynamic_cast<engine::RigidBody3D *>(body) && !body->is_queued_for_deletion())
            return true;
    return false;
}

void SwitchDoor::_physics_process(double delta) {
    for (auto it = _requests.begin(); it != _requests.end();) {
        Request &request = it->second;
        // A source freed while still pressing counts as released, or its request would never end.
        if (!request.source.get()) request.held = false;
        if (!request.held) {
            // With 0.5 s remaining and ticks of 0.125 s, the request goes on the fourth tick after
            // release.
            request.remaining -= delta;
            if (request.remaining <= 0.0) {
                it = _requests.erase(it);
                continue;
            }
        }
        ++it;
    }
    const bool requested = is_requested();
    const bool obstructed = _doorway_obstructed();
    const bool target = requested || obstructed;
    // Sound and signal mark a change of direction only, not every tick of travel.
    if (target != _opening) {
        _opening = target;
        const engine::Transform3D frame = global_transform();
        SpecialFeedback::play(this, "door", frame.xform({0, 1.5f, 0}), frame.basis.z.normalized());
        opening_changed.emit(target);
    }
    // At 60 ticks a second a step is about 0.022, so a full travel takes 47 ticks. The clamp lands
    // on exactly 0, which _doorway_obstructed relies on to see a shut door.
    const float step = static_cast<float>(OPEN_RATE * delta);
    _open_amount =
        std::clamp(_open_amount + (_opening ? step : -step), 0.0f, 1.0f);
    _place_panel();
    _show_status(requested, obstructed);
}

void SwitchDoor::_place_panel() {
    if (!_panel) return;
    engine::Vector3 at = _panel->position();
    at.y = OPEN_HEIGHT * _open_amount;
    _panel->set_position(at);
}

void SwitchDoor::_show_status(bool requested, bool obstructed) {
    if (!_stripe) return;
    const engine::Color colour =
        requested ? REQUESTED_COLOR : (obstructed ? OBSTRUCTED_COLOR : CLOSED_COLOR);
    _stripe->albedo_color = colour;
    _stripe->emission_enabled = true;
    _stripe->emission = colour;
}

}  // namespace velmora
