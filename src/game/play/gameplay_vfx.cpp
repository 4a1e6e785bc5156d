/*
 * Builds two short-lived effects from nodes hung under one fresh root node per call. Each public
 * function checks its nodes, places the root, starts the sound, adds meshes and particles with
 * their tweens, and last sets the timer that frees the root. The transit's tween times are
 * fractions of its length, so appearing and leaving share one layout at different speeds. The root
 * creates the tweens, even those that scale the target's own meshes, so the root must outlast the
 * longest of them.
 */
#include "game/play/gameplay_vfx.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/node_3d.h"
#include "engine/core/tween.h"
#include "engine/render/box_mesh.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/torus_mesh.h"
#include "engine/resource/resource_loader.h"

namespace velmora {

namespace {

using engine::Tween;
using engine::Vector3;

// A new material is made per call, so parts never share one. `alpha` replaces the colour's own
// alpha, while the emission gets the colour unchanged. This opacity stays fixed; the fades work on
// the node's transparency instead.
std::shared_ptr<engine::StandardMaterial> emissive_material(engine::Color color, float alpha,
                                                            float energy) {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->unshaded = true;
    material->transparency = engine::StandardMaterial::Transparency::Alpha;
    material->albedo_color = engine::Color(color.r, color.g, color.b, alpha);
    material->emission_enabled = true;
    material->emission = color;
    material->emission_energy_multiplier = energy;
    material->shadows_disabled = true;
    return material;
}

// `tube` is the distance between the inner and the outer radius, not a radius of its own: the
// transit's scan ring at scale 1 passes 0.64 and 0.035, which gives an outer radius of 0.675.
engine::MeshInstance3D *ring(engine::Node *holder, const std::string &name, engine::Color color,
                             float inner, float tube, float alpha) {
    auto mesh = std::make_shared<engine::TorusMesh>();
    mesh->set_inner_radius(inner);
    mesh->set_outer_radius(inner + tube);
    mesh->set_rings(48);
    mesh->set_ring_segments(8);
    auto *node = holder->create_child<engine::MeshInstance3D>(name);
    node->set_mesh(mesh);
    node->set_material_override(emissive_material(color, alpha, 2.1f));
    node->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    return node;
}

// The player is a child of the holder, so it lives no longer than the effect. A stream that did
// not load is skipped here, and the rest of the effect is built all the same.
void effect_sound(engine::Node *holder, std::string_view path, float level_db) {
    auto stream = engine::ResourceLoader::instance().load(path).get<engine::AudioStream>();
    auto *player = holder->create_child<engine::AudioStreamPlayer3D>("EffectAudio");
    player->set_bus("SFX");
    player->set_volume_db(level_db);
    player->set_unit_size(4.0f);
    player->set_max_distance(32.0f);
    if (stream) player->set_stream(stream);
    player->play();
}

// Transparency tween helpers: the node may be freed with the effect, so the tween holds it
// weakly through its target.
void fade(const std::shared_ptr<Tween> &tween, engine::VisualInstance3D *node, float to,
          double duration, double delay = 0.0, engine::TweenTransition trans = Tween::TRANS_LINEAR,
          engine::TweenEase ease = Tween::EASE_IN_OUT) {
    engine::WeakRef<engine::VisualInstance3D> weak(node);
    // Transparency runs from 0 (opaque) to 1 (unseen), so a fade-out ends at 1. The delay belongs
    // to this step alone, which lets the steps of a parallel tween start at different times.
    tween
        ->tween_property<float>(
            node, [weak] { return weak ? weak->get_transparency() : 1.0f; },
            [weak](const float &t) {
                if (weak) weak->set_transparency(t);
            },
            to, duration)
        ->set_delay(delay)
        ->set_trans(trans)
        ->set_ease(ease);
}

// Works as fade() does, on the scale. `to` is an absolute scale, not a factor on the present one,
// so a caller who wants a relative change must multiply by the node's scale first.
void scale_to(const std::shared_ptr<Tween> &tween, engine::Node3D *node, Vector3 to,
              double duration, double delay, engine::TweenTransition trans,
              engine::TweenEase ease) {
    engine::WeakRef<engine::Node3D> weak(node);
    tween
        ->tween_property<Vector3>(
            node, [weak] { return weak ? weak->scale() : Vector3(1, 1, 1); },
            [weak](const Vector3 &s) {
                if (weak) weak->set_scale(s);
            },
            to, duration)
        ->set_delay(delay)
        ->set_trans(trans)
        ->set_ease(ease);
}

// `p` is the length in seconds that the timings are fractions of, and `k` sizes the ring without
// touching its timing. With `k` at 1 the inner radius starts at 0.48 * 0.72 = 0.35 and ends at
// 0.48 * 2.25 = 1.08.
void ground_pulse(engine::Node3D *holder, double p, engine::Color color, float k, float alpha) {
    auto *pulse = ring(holder, "GroundPulse", color, 0.48f * k, 0.025f * k, alpha);
    pulse->set_position(Vector3(0.0f, 0.02f, 0.0f));
    pulse->set_scale(Vector3(0.72f, 0.72f, 0.72f));
    pulse->set_transparency(0.08f);
    auto tween = holder->create_tween();
    // Growth and fade must overlap, hence the parallel tween. They end together: the fade waits
    // 0.12 and runs 0.72, which makes the 0.84 that the growth takes.
    tween->set_parallel(true);
    scale_to(tween, pulse, Vector3(2.25f, 2.25f, 2.25f), 0.84 * p, 0.0, Tween::TRANS_QUAD,
             Tween::EASE_OUT);
    fade(tween, pulse, 1.0f, 0.72 * p, 0.12 * p, Tween::TRANS_QUAD, Tween::EASE_OUT);
}

// The interval and the callback are steps of one sequential tween, so the callback waits for the
// interval. The tween comes from the holder itself, and the weak reference covers a holder that
// was freed sooner.
void free_after(engine::Node3D *holder, double seconds) {
    auto tween = holder->create_tween();
    engine::WeakRef<engine::Node3D> weak(holder);
    tween->tween_interval(seconds);
    tween->tween_callback([weak] {
        if (weak) weak->queue_free();
    });
}

// Walks depth first and takes the node itself as well as its descendants, so a target that is a
// mesh is included. The pointers are plain and owned by the tree; use them before anything can
// free the nodes.
void collect_meshes(engine::Node *node, std::vector<engine::MeshInstance3D *> &out) {
    if (auto *mesh = dynamic_cast<engine::MeshInstance3D *>(node)) out.push_back(mesh);
    for (engine::Node *child : node->children()) collect_meshes(child, out);
}

}  // namespace

double GameplayVfx::play_transit(engine::Node *parent, engine::Node3D *target, bool appearing,
                                 double effect_scale) {
    // Nothing has been created yet at this point, so a refused call leaves no node behind and the
    // target unchanged.
    if (!parent || !target || !parent->is_inside_tree() || !target->is_inside_tree()) return 0.0;
    const double d = appearing ? SPAWN_DURATION : FINISH_DURATION;
    const float s = float(effect_scale);
    const engine::Color color = TRANSIT_COLOR;

    auto *root = parent->create_child<engine::Node3D>("ParticleTransit");
    // The root sits 0.48 * s below the target's origin, where the ground pulse spreads. Heights
    // further down count from here; the particle field adds the same 0.48 * s to get back to the
    // target's origin.
    root->set_global_position(target->global_position() - Vector3(0.0f, 0.48f * s, 0.0f));

    effect_sound(root, appearing ? TRANSIT_SPAWN_SOUND : TRANSIT_FINISH_SOUND, -2.5f);

    // Beam.
    auto beam_mesh = std::make_shared<engine::CylinderMesh>();
    beam_mesh->set_top_radius(0.62f * s);
    beam_mesh->set_bottom_radius(0.62f * s);
    beam_mesh->set_height(4.5f * s);
    beam_mesh->set_radial_segments(20);
    auto *beam = root->create_child<engine::MeshInstance3D>("TransitBeam");
    beam->set_mesh(beam_mesh);
    beam->set_material_override(emissive_material(color, 0.075f, 1.65f));
    beam->set_position(Vector3(0.0f, 1.65f * s, 0.0f));
    beam->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    // Starts unseen, so that the first fade below brings the beam in instead of letting it pop up.
    beam->set_transparency(1.0f);
    {
        // This tween stays sequential: fade in, hold, fade out. The steps add up to 0.18 + 0.44 +
        // 0.3 = 0.92 of the length, about 1.45 s of the 1.58 s when appearing.
        auto tween = root->create_tween();
        fade(tween, beam, 0.22f, 0.18 * d);
        tween->tween_interval(0.44 * d);
        fade(tween, beam, 1.0f, 0.3 * d);
    }

    // Fragments gather into the target when it appears and burst outward when it leaves.
    auto *field = root->create_child<engine::Node3D>("ParticleField");
    field->set_position(Vector3(0.0f, 0.48f * s, 0.0f));
    const float field_from = appearing ? 1.85f : 0.18f;
    const float field_to = appearing ? 0.12f : 2.2f;
    field->set_scale(Vector3(field_from, field_from, field_from));
    // Created detached so that the emitter, mesh and bounds are complete before add_child() hands
    // the node to the field and emission starts.
    auto *fragments = new engine::CPUParticles3D();
    fragments->set_name("TransitFragments");
    {
        engine::ParticleEmitter &e = fragments->emitter();
        e.one_shot = true;
        e.fixed_fps = 30;
        e.amount = 46;
        e.lifetime = float(0.82 * d);
        e.explosiveness = 0.78f;
        e.randomness = 0.72f;
        // Local coordinates make fragments already emitted follow the field's scale. The gathering
        // and bursting come from that scale tween, so with world coordinates the fragments would
        // only drift at their own small speeds.
        e.local_coords = true;
        e.emission_shape = engine::ParticleEmitter::Shape::Sphere;
        e.emission_sphere_radius = 0.95f * s;
        e.direction = Vector3(0, 1, 0);
        e.spread = 180.0f;
        e.gravity = Vector3(0.0f, appearing ? -0.16f : -0.72f, 0.0f);
        e.initial_velocity_min = 0.16f * s;
        e.initial_velocity_max = 0.48f * s;
        e.angular_velocity_min = -210.0f;
        e.angular_velocity_max = 210.0f;
        e.scale_amount_min = 0.62f;
        e.scale_amount_max = 1.18f;
        e.color = engine::Color(color.r, color.g, color.b, 0.9f);
    }
    auto fragment_mesh = std::make_shared<engine::BoxMesh>();
    fragment_mesh->set_size(Vector3(0.034f * s, 0.17f * s, 0.034f * s));
    fragment_mesh->set_material(emissive_material(color, 0.9f, 2.2f));
    fragments->set_mesh(fragment_mesh);
    fragments->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    fragments->set_visibility_aabb(engine::AABB(Vector3(-4, -3, -4), Vector3(8, 8, 8)));
    field->add_child(fragments);
    fragments->set_emitting(true);
    {
        auto tween = root->create_tween();
        tween->set_parallel(true);
        scale_to(tween, field, Vector3(field_to, field_to, field_to), 0.88 * d, 0.0,
                 Tween::TRANS_CUBIC, Tween::EASE_IN_OUT);
        // When appearing, the fade waits until 0.58 and ends at 0.92, after the field has closed
        // in at 0.88. When leaving, it starts at 0.34 and is over at 0.68, while the field is
        // still spreading.
        fade(tween, fragments, 1.0f, 0.34 * d, (appearing ? 0.58 : 0.34) * d);
    }

    // Scan ring, rising through the target as it appears and falling as it leaves.
    auto *scan = ring(root, "TransitScan", color, 0.64f * s, 0.035f * s, 0.92f);
    scan->set_transparency(0.08f);
    // Measured from the root, so at scale 1 the ring travels between 0.86 below and 0.64 above the
    // target's origin.
    const float low = -0.38f * s, high = 1.12f * s;
    scan->set_position(Vector3(0.0f, appearing ? low : high, 0.0f));
    {
        auto tween = root->create_tween();
        // Movement and fade end at the same moment, 0.1 + 0.72 and 0.34 + 0.48 both being 0.82 of
        // the length.
        tween->set_parallel(true);
        engine::WeakRef<engine::Node3D> weak(scan);
        tween
            ->tween_property<Vector3>(
                scan, [weak] { return weak ? weak->position() : Vector3(); },
                [weak](const Vector3 &p) {
                    if (weak) weak->set_position(p);
                },
                Vector3(0.0f, appearing ? high : low, 0.0f), 0.72 * d)
            ->set_delay(0.1 * d)
            ->set_trans(Tween::TRANS_CUBIC)
            ->set_ease(Tween::EASE_IN_OUT);
        fade(tween, scan, 1.0f, 0.48 * d, 0.34 * d, Tween::TRANS_CUBIC, Tween::EASE_IN_OUT);
    }

    ground_pulse(root, d, color, s, 0.82f);

    // The target's own meshes grow from nothing or shrink away. Their tweens belong to the
    // effect, so they stop where they are when the effect is freed early.
    std::vector<engine::MeshInstance3D *> meshes;
    collect_meshes(target, meshes);
    for (engine::MeshInstance3D *mesh : meshes) {
        // Read before the mesh is shrunk, because it is the scale the growth ends at. Whatever
        // scale the mesh has at the call counts as full size, so the target must be at rest then.
        const Vector3 original = mesh->scale();
        const Vector3 small = original * 0.045f;
        mesh->set_transparency(0.0f);
        // One sequential tween per mesh: the meshes move together, and when leaving each is hidden
        // only after its own shrinking, at 0.12 + 0.56 = 0.68 of the length.
        auto tween = root->create_tween();
        if (appearing) {
            mesh->set_visible(true);
            mesh->set_scale(small);
            scale_to(tween, mesh, original, 0.58 * d, 0.14 * d, Tween::TRANS_CUBIC,
                     Tween::EASE_OUT);
        } else {
            scale_to(tween, mesh, small, 0.56 * d, 0.12 * d, Tween::TRANS_CUBIC, Tween::EASE_IN);
            engine::WeakRef<engine::MeshInstance3D> weak(mesh);
            tween->tween_callback([weak] {
                if (weak) weak->set_visible(false);
            });
        }
    }

    // The root outlives the returned length by 0.16 s, and the longest tween ends at 0.92 of that
    // length. Lengthening a step past this point would cut it off, and could leave the target's
    // meshes half scaled.
    free_after(root, d + 0.16);
    return d;
}

double GameplayVfx::play_checkpoint(engine::Node *parent, const engine::Vector3 &world_position) {
    if (!parent || !parent->is_inside_tree()) return 0.0;
    const engine::Color color = CHECKPOINT_COLOR;
    auto *root = parent->create_child<engine::Node3D>("CheckpointFlux");
    // The lift adds to the pulse's own 0.02, so the rings lie 0.055 above the given position.
    root->set_global_position(world_position + Vector3(0.0f, 0.035f, 0.0f));

    effect_sound(root, CHECKPOINT_SOUND, -3.5f);
    ground_pulse(root, CHECKPOINT_DURATION, color, 1.0f, 0.72f);
    // The second ring is smaller, fainter and quicker: it finishes after 0.84 * 0.88 * 0.82 = 0.61
    // s, the first after 0.69 s.
    ground_pulse(root, CHECKPOINT_DURATION * 0.88, color, 0.72f, 0.34f);

    auto *bits = new engine::CPUParticles3D();
    bits->set_name("CheckpointBits");
    {
        engine::ParticleEmitter &e = bits->emitter();
        e.one_shot = true;
        e.fixed_fps = 30;
        e.amount = 7;
        e.lifetime = 0.62f;
        e.explosiveness = 0.9f;
        e.randomness = 0.42f;
        e.local_coords = false;
        e.emission_shape = engine::ParticleEmitter::Shape::Sphere;
        e.emission_sphere_radius = 0.72f;
        e.direction = Vector3(0, 1, 0);
        e.spread = 62.0f;
        // Weak enough that a spark sent straight up at the lowest speed still rises when its life
        // ends: 0.48 - 0.45 * 0.62 leaves about 0.2.
        e.gravity = Vector3(0.0f, -0.45f, 0.0f);
        e.initial_velocity_min = 0.48f;
        e.initial_velocity_max = 0.82f;
        e.scale_amount_min = 0.65f;
        e.scale_amount_max = 1.0f;
        e.color = engine::Color(color.r, color.g, color.b, 0.72f);
    }
    auto spark = std::make_shared<engine::SphereMesh>();
    spark->set_radius(0.026f);
    // Twice the radius, which keeps the spark round; change both together.
    spark->set_height(0.052f);
    spark->set_radial_segments(6);
    spark->set_rings(3);
    spark->set_material(emissive_material(color, 0.78f, 1.8f));
    bits->set_mesh(spark);
    bits->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    bits->set_visibility_aabb(engine::AABB(Vector3(-2, -1, -2), Vector3(4, 3, 4)));
    root->add_child(bits);
    bits->set_emitting(true);
    {
        auto tween = root->create_tween();
        // In plain seconds, unlike the pulses: the fade ends at 0.26 + 0.42 = 0.68 s, so a change
        // of CHECKPOINT_DURATION does not move it. The root is freed at 1.0 s.
        fade(tween, bits, 1.0f, 0.42, 0.26);
    }
    free_after(root, CHECKPOINT_DURATION + 0.18);
    return CHECKPOINT_DURATION;
}

}  // namespace velmora
