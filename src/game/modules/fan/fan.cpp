/*
 * Pushes tracked balls along the fan's local +y axis in the physics step and animates the rotor
 * and air rings in the frame step. The sensor's enter and exit signals keep _tracked current;
 * _physics_process walks that map, tests each ball against the exact column in fan space and
 * applies a force. The setters clamp their values and, once the node is set up, reshape the
 * column, so sensor, rings and force test share one length and radius. _apply_mode clears the run
 * state and decides which of the two loops run.
 */
#include "game/modules/fan/fan.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/cylinder_shape_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/scene_parts.h"

namespace velmora {

namespace {

// A NaN compares false with both limits and would pass through std::clamp unchanged, so non-finite
// input takes the fallback. A wind length of 40 becomes 16, while NaN becomes 7.
double clamped_or(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

double smoothstep(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

void Fan::set_wind_acceleration(double value) {
    _wind_acceleration = clamped_or(value, 0.0, 60.0, DEFAULT_WIND_ACCELERATION);
}

void Fan::set_max_wind_speed(double value) {
    _max_wind_speed = clamped_or(value, 1.0, 35.0, DEFAULT_MAX_WIND_SPEED);
}

void Fan::set_wind_length(double value) {
    _wind_length = clamped_or(value, 1.0, 16.0, DEFAULT_WIND_LENGTH);
    // Before set-up only the number is stored; _ready shapes the column from it.
    if (is_set_up()) _shape_column();
}

void Fan::set_wind_radius(double value) {
    _wind_radius = clamped_or(value, 0.6, 3.0, DEFAULT_WIND_RADIUS);
    if (is_set_up()) _shape_column();
}

void Fan::set_preview_playing(bool playing) {
    _preview_playing = playing;
    if (is_set_up()) _apply_mode();
}

engine::Vector3 Fan::wind_direction() const {
    return global_transform().basis.y.normalized();
}

// With the default radius of 1.5 the fade starts at 1.08. At 1.29 the ease is halfway and the
// factor is 0.5; from 1.5 outward it is 0. The radius is at least 0.6, so the two edges never meet
// and the division in smoothstep stays defined.
double Fan::edge_factor(double radius) const {
    return 1.0 - smoothstep(0.72 * _wind_radius, _wind_radius, radius);
}

float Fan::rotor_angle() const {
    return _rotor ? _rotor->rotation().y : 0.0f;
}

bool Fan::set_setting(std::string_view key, const engine::Variant &value) {
    // A whole number stored as an integer counts too. Other types and unknown keys return false
    // and change nothing.
    if (!value.is<double>() && !value.is<std::int64_t>()) return false;
    const double number = value.as_real();
    if (key == "wind_acceleration")
        set_wind_acceleration(number);
    else if (key == "max_wind_speed")
        set_max_wind_speed(number);
    else if (key == "wind_length")
        set_wind_length(number);
    else if (key == "wind_radius")
        set_wind_radius(number);
    else
        return false;
    return true;
}

engine::Variant Fan::get_setting(std::string_view key) const {
    if (key == "wind_acceleration") return _wind_acceleration;
    if (key == "max_wind_speed") return _max_wind_speed;
    if (key == "wind_length") return _wind_length;
    if (key == "wind_radius") return _wind_radius;
    return {};
}

void Fan::_ready() {
    _candidates = dynamic_cast<engine::Area3D *>(get_node("WindCandidates"));
    if (_candidates)
        for (engine::Node *child : _candidates->children())
            if ((_column = dynamic_cast<engine::CollisionShape3D *>(child))) break;
    _rotor = dynamic_cast<engine::Node3D *>(get_node("Rotor"));
    _air = dynamic_cast<engine::Node3D *>(get_node("Air"));
    _platform = dynamic_cast<engine::StaticBody3D *>(get_node("Platform"));
    _shape_column();
    if (_candidates) {
        _candidates->body_entered.connect(this, &Fan::_on_body_entered);
        _candidates->body_exited.connect(this, &Fan::_on_body_exited);
    }
    finish_setup();
}

void Fan::_apply_mode() {
    _tracked.clear();
    _marked.clear();
    _clock = 0.0;
    const bool live = !is_preview();
    _monitor_later(_candidates, live);
    set_physics_process(live);
    // In preview the rotor and rings can run while the physics step stays off, so a playing
    // preview pushes nothing.
    set_process(live || _preview_playing);
    if (_rotor) _rotor->set_rotation({0, 0, 0});
    _pose_rings();
}

void Fan::_shape_column() {
    if (_column) {
        auto cylinder = std::make_shared<engine::CylinderShape3D>();
        cylinder->set_height(static_cast<float>(_wind_length));
        cylinder->set_radius(static_cast<float>(_wind_radius));
        _column->set_shape(cylinder);
    }
    // The cylinder is centred on its node, so raising the sensor by half the length makes it start
    // at the face: a length of 7 puts it at y = 3.5.
    if (_candidates) _candidates->set_position({0, static_cast<float>(_wind_length / 2), 0});
    _pose_rings();
}

void Fan::_pose_rings() {
    if (!_air) return;
    const std::vector<engine::Node *> rings = _air->children();
    const double n = static_cast<double>(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
        auto *ring = dynamic_cast<engine::Node3D *>(rings[i]);
        if (!ring) continue;
        // Rings are spaced evenly and climb half the column per second, wrapping at the top. With
        // five rings at clock 1, ring 3 has raw 1.1, so progress 0.1 and, at length 7, a height of
        // 0.83.
        const double raw = static_cast<double>(i) / n + 0.5 * _clock;
        const double progress = raw - std::floor(raw);
        const float width = static_cast<float>(_wind_radius * (0.62 + 0.28 * progress));
        ring->set_transform(engine::Transform3D(
            engine::Basis::from_scale({width, 1.0f, width}),
            {0, static_cast<float>(0.15 + progress * (_wind_length - 0.2)), 0}));
    }
}

void Fan::_process(double delta) {
    // The clock stops too, so rotor and rings hold their pose and carry on from it later.
    if (!enabled || _wind_acceleration <= 0.0) return;
    _clock += delta;
    if (_rotor) {
        const double speed = 5.0 + 0.18 * _wind_acceleration;
        // Wrapping to one turn in double keeps the float angle precise however long the clock has
        // run.
        const double angle = std::fmod(_clock * speed, 2.0 * std::numbers::pi);
        _rotor->set_rotation({0, static_cast<float>(angle), 0});
    }
    _pose_rings();
}

void Fan::_on_body_entered(engine::Node3D *body) {
    // The weak reference lets a ball be freed while inside the column; the physics step then drops
    // its entry.
    if (engine::RigidBody3D *ball = ModuleBall::as_player(body))
        _tracked[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
}

void Fan::_on_body_exited(engine::Node3D *body) {
    if (!body) return;
    _tracked.erase(body->id());
    // Leaving clears the mark, so the next visit plays the wind cue again.
    _marked.erase(body->id());
}

void Fan::_physics_process(double delta) {
    const engine::Transform3D frame = global_transform();
    // The inverse below needs a basis that can be inverted.
    if (!enabled || _wind_acceleration <= 0.0 || ModuleBall::is_degenerate(frame.basis)) return;
    const engine::Transform3D to_local = frame.affine_inverse();
    const engine::Vector3 direction = wind_direction();
    for (auto it = _tracked.begin(); it != _tracked.end();) {
        engine::RigidBody3D *ball = it->second.get();
        if (ModuleBall::is_gone(ball)) {
            _marked.erase(it->first);
            it = _tracked.erase(it);
            continue;
        }
        // Advances before the tests below, because each of them leaves the pass with continue.
        ++it;
        if (ball->is_freeze_enabled() || !ModuleBall::is_finite(ball->linear_velocity()) ||
            ModuleBall::is_terminal(*ball))
            continue;
        // The limits are checked in the fan's own units, so a fan scaled by 2 reaches twice as far
        // in the world.
        const engine::Vector3 p = to_local.xform(ball->global_position());
        const double r = std::hypot(p.x, p.z);
        if (p.y < 0.04f || p.y > _wind_length || r >= _wind_radius) continue;
        if (_wind_blocked(*ball, p)) continue;
        ModuleBall::protect_momentum(*ball, MOMENTUM_PROTECTION);
        // Counts only speed along the wind. At a top speed of 18, a ball coming at the fan with 4
        // has 22 remaining, and sideways motion does not matter.
        const double remaining = _max_wind_speed - ball->linear_velocity().dot(direction);
        if (remaining <= 0.0) continue;
        // The second term keeps one step from overshooting the top speed: with 0.1 remaining and a
        // step of 1/60 s the cap is 6, below the default 22. The floor on delta avoids dividing by
        // zero.
        const double amount =
            std::min(_wind_acceleration * edge_factor(r), remaining / std::max(delta, 0.0001));
        ball->set_sleeping(false);
        ball->apply_central_force(direction * static_cast<float>(amount * ball->mass()));
        // insert reports true only for a new id, so the cue plays once per visit, and not while
        // the push is negligible at the rim.
        if (amount > 0.01 && _marked.insert(ball->id()).second)
            SpecialFeedback::play(this, "wind", ball->global_position(), direction);
        wind_applied.emit(ball, direction * static_cast<float>(amount));
    }
}

bool Fan::_wind_blocked(const engine::RigidBody3D &ball, const engine::Vector3 &local) const {
    engine::PhysicsWorld3D *world = engine::PhysicsWorld3D::find_for(this);
    if (!world) return false;
    engine::PhysicsRayQuery query;
    // Starts just above the face, straight below the ball, so the ray runs parallel to the wind
    // and cover shields only what lies behind it.
    query.from = global_transform().xform({local.x, 0.02f, local.z});
    query.to = ball.global_position();
    query.collision_mask = SceneParts::COURSE_LAYER;
    query.exclude.push_back(ball.get_rid());
    if (_platform) query.exclude.push_back(_platform->get_rid());
    query.hit_from_inside = true;
    return world->space().intersect_ray(query).hit;
}

}  // namespace velmora
