/*
 * Turns the player's input into torque and force on a rolling body, and runs the cycle of falling,
 * losing a life and returning. `_integrate_forces` drives the ball inside the physics step, while
 * `_physics_process` counts the timers down and watches the death floor. A fall goes through `die`
 * and `_lose_life`, then either `_respawn` or the wait for a retry. The flags `_finishing`,
 * `_awaiting_retry` and `_lost` tie these paths together: while one is set, input gives no drive
 * and no further life is spent.
 */
#include "game/play/ball.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_body_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "game/core/input_manager.h"
#include "game/play/ball_camera.h"
#include "game/play/gameplay_hud.h"
#include "game/play/gameplay_vfx.h"
#include "game/play/play_materials.h"

namespace velmora {

namespace {

using engine::Vector3;

constexpr float GRAVITY = 9.8f;

// The contact whose normal points most upward, when it is steep enough to stand on.
int ground_contact(const engine::PhysicsDirectBodyState3D &state, float min_up, Vector3 &normal) {
    // `normal` is written only when a contact qualifies, so on -1 the caller keeps the value it
    // passed in. With a limit of 0.55 (a slope of about 57 degrees) and upward parts of 0.5, 0.8
    // and 0.7, the result is contact 1.
    int best = -1;
    float best_up = min_up;
    for (int i = 0; i < state.get_contact_count(); ++i) {
        const Vector3 n = state.get_contact_local_normal(i).normalized();
        if (n.y > best_up) {
            best_up = n.y;
            best = i;
            normal = n;
        }
    }
    return best;
}

// The ball's own friction stands when the collider is not a physics body. A ball at 0.9 on a
// surface at 0.1 gives 0.1.
float contact_friction(const engine::PhysicsDirectBodyState3D &state, int contact, float own) {
    auto *object =
        engine::CollisionObject3D::from_owner(state.get_contact_collider_object(contact));
    auto *body = dynamic_cast<engine::PhysicsBody3D *>(object);
    return body ? std::min(own, body->friction()) : own;
}

Vector3 clamp_length(Vector3 v, float limit) {
    const float length = v.length();
    return length > limit && length > 0.0f ? v * (limit / length) : v;
}

}  // namespace

Ball::Ball() {
    set_name("Ball");
    add_to_group(GROUP, true);
    set_collision_layer(1);
    set_collision_mask(1);
    set_mass(MASS);
    set_friction(FRICTION);
    set_bounce(BOUNCE);
    set_linear_damp(LINEAR_DAMP);
    set_angular_damp(ANGULAR_DAMP);
    // Input reaches the ball only through the physics step, so a resting ball has to stay
    // simulated to be able to start again.
    set_can_sleep(false);
    set_use_continuous_collision_detection(true);
    // Ground detection works from the reported contacts; with none reported the ball would count
    // as airborne and never get its roll torque.
    set_max_contacts_reported(MAX_CONTACTS);
}

Ball::~Ball() = default;

void Ball::build_children() {
    // The shape stands for the whole set: if it exists, none of the children are created, so a
    // second call adds no duplicates.
    if (get_node("CollisionShape")) return;
    auto *shape = create_child<engine::CollisionShape3D>("CollisionShape");
    shape->set_shape(std::make_shared<engine::SphereShape3D>(RADIUS));

    auto *mesh = create_child<engine::MeshInstance3D>("BallMesh");
    mesh->set_mesh(PlayMaterials::ball_mesh(RADIUS));
    mesh->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::On);

    create_child<BallCamera>("Camera");
    create_child<GameplayHud>("GameplayHud");
}

BallCamera *Ball::camera() const {
    return get_node<BallCamera>("Camera");
}
GameplayHud *Ball::hud() const {
    return get_node<GameplayHud>("GameplayHud");
}
engine::MeshInstance3D *Ball::mesh() const {
    return get_node<engine::MeshInstance3D>("BallMesh");
}

InputManager *Ball::_input_manager() const {
    return services().find<InputManager>();
}

engine::Node *Ball::page_of(const engine::Node *node) {
    if (!node || !node->is_inside_tree()) return nullptr;
    engine::Node *current = node->tree()->current_scene();
    if (current && (current == node || current->is_ancestor_of(node))) return current;
    const engine::Node *top = node;
    while (top->parent() && top->parent() != node->tree()->root()) top = top->parent();
    // If `node` is the tree's root, the climb stops at once with no parent above it, and the
    // answer is null.
    return top->parent() ? const_cast<engine::Node *>(top) : nullptr;
}

BallCoursePage *Ball::_course_page() const {
    return dynamic_cast<BallCoursePage *>(page_of(this));
}

void Ball::_enter_tree() {
    // Only the first entry takes the ball's placement as its return point. After `_ready` has set
    // `_appeared`, entering again keeps the point reached so far, while the pause connection is
    // made anew because `_exit_tree` drops it.
    if (!_appeared) {
        respawn_position = global_transform();
        _lowest_return_y = respawn_position.origin.y;
        _known_return_origin = respawn_position.origin;
        const Vector3 forward = -respawn_position.basis.z;
        _return_yaw = std::atan2(-forward.x, -forward.z);
    }
    if (GameplayHud *h = hud())
        _pause_connection = h->pause_state_changed.connect(this, &Ball::_on_pause_state_changed);
}

void Ball::_ready() {
    set_physics_process(true);
    if (_appeared) return;
    _appeared = true;
    // The ball comes into play through the appearing transit. It is not held still for it:
    // whatever the course does to it from the first step (a module, a slope) goes on as usual.
    if (engine::Node *page = page_of(this)) GameplayVfx::play_transit(page, this, true);
}

// `_physics_process` counts this time down and lifts the freeze; until then `_integrate_forces`
// returns early.
void Ball::_hold() {
    // Still while it appears: frozen in place, so nothing moves it before the player can.
    _hold_time = APPEAR_HOLD_SECONDS;
    set_linear_velocity({});
    set_angular_velocity({});
    set_freeze_enabled(true);
}

void Ball::_exit_tree() {
    _pause_connection.disconnect();
}

void Ball::_on_pause_state_changed(bool paused) {
    (void)paused;
    // Touch input does not survive a pause: the fingers are released with the pause panel.
    _brake.reset();
}

bool Ball::_below_death_floor(const Vector3 &position) const {
    if (BallCoursePage *page = _course_page()) return page->community_should_player_die(position);
    // With the lowest return point at y = 2, the ball is lost below y = -38.
    return position.y < _lowest_return_y - FALLBACK_DEATH_DEPTH;
}

void Ball::_physics_process(double delta) {
    _impact_grace_time = std::max(0.0, _impact_grace_time - delta);
    _impact_cooldown = std::max(0.0, _impact_cooldown - delta);
    if (_hold_time > 0.0) {
        _hold_time -= delta;
        // A finish or a last lost life during the hold has its own freeze, which must outlast this
        // timer.
        if (_hold_time <= 0.0 && !_finishing && !_awaiting_retry) set_freeze_enabled(false);
    }
    // Other code writes `respawn_position` directly, so a new return point is noticed by comparing
    // origins. The camera's heading at that moment is kept for the next respawn; a change of
    // orientation alone is not noticed.
    if (!(respawn_position.origin == _known_return_origin)) {
        _known_return_origin = respawn_position.origin;
        if (BallCamera *cam = camera()) _return_yaw = cam->yaw();
    }
    if (_finishing || _awaiting_retry || _lost) return;
    if (_below_death_floor(global_position())) die();
}

void Ball::_integrate_forces(engine::PhysicsDirectBodyState3D &state) {
    _command_direction = {};
    if (_finishing || _awaiting_retry || _lost || is_freeze_enabled()) {
        _brake.reset();
        return;
    }
    InputManager *input = _input_manager();
    engine::Vector2 move = input ? input->movement_vector() : engine::Vector2();
    const bool touch = input && input->touch_motion_active();
    if (_hold_time > 0.0) move = {};
    if (GameplayHud *h = hud(); h && !h->gameplay_enabled()) move = {};

    Vector3 direction;
    if (BallCamera *cam = camera())
        direction = cam->flat_right() * move.x + cam->flat_forward() * move.y;
    else
        direction = Vector3(move.x, 0.0f, -move.y);
    // A diagonal input of (1, 1) has length 1.41 but counts as 1, so diagonals are no faster.
    const float strength = std::min(1.0f, move.length());
    _command_direction = direction;
    _brake.update_input(touch, move, direction);

    // Preset to straight up, since `ground_contact` leaves it alone when nothing qualifies.
    Vector3 normal(0, 1, 0);
    const int ground = ground_contact(state, GROUND_NORMAL_UP, normal);
    _on_ground = ground >= 0;
    _air_time = _on_ground ? 0.0 : _air_time + state.get_step();
    const float mass = std::max(state.get_mass(), 0.001f);
    const Vector3 velocity = state.get_linear_velocity();

    if (strength > 0.0001f) {
        const Vector3 wanted = direction / std::max(direction.length(), 0.0001f);
        if (_on_ground) {
            // Along the surface, relative to what the ball stands on (a moving deck).
            Vector3 along = wanted - normal * wanted.dot(normal);
            // Projecting onto a slope shortens the vector, so it is brought back to unit length;
            // the lower bound avoids dividing by zero when the wanted direction lies along the
            // normal.
            along = along / std::max(along.length(), 0.0001f);
            const Vector3 surface = state.get_contact_collider_velocity_at_position(ground);
            Vector3 relative = velocity - surface;
            relative = relative - normal * relative.dot(normal);
            // Speed is measured against the surface: at 5 m/s on a deck moving 3 m/s the same way
            // this is 2, so the drive can go on up to 16 m/s in world terms.
            const float speed_along = relative.dot(along);
            const float target = MAX_SPEED * strength;
            const float grip = contact_friction(state, ground, friction());
            const float share = std::clamp(grip / FULL_GRIP_FRICTION, 0.0f, 1.0f);

            // Spin towards the direction: through the grip this is the main drive.
            const Vector3 axis = normal.cross(along);
            const float spin = state.get_angular_velocity().dot(axis);
            // Spin times radius is the rolling speed. At full input the torque stops at 26 rad/s,
            // where the rim moves at 13 m/s.
            if (spin * RADIUS < target) {
                const float inertia_factor = 1.4f;  // (I + m r^2) / (m r^2) of a solid sphere
                // Rolling without slip, torque / (1.4 m r) is the ball's linear acceleration. Full
                // input gives 8 * 1.4 * 1 * 0.5 = 5.6, which comes out as 8 m/s^2 again.
                const float torque =
                    TORQUE_ACCELERATION * strength * inertia_factor * mass * RADIUS;
                state.apply_torque(axis * torque);
            }

            // The assist: on up to the target speed, slip across the direction taken back, and
            // a firm brake when the ball runs against it. Nothing slows a ball already faster.
            Vector3 accel;
            if (speed_along < target) {
                const float gain =
                    speed_along < 0.0f ? ASSIST_BRAKE_ACCELERATION : ASSIST_ACCELERATION * strength;
                // The acceleration that would reach the target in exactly this step, used as a cap
                // against overshoot. At 12.99 of 13 m/s with a step of 1/60 s it is 0.6, well
                // under the assist's 5.
                const float missing = (target - speed_along) / std::max(state.get_step(), 0.0001f);
                accel += along * std::min(gain, missing);
            }
            const Vector3 across = relative - along * speed_along;
            const float step = std::max(state.get_step(), 0.0001f);
            // Asks for all the sideways slip to go in one step, then limits it. With a step of
            // 1/60 s, a slip of 0.1 m/s needs 6 m/s^2 and is cancelled, while 1 m/s needs 60 and
            // gets 10 at full input.
            accel += clamp_length(across * (-1.0f / step), ASSIST_STEER_ACCELERATION * strength);
            // A grip of 0.3 halves the assist, and a grip of 0.6 or more gives it in full.
            state.apply_central_force(accel * (mass * share));
        } else if (_air_time >= AIR_STEER_DELAY) {
            const Vector3 flat(velocity.x, 0.0f, velocity.z);
            // Only speed along the wanted direction counts towards the limit. Against the motion
            // the product is negative, so a ball flying too fast can still be steered back.
            if (flat.dot(wanted) < MAX_SPEED * strength)
                state.apply_central_force(wanted * (AIR_ACCELERATION * strength * mass));
        }
    }
    // Outside the input branch, so the brake also gets its turn when no direction is held.
    _brake.apply(*this, state);
    (void)GRAVITY;
}

void Ball::die() {
    if (_finishing || _awaiting_retry || _lost || !is_inside_tree()) return;
    _lose_life();
}

void Ball::_lose_life() {
    // Set before the page or HUD is called, so a `die()` made from inside that call cannot spend a
    // second life.
    _lost = true;
    ++_lives_lost;
    // Stays true when there is neither a course page nor a HUD, so the ball then returns without
    // limit.
    bool alive = true;
    if (BallCoursePage *page = _course_page())
        alive = page->community_player_died();
    else if (GameplayHud *h = hud())
        alive = h->consume_life();
    if (!alive) {
        // Takes over from `_lost` as the flag that blocks falls and input; `_respawn` clears it.
        _awaiting_retry = true;
        _lost = false;
        set_linear_velocity({});
        set_angular_velocity({});
        set_freeze_enabled(true);
        if (GameplayHud *h = hud()) h->set_gameplay_enabled(false);
        return;
    }
    _respawn(true);
}

void Ball::_respawn(bool appear) {
    _lost = false;
    _awaiting_retry = false;
    set_freeze_enabled(false);
    set_global_transform(respawn_position);
    set_linear_velocity({});
    set_angular_velocity({});
    // The larger value wins, so a longer grace already running is not cut short. Both timers also
    // run during the appearing hold, which leaves about 0.45 s of the 0.8 once the ball is free.
    _impact_grace_time = std::max(_impact_grace_time, RESPAWN_GRACE_SECONDS);
    _impact_cooldown = std::max(_impact_cooldown, RESPAWN_GRACE_SECONDS);
    _brake.reset(true);
    // The fallback death floor can only sink; returning at a higher point leaves it where it was.
    _lowest_return_y = std::min(_lowest_return_y, respawn_position.origin.y);
    if (GameplayHud *h = hud()) h->set_gameplay_enabled(true);
    // Must follow the new transform, because snapping reads the ball's position and would
    // otherwise place the camera where the ball fell.
    if (BallCamera *cam = camera()) cam->snap_behind(_return_yaw);
    if (appear && is_inside_tree()) {
        engine::Node *page = page_of(this);
        // Freezes the ball again after the release above, but only if an effect really plays.
        if (page && GameplayVfx::play_transit(page, this, true) > 0.0) _hold();
    }
}

void Ball::respawn_after_reward() {
    if (_finishing || !is_inside_tree()) return;
    _respawn(true);
}

double Ball::play_finish_effect() {
    // A repeated call neither restarts the effect nor touches the ball. `_respawn` does not clear
    // `_finishing`, and `respawn_after_reward` refuses while it is set.
    if (_finishing) return GameplayVfx::FINISH_DURATION;
    _finishing = true;
    _brake.reset();
    set_linear_velocity({});
    set_angular_velocity({});
    set_freeze_enabled(true);
    if (GameplayHud *h = hud()) h->set_gameplay_enabled(false);
    engine::Node *page = page_of(this);
    const double length = GameplayVfx::play_transit(page ? page : parent(), this, false);
    // An effect that reports no length still gives the caller the standard finish time to wait.
    return length > 0.0 ? length : GameplayVfx::FINISH_DURATION;
}

void Ball::protect_touch_momentum(double seconds) {
    _brake.protect_motion(seconds);
}

}  // namespace velmora
