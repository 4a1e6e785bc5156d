/*
 * Throws player balls off the platform's top face at a set speed and plays the dip of the mat and
 * springs. The candidate area only notes which balls are near; the physics step then tests for
 * real contact and calls _bounce, which pushes the ball, starts the visuals and emits bounced.
 * Each ball's record in _tracked holds a latch and the time of its last bounce, so one landing
 * gives one push. The visuals run in _process, which is enabled only while an animation or a
 * preview demonstration needs it.
 */
#include "game/modules/trampoline/trampoline.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "engine/physics/area_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/scene_parts.h"

namespace velmora {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float ease_out_cubic(float t) {
    return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
}
float ease_in_out_sine(float t) {
    return -(std::cos(PI * t) - 1.0f) / 2.0f;
}
float ease_out_sine(float t) {
    return std::sin(t * PI / 2.0f);
}

// The dip and the flash of a bounce, `time` seconds after it started: down to -0.16 at once,
// up past rest, a small dip back and settled after 0.42 s.
struct BouncePose {
    float offset;
    float energy;
};
// Each stretch starts at the offset where the one before ends, so the mat never jumps. At 0.07 s
// the first ease is at 0.875, giving -0.16 + 0.235 * 0.875, about 0.046. The glow holds 2.4 until
// 0.25 s and then fades evenly.
BouncePose bounce_pose(double time) {
    const float t = static_cast<float>(time);
    if (t < 0.14f) return {-0.16f + (0.075f + 0.16f) * ease_out_cubic(t / 0.14f), 2.4f};
    if (t < 0.25f)
        return {0.075f + (-0.025f - 0.075f) * ease_in_out_sine((t - 0.14f) / 0.11f), 2.4f};
    if (t < 0.42f) {
        const float p = (t - 0.25f) / 0.17f;
        return {-0.025f + 0.025f * ease_out_sine(p), 2.4f + (0.8f - 2.4f) * p};
    }
    return {0.0f, 0.8f};
}

}  // namespace

void Trampoline::set_bounce_speed(double value) {
    // NaN and infinity give the default, while finite values stop at the limits: 4 becomes 6 and
    // 40 becomes 30.
    _bounce_speed = std::isfinite(value) ? std::clamp(value, 6.0, 30.0) : DEFAULT_BOUNCE_SPEED;
}

void Trampoline::set_preview_playing(bool playing) {
    _preview_playing = playing;
    // Before setup only the flag is stored. Afterwards the whole mode is applied again, which also
    // forgets tracked balls and restarts the demonstration clock.
    if (is_set_up()) _apply_mode();
}

bool Trampoline::set_setting(std::string_view key, const engine::Variant &value) {
    if (key != "bounce_speed" || (!value.is<double>() && !value.is<std::int64_t>())) return false;
    set_bounce_speed(value.as_real());
    return true;
}

engine::Variant Trampoline::get_setting(std::string_view key) const {
    return key == "bounce_speed" ? engine::Variant(_bounce_speed) : engine::Variant();
}

bool Trampoline::is_tracking(const engine::Node *body) const {
    return body && _tracked.contains(body->id());
}

void Trampoline::_ready() {
    // A node of another type leaves its pointer null, and the code that moves, lights or tests
    // these parts checks for that.
    _platform = dynamic_cast<engine::StaticBody3D *>(get_node("Platform"));
    _candidates = dynamic_cast<engine::Area3D *>(get_node("ContactCandidates"));
    _bounce_visual = dynamic_cast<engine::Node3D *>(get_node("BounceVisual"));
    _springs = dynamic_cast<engine::Node3D *>(get_node("Springs"));
    if (auto *target = dynamic_cast<engine::MeshInstance3D *>(get_node("BounceVisual/Target")))
        _target_material =
            std::dynamic_pointer_cast<engine::StandardMaterial>(target->get_material_override());

    // Every trampoline of the run shares one coil, built by the first one.
    static std::once_flag built;
    // The mesh is shared, so springs are stretched by scaling their parent node and never by
    // editing the vertices.
    static std::shared_ptr<engine::Mesh> coil;
    std::call_once(built, [] { coil = _make_coil_mesh(); });
    if (_springs)
        for (engine::Node *child : _springs->children())
            if (auto *spring = dynamic_cast<engine::MeshInstance3D *>(child))
                spring->set_mesh(coil);

    if (_candidates) {
        _candidates->body_entered.connect(this, &Trampoline::_on_body_entered);
        _candidates->body_exited.connect(this, &Trampoline::_on_body_exited);
    }
    finish_setup();
}

void Trampoline::_exit_tree() {
    _tracked.clear();
}

void Trampoline::_apply_mode() {
    _tracked.clear();
    const bool live = !is_preview();
    _monitor_later(_candidates, live);
    set_physics_process(live);
    _demo_clock = 0.0;
    _reset_visuals();
    // Comes after the visual reset because it reads _animation_time, which the reset sets to -1
    // for no animation.
    _update_processing();
}

void Trampoline::_update_processing() {
    const bool demonstrating = is_preview() && _preview_playing;
    set_process(demonstrating || _animation_time >= 0.0);
}

void Trampoline::_on_body_entered(engine::Node3D *body) {
    engine::RigidBody3D *ball = ModuleBall::as_player(body);
    if (!ball || is_preview()) return;
    // A ball that left and came back may still have its record. It is kept, with its latch and
    // last bounce time, so re-entering does not get round the cooldown.
    auto [it, added] = _tracked.try_emplace(ball->id());
    if (added) it->second.body = engine::WeakRef<engine::RigidBody3D>(ball);
    it->second.nearby = true;
}

void Trampoline::_on_body_exited(engine::Node3D *body) {
    if (!body) return;
    auto it = _tracked.find(body->id());
    // Only marks the ball as away; the physics step removes the record once the latch and cooldown
    // are over.
    if (it != _tracked.end()) it->second.nearby = false;
}

void Trampoline::_physics_process(double delta) {
    // Advances even when the frame is unusable and the step returns early, so cooldowns keep
    // running.
    _clock += delta;
    const engine::Transform3D frame = global_transform();
    if (!ModuleBall::is_finite(frame.origin) || ModuleBall::is_degenerate(frame.basis)) return;
    const engine::Vector3 up = frame.basis.y.normalized();

    for (auto it = _tracked.begin(); it != _tracked.end();) {
        Tracked &record = it->second;
        engine::RigidBody3D *ball = record.body.get();
        if (ModuleBall::is_gone(ball)) {
            it = _tracked.erase(it);
            continue;
        }
        const bool live = !ball->is_freeze_enabled() &&
                          ModuleBall::is_finite(ball->linear_velocity()) &&
                          !ModuleBall::is_terminal(*ball);
        const bool touching = live && record.nearby && _touching(*ball, up);
        if (!touching) {
            // The latch opens only after several steps in a row without contact, so a flickering
            // contact cannot cause a second push. The record goes only when the ball is also away
            // and its cooldown has passed.
            if (++record.separated_steps >= CONTACT_REARM_FRAMES) {
                record.latched = false;
                if (!record.nearby && _clock - record.last_bounce >= REBOUND_COOLDOWN) {
                    it = _tracked.erase(it);
                    continue;
                }
            }
            ++it;
            continue;
        }
        record.separated_steps = 0;
        if (!record.latched && _clock - record.last_bounce >= REBOUND_COOLDOWN) {
            const double vn = ball->get_direct_state().get_linear_velocity().dot(up);
            // A ball already leaving faster than this limit is left alone. It is not latched
            // either, so it can still bounce in a later step.
            if (vn <= MAX_OUTWARD_CONTACT_SPEED) _bounce(*ball, record, up, vn);
        }
        ++it;
    }
}

bool Trampoline::_touching(engine::RigidBody3D &ball, const engine::Vector3 &up) const {
    if (!_platform) return false;
    const float scale = global_transform().basis.y.length();
    // Guards the division below against a platform squashed flat.
    if (scale < 0.0001f) return false;
    ModuleBall::TopFace face;
    // Dividing by the vertical scale turns a world distance into a local one: at scale 2 the local
    // height is half the tolerance.
    face.height = SURFACE_TOLERANCE / scale;
    face.half_x = face.half_z = SURFACE_HALF_SIZE + 0.02f;
    face.min_dot = 0.75f;
    face.inclusive = true;
    return ModuleBall::touches_top(ball, *_platform, up, face);
}

void Trampoline::_bounce(engine::RigidBody3D &ball, Tracked &record, const engine::Vector3 &up,
                         double vn) {
    record.latched = true;
    record.last_bounce = _clock;
    ModuleBall::protect_momentum(ball, MOMENTUM_PROTECTION);
    ball.set_sleeping(false);
    // The impulse replaces the speed along up instead of adding to it, and leaves sideways motion
    // alone. With a bounce speed of 12, a ball of mass 2 arriving at -5 gets (12 + 5) * 2 = 34 and
    // leaves at 12; a faster fall does not throw it higher.
    ball.apply_central_impulse(up * static_cast<float>((_bounce_speed - vn) * ball.mass()));
    const engine::Vector3 launch = ball.get_direct_state().get_linear_velocity();
    _play_bounce_visuals();
    SpecialFeedback::play(this, "trampoline", ball.global_position() - up * 0.45f, up);
    bounced.emit(&ball, launch);
}

void Trampoline::_process(double delta) {
    if (is_preview() && _preview_playing) {
        _demo_clock += delta;
        if (_demo_clock >= DEMONSTRATION_PERIOD) {
            _demo_clock = 0.0;
            _play_bounce_visuals();
        }
    }
    if (_animation_time >= 0.0) {
        _animation_time += delta;
        const BouncePose pose = bounce_pose(_animation_time);
        _set_offset(pose.offset);
        if (_target_material) _target_material->emission_energy_multiplier = pose.energy;
        // The pose for this time is already the rest pose and has just been applied, so the
        // animation can stop without a separate reset.
        if (_animation_time >= 0.42) _animation_time = -1.0;
    }
    _update_processing();
}

// Restarts from the lowest point even if an earlier bounce is still playing, and switches _process
// on to carry it forward.
void Trampoline::_play_bounce_visuals() {
    _animation_time = 0.0;
    _set_offset(-0.16f);
    if (_target_material) _target_material->emission_energy_multiplier = 2.4f;
    _update_processing();
}

void Trampoline::_reset_visuals() {
    _animation_time = -1.0;
    _set_offset(0.0f);
    if (_target_material) _target_material->emission_energy_multiplier = TARGET_REST_ENERGY;
}

void Trampoline::_set_offset(float offset) {
    _offset = offset;
    if (_bounce_visual) {
        engine::Vector3 at = _bounce_visual->position();
        at.y = offset;
        _bounce_visual->set_position(at);
    }
    if (_springs) {
        engine::Vector3 scale = _springs->scale();
        // A coil of SPRING_HEIGHT becomes SPRING_HEIGHT + offset tall, so the springs shorten and
        // stretch by the distance the mat moves.
        scale.y = 1.0f + offset / SPRING_HEIGHT;
        _springs->set_scale(scale);
    }
}

// Sweeps a six-sided tube along a helix: 81 rings of 6 vertices make 486 vertices and 960
// triangles. The ends stay open.
std::shared_ptr<engine::Mesh> Trampoline::_make_coil_mesh() {
    constexpr int SEGMENTS = 80, SIDES = 6;
    constexpr float TURNS = 4.5f, COIL = 0.18f, WIRE = 0.035f;
    engine::MeshArrays arrays;
    for (int s = 0; s <= SEGMENTS; ++s) {
        const float t = static_cast<float>(s) / SEGMENTS;
        const float angle = 2 * PI * TURNS * t;
        const engine::Vector3 centre(COIL * std::cos(angle), SPRING_HEIGHT * t,
                                     COIL * std::sin(angle));
        // The derivative of the helix. It is at right angles to radial, so radial and sideways
        // span the wire's cross-section.
        const engine::Vector3 tangent =
            engine::Vector3(-COIL * 2 * PI * TURNS * std::sin(angle), SPRING_HEIGHT,
                            COIL * 2 * PI * TURNS * std::cos(angle))
                .normalized();
        const engine::Vector3 radial(std::cos(angle), 0, std::sin(angle));
        const engine::Vector3 sideways = tangent.cross(radial).normalized();
        for (int k = 0; k < SIDES; ++k) {
            const float w = 2 * PI * static_cast<float>(k) / SIDES;
            const engine::Vector3 normal = radial * std::cos(w) + sideways * std::sin(w);
            arrays.vertices.push_back(centre + normal * WIRE);
            arrays.normals.push_back(normal);
        }
    }
    for (int s = 0; s < SEGMENTS; ++s) {
        for (int k = 0; k < SIDES; ++k) {
            // The remainder closes the ring: for s = 0 and k = 5 the corners are a = 5, b = 0, c =
            // 11 and d = 6.
            const std::uint32_t a = SIDES * s + k, b = SIDES * s + (k + 1) % SIDES;
            const std::uint32_t c = a + SIDES, d = b + SIDES;
            for (std::uint32_t index : {a, c, b, b, c, d}) arrays.indices.push_back(index);
        }
    }
    // Works on the finished arrays and must run before they are moved into the mesh.
    SceneParts::face_along_normals(arrays);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface_from_arrays(engine::PrimitiveType::Triangles, std::move(arrays));
    return mesh;
}

}  // namespace velmora
