/*
 * Drives a ParticleEmitter by hand, without a scene or a GL context, and checks how many particles
 * it emits, how long they live and where they start. Settings are plain fields, filled in before
 * time first moves. Two calls move time: step() makes one fixed step of 1/30 s, and advance()
 * takes a length in seconds and runs the steps that fit. Results are read from the counters and
 * the particle list or, for drawing, from a MultiMesh filled by write_to().
 */
#include "engine/render/particle_emitter.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(ParticleEmitter, OneShotBurstsEmitExactlyTheConfiguredAmountThenFinish) {
    struct Case {
        int amount;
        float lifetime, explosiveness, randomness;
    };
    for (auto [amount, lifetime, explosiveness, randomness] :
         std::initializer_list<Case>{{46, 0.82f, 0.78f, 0.72f},
                                     {7, 0.62f, 0.9f, 0.42f},
                                     {12, 0.5f, 0.0f, 0.0f},
                                     {5, 1.0f, 1.0f, 1.0f}}) {
        ParticleEmitter e;
        e.amount = amount;
        e.lifetime = lifetime;
        e.one_shot = true;
        e.explosiveness = explosiveness;
        e.randomness = randomness;
        int finished = 0, most_alive = 0;
        e.finished = [&] { ++finished; };
        // No lifetime here is over one second, so three seconds leave room for further cycles; an
        // emitter that started again would overshoot the amount or finish twice.
        for (int frame = 0; frame < 180; ++frame) {  // three seconds of 60 Hz frames
            e.advance(1.0 / 60.0);
            // Sampled every frame because the count is back at zero by the end.
            most_alive = std::max(most_alive, e.active_count());
        }
        EXPECT_EQ(e.emitted_total(), amount) << amount;
        EXPECT_EQ(finished, 1) << amount;
        EXPECT_FALSE(e.is_emitting()) << amount;
        EXPECT_EQ(e.active_count(), 0) << amount;
        if (explosiveness > 0.5f) {
            EXPECT_EQ(most_alive, amount) << "a burst shorter than a life";
        }
    }
}

TEST(ParticleEmitter, FullExplosivenessEmitsEverythingInTheFirstStep) {
    ParticleEmitter e;
    e.amount = 20;
    e.explosiveness = 1.0f;
    e.one_shot = true;
    e.step();
    EXPECT_EQ(e.active_count(), 20);
}

TEST(ParticleEmitter, ContinuousEmitterKeepsTheAmountAliveAndReplacesEachAtItsLifetime) {
    ParticleEmitter e;
    e.amount = 10;
    e.lifetime = 1.0f;
    e.advance(1.0);  // 30 steps: the first cycle
    EXPECT_EQ(e.emitted_total(), 10);
    // Sixty steps are two more lifetimes, which takes the total from 10 to 30. The live count may
    // not dip, so a particle must be replaced in the same step in which it expires.
    for (int i = 0; i < 60; ++i) {
        e.step();
        EXPECT_EQ(e.active_count(), 10) << "step " << i;
    }
    EXPECT_EQ(e.emitted_total(), 30);
    // Stopping lets the living particles run out their time: one lifetime later none are left and
    // the total has not moved.
    e.set_emitting(false);
    e.advance(1.0);
    EXPECT_EQ(e.active_count(), 0);
    EXPECT_EQ(e.emitted_total(), 30);
}

TEST(ParticleEmitter, SimulatesAtItsFixedRateWhateverTheFrameLength) {
    ParticleEmitter a, b;
    for (ParticleEmitter *e : {&a, &b}) {
        e->amount = 30;
        e->lifetime = 1.0f;
    }
    // Each frame is a quarter of a step, so time left over must carry into the next call. Both
    // emitters end up with 30 steps.
    for (int i = 0; i < 120; ++i) a.advance(1.0 / 120.0);  // 1 s in short frames
    b.advance(0.5);
    b.advance(0.5);
    EXPECT_EQ(a.emitted_total(), b.emitted_total());
    EXPECT_EQ(a.emitted_total(), 30);
}

TEST(ParticleEmitter, SpawnsInsideTheSphereWithinTheSpreadAndFallsWithGravity) {
    ParticleEmitter e;
    e.amount = 200;
    e.explosiveness = 1.0f;
    e.one_shot = true;
    e.emission_shape = ParticleEmitter::Shape::Sphere;
    e.emission_sphere_radius = 0.72f;
    e.direction = Vector3(0, 1, 0);
    e.spread = 62.0f;
    e.initial_velocity_min = 0.48f;
    e.initial_velocity_max = 0.82f;
    e.gravity = Vector3(0, -0.45f, 0);
    e.step();
    // The spread is measured from the direction to the edge of the cone, so the dot product may
    // not fall below cos 62 degrees, about 0.47.
    float cos_spread = std::cos(62.0f * 3.14159265f / 180.0f);
    for (const auto &p : e.particles()) {
        ASSERT_TRUE(p.alive);
        // One step at 0.82 would cover 0.027, far more than this slack, so the bound also relies
        // on particles not moving in the step that spawns them.
        EXPECT_LE(p.transform.origin.length(), 0.72f + 1e-4f);
        float speed = p.velocity.length();
        EXPECT_GE(speed, 0.48f - 1e-4f);
        EXPECT_LE(speed, 0.82f + 1e-4f);
        EXPECT_GE(p.velocity.normalized().dot(Vector3(0, 1, 0)), cos_spread - 1e-4f);
    }
    Vector3 v0 = e.particles()[0].velocity;
    e.step();
    // One step of gravity: 0.45 / 30 = 0.015 off the upward speed.
    EXPECT_NEAR(e.particles()[0].velocity.y, v0.y - 0.45f / 30.0f, 1e-5f);
}

TEST(ParticleEmitter, WorldCoordinatesPlaceParticlesWhereTheEmitterWas) {
    for (bool local : {true, false}) {
        ParticleEmitter e;
        e.amount = 1;
        e.gravity = Vector3();
        e.local_coords = local;
        // With local coordinates the particle is stored relative to the emitter, at x = 0;
        // otherwise the emitter's place is applied at spawn, giving x = 5.
        e.step(Transform3D::from_origin({5, 0, 0}));
        Vector3 at = e.particles()[0].transform.origin;
        EXPECT_NEAR(at.x, local ? 0.0f : 5.0f, 1e-5f) << local;
    }
}

TEST(ParticleEmitter, ColourOverLifeFollowsTheRampAndLiveParticlesFillTheMultiMesh) {
    ParticleEmitter e;
    e.amount = 4;
    e.explosiveness = 1.0f;
    e.color = Color(1, 1, 1, 0.9f);
    e.color_ramp = {{0.0f, Color(1, 0, 0, 1)}, {1.0f, Color(0, 0, 1, 1)}};
    // Halfway along, the ramp gives (0.5, 0, 0.5, 1), and the product with the base colour brings
    // alpha to 0.9.
    EXPECT_TRUE(e.color_at(0.5f).is_equal_approx(Color(0.5f, 0, 0.5f, 0.9f)));
    e.step();
    MultiMesh mm;
    e.write_to(mm);
    EXPECT_EQ(mm.visible_instance_count(), 4);
    EXPECT_TRUE(mm.get_instance_color(0).is_equal_approx(Color(1, 0, 0, 0.9f)));
}
