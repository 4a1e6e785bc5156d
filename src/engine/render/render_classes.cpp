// The render area's resources and mesh nodes in the class registry: meshes, materials,
// textures, mesh instances.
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
#include "engine/resource/engine_classes.h"
#include "engine/resource/stored_arrays.h"

namespace engine {

namespace {

// A mesh's surfaces as an array of dictionaries. Primitive meshes rebuild theirs from their
// parameters, so they store none.
Variant mesh_surfaces(const Mesh &mesh) {
    // PrimitiveMesh is registered with Mesh as its base, so primitives can arrive here too; the
    // null Variant says there is nothing to store.
    if (dynamic_cast<const PrimitiveMesh *>(&mesh)) return Variant();
    VariantArray surfaces;
    for (int i = 0; i < mesh.get_surface_count(); ++i) {
        const MeshSurface *s = mesh.surface(i);
        VariantDictionary d;
        // The enum is stored as its number, so renumbering PrimitiveType would change what stored
        // meshes mean.
        d["primitive"] = static_cast<std::int64_t>(s->primitive);
        d["vertices"] = vector3s(s->arrays.vertices);
        d["normals"] = vector3s(s->arrays.normals);
        VariantArray uvs, colors, indices;
        for (const Vector2 &uv : s->arrays.uvs) uvs.emplace_back(uv);
        for (const Color &c : s->arrays.colors) colors.emplace_back(c);
        // Widened to signed 64 bits, so a large unsigned index stays positive and the reader can
        // tell a negative value from a valid one.
        for (uint32_t index : s->arrays.indices)
            indices.emplace_back(static_cast<std::int64_t>(index));
        d["uvs"] = std::move(uvs);
        d["colors"] = std::move(colors);
        d["indices"] = std::move(indices);
        d["material"] = Variant(ResourceRef(s->material));
        surfaces.emplace_back(std::move(d));
    }
    return surfaces;
}

// Rebuilds a mesh from the array mesh_surfaces makes. A value that is not an array changes
// nothing, while an empty array removes all surfaces. Each entry is read into temporary arrays and
// added only if every check passed, so a bad entry is dropped whole without stopping the others.
void set_mesh_surfaces(Mesh &mesh, const Variant &value) {
    if (dynamic_cast<PrimitiveMesh *>(&mesh)) return;
    auto *surfaces = value.get_if<VariantArray>();
    if (!surfaces) return;
    // Surfaces are added one by one below, so old ones left here would stay alongside the new.
    mesh.clear_surfaces();
    for (const Variant &item : *surfaces) {
        auto *d = item.get_if<VariantDictionary>();
        // A skipped entry leaves no gap: the surfaces after it take lower indices.
        if (!d) continue;
        auto field = [&](const char *name) {
            auto it = d->find(Variant(name));
            return it == d->end() ? Variant() : it->second;
        };
        MeshArrays arrays;
        bool ok = read_vector3s(field("vertices"), arrays.vertices) &&
                  read_vector3s(field("normals"), arrays.normals);
        for (const Variant &uv : field("uvs").as_array()) {
            // `ok` can only turn false: once an entry has the wrong type, later good ones don't
            // restore it. The loop goes on, but the arrays are then discarded.
            ok = ok && uv.is<Vector2>();
            arrays.uvs.push_back(uv.as_vector2());
        }
        for (const Variant &c : field("colors").as_array()) {
            ok = ok && c.is<Color>();
            arrays.colors.push_back(c.as_color());
        }
        for (const Variant &index : field("indices").as_array()) {
            std::int64_t n = index.as_int(-1);
            // Checked at 64 bits because the cast below would wrap: 4294967296 would become index
            // 0 and point at the first vertex.
            ok = ok && n >= 0 && n <= static_cast<std::int64_t>(UINT32_MAX);
            arrays.indices.push_back(static_cast<uint32_t>(n));
        }
        std::int64_t primitive = field("primitive").as_int(-1);
        // The cast to PrimitiveType below would accept numbers that name no primitive, so unknown
        // ones are stopped here.
        ok = ok && (primitive == static_cast<std::int64_t>(PrimitiveType::Triangles) ||
                    primitive == static_cast<std::int64_t>(PrimitiveType::Lines));
        // add_surface_from_arrays refuses inconsistent arrays itself.
        if (ok)
            mesh.add_surface_from_arrays(static_cast<PrimitiveType>(primitive), std::move(arrays),
                                         field("material").as_resource<Material>());
    }
}

// A texture with no size has no pixels to store, and one with an external GL texture isn't stored
// through its pixels; both give null, which set_texture_image ignores.
Variant texture_image(const Texture &texture) {
    if (texture.get_width() <= 0 || texture.external_gl_texture() != 0) return Variant();
    VariantDictionary d;
    d["width"] = texture.get_width();
    d["height"] = texture.get_height();
    // The pixel bytes travel as raw data in a string; building it from the range keeps zero bytes,
    // where a C string would end.
    d["data"] = std::string(texture.pixels().begin(), texture.pixels().end());
    return d;
}

// Reverses texture_image. A value that is not a dictionary, or a size out of range, leaves the
// texture as it was.
void set_texture_image(Texture &texture, const Variant &value) {
    auto *d = value.get_if<VariantDictionary>();
    if (!d) return;
    auto field = [&](const char *name) {
        auto it = d->find(Variant(name));
        return it == d->end() ? Variant() : it->second;
    };
    std::string data = field("data").as_string();
    std::int64_t width = field("width").as_int(), height = field("height").as_int();
    // The limits are tested before narrowing to int: a width of 4294967297 would otherwise become
    // 1.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
    // set_pixels checks the byte count against the size.
    texture.set_pixels(static_cast<int>(width), static_cast<int>(height),
                       std::vector<uint8_t>(data.begin(), data.end()));
}

}  // namespace

// Ties each class to a name, a base where it has one, and named properties that can be read and
// written. Within this function a base is registered before the classes that name it, so a new
// class belongs below its base. The strings are independent of the C++ names, so renaming a member
// doesn't rename its property.
void register_render_classes(ClassDB &db) {
    db.register_class<Mesh>("Mesh").property(
        "surfaces", [](const Mesh &m) { return mesh_surfaces(m); },
        [](Mesh &m, const Variant &v) { set_mesh_surfaces(m, v); });
    // The shapes below name this class as their base. A new primitive starts dirty, and
    // set_material builds nothing while a rebuild is pending, so setting the material before the
    // shape's parameters costs no extra build.
    db.register_class<PrimitiveMesh, Mesh>("PrimitiveMesh")
        .property("material", &PrimitiveMesh::get_material, &PrimitiveMesh::set_material);
    db.register_class<BoxMesh, PrimitiveMesh>("BoxMesh")
        .property("size", &BoxMesh::get_size, &BoxMesh::set_size, Vector3(1, 1, 1))
        .property("subdivide_width", &BoxMesh::get_subdivide_width, &BoxMesh::set_subdivide_width,
                  0)
        .property("subdivide_height", &BoxMesh::get_subdivide_height,
                  &BoxMesh::set_subdivide_height, 0)
        .property("subdivide_depth", &BoxMesh::get_subdivide_depth, &BoxMesh::set_subdivide_depth,
                  0);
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
    // The defaults repeat PlaneMesh's own initial values; keep the two in step. A count of 0 means
    // one cell: subdivide_width 3 gives 4 cells and 5 vertices across, and the setter raises
    // negative counts to 0.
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
        .property("render_priority", &Material::get_render_priority, &Material::set_render_priority,
                  0);
    // These entries point at data members instead of getter and setter pairs, so no
    // StandardMaterial setter is involved in a write. The property `cull_mode` belongs to the
    // member `cull`.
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

    // This `transparency` belongs to the node and is separate from the StandardMaterial property
    // of the same name.
    db.register_class<VisualInstance3D, Node3D>("VisualInstance3D")
        .property("cast_shadow", &VisualInstance3D::get_cast_shadows_setting,
                  &VisualInstance3D::set_cast_shadows_setting)
        .property("transparency", &VisualInstance3D::get_transparency,
                  &VisualInstance3D::set_transparency, 0.0);
    // surface_materials can be set before or after mesh: set_surface_override_material grows its
    // list without asking the mesh how many surfaces it has. Reading does ask.
    db.register_class<MeshInstance3D, VisualInstance3D>("MeshInstance3D")
        .property("mesh", &MeshInstance3D::get_mesh, &MeshInstance3D::set_mesh)
        .property("material_override", &MeshInstance3D::get_material_override,
                  &MeshInstance3D::set_material_override)
        .property(
            "surface_materials",
            [](const MeshInstance3D &m) {
                // One entry for each surface, null where none is set, so position is the surface
                // index: with 3 surfaces and an override on surface 1 the result is null,
                // material, null. Without a mesh the array is empty.
                VariantArray out;
                for (int i = 0; i < m.get_surface_override_material_count(); ++i)
                    out.emplace_back(ResourceRef(m.get_surface_override_material(i)));
                return out;
            },
            [](MeshInstance3D &m, const VariantArray &materials) {
                // On a node with no overrides, null, material, null leaves a list of two: the null
                // at 0 is skipped, index 1 grows the list, and the null at 2 is skipped again.
                for (int i = 0; i < static_cast<int>(materials.size()); ++i)
                    m.set_surface_override_material(
                        i, materials[static_cast<std::size_t>(i)].as_resource<Material>());
            });

    // Size and bytes form one property, so they reach set_pixels together and can be checked
    // against each other; filter and repeat stand alone.
    db.register_class<Texture>("Texture")
        .property(
            "image", [](const Texture &t) { return texture_image(t); },
            [](Texture &t, const Variant &v) { set_texture_image(t, v); })
        .property("filter", &Texture::get_filter, &Texture::set_filter, true)
        .property("repeat", &Texture::get_repeat, &Texture::set_repeat, true);
}

}  // namespace engine
