/*
 * Hands a ball its return point on entry and animates the glow each frame. The point is written
 * straight into the ball, which reads it when it next respawns. Each entry writes it again, while
 * `_activated` limits only the effect to the first.
 */
#include "game/play/checkpoint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/play/ball.h"
#include "game/play/gameplay_vfx.h"

namespace velmora {

Checkpoint::Checkpoint() {
    // The volume is on no layer itself and looks for layer 1, where the ball is.
    set_collision_layer(0);
    set_collision_mask(1);
    // Made with every checkpoint, so a copy instanced from a packed course listens as well.
    body_entered.connect(this, &Checkpoint::_on_body_entered);
}

void Checkpoint::set_pulse_speed(double speed) {
    _pulse_speed = std::clamp(speed, MIN_PULSE_SPEED, MAX_PULSE_SPEED);
}

void Checkpoint::_ready() {
    set_process(true);
}

void Checkpoint::_process(double delta) {
    _time += delta;
    auto *glow = get_node<engine::Node3D>("CheckpointGlow");
    if (!glow) return;
    const float s =
        1.0f + float(std::sin(_time * 2.0 * 3.14159265358979 * _pulse_speed)) * GLOW_AMPLITUDE;
    engine::Transform3D t = glow->transform();
    // Orthonormalizing drops the previous frame's scale, so the pulse stays between 0.945 and
    // 1.055 instead of multiplying up.
    t.basis = t.basis.orthonormalized()
                  .rotated_local(engine::Vector3(0, 1, 0), float(delta) * GLOW_TURN_RATE)
                  .scaled_local(engine::Vector3(s, s, s));
    glow->set_transform(t);
}

void Checkpoint::_on_body_entered(engine::Node3D *body) {
    auto *ball = dynamic_cast<Ball *>(body);
    if (!ball) return;
    const engine::Transform3D own = global_transform();
    engine::Vector3 up = own.basis.y;
    // Unit length keeps the clearance at 0.56 m on a scaled checkpoint; a zero axis falls back to
    // world up.
    up = up.length_squared() > 0.0f ? up.normalized() : engine::Vector3(0, 1, 0);
    engine::Transform3D point = ball->global_transform();
    point.origin = own.origin + up * RESPAWN_CLEARANCE;
    ball->respawn_position = point;
    ball->has_checkpoint = true;
    if (_activated) return;
    _activated = true;
    if (engine::Node *page = is_inside_tree() ? tree()->current_scene() : nullptr)
        GameplayVfx::play_checkpoint(page, own.origin);
}

}  // namespace velmora
