/*
 * Turns the passage of a ball through the trigger into one size request. _on_body_entered records
 * the ball in _occupants and defers an _attempt; _physics_process repeats the attempt each step
 * until the ball's SpecialPlayerSize accepts it, and _on_body_exited drops the record, so the next
 * entry counts afresh. _affected remembers the controllers that accepted, so _apply_mode can undo
 * this gate's effect when the gate goes into preview. The look follows _target_size through
 * _restyle, while the glow energy, field charge and rune height are animated per physics step.
 */
#include "game/modules/size_gate/size_gate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/log.h"
#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/resource/resource_loader.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/size_gate/special_player_size.h"

namespace velmora {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The arches are drawn at the kit's portal size and stretched to the gate's opening.
const engine::Vector3 ARCH_SCALE(2.0f, 1.6f, 1.5f);

engine::MeshInstance3D *arch(engine::Node *parent, const char *name, float radius, float width,
                             float depth, float bevel, float z,
                             std::shared_ptr<engine::Material> surface) {
    engine::MeshInstance3D *node =
        WorkshopVisuals::mesh(parent, name, WorkshopVisuals::arch_mesh(radius, width, depth, bevel),
                              {0, 0, z}, std::move(surface));
    node->set_scale(ARCH_SCALE);
    return node;
}

}  // namespace

void SizeGate::set_target_size(double value) {
    // The finite test comes first because NaN would pass through std::clamp unchanged and infinity
    // would turn into the largest size.
    _target_size = std::isfinite(value)
                       ? std::clamp(value, SpecialPlayerSize::MIN_SIZE, SpecialPlayerSize::MAX_SIZE)
                       : 1.0;
    // Before set-up the value is only stored; _ready styles the parts once they exist.
    if (is_set_up()) _restyle();
}

bool SizeGate::set_setting(std::string_view key, const engine::Variant &value) {
    // Whole numbers are taken as well as reals, so an integer 2 works as 2.0. A number out of
    // range still returns true, but is stored clamped.
    if (key != "target_size" || (!value.is<double>() && !value.is<std::int64_t>())) return false;
    set_target_size(value.as_real());
    return true;
}

engine::Variant SizeGate::get_setting(std::string_view key) const {
    return key == "target_size" ? engine::Variant(_target_size) : engine::Variant();
}

// Both bounds belong to the middle style: 0.45 gives MINI, 0.9 and 1.1 give NORMAL, 1.15 gives
// GÉANT.
SizeGate::Style SizeGate::style_for(double factor) {
    if (factor < 0.9) return {"MINI", engine::Color::from_rgb24(0x9f83ff), -1.0f};
    if (factor <= 1.1) return {"NORMAL", engine::Color::from_rgb24(0x48e2ef), 1.0f};
    return {"GÉANT", engine::Color::from_rgb24(0xffbc63), 1.0f};
}

// The parts are built before they are styled, because _restyle skips whatever is still null and
// would leave the gate without its colour and text.
void SizeGate::_ready() {
    _build();
    _restyle();
    if (_trigger) {
        _trigger->body_entered.connect(this, &SizeGate::_on_body_entered);
        _trigger->body_exited.connect(this, &SizeGate::_on_body_exited);
    }
    finish_setup();
}

void SizeGate::_build() {
    using Kit = WorkshopVisuals;
    auto wood = Kit::wood();
    auto brass = Kit::material(engine::Color::from_rgb24(0xad7637), 0.78f);
    auto dark = Kit::material(engine::Color::from_rgb24(0x11343d), 0.65f);
    // One material is shared by the ribbon and the rune spheres, so a single write recolours or
    // pulses them all. Its white lasts only until _restyle.
    _glow = Kit::material(engine::Color(1, 1, 1, 1));
    _glow->emission_enabled = true;
    _glow->emission_energy_multiplier = 0.7f;

    auto *crafted = create_child<engine::Node3D>("CraftedArch");
    arch(crafted, "WoodArch", 1.5f, 0.34f, 0.5f, 0.045f, 0.0f, wood);
    arch(crafted, "OuterBand", 1.67f, 0.035f, 0.07f, 0.008f, 0.345f, dark);
    arch(crafted, "BrassInset", 1.33f, 0.06f, 0.09f, 0.008f, 0.375f, brass);
    arch(crafted, "EnergyRibbon", 1.29f, 0.025f, 0.04f, 0.003f, 0.4275f, _glow);

    auto *frame = create_child<engine::StaticBody3D>("FrameCollision");
    frame->set_collision_layer(SceneParts::COURSE_LAYER);
    frame->set_collision_mask(SceneParts::COURSE_LAYER);
    // Mirrors the posts at x -3 and 3. Each pillar shape reaches from the ground to 2.98, and the
    // inner faces at 2.66 on either side leave room for the 5.2 wide trigger.
    for (float s : {-1.0f, 1.0f}) {
        SceneParts::box_shape(frame, "Pillar", {3 * s, 1.49f, 0}, {0.68f, 2.98f, 0.75f});
        Kit::box(frame, "Foot", {3 * s, 0.15f, 0}, {0.9f, 0.3f, 1.15f}, dark);
        Kit::box(frame, "FootTrim", {3 * s, 0.315f, 0}, {0.84f, 0.045f, 1.05f}, brass);
        for (float y : {0.7f, 1.4f, 2.1f}) {
            Kit::box(frame, "CarvedTick", {3 * s, y, 0.4f}, {0.34f, 0.045f, 0.06f}, brass);
            Kit::bolt(frame, {3 * s, y + 0.18f, 0.42f}, brass);
        }
    }
    // Sixteen boxes follow a half ellipse, 3 to each side and 2.4 high, on top of the pillars.
    // Each stands at the middle of its slice: the first at about 5.6°, near (2.99, 3.20).
    // Neighbours are at most about 0.59 apart, so boxes 0.67 long overlap.
    for (int i = 0; i < 16; ++i) {
        const float a = (static_cast<float>(i) + 0.5f) * PI / 16;
        const engine::Vector3 at(3 * std::cos(a), 2.96f + 2.4f * std::sin(a), 0);
        engine::CollisionShape3D *piece =
            SceneParts::box_shape(frame, "ArchBlock", at, {0.67f, 0.62f, 0.75f});
        // Turning by the angle less 90° lays the box's long side along the curve: flat at the
        // crown, nearly upright beside the pillars.
        piece->set_transform(
            engine::Transform3D(engine::Basis::from_axis_angle({0, 0, 1}, a - PI / 2), at));
    }

    Kit::box(this, "CrownHousing", {0, 5.47f, 0}, {1.55f, 0.55f, 0.9f}, dark);
    Kit::box(this, "CrownTrim", {0, 5.47f, 0.47f}, {1.44f, 0.46f, 0.035f}, brass);

    _symbol = create_child<engine::Label3D>("SizeSymbol");
    _symbol->set_position({0, 5.48f, 0.51f});
    _symbol->set_pixel_size(0.008f);
    _symbol->set_font_size(36);
    _symbol->set_outline_size(6);
    _symbol->set_no_depth_test(false);

    // The spheres hang under one node so that _physics_process can bob them together by moving the
    // parent. Their radii are 0.09, 0.17 and 0.25.
    _runes = create_child<engine::Node3D>("SizeRunes");
    for (int i = 0; i < 3; ++i) {
        const float radius = 0.09f + 0.08f * static_cast<float>(i);
        auto sphere = std::make_shared<engine::SphereMesh>();
        sphere->set_radius(radius);
        sphere->set_height(2 * radius);
        sphere->set_radial_segments(20);
        sphere->set_rings(10);
        Kit::mesh(_runes, "RuneSphere", sphere, {(static_cast<float>(i) - 1) * 0.67f, 4.83f, 0.48f},
                  _glow);
    }

    // Without the shader _field stays null and the gate still resizes balls; later uses of _field
    // therefore test it first.
    auto shader = engine::ResourceLoader::instance().load(FIELD_SHADER).get<engine::Shader>();
    if (shader)
        _field = std::make_shared<engine::ShaderMaterial>(shader);
    else
        engine::log_error("Size gate: the field shader %s is missing", FIELD_SHADER);
    engine::MeshInstance3D *field =
        Kit::mesh(this, "TransformationField", Kit::portal_face_mesh(), {}, _field);
    field->set_scale({2.0f, 1.6f, 1.0f});

    _trigger = SceneParts::box_sensor(this, "Trigger", {0, 2.28f, 0}, {5.2f, 4.5f, 0.72f});
    _trigger->set_monitorable(false);
}

// Writes only what depends on the size. The glow energy and the field's charge belong to
// _physics_process, which would overwrite them.
void SizeGate::_restyle() {
    const Style style = style_for(_target_size);
    if (_glow) {
        _glow->albedo_color = style.color;
        _glow->emission = style.color;
    }
    if (_field) {
        _field->set_shader_parameter("field_color", style.color);
        _field->set_shader_parameter("direction", style.direction);
    }
    if (_symbol) {
        _symbol->set_text(style.symbol);
        _symbol->set_modulate(style.color);
    }
}

void SizeGate::_apply_mode() {
    const bool live = !is_preview();
    _monitor_later(_trigger, live);
    set_physics_process(live);
    if (!live) {
        // Only balls whose latest request came from this gate are restored; one that has since
        // taken its size from another gate keeps it. A controller that died with its ball gives a
        // null handle and is skipped.
        for (auto &[id, handle] : _affected)
            if (SpecialPlayerSize *controller = handle.get())
                if (controller->source() == this) controller->restore_original();
        _affected.clear();
        _occupants.clear();
    }
}

void SizeGate::_on_body_entered(engine::Node3D *body) {
    engine::RigidBody3D *ball = ModuleBall::as_player(body);
    if (!ball || is_preview()) return;
    // A new entry replaces any old record, so applied starts false for each passage.
    _occupants[ball->id()] = Occupant{engine::WeakRef<engine::RigidBody3D>(ball), false};
    const std::uint64_t id = ball->id();
    // Deferred because the attempt may add a controller node to the ball, which is kept out of the
    // signal handler. The id is captured instead of the pointer, as the ball may be gone by then.
    call_deferred([this, id] { _attempt(id); });
}

void SizeGate::_on_body_exited(engine::Node3D *body) {
    if (body) _occupants.erase(body->id());
}

// Safe to repeat: a ball already served, or no longer inside, returns early. While the gate is
// disabled the record stays, so enabling it with a ball inside acts on the next step.
void SizeGate::_attempt(std::uint64_t id) {
    if (!_enabled || is_preview()) return;
    auto it = _occupants.find(id);
    if (it == _occupants.end()) return;
    engine::RigidBody3D *ball = it->second.ball.get();
    if (ModuleBall::is_gone(ball) || ball->is_freeze_enabled() || it->second.applied ||
        ModuleBall::is_terminal(*ball))
        return;
    SpecialPlayerSize *controller = SpecialPlayerSize::for_player(*ball);
    if (!controller->request_size(_target_size, this)) return;  // tried again next step
    it->second.applied = true;
    // Keyed by controller, so a ball that passes many times takes one entry.
    _affected[controller->id()] = engine::WeakRef<SpecialPlayerSize>(controller);
    _pulse = 1.0f;
    SpecialFeedback::play(this, "size", ball->global_position(), engine::Vector3::up());
    size_requested.emit(ball, _target_size);
}

void SizeGate::_physics_process(double delta) {
    _clock += delta;
    // Falls from 1 to 0 in about 0.56 seconds at 1.8 per second. The glow energy below idles
    // between 0.6 and 0.8 and can reach 1.8 just after a passage.
    _pulse = std::max(0.0f, _pulse - static_cast<float>(PULSE_FALL * delta));
    if (_glow)
        _glow->emission_energy_multiplier =
            0.7f + _pulse + 0.1f * static_cast<float>(std::sin(2 * _clock));
    if (_field) _field->set_shader_parameter("charge", _pulse);
    if (_runes) _runes->set_position({0, 0.06f * static_cast<float>(std::sin(1.8 * _clock)), 0});
    // The ids are collected first because an attempt emits size_requested, and a listener that
    // changes _occupants would invalidate the iterator. Records of freed balls are dropped on the
    // way.
    std::vector<std::uint64_t> ids;
    for (auto it = _occupants.begin(); it != _occupants.end();) {
        if (!it->second.ball.get()) {
            it = _occupants.erase(it);
            continue;
        }
        ids.push_back(it->first);
        ++it;
    }
    for (std::uint64_t id : ids) _attempt(id);
}

}  // namespace velmora
