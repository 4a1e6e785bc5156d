/*
 * Carries a ball along a curve from a piece's inlet to its outlet, then hands it to the piece
 * linked there, launches it, or gives up and cancels. The intake's signal defers a capture, and
 * the physics step then draws the ball to the entrance and moves it on by distance along the baked
 * curve. The hold, the distance and the suction time are one state, cleared together. Links are
 * not stored but worked out from the end frames whenever they are asked for. A changed property
 * queues one deferred rebuild, which cancels any ride in progress.
 */
#include "game/modules/pneumatic_tube/pneumatic_tube.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "engine/resource/class_db.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/module_link.h"
#include "game/modules/pneumatic_tube/pneumatic_tube_geometry.h"

namespace velmora {

namespace {

using engine::Basis;
using engine::Transform3D;
using engine::Vector3;

constexpr double PI = std::numbers::pi;
constexpr float CURVE_BAKE = 0.06f;
constexpr float DEFAULT_CURVE_BAKE = 0.12f;
constexpr float TANGENT_SPAN = 0.05f;
constexpr const char *SIZE_CONTROLLER = "SpecialPlayerSize";

// The radius of the ball's last enabled sphere among its own shapes, at its world scale.
float ball_radius(const engine::RigidBody3D &ball) {
    // Stays at 0.5 for a ball with no enabled sphere shape.
    float radius = 0.5f;
    for (engine::Node *child : ball.children(true)) {
        auto *holder = dynamic_cast<engine::CollisionShape3D *>(child);
        if (!holder || holder->is_disabled()) continue;
        auto sphere = std::dynamic_pointer_cast<const engine::SphereShape3D>(holder->shape());
        if (!sphere) continue;
        const Vector3 scale = holder->global_transform().basis.get_scale().abs();
        // Under uneven scale the widest axis counts: a 0.5 sphere scaled (1, 2, 1) measures 1.0.
        radius = sphere->radius() * std::max({scale.x, scale.y, scale.z});
    }
    return radius;
}

bool is_number(const engine::Variant &value) {
    return value.is<double>() || value.is<std::int64_t>();
}

// Eases in and out with zero slope at both ends: a quarter of the way gives 0.156, halfway 0.5.
// `from` and `to` must differ, or the division fails.
double smoothstep(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A bend of radius 3 m turning right by `angle`, as one cubic segment.
std::shared_ptr<engine::Curve3D> elbow(double angle) {
    // The usual handle length for fitting a cubic to a circular arc. For 90 degrees and radius 3
    // it is 4/3 * tan(22.5°) * 3, about 1.66, and the bend ends at (3, 0, -3).
    const double h = 4.0 / 3.0 * std::tan(angle / 4.0) * 3.0;
    const Vector3 end(static_cast<float>(3.0 * (1.0 - std::cos(angle))), 0.0f,
                      static_cast<float>(-3.0 * std::sin(angle)));
    const Vector3 leaving(static_cast<float>(std::sin(angle)), 0.0f,
                          static_cast<float>(-std::cos(angle)));
    auto curve = std::make_shared<engine::Curve3D>();
    curve->set_bake_interval(CURVE_BAKE);
    curve->add_point({}, {}, {0, 0, static_cast<float>(-h)});
    // Handles are relative to their point, so the incoming one points back against the leaving
    // direction.
    curve->add_point(end, leaving * static_cast<float>(-h), {});
    return curve;
}

// The callers pass a third of the length as the handle, which spaces the four control points
// evenly and keeps the cubic's speed constant.
std::shared_ptr<engine::Curve3D> straight(float length, float handle) {
    auto curve = std::make_shared<engine::Curve3D>();
    curve->set_bake_interval(CURVE_BAKE);
    curve->add_point({}, {}, {0, 0, -handle});
    curve->add_point({0, 0, -length}, {0, 0, handle}, {});
    return curve;
}

// The largest squared length of a port's two cross-section axes (the square of its scale).
float section_scale(const Transform3D &port) {
    return std::max(port.basis.x.length_squared(), port.basis.y.length_squared());
}

// The cross-section as a symmetric matrix x xᵀ + y yᵀ: the same whatever the piece's roll.
Basis section_matrix(const Vector3 &x, const Vector3 &y) {
    Basis m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.set(r, c, x[r] * x[c] + y[r] * y[c]);
    return m;
}

}  // namespace

PneumaticTube::PneumaticTube() = default;

PneumaticTube::~PneumaticTube() {
    // The curve has shared ownership and can outlive the tube, so it must not keep a callback made
    // for it.
    if (_path_curve) _path_curve->changed = nullptr;
}

// ---- curves ----

std::shared_ptr<engine::Curve3D> PneumaticTube::default_curve() {
    auto curve = std::make_shared<engine::Curve3D>();
    curve->set_bake_interval(DEFAULT_CURVE_BAKE);
    curve->add_point({0, 0.9f, 2}, {}, {0, 0, -1.6f});
    curve->add_point({0, 1.2f, -2}, {0, 0, 1.4f}, {0, 0, -2.0f});
    curve->add_point({4.0f, 2.6f, -6}, {-2.0f, -0.4f, 0}, {2.0f, 0.4f, 0});
    curve->add_point({10, 3.8f, -10}, {0, -0.3f, 2.0f}, {0, 0.3f, -1.6f});
    curve->add_point({10, 4.2f, -14}, {0, 0, 1.5f}, {});
    return curve;
}

// Any kind without a case here, CUSTOM included, gets the default curve. That is also what a
// custom piece shows until it has a usable path.
std::shared_ptr<engine::Curve3D> PneumaticTube::curve_for_piece(int kind) {
    switch (kind) {
        case STRAIGHT:
            return straight(6.0f, 2.0f);
        case ELBOW_45:
            return elbow(PI / 4);
        case ELBOW_90:
            return elbow(PI / 2);
        case INTAKE:
            return straight(2.0f, 2.0f / 3.0f);
        default:
            return default_curve();
    }
}

// ---- properties ----

void PneumaticTube::set_path_curve(std::shared_ptr<engine::Curve3D> curve) {
    // Unhook the old curve first, or later edits to it would still rebuild this tube.
    if (_path_curve) _path_curve->changed = nullptr;
    _path_curve = std::move(curve);
    if (_path_curve) {
        // The callback holds a weak handle, so a change to the curve does nothing once the tube is
        // gone.
        engine::WeakRef<PneumaticTube> self(this);
        _path_curve->changed = [self] {
            if (PneumaticTube *tube = self.get()) tube->_curve_changed();
        };
    }
    _request_rebuild();
}

void PneumaticTube::_curve_changed() {
    _request_rebuild();
}

void PneumaticTube::set_piece_type(int kind) {
    _piece_type = std::clamp(kind, 0, 4);
    _request_rebuild();
}

void PneumaticTube::set_supports_enabled(bool enabled) {
    _supports_enabled = enabled;
    _request_rebuild();
}

void PneumaticTube::set_transit_speed(double value) {
    // A value that is not finite leaves the old speed in place. The clamp alone would let NaN
    // through, since comparisons with it are false.
    if (std::isfinite(value)) _transit_speed = std::clamp(value, 4.0, 30.0);
}

void PneumaticTube::set_exit_speed(double value) {
    if (std::isfinite(value)) _exit_speed = std::clamp(value, 4.0, 35.0);
}

void PneumaticTube::set_enabled(bool enabled) {
    _enabled = enabled;
    // A ball on its way through is put back where it was caught, not left hanging in a dead tube.
    if (!enabled && is_inside_tree()) _cancel();
}

// True means the key is known and the value is a number. The setter may still have clamped it, or
// kept the old speed if it was not finite.
bool PneumaticTube::set_setting(std::string_view key, const engine::Variant &value) {
    if (!is_number(value)) return false;
    if (key == "transit_speed")
        set_transit_speed(value.as_real());
    else if (key == "exit_speed")
        set_exit_speed(value.as_real());
    else
        return false;
    return true;
}

engine::Variant PneumaticTube::get_setting(std::string_view key) const {
    if (key == "transit_speed") return _transit_speed;
    if (key == "exit_speed") return _exit_speed;
    return {};
}

// ---- set-up and rebuilding ----

void PneumaticTube::_ready() {
    // _members() finds neighbours through this group, so a piece outside it could not be linked
    // to.
    add_to_group(NETWORK_GROUP);
    _rebuild();
    set_physics_process(true);
    finish_setup();
}

void PneumaticTube::_exit_tree() {
    // A tube leaving the tree gets no more steps to move its ball, so it must let go now.
    _cancel();
}

void PneumaticTube::_apply_mode() {
    // Unlike the other modules the piece keeps stepping in the editor's view, so its pulses and
    // mouths show the editor's state; it only stops catching.
    if (is_preview()) _cancel();
    _inside.clear();
    _monitor_later(_intake, _live());
    _pose_pulses();
}

bool PneumaticTube::_live() const {
    return !is_preview() && _enabled;
}

// Several changes in a row cost one rebuild: the first queues it and the rest find the flag set.
// Before set-up nothing is queued, because _ready() builds the piece itself.
void PneumaticTube::_request_rebuild() {
    _ports_valid = false;
    if (!is_inside_tree() || !is_set_up() || _rebuild_queued) return;
    _rebuild_queued = true;
    call_deferred([this] {
        // Cleared before the tree check, so that a tube taken out of the tree in the meantime can
        // still queue a rebuild later.
        _rebuild_queued = false;
        if (is_inside_tree()) _rebuild();
    });
}

void PneumaticTube::_rebuild() {
    _ports_valid = false;
    // Let the ball go before the curve and length change, since its distance is measured along the
    // old ones.
    _cancel();
    _inside.clear();
    // The walls, intake, light, pulses and mouths come from the same build as this group, so every
    // handle to them is dropped along with it.
    if (_geometry) {
        _geometry->free();
        _geometry = nullptr;
        _intake = nullptr;
        _walls = nullptr;
        _light.reset();
        _pulses.fill(nullptr);
        _mouths.clear();
    }
    // A custom path needs two points to have any length; with fewer the piece falls back to the
    // default curve.
    const bool custom = _piece_type == CUSTOM && _path_curve && _path_curve->get_point_count() >= 2;
    _curve = custom ? _path_curve : curve_for_piece(_piece_type);
    // Must be set before the build below, whose callback reads both the curve and the length
    // through frame_at().
    _length = _curve->get_baked_length();

    PneumaticTubeGeometry::Parts parts = PneumaticTubeGeometry::build(
        [this](float distance) { return frame_at(distance); }, _length, _supports_enabled);
    _geometry = parts.group;
    add_child(_geometry, engine::Node::InternalMode::BACK);
    _walls = parts.walls;
    _intake = parts.intake;
    _light = parts.light;
    _pulses = parts.pulses;
    for (const auto &[part, output] : parts.mouths) _mouths.push_back({part, output});
    _intake->set_monitoring(false);
    _intake->body_entered.connect(this, &PneumaticTube::_on_body_entered);
    _intake->body_exited.connect(this, &PneumaticTube::_on_body_exited);
    _monitor_later(_intake, _live());
    // Makes the next physics step refresh the mouths at once, as the new ones do not yet reflect
    // the links.
    _mouth_countdown = 0.0;
    _pose_pulses();
}

// ---- the curve in the piece's and the world's space ----

float PneumaticTube::path_length() const {
    return _curve ? _length : 0.0f;
}

// At the two ends the direction comes from the curve's own handles, so ports face exactly as
// drawn. Elsewhere, or where an end has no handle, it is the line between two samples TANGENT_SPAN
// either side: at 1.0 those are 0.95 and 1.05. Falls back to forward if they coincide.
Vector3 PneumaticTube::tangent_at(float distance) const {
    if (!_curve || _curve->get_point_count() == 0) return Vector3::forward();
    const int last = _curve->get_point_count() - 1;
    if (distance <= 0.0f) {
        const Vector3 out = _curve->get_point_out(0);
        if (out.length_squared() > 0.0f) return out.normalized();
    }
    if (distance >= _length) {
        // The incoming handle points back along the path, so it is negated to give the direction
        // of travel.
        const Vector3 in = _curve->get_point_in(last);
        if (in.length_squared() > 0.0f) return (-in).normalized();
    }
    const Vector3 ahead = _curve->sample_baked(std::min(_length, distance + TANGENT_SPAN), true);
    const Vector3 behind = _curve->sample_baked(std::max(0.0f, distance - TANGENT_SPAN), true);
    const Vector3 along = ahead - behind;
    return along.length_squared() > 0.0f ? along.normalized() : Vector3::forward();
}

Transform3D PneumaticTube::frame_at(float distance) const {
    const Vector3 tangent = tangent_at(distance);
    // Within about 14 degrees of vertical, up is too nearly parallel to the tangent to fix the
    // roll, so right takes its place.
    const Vector3 hint =
        std::fabs(tangent.dot(Vector3::up())) > 0.97f ? Vector3::right() : Vector3::up();
    const Vector3 at = _curve ? _curve->sample_baked(distance, true) : Vector3();
    return {Basis::looking_at(tangent, hint), at};
}

Vector3 PneumaticTube::entrance_position() const {
    if (!_curve) return global_position();
    return global_transform().xform(_curve->sample_baked(0.0f, true));
}

Vector3 PneumaticTube::exit_position() const {
    if (!_curve) return global_position();
    return global_transform().xform(_curve->sample_baked(_length, true));
}

Vector3 PneumaticTube::launch_direction() const {
    return global_transform().basis.xform(tangent_at(_length)).normalized();
}

// Both end frames are cached together for the piece's world transform. Moving, turning or scaling
// the piece fails the comparison and recomputes them; a change of curve has to clear _ports_valid
// instead, as the transform does not show it.
Transform3D PneumaticTube::_port(bool output) const {
    const Transform3D piece = global_transform();
    if (!_ports_valid || !(piece.basis == _ports_for.basis) ||
        !(piece.origin == _ports_for.origin)) {
        _input_port = piece * frame_at(0.0f);
        _output_port = piece * frame_at(_length);
        _ports_for = piece;
        _ports_valid = true;
    }
    return output ? _output_port : _input_port;
}

Transform3D PneumaticTube::get_input_port() const {
    return _port(false);
}

Transform3D PneumaticTube::get_output_port() const {
    return _port(true);
}

engine::Node *PneumaticTube::get_link_scope() const {
    return ModuleLink::scope_of(*this);
}

// ---- linking ----

bool PneumaticTube::is_connectable() const {
    return is_inside_tree() && !is_queued_for_deletion() && _enabled && !is_preview() && _curve &&
           _length > MIN_LINK_LENGTH;
}

std::vector<PneumaticTube *> PneumaticTube::_members() const {
    std::vector<PneumaticTube *> out;
    if (!tree()) return out;
    for (engine::Node *node : tree()->nodes_in_group(NETWORK_GROUP))
        if (auto *tube = dynamic_cast<PneumaticTube *>(node); tube && tube != this)
            out.push_back(tube);
    return out;
}

// Two ends fit when they are close together, their flows point nearly the same way and their
// cross-sections have nearly the same size and shape. The flow is -z, as frame_at() builds its
// frames looking along the tangent.
bool PneumaticTube::_ends_match(const Transform3D &mine, const Transform3D &theirs) const {
    if (mine.origin.distance_to(theirs.origin) > CONNECTION_DISTANCE) return false;
    const Vector3 flow_a = (-mine.basis.z).normalized();
    const Vector3 flow_b = (-theirs.basis.z).normalized();
    if (flow_a.dot(flow_b) < static_cast<float>(std::cos(CONNECTION_ANGLE * PI / 180.0)))
        return false;
    const float s = std::max(0.01f, section_scale(mine));
    // Turns their axes onto our flow first, so that the small angle already allowed above does not
    // count as a difference in section.
    const Basis turn = Basis::rotation_between(flow_b, flow_a);
    const Basis a = section_matrix(mine.basis.x, mine.basis.y);
    const Basis b = section_matrix(turn.xform(theirs.basis.x), turn.xform(theirs.basis.y));
    // The matrix holds squared sizes, so the radius tolerance is squared too: a tolerance of 0.1
    // at s = 1 allows entries to differ by 1.1 * 1.1 - 1 = 0.21.
    const float tolerance =
        s * ((1.0f + CONNECTION_RADIUS_TOLERANCE) * (1.0f + CONNECTION_RADIUS_TOLERANCE) - 1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a.at(r, c) - b.at(r, c)) > tolerance) return false;
    return true;
}

// Compares one end of this piece with the opposite end of the others, outlet to inlet or inlet to
// outlet, within the same link scope.
std::vector<PneumaticTube *> PneumaticTube::candidates(bool output) const {
    std::vector<PneumaticTube *> out;
    if (!is_connectable()) return out;
    const Transform3D mine = _port(output);
    engine::Node *scope = get_link_scope();
    for (PneumaticTube *other : _members()) {
        if (!other->is_connectable() || other->get_link_scope() != scope) continue;
        if (_ends_match(mine, other->_port(!output))) out.push_back(other);
    }
    return out;
}

// A link needs each end to see the other as its sole match. If two outlets meet one inlet, that
// inlet has two candidates and neither outlet is linked.
PneumaticTube *PneumaticTube::get_connected_output() const {
    const std::vector<PneumaticTube *> found = candidates(true);
    if (found.size() != 1) return nullptr;
    const std::vector<PneumaticTube *> back = found[0]->candidates(false);
    return back.size() == 1 && back[0] == this ? found[0] : nullptr;
}

PneumaticTube *PneumaticTube::get_connected_input() const {
    const std::vector<PneumaticTube *> found = candidates(false);
    if (found.size() != 1) return nullptr;
    const std::vector<PneumaticTube *> back = found[0]->candidates(true);
    return back.size() == 1 && back[0] == this ? found[0] : nullptr;
}

// Looser than candidates(): angle and section are ignored, and disabled pieces count too, so this
// also finds neighbours that stand at the end but cannot link.
bool PneumaticTube::has_nearby_unconnected_port(bool output) const {
    if (!is_inside_tree()) return false;
    const Transform3D mine = _port(output);
    // section_scale() is a squared scale, hence the root: a piece at scale 2 gives 4 and reaches
    // two shell radii.
    const float reach = SHELL_RADIUS * std::sqrt(section_scale(mine));
    engine::Node *scope = get_link_scope();
    for (PneumaticTube *other : _members()) {
        if (other->is_queued_for_deletion() || !other->_curve) continue;
        if (other->get_link_scope() != scope) continue;
        if (mine.origin.distance_to(other->_port(!output).origin) <= reach) return true;
    }
    return false;
}

// An inlet with a neighbour against it catches nothing from outside, whether or not the two are
// linked; balls reach a linked one through _receive().
bool PneumaticTube::is_input_open() const {
    return !get_connected_input() && !has_nearby_unconnected_port(false);
}

PneumaticTube::ConnectionStatus PneumaticTube::connection_status() const {
    ConnectionStatus status;
    status.input = get_connected_input();
    status.output = get_connected_output();
    status.input_port = get_input_port();
    status.output_port = get_output_port();
    status.input_candidates = static_cast<int>(candidates(false).size());
    status.output_candidates = static_cast<int>(candidates(true).size());
    return status;
}

void PneumaticTube::_refresh_mouths() {
    const bool input_linked = get_connected_input() != nullptr;
    const bool output_linked = get_connected_output() != nullptr;
    // A mouth is hidden while its end is linked, so joined pieces read as one tube.
    for (const Mouth &mouth : _mouths)
        mouth.part->set_visible(!(mouth.output ? output_linked : input_linked));
}

void PneumaticTube::_pose_pulses() {
    const bool live = _live();
    const bool loaded = is_loaded();
    if (_light) _light->emission_energy_multiplier = loaded ? 1.2f : 0.55f;
    const double speed = loaded ? 8.0 : 3.5;
    for (std::size_t i = 0; i < _pulses.size(); ++i) {
        engine::Node3D *pulse = _pulses[i];
        if (!pulse) continue;
        pulse->set_visible(live);
        if (!live || _length <= 0.0f) continue;
        // Pulses start an eighth of the length apart and wrap at the end. With length 8, speed 3.5
        // and _clock at 2, pulse 2 is at 7 + 2 = 9, which wraps to 1.
        const double at = std::fmod(_clock * speed + _length * static_cast<double>(i) / 8.0,
                                    static_cast<double>(_length));
        const Transform3D f = frame_at(static_cast<float>(at));
        // The quarter turn about x lays the pulse's own y axis along the tube.
        pulse->set_transform({f.basis * Basis::from_axis_angle({1, 0, 0}, PI / 2), f.origin});
    }
}

// ---- capture ----

bool PneumaticTube::is_loaded() const {
    return !ModuleBall::is_gone(_held.hold.ball());
}

void PneumaticTube::_on_body_entered(engine::Node3D *body) {
    engine::RigidBody3D *ball = ModuleBall::as_player(body);
    if (!ball) return;
    // Recorded even when the ball is turned down below, because _try_capture() needs to know who
    // is still at the intake.
    _inside[ball->id()] = engine::WeakRef<engine::RigidBody3D>(ball);
    if (!_live() || is_loaded() || ball->is_freeze_enabled() || !is_input_open()) return;
    const Vector3 entry = global_transform().basis.xform(tangent_at(0.0f)).normalized();
    // Just the speed along the inlet counts: a ball at 5 m/s coming in at 60 degrees to the axis
    // has 2.5.
    if (ball->linear_velocity().dot(entry) < static_cast<float>(MIN_ENTRY_SPEED)) return;
    engine::WeakRef<engine::RigidBody3D> handle(ball);
    // Taken after the physics callback has finished; the weak handle covers a ball freed before
    // then.
    call_deferred([this, handle] { _try_capture(handle); });
}

void PneumaticTube::_on_body_exited(engine::Node3D *body) {
    if (body) _inside.erase(body->id());
}

// Checks again what the signal checked, since by now another ball may have been taken, this one
// may have rolled out, or the tube may have been switched off.
void PneumaticTube::_try_capture(engine::WeakRef<engine::RigidBody3D> handle) {
    engine::RigidBody3D *ball = handle.get();
    if (ModuleBall::is_gone(ball) || !_live() || is_loaded()) return;
    if (ball->is_freeze_enabled() || ModuleBall::is_terminal(*ball) || !is_input_open()) return;
    if (!_inside.contains(ball->id())) return;
    if (auto it = _refused_until.find(ball->id());
        it != _refused_until.end() && it->second > _clock)
        return;
    if (ModuleBall::has_live_holder(*ball)) return;
    const Vector3 scale = global_transform().basis.get_scale().abs();
    // The narrowest axis decides whether the ball fits, so a tube squashed to half on one axis
    // admits as if it were half size all round.
    const float smallest = std::min({scale.x, scale.y, scale.z});
    // A hair of slack, so that a ball of exactly the limit is not lost to rounding.
    if (ball_radius(*ball) > INNER_RADIUS * smallest - 0.06f + 1e-5f) return;

    _held.hold.take(*ball, *this);
    _held.entry_owner = engine::WeakRef<PneumaticTube>(this);
    // Where _cancel() puts the ball back, even if it has travelled on into other pieces by then.
    _held.capture_start = _last_position = ball->global_position();
    // Matches no physics frame, so the first step after the capture is not skipped.
    _held.frame = -1;
    ball->set_meta(ModuleBall::PNEUMATIC_LOCK,
                   engine::Variant(engine::WeakRef<engine::Object>(this)));
    _distance = 0.0f;
    _suction = 0.0;
    const Vector3 entry = global_transform().basis.xform(tangent_at(0.0f)).normalized();
    SpecialFeedback::play(this, "tube", entrance_position(), entry);
    capture_started.emit(ball);
}

// ---- transport ----

std::int64_t PneumaticTube::_physics_frame() const {
    return tree() ? static_cast<std::int64_t>(tree()->physics_frames()) : 0;
}

void PneumaticTube::_physics_process(double delta) {
    if (is_queued_for_deletion()) {
        _cancel();
        return;
    }
    // Runs with or without a ball, as refusal times and pulses are both measured on it.
    _clock += delta;
    _pose_pulses();
    _mouth_countdown -= delta;
    if (_mouth_countdown <= 0.0) {
        _mouth_countdown = MOUTH_REFRESH;
        _refresh_mouths();
    }
    // A ball freed while at the intake is dropped here, in case no exit signal clears it.
    for (auto it = _inside.begin(); it != _inside.end();)
        it = it->second.get() ? std::next(it) : _inside.erase(it);
    for (auto it = _refused_until.begin(); it != _refused_until.end();)
        it = (it->second <= _clock && !_inside.contains(it->first)) ? _refused_until.erase(it)
                                                                    : std::next(it);

    engine::RigidBody3D *ball = _held.hold.ball();
    if (ModuleBall::is_gone(ball)) {
        _clear_held();
        return;
    }
    if (!_live() || ModuleBall::is_terminal(*ball)) {
        _cancel();
        return;
    }
    // Something else has moved the ball since the last step, so it is released where it now is
    // instead of being pulled back to the intake.
    if (ball->global_position().distance_to(_last_position) > TELEPORT_TOLERANCE) {
        _cancel(true);
        return;
    }
    const std::int64_t frame = _physics_frame();
    // A ball handed on in this frame may reach a piece whose own step is still to come. The frame
    // number travels with it, so it is not moved twice.
    if (_held.frame == frame) return;
    _held.frame = frame;

    _suction += delta;
    // Whole physics steps reach the end of the suction on their last step, not one later.
    if (_suction + 1e-9 < SUCTION_TIME) {
        const float glide = static_cast<float>(smoothstep(0.0, SUCTION_TIME, _suction));
        // Blends from the fixed capture point, not from the ball's current place, so the easing
        // does not compound. The entrance is read afresh each step and so follows a moving piece.
        _last_position = _held.capture_start.lerp(entrance_position(), glide);
        ball->set_global_position(_last_position);
        return;
    }
    Transform3D spun = ball->global_transform();
    spun.basis = spun.basis * Basis::from_axis_angle(
                                  {1, 0, 0}, static_cast<float>(delta * _transit_speed * 0.8));
    ball->set_global_transform(spun);
    _advance(static_cast<float>(std::clamp(_transit_speed, 4.0, 30.0) * delta), 0);
}

// Speeds are in world units but the curve is measured in the piece's own, and k converts between
// them. At scale 2, a world step of 1 is 0.5 along the curve; from 5.8 on a length of 6 that
// leaves 0.3, passed on as 0.6 world units.
void PneumaticTube::_advance(float world_distance, int hops) {
    engine::RigidBody3D *ball = _held.hold.ball();
    if (!ball) return;
    const Transform3D piece = global_transform();
    const float k = std::max(0.05f, piece.basis.xform(tangent_at(_distance)).length());
    const float step = world_distance / k;
    const float rest = std::max(0.0f, _distance + step - _length) * k;
    _distance = std::min(_length, _distance + step);
    // Must be kept in step with the ball, or the next step would take the tube's own movement for
    // a teleport.
    _last_position = piece.xform(_curve->sample_baked(_distance, true));
    ball->set_global_position(_last_position);
    if (_distance < _length) return;

    if (PneumaticTube *next = get_connected_output()) {
        // The ball waits at this outlet while the next piece is busy, or once the hand-offs of
        // this step are used up; it tries again next step.
        if (hops >= MAX_HOPS || next->is_loaded()) return;
        // Copied out before the clear, which wipes it. This piece is then already empty when the
        // next one takes over.
        Carried carried = _held;
        _clear_held();
        next->_receive(std::move(carried), this, rest, hops + 1);
        return;
    }
    // No linked piece follows, so the ball leaves only if nothing stands in the way: several
    // matching inlets, a neighbour that does not link, or a body at the outlet each cancel the
    // ride. The reason is emitted first, while the ball is still held.
    if (candidates(true).size() > 1) {
        connection_blocked.emit(ball, OVERLAPPING_OUTLET);
        _cancel();
    } else if (has_nearby_unconnected_port(true)) {
        connection_blocked.emit(ball, MISMATCHED_NEIGHBOUR);
        _cancel();
    } else if (!_exit_clear(*ball)) {
        connection_blocked.emit(ball, OBSTRUCTED_OUTLET);
        _cancel();
    } else {
        _launch();
    }
}

void PneumaticTube::_receive(Carried carried, PneumaticTube *previous, float rest, int hops) {
    // The capture point and the entry piece come along, so a cancel further down the line still
    // returns the ball to the first intake.
    _held = std::move(carried);
    // The suction belongs to the first piece; this counts it as finished here.
    _suction = 1.0;
    _distance = 0.0f;
    engine::RigidBody3D *ball = _held.hold.ball();
    if (ModuleBall::is_gone(ball)) {
        _clear_held();
        return;
    }
    const engine::Variant self(engine::WeakRef<engine::Object>(this));
    // Both marks must name the present carrier, as _let_go() removes the lock only when it points
    // to the tube letting go.
    ball->set_meta(ModuleBall::CAPTURE_OWNER, self);
    ball->set_meta(ModuleBall::PNEUMATIC_LOCK, self);
    _last_position = entrance_position();
    ball->set_global_position(_last_position);
    segment_entered.emit(ball, previous);
    // Spends what is left of the step at once, so joints do not slow the ball. The hop count ends
    // the chain when a run of short pieces would use up many in one step.
    _advance(rest, hops);
}

// Tests the path _launch() is about to jump, from the outlet to a radius plus the clearance beyond
// it. With no physics world there is nothing to hit, and the outlet counts as clear.
bool PneumaticTube::_exit_clear(engine::RigidBody3D &ball) const {
    engine::PhysicsWorld3D *world = engine::PhysicsWorld3D::find_for(this);
    if (!world) return true;
    const float radius = ball_radius(ball);
    engine::PhysicsShapeQuery query;
    // Slightly smaller than the ball, so that a surface it would merely touch does not block it: a
    // 0.5 ball is tested at 0.475.
    query.shape = std::make_shared<engine::SphereShape3D>(std::max(0.01f, radius - 0.025f));
    query.transform = Transform3D(Basis(), exit_position());
    query.motion = launch_direction() * (radius + EXIT_CLEARANCE);
    query.collision_mask = ball.collision_mask();
    query.collide_with_bodies = true;
    query.collide_with_areas = false;
    query.exclude = {ball.get_rid()};
    // The ball leaves through this piece's own walls, which would otherwise block the outlet.
    if (_walls) query.exclude.push_back(_walls->get_rid());
    if (!world->space().intersect_shape(query).empty()) return false;
    return world->space().cast_motion(query).safe_fraction >= 0.999f;
}

void PneumaticTube::_launch() {
    engine::RigidBody3D *ball = _held.hold.ball();
    if (!ball) return;
    const Vector3 direction = launch_direction();
    // Sets the ball wholly beyond the outlet, with its near side EXIT_CLEARANCE away.
    ball->set_global_position(exit_position() + direction * (ball_radius(*ball) + EXIT_CLEARANCE));
    const Vector3 velocity = direction * static_cast<float>(std::clamp(_exit_speed, 4.0, 35.0));
    // The old velocities are not wanted back, as new ones are set just below.
    _let_go(false);
    ModuleBall::protect_momentum(*ball, MOMENTUM_PROTECTION);
    ball->set_linear_velocity(velocity);
    // Spin is capped at 20 although the launch speed may reach 35, and a vertical launch gets
    // none, because the cross product is then zero.
    ball->set_angular_velocity(direction.cross(Vector3::up()) *
                               static_cast<float>(std::min(_exit_speed, 20.0)));
    ball->set_sleeping(false);
    _refuse(ball->id(), REFUSE_TIME);
    // Has to come before _clear_held(), which forgets the entry piece.
    _refuse_at_entry(ball->id());
    _clear_held();
    SpecialFeedback::play(this, "boost", ball->global_position(), direction);
    launched.emit(ball, velocity);
}

void PneumaticTube::_cancel(bool keep_position) {
    engine::RigidBody3D *ball = _held.hold.ball();
    if (!ball) {
        _clear_held();
        return;
    }
    // A ball moved from outside, or one in its terminal state, stays where it is and is released
    // without asking for its old velocities.
    const bool put_back = !keep_position && !ModuleBall::is_terminal(*ball);
    if (put_back) {
        ball->set_global_position(_held.capture_start);
        // The size controller would take the jump back for a respawn.
        if (engine::Node *size = ball->get_node(SIZE_CONTROLLER)) {
            engine::ClassDB &classes = engine::ClassDB::instance();
            if (classes.has_method(*size, "acknowledge_transport_position"))
                classes.call(*size, "acknowledge_transport_position", {});
        }
    }
    _let_go(put_back);
    _refuse(ball->id(), REFUSE_TIME);
    _refuse_at_entry(ball->id());
    // Cleared before the signal, so a handler already finds the tube empty.
    _clear_held();
    capture_cancelled.emit(ball);
}

void PneumaticTube::_let_go(bool restore_velocities) {
    engine::RigidBody3D *ball = _held.hold.ball();
    // The lock may name another tube by now, and that one must keep it.
    if (ball && ball->has_meta(ModuleBall::PNEUMATIC_LOCK) &&
        ball->get_meta(ModuleBall::PNEUMATIC_LOCK).as_object() == this)
        ball->remove_meta(ModuleBall::PNEUMATIC_LOCK);
    _held.hold.release(*this, restore_velocities);
}

void PneumaticTube::_refuse(engine::ObjectId ball, double seconds) {
    _refused_until[ball] = _clock + seconds;
}

// The entry piece refuses the ball as well, or one put back at its mouth could be caught again at
// once. The deadline is set through its own _refuse(), since each tube keeps its own clock.
void PneumaticTube::_refuse_at_entry(engine::ObjectId ball) {
    PneumaticTube *entry = _held.entry_owner.get();
    if (entry && entry != this && !entry->is_queued_for_deletion())
        entry->_refuse(ball, REFUSE_TIME);
}

// Only forgets the ride. A ball still held must first be let go or have its hold copied out for
// the next piece.
void PneumaticTube::_clear_held() {
    _held = {};
    _distance = 0.0f;
    _suction = 0.0;
}

}  // namespace velmora
