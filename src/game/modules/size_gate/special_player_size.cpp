/*
 * Resizes one ball by swapping in private copies of its sphere shape and mesh and scaling them by
 * a factor, where 1 is the size found at set-up. request_size only sets the target;
 * _physics_process first looks for a respawn or a vanished source, which put the target back to 1,
 * and then moves _current toward _target. Each such step asks _candidate where the ball should be,
 * _fits whether there is room, and _apply to make the change. Leaving the tree puts the original
 * shape and mesh back.
 */
#include "game/modules/size_gate/special_player_size.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/resource/class_db.h"
#include "game/modules/kit/module_ball.h"

namespace velmora {

namespace {

constexpr const char *GRACE = "_impact_grace_time";
constexpr const char *COOLDOWN = "_impact_cooldown";

// The meta entry alone is not enough; it must still give a non-null object.
bool names_live_node(const engine::Node &ball, const char *meta) {
    return ball.has_meta(meta) && ball.get_meta(meta).as_object() != nullptr;
}

}  // namespace

SpecialPlayerSize::SpecialPlayerSize() {
    set_name(NODE_NAME);
}

SpecialPlayerSize *SpecialPlayerSize::for_player(engine::RigidBody3D &ball) {
    // The cast covers both a missing child and one of another type under that name. A ball without
    // the needed sphere parts still gets a controller, but one that refuses requests.
    if (auto *known = dynamic_cast<SpecialPlayerSize *>(ball.get_node(NODE_NAME))) return known;
    auto *controller = new SpecialPlayerSize();
    ball.add_child(controller);
    return controller;
}

void SpecialPlayerSize::_enter_tree() {
    _set_up_on(ModuleBall::as_player(parent()));
}

void SpecialPlayerSize::_set_up_on(engine::RigidBody3D *ball) {
    // Cleared first, so that an early return below leaves the controller inert.
    _set_up = false;
    set_physics_process(false);
    if (!ball) return;
    engine::CollisionShape3D *shape_node = nullptr;
    engine::MeshInstance3D *mesh_node = nullptr;
    // Looks at direct children only; with several spheres the last one found is used.
    for (engine::Node *child : ball->children()) {
        if (auto *shape = dynamic_cast<engine::CollisionShape3D *>(child))
            if (std::dynamic_pointer_cast<engine::SphereShape3D>(shape->shape()))
                shape_node = shape;
        if (auto *mesh = dynamic_cast<engine::MeshInstance3D *>(child))
            if (std::dynamic_pointer_cast<engine::SphereMesh>(mesh->get_mesh())) mesh_node = mesh;
    }
    if (!shape_node || !mesh_node) return;

    // Resized copies, so that nothing shared with another ball ever changes size.
    _own_shape = std::static_pointer_cast<engine::SphereShape3D>(shape_node->shape());
    _own_mesh = std::static_pointer_cast<engine::SphereMesh>(mesh_node->get_mesh());
    // Later sizes are computed from these originals and not from the previous size, so rounding
    // doesn't build up over many steps.
    _r0 = _own_shape->radius();
    _h0 = _own_mesh->get_height();
    _shape = std::static_pointer_cast<engine::SphereShape3D>(_own_shape->duplicate());
    _mesh = std::static_pointer_cast<engine::SphereMesh>(_own_mesh->duplicate());
    shape_node->set_shape(_shape);
    mesh_node->set_mesh(_mesh);
    _ball = engine::WeakRef<engine::RigidBody3D>(ball);
    _shape_node = engine::WeakRef<engine::CollisionShape3D>(shape_node);
    _mesh_node = engine::WeakRef<engine::MeshInstance3D>(mesh_node);
    _current = _target = 1.0;
    _source.reset();
    _blocked = false;
    _held_last = false;

    // The position and both counters start from the ball's present values. Starting from zero, the
    // first physics step could take an ordinary position for a jump or a running counter for a
    // respawn.
    _last_position = ball->global_position();
    engine::ClassDB &classes = engine::ClassDB::instance();
    engine::Variant value;
    _has_grace = classes.get(*ball, GRACE, value);
    _last_grace = _has_grace ? value.as_real() : 0.0;
    _has_cooldown = classes.get(*ball, COOLDOWN, value);
    _last_cooldown = _has_cooldown ? value.as_real() : 0.0;

    _set_up = true;
    set_physics_process_priority(PRIORITY);
    set_physics_process(true);
}

void SpecialPlayerSize::_exit_tree() {
    if (engine::CollisionShape3D *shape = _shape_node.get())
        if (_own_shape) shape->set_shape(_own_shape);
    if (engine::MeshInstance3D *mesh = _mesh_node.get())
        if (_own_mesh) mesh->set_mesh(_own_mesh);
    _set_up = false;
    set_physics_process(false);
}

bool SpecialPlayerSize::_held() const {
    engine::RigidBody3D *ball = _ball.get();
    return ball && (names_live_node(*ball, ModuleBall::CAPTURE_OWNER) ||
                    names_live_node(*ball, ModuleBall::PNEUMATIC_LOCK));
}

// A missing ball counts as frozen, so callers need no separate test.
bool SpecialPlayerSize::_frozen() const {
    engine::RigidBody3D *ball = _ball.get();
    return !ball || ball->is_freeze_enabled();
}

double SpecialPlayerSize::_member(const char *name, bool has) const {
    engine::RigidBody3D *ball = _ball.get();
    engine::Variant value;
    if (!has || !ball || !engine::ClassDB::instance().get(*ball, name, value)) return 0.0;
    return value.as_real();
}

// Success means the target was accepted, not that the ball has changed or that there is room. A
// request for 3 is stored as 2.5.
bool SpecialPlayerSize::request_size(double value, engine::Node *source) {
    if (!_set_up || !_ball.get() || !std::isfinite(value) || _frozen() || _held()) return false;
    _target = std::clamp(value, MIN_SIZE, MAX_SIZE);
    _source = source && !source->is_queued_for_deletion() ? engine::WeakRef<engine::Node>(source)
                                                          : engine::WeakRef<engine::Node>();
    return true;
}

void SpecialPlayerSize::restore_original(bool reposition) {
    engine::RigidBody3D *ball = _ball.get();
    if (!_set_up || !ball) return;
    _source.reset();
    _target = 1.0;
    // This path makes no room test and keeps the ball's position, so it reaches size 1 even
    // against a wall.
    if (!reposition) {
        _apply(1.0, ball->global_position());
        _blocked = false;
        return;
    }
    _step_to(1.0);  // without room the physics step carries on as room allows
}

// Moves the reference point of the jump test in _physics_process, so the distance travelled
// doesn't count as a respawn.
void SpecialPlayerSize::acknowledge_transport_position() {
    if (engine::RigidBody3D *ball = _ball.get()) _last_position = ball->global_position();
}

bool SpecialPlayerSize::_fits(const engine::Vector3 &position, float radius) const {
    engine::RigidBody3D *ball = _ball.get();
    engine::PhysicsWorld3D *world = engine::PhysicsWorld3D::find_for(this);
    if (!ball || !world) return true;
    engine::Vector3 offset;
    // The shape's centre may lie off the ball's origin, so the tested position is shifted by the
    // same amount.
    if (engine::CollisionShape3D *shape = _shape_node.get())
        offset = shape->global_position() - ball->global_position();
    engine::PhysicsShapeQuery query;
    // Slightly smaller than the real ball, so that resting on a floor doesn't count as an overlap:
    // a radius of 0.5 is tested as 0.488.
    query.shape = std::make_shared<engine::SphereShape3D>(std::max(0.01f, radius - 0.012f));
    query.transform = engine::Transform3D(engine::Basis(), position + offset);
    query.collision_mask = ball->collision_mask();
    // Without this the query could find the ball itself.
    query.exclude.push_back(ball->get_rid());
    query.collide_with_bodies = true;
    query.collide_with_areas = false;
    query.margin = 0.0f;
    query.max_results = 1;
    return world->space().intersect_shape(query).empty();
}

// Finds where the ball's origin should be at the new factor. With a base radius of 0.5, going from
// 1.0 to 1.1 on a floor raises it by 0.05, and shrinking back lowers it by as much.
engine::Vector3 SpecialPlayerSize::_candidate(double factor) const {
    engine::RigidBody3D *ball = _ball.get();
    if (!ball) return {};
    const engine::Vector3 position = ball->global_position();
    engine::PhysicsWorld3D *world = engine::PhysicsWorld3D::find_for(this);
    if (!world) return position;
    engine::Vector3 centre = position;
    if (engine::CollisionShape3D *shape = _shape_node.get()) centre = shape->global_position();
    engine::PhysicsRayQuery ray;
    ray.from = centre;
    // Reaches 0.2 below the ball's present bottom, so a ball barely off the floor still counts as
    // standing on it.
    ray.to = centre - engine::Vector3(0, _r0 * static_cast<float>(_current) + 0.2f, 0);
    ray.collision_mask = ball->collision_mask();
    ray.exclude.push_back(ball->get_rid());
    ray.collide_with_areas = false;
    const engine::PhysicsRayResult hit = world->space().intersect_ray(ray);
    // On a floor no steeper than about 53° the bottom of the ball stays where it is; in the air
    // the ball changes about its centre.
    if (hit.hit && hit.normal.dot(engine::Vector3::up()) > 0.6f)
        return position + engine::Vector3(0, _r0 * static_cast<float>(factor - _current), 0);
    return position;
}

bool SpecialPlayerSize::_step_to(double factor) {
    const engine::Vector3 at = _candidate(factor);
    if (!_fits(at, _r0 * static_cast<float>(factor))) return false;
    _blocked = false;
    _apply(factor, at);
    return true;
}

void SpecialPlayerSize::_apply(double factor, const engine::Vector3 &position) {
    engine::RigidBody3D *ball = _ball.get();
    if (!ball) return;
    _current = factor;
    const float f = static_cast<float>(factor);
    if (_shape) _shape->set_radius(_r0 * f);
    if (_mesh && _own_mesh) {
        // Scaled from the mesh's own radius and not from _r0, so a ball drawn slightly larger or
        // smaller than its collision sphere keeps that proportion.
        _mesh->set_radius(_own_mesh->get_radius() * f);
        _mesh->set_height(_h0 * f);
    }
    ball->set_global_position(position);
    // A sleeping ball would otherwise not respond to its new size and position.
    ball->set_sleeping(false);
    size_changed.emit(factor);
}

void SpecialPlayerSize::_physics_process(double delta) {
    engine::RigidBody3D *ball = _ball.get();
    if (!_set_up || !ball) return;
    const engine::Vector3 position = ball->global_position();
    const engine::Vector3 velocity = ball->linear_velocity();

    const double grace = _member(GRACE, _has_grace);
    const double cooldown = _member(COOLDOWN, _has_cooldown);
    // The bound is a speed of 0.2, squared to save the root.
    const bool slow = velocity.length_squared() < 0.04f;
    // Either counter must rise between two steps while the ball is nearly still; counters that
    // merely run down give no sign.
    const bool respawn_sign = slow && (grace > _last_grace + 0.08 ||
                                       (cooldown > 0.39 && cooldown > _last_cooldown + 0.005));
    // The allowed distance grows with speed but is at least 3. At 60 steps a second, a speed of 10
    // gives 3 and a speed of 60 gives 5.
    const double limit = std::max(3.0, 4.0 * velocity.length() * delta + 1.0);
    const bool jumped = (position - _last_position).length() > limit;
    const bool held = _held();
    // The step after a holder lets go is excused from the jump test, since the holder may have
    // carried the ball far.
    const bool released = _held_last && !held;
    const bool teleported = names_live_node(*ball, TELEPORT_LOCK);

    if (respawn_sign || (jumped && !held && !released && !teleported)) {
        _source.reset();
        _target = 1.0;
        // Back to full size in one step if it fits here; otherwise the target of 1 stands and the
        // gradual change below takes over.
        if (_current != 1.0 && _fits(position, _r0)) {
            _blocked = false;
            _apply(1.0, position);
        }
    }
    _last_grace = grace;
    _last_cooldown = cooldown;

    // A nonzero id with no node behind it means the source was freed. A request made without a
    // source has id 0 and keeps its size.
    if (_source.id() != 0) {
        engine::Node *source = _source.get();
        if (!source || source->is_queued_for_deletion()) {
            _source.reset();
            _target = 1.0;
        }
    }

    if (!ball->is_freeze_enabled() && !held && _current != _target) {
        // Room is tested for the final size before the first step, so the ball doesn't start
        // growing where it could not finish.
        const engine::Vector3 at = _candidate(_target);
        if (_fits(at, _r0 * static_cast<float>(_target))) {
            _blocked = false;
            // At 60 steps a second this is about 0.052, so growing from 1 to 2 takes about 20
            // steps. The clamp makes the last step land on the target instead of passing it.
            const double step = RATE * delta;
            _step_to(_current + std::clamp(_target - _current, -step, step));
        } else {
            // Emitted once when the wait begins, not on each step of it.
            if (!_blocked) size_blocked.emit(_target);
            _blocked = true;
        }
    }
    // Read again after the resize, so the controller's own lift isn't measured as movement in the
    // next step.
    _last_position = ball->global_position();
    _held_last = held;
}

}  // namespace velmora
