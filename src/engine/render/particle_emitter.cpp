/*
 * Simulates a pool of `amount` particle slots in equal time steps. advance turns elapsed time into
 * calls of step, which ages and moves the live particles and then, while emitting, respawns each
 * slot at its own moment in the lifetime-long cycle; write_to copies the live ones to a
 * multi-mesh. Emission times derive from the step counter, so they don't drift with the caller's
 * frame rate.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float PI = 3.14159265358979f;
}

ParticleEmitter::ParticleEmitter() : _random(0x5eed) {}

float ParticleEmitter::_rand01() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(_random);
}

// Switching off stops new emissions only: step keeps ageing and moving the particles already
// alive.
void ParticleEmitter::set_emitting(bool emitting) {
    if (emitting && !_emitting && one_shot) {
        // A finished burst fires again from the start.
        restart();
        return;
    }
    _emitting = emitting;
}

void ParticleEmitter::restart() {
    // Emptying the slots makes the next step allocate them anew and draw fresh jitter. The
    // generator isn't reseeded, so a repeated burst draws new numbers.
    _particles.clear();
    _jitter.clear();
    _time = 0.0;
    _steps = 0;
    _carry = 0.0;
    _emitted = 0;
    _emitting = true;
    _finished_sent = false;
}

// When, within each lifetime-long cycle, slot `index` emits.
float ParticleEmitter::_phase(int index) const {
    float base = amount > 0 ? static_cast<float>(index) / amount : 0.0f;
    float spread_time = lifetime * (1.0f - std::clamp(explosiveness, 0.0f, 1.0f));
    float jitter = index < static_cast<int>(_jitter.size()) ? _jitter[index] : 0.0f;
    // Slot 4 of 8 with lifetime 1, explosiveness 0.5 and no randomness emits at 0.5 * 0.5 = 0.25
    // s. Jitter only moves a slot earlier, never below 0.
    return base * spread_time * (1.0f - std::clamp(randomness, 0.0f, 1.0f) * jitter);
}

void ParticleEmitter::_spawn(Particle &p, const Transform3D &emitter) {
    Vector3 pos;
    if (emission_shape == Shape::Sphere) {
        // Uniform in the ball: direction uniform on the sphere, radius by the cube root.
        float z = _rand01() * 2.0f - 1.0f, a = _rand01() * 2.0f * PI;
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        pos = Vector3(r * std::cos(a), r * std::sin(a), z) *
              (emission_sphere_radius * std::cbrt(_rand01()));
    } else if (emission_shape == Shape::Box) {
        pos =
            Vector3(_rand01() * 2 - 1, _rand01() * 2 - 1, _rand01() * 2 - 1) * emission_box_extents;
    }
    // A direction inside the cone of `spread` degrees around `direction`, uniform over the cap.
    Vector3 dir = direction.length_squared() > 0 ? direction.normalized() : Vector3(1, 0, 0);
    float cos_max = std::cos(std::clamp(spread, 0.0f, 180.0f) * PI / 180.0f);
    // Drawing the cosine evenly between cos_max and 1 spreads directions evenly by area; a spread
    // of 0 gives `dir` itself.
    float cos_t = 1.0f - _rand01() * (1.0f - cos_max);
    float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
    float phi = _rand01() * 2.0f * PI;
    // A helper parallel to `dir` would make the cross product vanish, so near-vertical directions
    // use x.
    Vector3 helper = std::abs(dir.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    Vector3 u = dir.cross(helper).normalized(), v = dir.cross(u);
    Vector3 heading = dir * cos_t + (u * std::cos(phi) + v * std::sin(phi)) * sin_t;
    float speed = initial_velocity_min + (initial_velocity_max - initial_velocity_min) * _rand01();

    p = Particle();
    p.alive = true;
    p.velocity = heading * speed;
    p.scale = scale_amount_min + (scale_amount_max - scale_amount_min) * _rand01();
    p.spin = (angular_velocity_min + (angular_velocity_max - angular_velocity_min) * _rand01()) *
             PI / 180.0f;
    float z = _rand01() * 2.0f - 1.0f, a = _rand01() * 2.0f * PI;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    p.spin_axis = Vector3(r * std::cos(a), r * std::sin(a), z);
    p.transform = Transform3D::from_origin(pos);
    if (!local_coords) {
        p.transform.origin = emitter.xform(pos);
        // Only the basis applies to the velocity, which must not pick up the emitter's position.
        p.velocity = emitter.basis.xform(p.velocity);
    }
    ++_emitted;
}

void ParticleEmitter::advance(double delta, const Transform3D &emitter) {
    double dt = 1.0 / std::max(1, fixed_fps);
    // At 30 steps a second, a delta of 0.05 s runs one step and carries about 0.0167 s over.
    _carry += delta;
    // Steps are counted against a small tolerance so 30 frames of 1/30 s are 30 steps.
    while (_carry >= dt - 1e-9) {
        _carry -= dt;
        step(emitter);
    }
}

void ParticleEmitter::step(const Transform3D &emitter) {
    float dt = 1.0f / static_cast<float>(std::max(1, fixed_fps));
    const double dt_exact = 1.0 / std::max(1, fixed_fps);
    if (static_cast<int>(_particles.size()) != std::max(0, amount)) {
        _particles.resize(std::max(0, amount));
        _jitter.resize(_particles.size());
        // A changed amount redraws the jitter of every slot; particles in the slots that remain
        // live on.
        for (float &j : _jitter) j = _rand01();
    }
    // Age and move the live ones.
    for (Particle &p : _particles) {
        if (!p.alive) continue;
        p.age += dt;
        if (p.age >= lifetime) {
            p.alive = false;
            continue;
        }
        p.velocity += gravity * dt;
        p.transform.origin += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    // Slot i emits at phase(i) + k * lifetime for k = 0, 1, ...; each such moment belongs to
    // exactly one step (the one whose index is its time in steps, rounded down), so no emission
    // is lost or doubled by rounding.
    if (_emitting && lifetime > 0) {
        for (int i = 0; i < static_cast<int>(_particles.size()); ++i) {
            double phase = _phase(i);
            auto step_of = [&](double k) {
                return static_cast<int64_t>(std::floor((k * lifetime + phase) / dt_exact + 1e-6));
            };
            // The estimate can be one cycle short, hence the neighbours. With lifetime 1, 30 steps
            // a second and phase 0.125, cycle 1 falls in step floor(33.75) = 33, but at step 33 k
            // is floor(1.1 - 0.125) = 0, so only k + 1 finds it.
            double k = std::floor((_steps * dt_exact - phase) / lifetime);
            bool due = false;
            for (double c : {k - 1, k, k + 1})
                if (c >= 0 && step_of(c) == _steps && !(one_shot && c >= 1)) due = true;
            if (due) _spawn(_particles[i], emitter);
        }
    }
    ++_steps;
    double t1 = _steps * dt_exact;
    _time = t1;
    if (one_shot && _emitting && _time >= lifetime && active_count() == 0 && _emitted >= amount) {
        // Cleared before the callback runs, so a handler that calls set_emitting(true) gets a full
        // restart.
        _emitting = false;
        if (!_finished_sent) {
            _finished_sent = true;
            if (finished) finished();
        }
    }
}

int ParticleEmitter::active_count() const {
    return static_cast<int>(std::count_if(_particles.begin(), _particles.end(),
                                          [](const Particle &p) { return p.alive; }));
}

Color ParticleEmitter::color_at(float life) const {
    if (color_ramp.empty()) return color;
    life = std::clamp(life, 0.0f, 1.0f);
    if (life <= color_ramp.front().first) return color * color_ramp.front().second;
    for (size_t i = 1; i < color_ramp.size(); ++i) {
        const auto &[a, ca] = color_ramp[i - 1];
        const auto &[b, cb] = color_ramp[i];
        // Stops are expected in ascending order, since the first one at or beyond `life` ends the
        // search. Life 0.25 between stops at 0 and 0.5 gives an even mix.
        if (life <= b) return color * ca.lerp(cb, b > a ? (life - a) / (b - a) : 1.0f);
    }
    return color * color_ramp.back().second;
}

void ParticleEmitter::write_to(MultiMesh &out) const {
    // Sized to all slots, not the live ones, so the arrays are resized only with the pool; live
    // particles are packed at the front and the visible count hides the rest.
    if (out.get_instance_count() != static_cast<int>(_particles.size()))
        out.set_instance_count(static_cast<int>(_particles.size()));
    int n = 0;
    for (const Particle &p : _particles) {
        if (!p.alive) continue;
        Basis b = p.spin != 0.0f ? Basis::from_axis_angle(p.spin_axis, p.angle) : Basis();
        out.set_instance_transform(
            n, Transform3D(b.scaled(Vector3(p.scale, p.scale, p.scale)), p.transform.origin));
        out.set_instance_color(n, color_at(lifetime > 0 ? p.age / lifetime : 1.0f));
        ++n;
    }
    out.set_visible_instance_count(n);
}

}  // namespace engine
