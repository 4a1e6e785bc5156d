#include "engine/resource/engine_classes.h"

#include "engine/animation/animation_player.h"
#include "engine/core/node_3d.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/capsule_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/concave_polygon_shape_3d.h"
#include "engine/physics/convex_polygon_shape_3d.h"
#include "engine/physics/cylinder_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/capsule_mesh.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/disc_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/plane_mesh.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/render/torus_mesh.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"

namespace engine {

void register_core_classes(ClassDB &db) {
    db.register_class<Node>("Node")
        .property("process_mode", &Node::process_mode, &Node::set_process_mode,
                  static_cast<std::int64_t>(Node::ProcessMode::INHERIT))
        .property("process_priority", &Node::process_priority, &Node::set_process_priority, 0)
        .property("physics_process_priority", &Node::physics_process_priority,
                  &Node::set_physics_process_priority, 0)
        .signal("ready")
        .signal("tree_entered")
        .signal("tree_exiting")
        .signal("tree_exited")
        .signal("renamed");
    db.register_class<Node3D, Node>("Node3D")
        .property("transform", &Node3D::transform, &Node3D::set_transform, Transform3D())
        .property("visible", &Node3D::is_visible, &Node3D::set_visible, true)
        .property("top_level", &Node3D::is_set_as_top_level, &Node3D::set_as_top_level, false)
        .signal("visibility_changed");
}

namespace {

VariantArray vector3s(const std::vector<Vector3> &values) {
    VariantArray out;
    out.reserve(values.size());
    for (const Vector3 &v : values) out.emplace_back(v);
    return out;
}

// False when an item is of another kind, so damaged data is refused rather than half-read.
bool read_vector3s(const Variant &value, std::vector<Vector3> &out) {
    out.clear();
    auto *array = value.get_if<VariantArray>();
    if (!array) return value.is_null();
    out.reserve(array->size());
    for (const Variant &item : *array) {
        auto *v = item.get_if<Vector3>();
        if (!v) return false;
        out.push_back(*v);
    }
    return true;
}

// A mesh's surfaces as an array of dictionaries. Primitive meshes rebuild theirs from their
// parameters, so they store none.
Variant mesh_surfaces(const Mesh &mesh) {
    if (dynamic_cast<const PrimitiveMesh *>(&mesh)) return Variant();
    VariantArray surfaces;
    for (int i = 0; i < mesh.get_surface_count(); ++i) {
        const MeshSurface *s = mesh.surface(i);
        VariantDictionary d;
        d["primitive"] = static_cast<std::int64_t>(s->primitive);
        d["vertices"] = vector3s(s->arrays.vertices);
        d["normals"] = vector3s(s->arrays.normals);
        VariantArray uvs, colors, indices;
        for (const Vector2 &uv : s->arrays.uvs) uvs.emplace_back(uv);
        for (const Color &c : s->arrays.colors) colors.emplace_back(c);
        for (uint32_t index : s->arrays.indices) indices.emplace_back(static_cast<std::int64_t>(index));
        d["uvs"] = std::move(uvs);
        d["colors"] = std::move(colors);
        d["indices"] = std::move(indices);
        d["material"] = Variant(ResourceRef(s->material));
        surfaces.emplace_back(std::move(d));
    }
    return surfaces;
}

void set_mesh_surfaces(Mesh &mesh, const Variant &value) {
    if (dynamic_cast<PrimitiveMesh *>(&mesh)) return;
    auto *surfaces = value.get_if<VariantArray>();
    if (!surfaces) return;
    mesh.clear_surfaces();
    for (const Variant &item : *surfaces) {
        auto *d = item.get_if<VariantDictionary>();
        if (!d) continue;
        auto field = [&](const char *name) {
            auto it = d->find(Variant(name));
            return it == d->end() ? Variant() : it->second;
        };
        MeshArrays arrays;
        bool ok = read_vector3s(field("vertices"), arrays.vertices) &&
                  read_vector3s(field("normals"), arrays.normals);
        for (const Variant &uv : field("uvs").as_array()) {
            ok = ok && uv.is<Vector2>();
            arrays.uvs.push_back(uv.as_vector2());
        }
        for (const Variant &c : field("colors").as_array()) {
            ok = ok && c.is<Color>();
            arrays.colors.push_back(c.as_color());
        }
        for (const Variant &index : field("indices").as_array()) {
            std::int64_t n = index.as_int(-1);
            ok = ok && n >= 0 && n <= static_cast<std::int64_t>(UINT32_MAX);
            arrays.indices.push_back(static_cast<uint32_t>(n));
        }
        std::int64_t primitive = field("primitive").as_int(-1);
        ok = ok && (primitive == static_cast<std::int64_t>(PrimitiveType::Triangles) ||
                    primitive == static_cast<std::int64_t>(PrimitiveType::Lines));
        // add_surface_from_arrays refuses inconsistent arrays itself.
        if (ok)
            mesh.add_surface_from_arrays(static_cast<PrimitiveType>(primitive), std::move(arrays),
                                         field("material").as_resource<Material>());
    }
}

Variant texture_image(const Texture &texture) {
    if (texture.get_width() <= 0 || texture.external_gl_texture() != 0) return Variant();
    VariantDictionary d;
    d["width"] = texture.get_width();
    d["height"] = texture.get_height();
    d["data"] = std::string(texture.pixels().begin(), texture.pixels().end());
    return d;
}

void set_texture_image(Texture &texture, const Variant &value) {
    auto *d = value.get_if<VariantDictionary>();
    if (!d) return;
    auto field = [&](const char *name) {
        auto it = d->find(Variant(name));
        return it == d->end() ? Variant() : it->second;
    };
    std::string data = field("data").as_string();
    std::int64_t width = field("width").as_int(), height = field("height").as_int();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
    // set_pixels checks the byte count against the size.
    texture.set_pixels(static_cast<int>(width), static_cast<int>(height),
                       std::vector<uint8_t>(data.begin(), data.end()));
}

}  // namespace

void register_render_classes(ClassDB &db) {
    db.register_class<Mesh>("Mesh").property(
        "surfaces", [](const Mesh &m) { return mesh_surfaces(m); },
        [](Mesh &m, const Variant &v) { set_mesh_surfaces(m, v); });
    db.register_class<PrimitiveMesh, Mesh>("PrimitiveMesh")
        .property("material", &PrimitiveMesh::get_material, &PrimitiveMesh::set_material);
    db.register_class<BoxMesh, PrimitiveMesh>("BoxMesh")
        .property("size", &BoxMesh::get_size, &BoxMesh::set_size, Vector3(1, 1, 1))
        .property("subdivide_width", &BoxMesh::get_subdivide_width, &BoxMesh::set_subdivide_width, 0)
        .property("subdivide_height", &BoxMesh::get_subdivide_height,
                  &BoxMesh::set_subdivide_height, 0)
        .property("subdivide_depth", &BoxMesh::get_subdivide_depth, &BoxMesh::set_subdivide_depth, 0);
    db.register_class<SphereMesh, PrimitiveMesh>("SphereMesh")
        .property("radius", &SphereMesh::get_radius, &SphereMesh::set_radius, 0.5)
        .property("height", &SphereMesh::get_height, &SphereMesh::set_height, 1.0)
        .property("radial_segments", &SphereMesh::get_radial_segments,
                  &SphereMesh::set_radial_segments, 64)
        .property("rings", &SphereMesh::get_rings, &SphereMesh::set_rings, 32);
    db.register_class<CylinderMesh, PrimitiveMesh>("CylinderMesh")
        .property("top_radius", &CylinderMesh::get_top_radius, &CylinderMesh::set_top_radius, 0.5)
        .property("bottom_radius", &CylinderMesh::get_bottom_radius,
                  &CylinderMesh::set_bottom_radius, 0.5)
        .property("height", &CylinderMesh::get_height, &CylinderMesh::set_height, 2.0)
        .property("radial_segments", &CylinderMesh::get_radial_segments,
                  &CylinderMesh::set_radial_segments, 64)
        .property("rings", &CylinderMesh::get_rings, &CylinderMesh::set_rings, 4)
        .property("cap_top", &CylinderMesh::get_cap_top, &CylinderMesh::set_cap_top, true)
        .property("cap_bottom", &CylinderMesh::get_cap_bottom, &CylinderMesh::set_cap_bottom, true);
    db.register_class<CapsuleMesh, PrimitiveMesh>("CapsuleMesh")
        .property("radius", &CapsuleMesh::get_radius, &CapsuleMesh::set_radius, 0.5)
        .property("height", &CapsuleMesh::get_height, &CapsuleMesh::set_height, 2.0)
        .property("radial_segments", &CapsuleMesh::get_radial_segments,
                  &CapsuleMesh::set_radial_segments, 64)
        .property("rings", &CapsuleMesh::get_rings, &CapsuleMesh::set_rings, 8);
    db.register_class<PlaneMesh, PrimitiveMesh>("PlaneMesh")
        .property("size", &PlaneMesh::get_size, &PlaneMesh::set_size, Vector2(2, 2))
        .property("subdivide_width", &PlaneMesh::get_subdivide_width,
                  &PlaneMesh::set_subdivide_width, 0)
        .property("subdivide_depth", &PlaneMesh::get_subdivide_depth,
                  &PlaneMesh::set_subdivide_depth, 0);
    db.register_class<TorusMesh, PrimitiveMesh>("TorusMesh")
        .property("inner_radius", &TorusMesh::get_inner_radius, &TorusMesh::set_inner_radius, 0.5)
        .property("outer_radius", &TorusMesh::get_outer_radius, &TorusMesh::set_outer_radius, 1.0)
        .property("rings", &TorusMesh::get_rings, &TorusMesh::set_rings, 64)
        .property("ring_segments", &TorusMesh::get_ring_segments, &TorusMesh::set_ring_segments,
                  32);
    db.register_class<DiscMesh, PrimitiveMesh>("DiscMesh")
        .property("radius", &DiscMesh::get_radius, &DiscMesh::set_radius, 0.5)
        .property("inner_radius", &DiscMesh::get_inner_radius, &DiscMesh::set_inner_radius, 0.0)
        .property("segments", &DiscMesh::get_segments, &DiscMesh::set_segments, 64)
        .property("double_sided", &DiscMesh::get_double_sided, &DiscMesh::set_double_sided, false);

    db.register_class<Material>("Material")
        .property("render_priority", &Material::get_render_priority,
                  &Material::set_render_priority, 0);
    db.register_class<StandardMaterial, Material>("StandardMaterial")
        .field("albedo_color", &StandardMaterial::albedo_color, Color(1, 1, 1, 1))
        .field("albedo_texture", &StandardMaterial::albedo_texture)
        .field("metallic", &StandardMaterial::metallic, 0.0)
        .field("roughness", &StandardMaterial::roughness, 1.0)
        .field("emission_enabled", &StandardMaterial::emission_enabled, false)
        .field("emission", &StandardMaterial::emission, Color(0, 0, 0, 1))
        .field("emission_energy_multiplier", &StandardMaterial::emission_energy_multiplier, 1.0)
        .field("unshaded", &StandardMaterial::unshaded, false)
        .field("vertex_color_use_as_albedo", &StandardMaterial::vertex_color_use_as_albedo, false)
        .field("transparency", &StandardMaterial::transparency, 0)
        .field("cull_mode", &StandardMaterial::cull, 0)
        .field("no_depth_test", &StandardMaterial::no_depth_test, false)
        .field("shadows_disabled", &StandardMaterial::shadows_disabled, false)
        .field("uv1_scale", &StandardMaterial::uv1_scale, Vector3(1, 1, 1))
        .field("uv1_offset", &StandardMaterial::uv1_offset, Vector3())
        .field("uv1_triplanar", &StandardMaterial::uv1_triplanar, false)
        .field("uv1_triplanar_sharpness", &StandardMaterial::uv1_triplanar_sharpness, 1.0)
        .field("uv1_world_triplanar", &StandardMaterial::uv1_world_triplanar, false);

    db.register_class<VisualInstance3D, Node3D>("VisualInstance3D")
        .property("cast_shadow", &VisualInstance3D::get_cast_shadows_setting,
                  &VisualInstance3D::set_cast_shadows_setting)
        .property("transparency", &VisualInstance3D::get_transparency,
                  &VisualInstance3D::set_transparency, 0.0);
    db.register_class<MeshInstance3D, VisualInstance3D>("MeshInstance3D")
        .property("mesh", &MeshInstance3D::get_mesh, &MeshInstance3D::set_mesh)
        .property("material_override", &MeshInstance3D::get_material_override,
                  &MeshInstance3D::set_material_override)
        .property(
            "surface_materials",
            [](const MeshInstance3D &m) {
                VariantArray out;
                for (int i = 0; i < m.get_surface_override_material_count(); ++i)
                    out.emplace_back(ResourceRef(m.get_surface_override_material(i)));
                return out;
            },
            [](MeshInstance3D &m, const VariantArray &materials) {
                for (int i = 0; i < static_cast<int>(materials.size()); ++i)
                    m.set_surface_override_material(i, materials[static_cast<std::size_t>(i)]
                                                           .as_resource<Material>());
            });

    db.register_class<Texture>("Texture")
        .property("image", [](const Texture &t) { return texture_image(t); },
                  [](Texture &t, const Variant &v) { set_texture_image(t, v); })
        .property("filter", &Texture::get_filter, &Texture::set_filter, true)
        .property("repeat", &Texture::get_repeat, &Texture::set_repeat, true);
}

void register_physics_classes(ClassDB &db) {
    db.register_class<CollisionShape3D, Node3D>("CollisionShape3D")
        .property("shape", &CollisionShape3D::shape, &CollisionShape3D::set_shape)
        .property("disabled", &CollisionShape3D::is_disabled, &CollisionShape3D::set_disabled,
                  false);
    db.register_class<CollisionObject3D, Node3D>("CollisionObject3D")
        .property("collision_layer", &CollisionObject3D::collision_layer,
                  &CollisionObject3D::set_collision_layer, 1)
        .property("collision_mask", &CollisionObject3D::collision_mask,
                  &CollisionObject3D::set_collision_mask, 1);
    db.register_class<PhysicsBody3D, CollisionObject3D>("PhysicsBody3D")
        .property("friction", &PhysicsBody3D::friction, &PhysicsBody3D::set_friction, 1.0)
        .property("bounce", &PhysicsBody3D::bounce, &PhysicsBody3D::set_bounce, 0.0);
    db.register_class<StaticBody3D, PhysicsBody3D>("StaticBody3D");
    db.register_class<AnimatableBody3D, StaticBody3D>("AnimatableBody3D")
        .property("sync_to_physics", &AnimatableBody3D::is_sync_to_physics_enabled,
                  &AnimatableBody3D::set_sync_to_physics, true);
    db.register_class<RigidBody3D, PhysicsBody3D>("RigidBody3D")
        .property("mass", &RigidBody3D::mass, &RigidBody3D::set_mass, 1.0)
        .property("gravity_scale", &RigidBody3D::gravity_scale, &RigidBody3D::set_gravity_scale,
                  1.0)
        .property("linear_damp", &RigidBody3D::linear_damp, &RigidBody3D::set_linear_damp)
        .property("angular_damp", &RigidBody3D::angular_damp, &RigidBody3D::set_angular_damp)
        .property("freeze", &RigidBody3D::is_freeze_enabled, &RigidBody3D::set_freeze_enabled,
                  false)
        .property("freeze_mode", &RigidBody3D::freeze_mode, &RigidBody3D::set_freeze_mode)
        .property("linear_velocity", &RigidBody3D::linear_velocity,
                  &RigidBody3D::set_linear_velocity)
        .property("angular_velocity", &RigidBody3D::angular_velocity,
                  &RigidBody3D::set_angular_velocity)
        .property("can_sleep", &RigidBody3D::can_sleep, &RigidBody3D::set_can_sleep, true)
        .property("continuous_cd", &RigidBody3D::is_using_continuous_collision_detection,
                  &RigidBody3D::set_use_continuous_collision_detection, false)
        .property("custom_integrator", &RigidBody3D::is_using_custom_integrator,
                  &RigidBody3D::set_use_custom_integrator, false)
        .property("max_contacts_reported", &RigidBody3D::max_contacts_reported,
                  &RigidBody3D::set_max_contacts_reported, 0);
    db.register_class<Area3D, CollisionObject3D>("Area3D")
        .property("monitoring", &Area3D::is_monitoring, &Area3D::set_monitoring, true)
        .property("monitorable", &Area3D::is_monitorable, &Area3D::set_monitorable, true)
        .signal("body_entered")
        .signal("body_exited")
        .signal("area_entered")
        .signal("area_exited");
    db.register_class<Shape3D>("Shape3D");
    db.register_class<SphereShape3D, Shape3D>("SphereShape3D")
        .property("radius", &SphereShape3D::radius, &SphereShape3D::set_radius, 0.5);
    db.register_class<BoxShape3D, Shape3D>("BoxShape3D")
        .property("size", &BoxShape3D::size, &BoxShape3D::set_size, Vector3(1, 1, 1));
    db.register_class<CylinderShape3D, Shape3D>("CylinderShape3D")
        .property("radius", &CylinderShape3D::radius, &CylinderShape3D::set_radius, 0.5)
        .property("height", &CylinderShape3D::height, &CylinderShape3D::set_height, 2.0);
    db.register_class<CapsuleShape3D, Shape3D>("CapsuleShape3D")
        .property("radius", &CapsuleShape3D::radius, &CapsuleShape3D::set_radius, 0.5)
        .property("height", &CapsuleShape3D::height, &CapsuleShape3D::set_height, 2.0);
    db.register_class<ConvexPolygonShape3D, Shape3D>("ConvexPolygonShape3D")
        .property(
            "points", [](const ConvexPolygonShape3D &s) { return vector3s(s.points()); },
            [](ConvexPolygonShape3D &s, const Variant &v) {
                std::vector<Vector3> points;
                if (read_vector3s(v, points)) s.set_points(std::move(points));
            });
    db.register_class<ConcavePolygonShape3D, Shape3D>("ConcavePolygonShape3D")
        .property(
            "faces", [](const ConcavePolygonShape3D &s) { return vector3s(s.faces()); },
            [](ConcavePolygonShape3D &s, const Variant &v) {
                std::vector<Vector3> faces;
                if (read_vector3s(v, faces)) s.set_faces(std::move(faces));
            });
}

namespace {

Variant animation_tracks(const Animation &animation) {
    VariantArray tracks;
    for (int t = 0; t < animation.track_count(); ++t) {
        VariantArray keys;
        for (int k = 0; k < animation.track_get_key_count(t); ++k)
            keys.emplace_back(VariantArray{animation.track_get_key_time(t, k),
                                           animation.track_get_key_value(t, k)});
        VariantDictionary d;
        d["path"] = animation.track_path(t);
        d["interpolation"] = static_cast<std::int64_t>(animation.track_get_interpolation_type(t));
        d["keys"] = std::move(keys);
        tracks.emplace_back(std::move(d));
    }
    return tracks;
}

void set_animation_tracks(Animation &animation, const Variant &value) {
    auto *tracks = value.get_if<VariantArray>();
    if (!tracks) return;
    while (animation.track_count() > 0) animation.remove_track(animation.track_count() - 1);
    for (const Variant &item : *tracks) {
        VariantDictionary d = item.as_dictionary();
        std::string path = d[Variant("path")].as_string();
        if (path.empty()) continue;
        int t = animation.add_track(path);
        std::int64_t interpolation = d[Variant("interpolation")].as_int(-1);
        if (interpolation >= 0 && interpolation <= 1)
            animation.track_set_interpolation_type(
                t, static_cast<Animation::InterpolationType>(interpolation));
        for (const Variant &key : d[Variant("keys")].as_array()) {
            VariantArray pair = key.as_array();
            if (pair.size() == 2 && pair[0].is<double>())
                animation.track_insert_key(t, pair[0].as_real(), pair[1]);
        }
    }
}

}  // namespace

void register_animation_classes(ClassDB &db) {
    db.register_class<Animation>("Animation")
        .property("length", &Animation::length, &Animation::set_length, 1.0)
        .property("loop_mode", &Animation::loop_mode, &Animation::set_loop_mode, 0)
        .property(
            "tracks", [](const Animation &a) { return animation_tracks(a); },
            [](Animation &a, const Variant &v) { set_animation_tracks(a, v); });
    db.register_class<AnimationPlayer, Node>("AnimationPlayer")
        .property(
            "animations",
            [](const AnimationPlayer &p) {
                VariantDictionary out;
                for (const std::string &name : p.get_animation_list())
                    out[Variant(name)] = Variant(ResourceRef(p.get_animation(name)));
                return out;
            },
            [](AnimationPlayer &p, const VariantDictionary &animations) {
                for (const auto &[name, animation] : animations)
                    if (auto a = animation.as_resource<Animation>())
                        p.add_animation(name.as_string(), std::move(a));
            })
        .property("autoplay", &AnimationPlayer::autoplay, &AnimationPlayer::set_autoplay, "")
        .property("speed_scale", &AnimationPlayer::speed_scale, &AnimationPlayer::set_speed_scale,
                  1.0)
        .property("active", &AnimationPlayer::is_active, &AnimationPlayer::set_active, true)
        .property("root_node", &AnimationPlayer::root_node, &AnimationPlayer::set_root_node, "..")
        .property("process_callback", &AnimationPlayer::process_callback,
                  &AnimationPlayer::set_process_callback)
        .method("play",
                [](AnimationPlayer &p, const VariantArray &args) {
                    p.play(args.empty() ? std::string() : args[0].as_string());
                })
        .method("stop", [](AnimationPlayer &p, const VariantArray &) { p.stop(); })
        .method("is_playing", [](AnimationPlayer &p, const VariantArray &) { return p.is_playing(); })
        .signal("animation_finished");
}

}  // namespace engine
