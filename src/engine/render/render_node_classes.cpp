// The render area's scene nodes and the resources they hold (environments, shaders, shader
// materials, multi-meshes) in the class registry, so packed scenes store and rebuild them.
// Meshes, standard materials, textures and mesh nodes are registered with the other engine
// classes.
#include "engine/render/camera_3d.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/label_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_environment.h"
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"

namespace engine {

namespace {

// Widens a shader value to the types a Variant stores: float to double, int to 64 bits, and a
// texture pointer to a ResourceRef. The remaining kinds go in unchanged. variant_to_shader_value
// is the way back, so a kind added to one needs its counterpart in the other.
Variant shader_value_to_variant(const ShaderValue &value) {
    return std::visit(
        [](const auto &v) -> Variant {
            using V = std::decay_t<decltype(v)>;
            // The types are compared exactly, so a bool does not match int. It reaches the last
            // branch and stays a bool, which the Bool case on the way back insists on.
            if constexpr (std::is_same_v<V, float>)
                return Variant(static_cast<double>(v));
            else if constexpr (std::is_same_v<V, int>)
                return Variant(static_cast<std::int64_t>(v));
            else if constexpr (std::is_same_v<V, std::shared_ptr<Texture>>)
                return Variant(ResourceRef(v));
            else
                return Variant(v);
        },
        value);
}

// The parameter's declared type decides how a stored value reads back; values of another
// kind are left out, as set_shader_parameter would refuse them.
bool variant_to_shader_value(const Variant &v, Shader::UniformType type, ShaderValue &out) {
    switch (type) {
        case Shader::UniformType::Float:
            // A whole number is accepted for a float parameter, so a stored integer 2 reads back
            // as 2.0f. The reverse does not hold: the Int case refuses 2.5 instead of cutting it
            // to 2.
            if (!v.is<double>() && !v.is<std::int64_t>()) return false;
            out = static_cast<float>(v.as_real());
            return true;
        case Shader::UniformType::Int:
            if (!v.is<std::int64_t>()) return false;
            out = static_cast<int>(v.as_int());
            return true;
        case Shader::UniformType::Bool:
            if (!v.is<bool>()) return false;
            out = v.as_bool();
            return true;
        case Shader::UniformType::Vec2:
            if (!v.is<Vector2>()) return false;
            out = v.as_vector2();
            return true;
        case Shader::UniformType::Vec3:
            if (!v.is<Vector3>()) return false;
            out = *v.get_if<Vector3>();
            return true;
        case Shader::UniformType::Vec4:
            // Four-component parameters travel as a Color, in both directions; no other four-part
            // type is accepted here.
            if (!v.is<Color>()) return false;
            out = v.as_color();
            return true;
        case Shader::UniformType::Sampler2D:
            // The output is written before the check, so callers must go by the return value and
            // not by what is in it. A null Variant is accepted and means no texture. A value that
            // is not null but yields no Texture is refused.
            out = v.as_resource<Texture>();
            return v.is_null() || std::get<std::shared_ptr<Texture>>(out) != nullptr;
    }
    return false;
}

// Writes one dictionary for each instance in index order. It covers the full instance count and
// not just the visible ones, whose number is a property of its own, so hidden instances are kept
// as well.
VariantArray multimesh_instances(const MultiMesh &m) {
    VariantArray out;
    for (int i = 0; i < m.get_instance_count(); ++i) {
        VariantDictionary d;
        d["transform"] = m.get_instance_transform(i);
        d["color"] = m.get_instance_color(i);
        out.emplace_back(std::move(d));
    }
    return out;
}

void set_multimesh_instances(MultiMesh &m, const VariantArray &instances) {
    // The count comes first because it creates the slots that the loop fills by index. An empty
    // array therefore leaves the multi-mesh with no instances.
    m.set_instance_count(static_cast<int>(instances.size()));
    for (int i = 0; i < static_cast<int>(instances.size()); ++i) {
        auto *d = instances[static_cast<size_t>(i)].get_if<VariantDictionary>();
        // A bad entry is passed over without shifting the rest: if entry 1 of 3 is not a
        // dictionary, entry 2 still goes to instance 2. A missing or mistyped key likewise skips
        // only that one value, so a transform can be applied without a colour.
        if (!d) continue;
        if (auto it = d->find(Variant("transform")); it != d->end())
            if (auto *t = it->second.get_if<Transform3D>()) m.set_instance_transform(i, *t);
        if (auto it = d->find(Variant("color")); it != d->end())
            if (auto *c = it->second.get_if<Color>()) m.set_instance_color(i, *c);
    }
}

// Colour over life as [offset, colour] pairs.
VariantArray color_ramp(const ParticleEmitter &e) {
    // Offsets are widened to double, the real type of a Variant, and set_color_ramp narrows them
    // to float again.
    VariantArray out;
    for (const auto &[offset, color] : e.color_ramp)
        out.emplace_back(VariantArray{Variant(static_cast<double>(offset)), Variant(color)});
    return out;
}

// Replaces the whole ramp, so an empty array clears it. A stop is kept when it is a two-element
// array with a colour in second place, and others are dropped: three stops with one malformed
// leave a ramp of two. The order of the array is kept; nothing is sorted here.
void set_color_ramp(ParticleEmitter &e, const VariantArray &stops) {
    e.color_ramp.clear();
    for (const Variant &stop : stops) {
        auto *pair = stop.get_if<VariantArray>();
        if (!pair || pair->size() != 2 || !(*pair)[1].is<Color>()) continue;
        e.color_ramp.emplace_back(static_cast<float>((*pair)[0].as_real()), (*pair)[1].as_color());
    }
}

// A property of the particle node that lives on its emitter.
#define EMITTER_FIELD(builder, name, member, fallback)                                          \
    builder.property(                                                                           \
        name, [](const CPUParticles3D &p) { return p.emitter().member; },                       \
        [](CPUParticles3D &p, decltype(ParticleEmitter::member) v) { p.emitter().member = v; }, \
        fallback)

}  // namespace

// Each chain ties a class, and its base where one is given, to named properties. The strings are
// the names used in stored scenes, so they should stay as they are even when the C++ member or
// accessor behind them is renamed. Accessor pairs are used where a change has to go through the
// object's own method, and lambdas where the stored form differs from the one in memory.
void register_render_node_classes(ClassDB &db) {
    // Environment is bound through pointers to its public members instead of accessor pairs. The
    // panorama is the one entry in this chain given without a default value.
    db.register_class<Environment>("Environment")
        .field("background_mode", &Environment::background_mode, 0)
        .field("background_color", &Environment::background_color, Color(0.3f, 0.3f, 0.3f, 1))
        .field("sky_mode", &Environment::sky_mode, 0)
        .field("sky_top_color", &Environment::sky_top_color, Color(0.385f, 0.454f, 0.55f, 1))
        .field("sky_horizon_color", &Environment::sky_horizon_color,
               Color(0.646f, 0.656f, 0.67f, 1))
        .field("ground_bottom_color", &Environment::ground_bottom_color,
               Color(0.2f, 0.169f, 0.133f, 1))
        .field("ground_horizon_color", &Environment::ground_horizon_color,
               Color(0.646f, 0.656f, 0.67f, 1))
        .field("sky_curve", &Environment::sky_curve, 0.15)
        .field("ground_curve", &Environment::ground_curve, 0.02)
        .field("sky_panorama", &Environment::sky_panorama)
        .field("sky_energy", &Environment::sky_energy, 1.0)
        .field("ambient_light_color", &Environment::ambient_light_color, Color(0, 0, 0, 1))
        .field("ambient_light_energy", &Environment::ambient_light_energy, 1.0)
        .field("fog_enabled", &Environment::fog_enabled, false)
        .field("fog_light_color", &Environment::fog_light_color, Color(0.518f, 0.553f, 0.608f, 1))
        .field("fog_density", &Environment::fog_density, 0.01)
        .field("fog_sky_affect", &Environment::fog_sky_affect, 1.0);

    // A shader is stored as its source; parsing it again gives the same parameters.
    db.register_class<Shader>("Shader").property(
        "code", [](const Shader &s) { return s.code(); },
        [](Shader &s, const std::string &code) { s.set_code(code); });
    // Which parameters exist depends on the shader, so they cannot be registered one by one and
    // are stored together as a dictionary from name to value.
    db.register_class<ShaderMaterial, Material>("ShaderMaterial")
        .property("shader", &ShaderMaterial::get_shader, &ShaderMaterial::set_shader)
        .property(
            "shader_parameters",
            [](const ShaderMaterial &m) {
                VariantDictionary out;
                for (const auto &[name, value] : m.parameters())
                    out[Variant(name)] = shader_value_to_variant(value);
                return out;
            },
            [](ShaderMaterial &m, const VariantDictionary &values) {
                // The declared types come from the shader, so it has to be set on the material
                // before its parameters. Without one the whole dictionary is ignored, and setting
                // the shader later does not bring the values back.
                const Shader *shader = m.get_shader().get();
                if (!shader) return;
                for (const auto &[key, value] : values) {
                    // Stored values are matched to the shader as it is now. If its source changed
                    // so that a parameter is gone, or went from float to vec2, the old value is
                    // skipped and the others are still applied.
                    const Shader::Uniform *u = shader->find_uniform(key.as_string());
                    ShaderValue v;
                    if (u && variant_to_shader_value(value, u->type, v))
                        m.set_shader_parameter(u->name, v);
                }
            });

    // Instances are stored as an array of dictionaries built by the two helpers above, while the
    // mesh they share is a separate property and is stored once.
    db.register_class<MultiMesh>("MultiMesh")
        .property("mesh", &MultiMesh::get_mesh, &MultiMesh::set_mesh)
        .property(
            "instances", [](const MultiMesh &m) { return multimesh_instances(m); },
            [](MultiMesh &m, const VariantArray &v) { set_multimesh_instances(m, v); })
        .property(
            "visible_instance_count", [](const MultiMesh &m) { return m.visible_instance_count(); },
            [](MultiMesh &m, int n) { m.set_visible_instance_count(n); }, -1);
    db.register_class<MultiMeshInstance3D, VisualInstance3D>("MultiMeshInstance3D")
        .property("multimesh", &MultiMeshInstance3D::get_multimesh,
                  &MultiMeshInstance3D::set_multimesh)
        .property("material_override", &MultiMeshInstance3D::get_material_override,
                  &MultiMeshInstance3D::set_material_override);

    // The builder is kept in a variable because the EMITTER_FIELD lines further down are separate
    // statements that go on adding properties to the same class.
    auto particles = db.register_class<CPUParticles3D, VisualInstance3D>("CPUParticles3D");
    particles
        .property("emitting", &CPUParticles3D::is_emitting, &CPUParticles3D::set_emitting, true)
        .property("mesh", &CPUParticles3D::get_mesh, &CPUParticles3D::set_mesh)
        .property(
            "visibility_aabb_position",
            [](const CPUParticles3D &p) { return p.get_visibility_aabb().position; },
            [](CPUParticles3D &p, const Vector3 &v) {
                // The box is stored as two vectors, and each setter reads the other half back from
                // the node. With a size of (4, 4, 4), setting the position to (0, 1, 0) leaves the
                // size alone, so the two can be applied in either order.
                p.set_visibility_aabb(AABB(v, p.get_visibility_aabb().size));
            },
            Vector3())
        .property(
            "visibility_aabb_size",
            [](const CPUParticles3D &p) { return p.get_visibility_aabb().size; },
            [](CPUParticles3D &p, const Vector3 &v) {
                p.set_visibility_aabb(AABB(p.get_visibility_aabb().position, v));
            },
            Vector3())
        .property(
            "color_ramp", [](const CPUParticles3D &p) { return color_ramp(p.emitter()); },
            [](CPUParticles3D &p, const VariantArray &v) { set_color_ramp(p.emitter(), v); })
        .signal("finished");
    // The macro pastes the member name into a getter and a setter, and takes the setter's
    // parameter type from the field itself, so a change of field type carries over. These setters
    // write straight into the emitter. A setting that needs the node to react should have an
    // accessor pair instead, as emitting and mesh do above.
    EMITTER_FIELD(particles, "amount", amount, 8);
    EMITTER_FIELD(particles, "lifetime", lifetime, 1.0);
    EMITTER_FIELD(particles, "one_shot", one_shot, false);
    EMITTER_FIELD(particles, "explosiveness", explosiveness, 0.0);
    EMITTER_FIELD(particles, "randomness", randomness, 0.0);
    EMITTER_FIELD(particles, "fixed_fps", fixed_fps, 30);
    EMITTER_FIELD(particles, "local_coords", local_coords, true);
    EMITTER_FIELD(particles, "emission_shape", emission_shape, 0);
    EMITTER_FIELD(particles, "emission_sphere_radius", emission_sphere_radius, 1.0);
    EMITTER_FIELD(particles, "emission_box_extents", emission_box_extents, Vector3(1, 1, 1));
    EMITTER_FIELD(particles, "direction", direction, Vector3(1, 0, 0));
    EMITTER_FIELD(particles, "spread", spread, 45.0);
    EMITTER_FIELD(particles, "gravity", gravity, Vector3(0, -9.8f, 0));
    EMITTER_FIELD(particles, "initial_velocity_min", initial_velocity_min, 0.0);
    EMITTER_FIELD(particles, "initial_velocity_max", initial_velocity_max, 0.0);
    EMITTER_FIELD(particles, "angular_velocity_min", angular_velocity_min, 0.0);
    EMITTER_FIELD(particles, "angular_velocity_max", angular_velocity_max, 0.0);
    EMITTER_FIELD(particles, "scale_amount_min", scale_amount_min, 1.0);
    EMITTER_FIELD(particles, "scale_amount_max", scale_amount_max, 1.0);
    EMITTER_FIELD(particles, "color", color, Color(1, 1, 1, 1));

    // Defaults that come from an enum are cast to a 64-bit integer, the form in which a Variant
    // holds whole numbers. The same is done for the update mode of SubViewport below.
    db.register_class<Label3D, VisualInstance3D>("Label3D")
        .property("text", &Label3D::get_text, &Label3D::set_text, std::string())
        .property("font_size", &Label3D::get_font_size, &Label3D::set_font_size, 32)
        .property("pixel_size", &Label3D::get_pixel_size, &Label3D::set_pixel_size, 0.005)
        .property("outline_size", &Label3D::get_outline_size, &Label3D::set_outline_size, 12)
        .property("outline_modulate", &Label3D::get_outline_modulate,
                  &Label3D::set_outline_modulate, Color(0, 0, 0, 1))
        .property("modulate", &Label3D::get_modulate, &Label3D::set_modulate, Color(1, 1, 1, 1))
        .property("horizontal_alignment", &Label3D::get_horizontal_alignment,
                  &Label3D::set_horizontal_alignment,
                  static_cast<std::int64_t>(HorizontalAlignment::Center))
        .property("billboard", &Label3D::get_billboard_mode, &Label3D::set_billboard_mode, 0)
        .property("double_sided", &Label3D::get_double_sided, &Label3D::set_double_sided, true)
        .property("no_depth_test", &Label3D::get_no_depth_test, &Label3D::set_no_depth_test, false)
        .property("render_priority", &Label3D::get_render_priority, &Label3D::set_render_priority,
                  0)
        .property("outline_render_priority", &Label3D::get_outline_render_priority,
                  &Label3D::set_outline_render_priority, -1);

    // The energy, bias and distance defaults repeat the initial values in RenderLight: 1.0, 0.03
    // and 100.0. When one of them changes, check the other place too. The stored names light_color
    // and light_energy differ from the accessors, which lack the prefix.
    db.register_class<DirectionalLight3D, Node3D>("DirectionalLight3D")
        .property("light_color", &DirectionalLight3D::get_color, &DirectionalLight3D::set_color,
                  Color(1, 1, 1, 1))
        .property("light_energy", &DirectionalLight3D::get_energy, &DirectionalLight3D::set_energy,
                  1.0)
        .property("shadow_enabled", &DirectionalLight3D::has_shadow,
                  &DirectionalLight3D::set_shadow_enabled, false)
        .property("shadow_bias", &DirectionalLight3D::get_shadow_bias,
                  &DirectionalLight3D::set_shadow_bias, 0.03)
        .property("shadow_max_distance", &DirectionalLight3D::get_shadow_max_distance,
                  &DirectionalLight3D::set_shadow_max_distance, 100.0);

    // Being current is stored as a property like the lens settings, so a rebuilt scene gets back
    // the camera it was viewed through.
    db.register_class<Camera3D, Node3D>("Camera3D")
        .property("projection", &Camera3D::get_projection, &Camera3D::set_projection, 0)
        .property("fov", &Camera3D::get_fov, &Camera3D::set_fov, 75.0)
        .property("size", &Camera3D::get_size, &Camera3D::set_size, 1.0)
        .property("near", &Camera3D::get_near, &Camera3D::set_near, 0.05)
        .property("far", &Camera3D::get_far, &Camera3D::set_far, 4000.0)
        .property("current", &Camera3D::is_current, &Camera3D::set_current, false);

    // The node itself stores just a reference to the environment resource; the sky, fog and
    // ambient values are properties of Environment.
    db.register_class<WorldEnvironment, Node>("WorldEnvironment")
        .property("environment", &WorldEnvironment::get_environment,
                  &WorldEnvironment::set_environment);

    db.register_class<SubViewport, Node>("SubViewport")
        .property(
            "size", &SubViewport::get_visible_size,
            [](SubViewport &v, const Vector2 &size) {
                // The size is stored as a Vector2 but set as two integers, so fractions are cut
                // toward zero: 640.7 by 360.2 becomes 640 by 360.
                v.set_size(static_cast<int>(size.x), static_cast<int>(size.y));
            },
            Vector2(512, 512))
        .property("update_mode", &SubViewport::get_update_mode, &SubViewport::set_update_mode,
                  static_cast<std::int64_t>(SubViewport::UpdateMode::WhenVisible))
        .property("transparent_background", &SubViewport::get_transparent_background,
                  &SubViewport::set_transparent_background, false)
        .property("msaa", &SubViewport::get_msaa, &SubViewport::set_msaa, 0)
        .signal("frame_drawn");
}

}  // namespace engine
