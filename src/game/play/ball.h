// The player's ball: a rolling rigid body steered relative to its follow camera, with falls,
// lives and respawns. It is the body of the player scene "Dev/Ball+Camera" (node "Ball", group
// "player", layer 1, several contacts reported per step), whose direct children are its sphere
// shape "CollisionShape", its mesh "BallMesh", its camera "Camera" and its HUD "GameplayHud".
//
// How it rolls. Input is `InputManager.movement_vector()` turned into a world direction by the
// camera's heading. On the ground a torque spins the ball towards that direction and a bounded
// assist force, drawn from the contact's grip, speeds it up to the top speed along the
// direction, takes back sideways slip and brakes when the player reverses: a ball on a surface
// without friction therefore gets no drive at all, as a real one would. In the air only a weak
// steering force acts. Gravity alone may carry the ball past the top speed; the input never
// slows a ball that already runs faster the way the player pushes.
//
// Tuned values (world units are metres, a deck is 4 m wide; tuned with the autopilot on the test
// course and by playing it):
//   radius            0.5 m
//   mass              1.0 kg; forces from modules are scaled by it
//   friction          0.9 (per contact the smaller of ball and surface counts); bounce 0.05
//   damping           linear 0.05 /s, angular 0.08 /s: a ball let go at top speed still rolls
//                     at 94 % of it a second later
//   maximum speed     13 m/s driven on the flat (gravity may add more)
//   acceleration      about 12 m/s^2 from rest on the flat at full input (0 to 10 m/s in
//                     0.93 s): torque 8, assist 5 (the assist's share drops as grip drops);
//                     4 m/s^2 of steering in the air after 0.12 s airborne
//   braking           reversing brakes at up to 18 m/s^2 through the assist, on any device
//                     (top speed to a stop in 0.58 s)
//   camera            6.2 m behind, 2.5 m above, turning at 2.4 rad/s x camera speed
//
// Falls: below the death floor (the page's `community_should_player_die` where the page offers
// it, else 40 m under the lowest return point seen), or on `die()`, the ball spends a life
// (`community_player_died()` of the page, else the HUD's `consume_life()`); with a life left it
// returns to `respawn_position` at rest, else it waits in `_awaiting_retry` for the HUD.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/play/touch_brake_assist.h"

namespace engine {
class MeshInstance3D;
}

namespace velmora {

class BallCamera;
class GameplayHud;
class InputManager;

// What a course page may answer for the ball: a page root that derives from this decides the
// death floor and how a lost life counts (community courses, fixed courses).
class BallCoursePage {
public:
    virtual ~BallCoursePage() = default;
    virtual bool community_should_player_die(const engine::Vector3 &position) = 0;
    // False: the run has failed.
    virtual bool community_player_died() = 0;
};

class Ball : public engine::RigidBody3D {
public:
    static constexpr const char *GROUP = "player";
    static constexpr float RADIUS = 0.5f;
    static constexpr float MASS = 1.0f;
    static constexpr float FRICTION = 0.9f;
    static constexpr float BOUNCE = 0.05f;
    static constexpr float LINEAR_DAMP = 0.05f;
    static constexpr float ANGULAR_DAMP = 0.08f;
    static constexpr float MAX_SPEED = 13.0f;
    // Linear acceleration the roll torque alone gives a gripping ball at full input.
    static constexpr float TORQUE_ACCELERATION = 8.0f;
    // The assist force's ceiling along the input, and across it (slip and braking).
    static constexpr float ASSIST_ACCELERATION = 5.0f;
    static constexpr float ASSIST_STEER_ACCELERATION = 10.0f;
    static constexpr float ASSIST_BRAKE_ACCELERATION = 18.0f;
    static constexpr float AIR_ACCELERATION = 4.0f;
    static constexpr double AIR_STEER_DELAY = 0.12;
    // Grip at which the assist reaches its full share; less grip, less assist.
    static constexpr float FULL_GRIP_FRICTION = 0.6f;
    // A contact normal steeper than this does not count as ground.
    static constexpr float GROUND_NORMAL_UP = 0.55f;
    static constexpr double RESPAWN_GRACE_SECONDS = 0.8;
    static constexpr double APPEAR_HOLD_SECONDS = 0.35;
    static constexpr float FALLBACK_DEATH_DEPTH = 40.0f;
    static constexpr int MAX_CONTACTS = 8;

    // ---- members other parts read and write ----
    // Where the ball returns after a fall (a whole transform: the orientation counts).
    engine::Transform3D respawn_position;
    bool has_checkpoint = false;
    bool _finishing = false;
    bool _awaiting_retry = false;
    double _impact_grace_time = 0.0;
    double _impact_cooldown = 0.0;

    Ball();
    ~Ball() override;

    // ---- calls other parts make ----
    // The ball is lost: spends a life and returns to the last return point (or waits for a
    // retry after the last life). Ignored while finishing, waiting for a retry or already lost.
    void die();
    // Plays the finish transit on the ball and holds it still; returns the effect's length.
    double play_finish_effect();
    // Back to the last return point without spending a life (after a rewarded continue).
    void respawn_after_reward();
    // For `seconds`, the touch brake assist leaves the ball's motion alone.
    void protect_touch_momentum(double seconds);

    // ---- what tools and tests look at ----
    BallCamera *camera() const;
    GameplayHud *hud() const;
    engine::MeshInstance3D *mesh() const;
    // Lives spent so far on this page.
    int lives_lost() const { return _lives_lost; }
    // The world direction the last input asked for (zero without input).
    engine::Vector3 command_direction() const { return _command_direction; }
    bool is_on_ground() const { return _on_ground; }
    const TouchBrakeAssist &brake_assist() const { return _brake; }
    // The page `node` belongs to: the current scene when it holds the node, else the node's
    // topmost ancestor below the tree's root (a page still entering during a scene change,
    // before it is made current). Null outside a tree.
    static engine::Node *page_of(const engine::Node *node);
    // Builds the body's own children (shape, mesh, camera, HUD); the player scene calls it.
    void build_children();

    const char *class_name() const override { return "Ball"; }

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _integrate_forces(engine::PhysicsDirectBodyState3D &state) override;

private:
    InputManager *_input_manager() const;
    BallCoursePage *_course_page() const;
    bool _below_death_floor(const engine::Vector3 &position) const;
    void _lose_life();
    void _respawn(bool appear);
    void _hold();
    void _on_pause_state_changed(bool paused);

    TouchBrakeAssist _brake;
    engine::Vector3 _command_direction;
    bool _on_ground = false;
    // Seconds since the ball last touched the ground; the air steering waits for a real jump,
    // not the odd step without a contact while rolling.
    double _air_time = 0.0;
    bool _lost = false;
    int _lives_lost = 0;
    bool _appeared = false;
    double _hold_time = 0.0;  // held still after a respawn while the ball appears
    float _lowest_return_y = 0.0f;
    // The camera heading to face after a respawn: the player's heading when the return point
    // last moved (a return point keeps the ball's rolled orientation, which says nothing).
    engine::Vector3 _known_return_origin;
    float _return_yaw = 0.0f;
    engine::Connection _pause_connection;
};

}  // namespace velmora
