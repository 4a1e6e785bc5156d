/*
 * Weighs the balls resting on a deck and turns the deck toward their common centre of mass, a
 * little further each physics step. _ready builds the deck, joint and lights; a later change of
 * width or depth queues one deferred rebuild, which also levels the deck and forgets the balls.
 * Each physics step ages the support records, measures the balls in deck coordinates, announces a
 * change of occupancy, then moves _tilt toward its target and poses the deck. _support remembers
 * which balls recently touched the deck, and _route which ones have been at the +z end. In preview
 * the physics step is switched off, so the deck stays level.
 */
#include "game/modules/tilting_platform/tilting_platform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/physics_direct_body_state_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

constexpr double DEGREES = std::numbers::pi / 180.0;
constexpr float DECK_FRICTION = 0.65f;

// The finite test comes first because std::clamp would let NaN through. Infinity also gives the
// fallback, not the nearer limit: for the width, 7 becomes 8 but infinity becomes 10.
double clamped(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

void TiltingPlatform::set_max_tilt_degrees(double value) {
    _max_tilt_degrees = clamped(value, 0.0, 45.0, DEFAULT_MAX_TILT_DEGREES);
}

void TiltingPlatform::set_response_speed(double value) {
    _response_speed = clamped(value, 0.3, 6.0, DEFAULT_RESPONSE_SPEED);
}

void TiltingPlatform::set_width(double value) {
    const double width = clamped(value, 8.0, 18.0, DEFAULT_WIDTH);
    // Compared after clamping, so asking for 7 when the width is already 8 does not rebuild
    // anything.
    if (width == _width) return;
    _width = width;
    _queue_rebuild();
}

void TiltingPlatform::set_depth(double value) {
    const double depth = clamped(value, 10.0, 24.0, DEFAULT_DEPTH);
    if (depth == _depth) return;
    _depth = depth;
    _queue_rebuild();
}

float TiltingPlatform::glow_energy() const {
    return _glow ? _glow->emission_energy_multiplier : 0.0f;
}

bool TiltingPlatform::set_setting(std::string_view key, const engine::Variant &value) {
    // Integers are accepted beside reals; a value of another type is refused before the key is
    // looked at. A number out of range is still a success, since the setters clamp it.
    if (!value.is<double>() && !value.is<std::int64_t>()) return false;
    const double v = value.as_real();
    if (key == "max_tilt_degrees")
        set_max_tilt_degrees(v);
    else if (key == "response_speed")
        set_response_speed(v);
    else if (key == "width")
        set_width(v);
    else if (key == "depth")
        set_depth(v);
    else
        return false;
    return true;
}

engine::Variant TiltingPlatform::get_setting(std::string_view key) const {
    if (key == "max_tilt_degrees") return engine::Variant(_max_tilt_degrees);
    if (key == "response_speed") return engine::Variant(_response_speed);
    if (key == "width") return engine::Variant(_width);
    if (key == "depth") return engine::Variant(_depth);
    return {};
}

void TiltingPlatform::_ready() {
    // The model comes before finish_setup and the flag after it, so a mode change arriving in
    // between skips the reset that _build_model has already done.
    _build_model();
    finish_setup();
    _initialised = true;
}

void TiltingPlatform::_apply_mode() {
    if (_initialised) reset_state();
    _sync_mode();
}

void TiltingPlatform::_sync_mode() {
    const bool live = !is_preview();
    set_physics_process(live);
    if (_deck) _deck->set_sync_to_physics(live);
}

void TiltingPlatform::_queue_rebuild() {
    // Before setup the stored sizes are built from at setup; after it, one rebuild per frame.
    if (!is_set_up() || _rebuild_queued) return;
    _rebuild_queued = true;
    // The platform may be freed before the deferred call runs, so the call holds a weak reference
    // and gives up when it is empty.
    engine::WeakRef<TiltingPlatform> self(this);
    call_deferred([self] {
        TiltingPlatform *platform = self.get();
        if (!platform) return;
        // Cleared before the tree check; otherwise a platform that is outside the tree at this
        // moment could never queue a rebuild again.
        platform->_rebuild_queued = false;
        if (!platform->is_inside_tree()) return;
        platform->_build_model();
        platform->_sync_mode();
    });
}

// Drops all ball records and poses the deck at once, without the rate limit. No signal is emitted.
void TiltingPlatform::reset_state() {
    _tilt = {};
    _occupied = false;
    _route.clear();
    _support.clear();
    _pose_deck();
    if (_glow) _glow->emission_energy_multiplier = REST_GLOW;
}

void TiltingPlatform::_build_model() {
    using Kit = WorkshopVisuals;
    // The deck is a child of the assembly and is freed with it, so its pointer has to be cleared
    // too. A pointer obtained from deck_body() before a rebuild is no longer valid afterwards.
    if (_assembly) {
        remove_child(_assembly);
        _assembly->free();
        _assembly = nullptr;
        _deck = nullptr;
    }
    const float w = static_cast<float>(_width);
    const float d = static_cast<float>(_depth);
    _assembly = create_child<engine::Node3D>("TiltPlatformAssembly");

    _deck = _assembly->create_child<engine::AnimatableBody3D>("TiltingDeck");
    _deck->set_collision_layer(SceneParts::COURSE_LAYER);
    _deck->set_collision_mask(SceneParts::COURSE_LAYER);
    _deck->set_friction(DECK_FRICTION);
    _deck->set_sync_to_physics(!is_preview());

    auto wood = Kit::wood();
    auto dark = Kit::material(engine::Color::from_rgb24(0x13333c), 0.65f);
    auto brass = Kit::material(engine::Color::from_rgb24(0xb37c37), 0.75f);
    // One material serves all the lights, on the deck and around the socket, so a single write to
    // its energy changes them together.
    _glow = Kit::material(engine::Color::from_rgb24(0x48e2ef), 0.2f);
    _glow->emission_enabled = true;
    _glow->emission = engine::Color::from_rgb24(0x29d3e2);
    _glow->emission_energy_multiplier = REST_GLOW;

    Kit::box(_deck, "WoodDeck", {0, -0.18f, 0}, {w, 0.36f, d}, wood);
    // The box is centred 0.18 below the origin and is 0.36 thick, which puts the top face at y =
    // 0. The deck therefore turns about the middle of its top face, and the ball heights in
    // _physics_process are measured from that face.
    SceneParts::box_shape(_deck, "WoodDeckCollision", {0, -0.18f, 0}, {w, 0.36f, d});
    Kit::box(_deck, "Underframe", {0, -0.42f, 0}, {w + 0.12f, 0.16f, d + 0.12f}, dark);
    for (float s : {-1.0f, 1.0f}) {
        Kit::box(_deck, "BrassSideInlay", {s * (w / 2 - 0.16f), 0.005f, 0},
                 {0.065f, 0.012f, d - 0.26f}, brass);
        Kit::box(_deck, "BrassEndInlay", {0, 0.005f, s * (d / 2 - 0.16f)},
                 {w - 0.26f, 0.012f, 0.065f}, brass);
        for (float e : {-1.0f, 1.0f}) {
            // The two bars form an L in each corner. With a width of 10 the x bar runs from 3.86
            // to 4.66, just past the z bar centred at 4.63.
            Kit::box(_deck, "CornerLightX", {s * (w / 2 - 0.74f), 0.012f, e * (d / 2 - 0.37f)},
                     {0.8f, 0.018f, 0.055f}, _glow);
            Kit::box(_deck, "CornerLightZ", {s * (w / 2 - 0.37f), 0.012f, e * (d / 2 - 0.74f)},
                     {0.055f, 0.018f, 0.8f}, _glow);
        }
    }
    Kit::ring(_deck, "BalanceCenter", {0, 0.013f, 0}, 0.65f, 0.018f, _glow);
    Kit::ring(_deck, "BalanceCenterTrim", {0, 0.012f, 0}, 0.78f, 0.012f, brass);
    for (float e : {-1.0f, 1.0f}) {
        Kit::box(_deck, "EntryStripe", {0, 0.012f, e * (d / 2 - 0.22f)}, {2.72f, 0.024f, 0.08f},
                 _glow);
        auto *chevron = _deck->create_child<engine::Node3D>("Chevron");
        chevron->set_position({0, 0.023f, e * (d / 2 - 0.72f)});
        for (float x : {-0.17f, 0.17f}) {
            auto *arm =
                Kit::box(chevron, "DirectionMark", {x, 0, 0}, {0.06f, 0.018f, 0.47f}, _glow);
            // Opposite turns make the arms meet near the centre line: half of 0.47 times sin 0.75
            // is about 0.16, which nearly cancels the 0.17 offset.
            arm->set_rotation({0, x > 0 ? -0.75f : 0.75f, 0});
        }
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            Kit::bolt(_deck, {sx * (w / 2 - 0.28f), 0.014f, sz * (d / 2 - 0.32f)}, brass, false);

    auto joint = std::make_shared<engine::SphereMesh>();
    joint->set_radius(0.57f);
    joint->set_height(1.14f);
    // The joint and socket hang on the assembly and not on the deck, so they stay still while it
    // tilts. The ball reaches from y = -1.30 to -0.16 and is sunk into the deck.
    Kit::mesh(_assembly, "BallJoint", joint, {0, -0.73f, 0}, brass);
    Kit::cylinder(_assembly, "Socket", {0, -1.17f, 0}, 1.0f, 0.34f, dark);
    Kit::ring(_assembly, "SocketLight", {0, -0.985f, 0}, 0.84f, 0.032f, _glow);

    // The new deck must start from a level pose, and records made against the old size no longer
    // apply.
    reset_state();
}

void TiltingPlatform::_pose_deck() {
    if (_deck) _deck->set_rotation({_tilt.x, 0.0f, _tilt.y});
}

// Looks for the deck's own body among the ball's current contacts. The deck must exist;
// _physics_process checks that before calling.
bool TiltingPlatform::_touches_deck(const engine::RigidBody3D &ball) const {
    const engine::PhysicsDirectBodyState3D state = ball.get_direct_state();
    for (const engine::PhysicsContact &contact : state.get_contacts())
        if (contact.collider == _deck->get_rid()) return true;
    return false;
}

void TiltingPlatform::_physics_process(double delta) {
    if (!_deck || !is_inside_tree()) return;
    // Ages every record before the balls are examined, so a ball touching in this step gets its
    // full grace time back below.
    for (auto it = _support.begin(); it != _support.end();) {
        it->second.remaining -= delta;
        const bool keep = it->second.remaining > 0.0 && !ModuleBall::is_gone(it->second.ball.get());
        it = keep ? std::next(it) : _support.erase(it);
    }
    // A disabled platform counts nobody, so the total mass stays 0 and the deck levels out
    // gradually instead of snapping back.
    if (!_enabled) _support.clear();

    const double half_w = _width / 2, half_d = _depth / 2;
    double weight_x = 0.0, weight_z = 0.0, total_mass = 0.0;
    if (_enabled) {
        // Taken from the tilted deck, so x, z and height follow its surface and the limits below
        // hold at every angle.
        const engine::Transform3D to_deck = _deck->global_transform().affine_inverse();
        for (engine::Node *member : tree()->nodes_in_group(ModuleBall::PLAYER_GROUP)) {
            auto *ball = dynamic_cast<engine::RigidBody3D *>(member);
            if (!ball) continue;
            if (ModuleBall::is_gone(ball) || ball->is_freeze_enabled() ||
                !ModuleBall::is_finite(ball->linear_velocity()) || ModuleBall::is_terminal(*ball)) {
                _support.erase(ball->id());
                continue;
            }
            const engine::Vector3 p = to_deck.xform(ball->global_position());
            if (std::fabs(p.x) > half_w || std::fabs(p.z) > half_d + END_REACH ||
                p.y < MIN_HEIGHT || p.y > MAX_HEIGHT) {
                _support.erase(ball->id());
                continue;
            }
            // A touch starts or renews the support. Without one, a ball still inside the box
            // counts only while its record lasts, so short hops do not make the deck swing back; a
            // ball merely flying over it has no record and is ignored.
            if (_touches_deck(*ball))
                _support[ball->id()] = {engine::WeakRef<engine::RigidBody3D>(ball),
                                        SUPPORT_GRACE_SECONDS};
            else if (!_support.contains(ball->id()))
                continue;
            const double mass = ball->mass();
            // Each position is a share of the half size, weighted by mass. A positive x angle
            // lowers the +z end, while a positive z angle raises the +x side, hence the minus
            // sign. On a 10 by 12 deck a ball at x = 2.5, z = 3 gives 0.5 and -0.5.
            weight_x += p.z / half_d * mass;
            weight_z += -p.x / half_w * mass;
            total_mass += mass;
            _follow_route(*ball, p);
        }
    }
    for (auto it = _route.begin(); it != _route.end();)
        it = ModuleBall::is_gone(it->second.ball.get()) ? _route.erase(it) : std::next(it);

    const bool occupied = total_mass > 0.0;
    // Signal and sound come only on a change, not once per step; the sound is played only when the
    // deck becomes occupied.
    if (occupied != _occupied) {
        _occupied = occupied;
        occupancy_changed.emit(occupied);
        if (occupied)
            SpecialFeedback::play(this, "switch", _deck->global_position(),
                                  global_transform().basis.y.normalized());
    }

    double target_x = 0.0, target_z = 0.0;
    if (occupied) {
        target_x = weight_x / total_mass;
        target_z = weight_z / total_mass;
        const double length = std::hypot(target_x, target_z);
        // Limits the combined lean, not each axis alone. A ball in a corner gives 1 and -1, length
        // 1.41, which shrinks to about 0.71 each; at a maximum of 30° that is 21.2° per axis.
        if (length > 1.0) target_x /= length, target_z /= length;
        target_x *= _max_tilt_degrees * DEGREES;
        target_z *= _max_tilt_degrees * DEGREES;
    }
    // The exponential makes the approach independent of the step length. At speed 2 and 1/60 s it
    // covers about 3.3% of the remaining way.
    const double follow = 1.0 - std::exp(-_response_speed * delta);
    double change_x = (target_x - _tilt.x) * follow;
    double change_z = (target_z - _tilt.y) * follow;
    const double change = std::hypot(change_x, change_z);
    const double limit = MAX_TILT_RATE * delta;
    // Both parts shrink by the same factor, so the direction is kept. From level toward 30° the
    // first step would be 0.0172 rad at speed 2, but 1/60 s allows only 0.0073.
    if (change > limit) change_x *= limit / change, change_z *= limit / change;
    _tilt.x = static_cast<float>(_tilt.x + change_x);
    _tilt.y = static_cast<float>(_tilt.y + change_z);
    _pose_deck();
    if (_glow)
        _glow->emission_energy_multiplier =
            static_cast<float>(0.65 + 6.0 * std::hypot(_tilt.x, _tilt.y));
}

void TiltingPlatform::_follow_route(engine::RigidBody3D &ball, const engine::Vector3 &p) {
    auto it = _route.find(ball.id());
    if (it == _route.end()) {
        // A crossing can begin only in the last stretch at the +z end, from z = 3.96 on a deck 12
        // long.
        if (p.z >= 0.33 * _depth) _route[ball.id()] = {engine::WeakRef<engine::RigidBody3D>(&ball)};
        return;
    }
    // The finish lies 0.9 before the -z end, at z = -5.1 for a depth of 12. A finished record is
    // kept, so a ball is announced once until a reset or until it is gone.
    if (it->second.done || p.z >= -_depth / 2 + 0.9) return;
    it->second.done = true;
    SpecialFeedback::play(this, "restore", ball.global_position(),
                          _deck->global_transform().basis.y.normalized());
    platform_crossed.emit(&ball);
}

}  // namespace velmora
