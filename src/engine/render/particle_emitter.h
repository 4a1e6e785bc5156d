// CPU particles simulated at a fixed rate (30 steps a second by default): one-shot bursts and
// continuous emitters with amount, lifetime, explosiveness, emission-time randomness, sphere or
// box emission, a direction with spread, gravity, speed, spin and scale ranges and a colour over
// life. The live particles are written into a multi-mesh for drawing; the seeded generator keeps
// runs repeatable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/math/color.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"
#include "engine/render/multi_mesh.h"

namespace engine {

class ParticleEmitter {
public:
    enum class Shape { Point, Sphere, Box };

    struct Particle {
        Transform3D transform;  // in the emitter's space (local) or the world's
        Vector3 velocity;
        Vector3 spin_axis;
        float spin = 0;  // radians per second
        float angle = 0;
        float scale = 1;
        float age = 0;
        bool alive = false;
    };

    int amount = 8;
    float lifetime = 1.0f;
    bool one_shot = false;
    float explosiveness = 0.0f;  // 0 spreads the emissions over a lifetime, 1 emits all at once
    float randomness = 0.0f;     // jitters each emission time by up to this share
    int fixed_fps = 30;
    bool local_coords = true;
    Shape emission_shape = Shape::Point;
    float emission_sphere_radius = 1.0f;
    Vector3 emission_box_extents{1, 1, 1};
    Vector3 direction{1, 0, 0};
    float spread = 45.0f;  // degrees around the direction
    Vector3 gravity{0, -9.8f, 0};
    float initial_velocity_min = 0.0f, initial_velocity_max = 0.0f;
    float angular_velocity_min = 0.0f, angular_velocity_max = 0.0f;  // degrees per second
    float scale_amount_min = 1.0f, scale_amount_max = 1.0f;
    Color color{1, 1, 1, 1};
    // Colour over life as (offset 0..1, colour) stops, multiplied with `color`; empty is white.
    std::vector<std::pair<float, Color>> color_ramp;

    // Called once when a one-shot burst has emitted everything and the last particle died.
    std::function<void()> finished;

    ParticleEmitter();

    void set_emitting(bool emitting);
    bool is_emitting() const { return _emitting; }
    // Starts over: no particles, time 0, emitting.
    void restart();
    void set_seed(uint32_t seed) { _random.seed(seed); }

    // Advances by `delta` seconds in whole fixed steps (the remainder waits for the next call).
    // `emitter_transform` places new particles in world coordinates.
    void advance(double delta, const Transform3D &emitter_transform = Transform3D());
    // One fixed step.
    void step(const Transform3D &emitter_transform = Transform3D());

    int active_count() const;
    int64_t emitted_total() const { return _emitted; }
    const std::vector<Particle> &particles() const { return _particles; }

    // Writes the live particles (colour included) into `out`; its mesh is left as set.
    void write_to(MultiMesh &out) const;
    Color color_at(float life) const;  // life 0..1

private:
    void _spawn(Particle &p, const Transform3D &emitter_transform);
    float _rand01();
    float _phase(int index) const;

    std::vector<Particle> _particles;
    std::vector<float> _jitter;
    double _time = 0.0;  // seconds since the start of emission
    int64_t _steps = 0;
    double _carry = 0.0;
    int64_t _emitted = 0;
    bool _emitting = true;
    bool _finished_sent = false;
    std::mt19937 _random;
};

}  // namespace engine
