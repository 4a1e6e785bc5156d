/*
 * Turns a module's scale into real box dimensions, fits a body to them and builds the decoration
 * that makes the box look like a strapped crate. configure() moves the scale out of the transform
 * and into the shape and mesh sizes, leaving the body with rotation and position only.
 * update_straps() works from a given size and merges many small boxes into one mesh per material.
 */
#include "game/modules/kit/box_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/math/basis.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"

namespace velmora {

namespace {

// One triangle list made of boxes.
class BoxList {
public:
    // Appends one box, turned about its own centre and then moved. Indices are expanded into plain
    // triangles, so boxes can follow each other without index offsets.
    void add(const engine::Vector3 &centre, const engine::Vector3 &size,
             const engine::Basis &turn = engine::Basis()) {
        engine::BoxMesh box;
        box.set_size(size);
        const engine::MeshSurface *surface = box.surface(0);
        if (!surface) return;
        const engine::MeshArrays &arrays = surface->arrays;
        auto vertex = [&](std::uint32_t i) {
            _arrays.vertices.push_back(turn.xform(arrays.vertices[i]) + centre);
            _arrays.normals.push_back(turn.xform(arrays.normals[i]).normalized());
        };
        if (arrays.indices.empty())
            for (std::uint32_t i = 0; i < arrays.vertices.size(); ++i) vertex(i);
        else
            for (std::uint32_t i : arrays.indices) vertex(i);
        ++_boxes;
    }
    int boxes() const { return _boxes; }
    // Moves the collected arrays out, so call it once per list. An empty list gives a mesh without
    // surfaces.
    std::shared_ptr<engine::Mesh> mesh() {
        auto mesh = std::make_shared<engine::Mesh>();
        if (!_arrays.vertices.empty())
            mesh->add_surface_from_arrays(engine::PrimitiveType::Triangles, std::move(_arrays));
        return mesh;
    }

private:
    engine::MeshArrays _arrays;
    int _boxes = 0;
};

// Lets the loops below build vectors from axis numbers: axis_vector(1, 0.5) is (0, 0.5, 0).
engine::Vector3 axis_vector(int axis, float value) {
    engine::Vector3 v;
    v[axis] = value;
    return v;
}

}  // namespace

engine::Vector3 BoxGeometry::safe_dimensions(const engine::Vector3 &value) {
    // One component that is not finite discards all three. Otherwise signs are dropped and small
    // values raised, so a 0 becomes MIN_SIZE.
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
        return {DEFAULT_SIZE, DEFAULT_SIZE, DEFAULT_SIZE};
    return {std::max(std::fabs(value.x), MIN_SIZE), std::max(std::fabs(value.y), MIN_SIZE),
            std::max(std::fabs(value.z), MIN_SIZE)};
}

engine::Vector3 BoxGeometry::world_dimensions(const engine::Node3D &module_root,
                                              const engine::Vector3 &dimensions) {
    const engine::Basis basis = module_root.global_transform().basis;
    const engine::Vector3 safe = safe_dimensions(dimensions);
    // The length of each basis column is the scale along that axis: dimensions (1, 2, 1) with X
    // scaled by 3 give (3, 2, 1). The minimum is applied before scaling, so a small scale can
    // still go below it.
    return {safe.x * basis.x.length(), safe.y * basis.y.length(), safe.z * basis.z.length()};
}

engine::Transform3D BoxGeometry::placement_transform(const engine::Node3D &module_root) {
    const engine::Transform3D global = module_root.global_transform();
    engine::Basis basis = global.basis.orthonormalized();
    // A mirrored root keeps a negative determinant after orthonormalizing. Flipping X makes it a
    // pure rotation again, and a box looks the same either way.
    if (global.basis.determinant() < 0.0f) basis.x = -basis.x;
    return {basis, global.origin};
}

engine::Vector3 BoxGeometry::configure(const engine::Node3D &module_root, engine::Node3D &body,
                                       engine::MeshInstance3D *visual,
                                       engine::CollisionShape3D *collision,
                                       const engine::Vector3 &dimensions) {
    const engine::Vector3 size = world_dimensions(module_root, dimensions);
    // Detached from the parent's transform, as the scale is already in `size` and would otherwise
    // count twice. The body therefore does not follow later moves of the root; configure() has to
    // run again.
    body.set_as_top_level(true);
    body.set_global_transform(placement_transform(module_root));
    if (collision) {
        // A new shape and a new mesh on each call, so resources shared with another instance are
        // not resized.
        auto box = std::make_shared<engine::BoxShape3D>();
        box->set_size(size);
        collision->set_shape(box);
    }
    if (visual) {
        auto box = std::make_shared<engine::BoxMesh>();
        box->set_size(size);
        visual->set_mesh(box);
    }
    return size;
}

void BoxGeometry::update_straps(engine::Node &parent, const engine::Vector3 &s,
                                std::shared_ptr<engine::Material> band, bool breakable) {
    // Clears out every child, so `parent` must be a node kept for these parts alone. Repeated
    // calls then replace the decoration instead of stacking it.
    for (engine::Node *child : parent.children(true)) {
        parent.remove_child(child);
        child->free();
    }
    const float smallest = std::min({s.x, s.y, s.z});
    // Strap thickness follows the smallest side up to a cap: a smallest side of 0.5 gives 0.055, a
    // side of 1 gives 0.105.
    const float t = std::min(0.105f, 0.11f * smallest);
    BoxList metal, seams, accents;

    // Three axes times four sign pairs cover the twelve edges; `a` runs along the edge, `n` and
    // `l` across it.
    for (int a = 0; a < 3; ++a) {
        const int n = (a + 1) % 3, l = (a + 2) % 3;
        for (float p : {-1.0f, 1.0f})
            for (float q : {-1.0f, 1.0f}) {
                engine::Vector3 size = axis_vector(a, s[a]) + axis_vector(n, t) + axis_vector(l, t);
                // Grows each strap by 0.007 on every side, so its faces do not coincide with those
                // of the box.
                size += engine::Vector3(0.014f, 0.014f, 0.014f);
                metal.add(axis_vector(n, p * (s[n] - t) / 2) + axis_vector(l, q * (s[l] - t) / 2),
                          size);
            }
    }

    for (int a = 0; a < 3; ++a) {
        const int n = (a + 1) % 3, l = (a + 2) % 3;
        // Boards divide the longer side of the face, and the seams run along the other.
        const int split = s[l] > s[n] ? l : n;
        const int line = split == n ? l : n;
        // A side of 2 gives ceil(4.17) = 5 boards and four seams, at -0.6, -0.2, 0.2 and 0.6. The
        // lower bound of 2 keeps at least one seam on a small face.
        const int k = std::clamp(static_cast<int>(std::ceil(s[split] / 0.48f)), 2, 8);
        for (float side : {-1.0f, 1.0f})
            for (int j = 1; j < k; ++j) {
                // Shortened by both straps so the seam ends at them, with a floor for boxes that
                // leave hardly any room.
                engine::Vector3 size = axis_vector(a, 0.021f) + axis_vector(split, 0.021f) +
                                       axis_vector(line, std::max(0.04f, s[line] - 2 * t));
                engine::Vector3 centre = axis_vector(a, side * (s[a] / 2 + 0.002f)) +
                                         axis_vector(split, -s[split] / 2 + j * s[split] / k);
                seams.add(centre, size);
            }
    }

    const float w = std::min(0.44f * s.x, 0.8f), h = std::min(0.16f * s.y, 0.14f);
    for (float r : {-1.0f, 1.0f}) {
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                accents.add(
                    {sx * (s.x / 2 - t / 2), sy * (s.y / 2 - t / 2), r * (s.z / 2 + 0.003f)},
                    {0.32f * t, 0.32f * t, 0.011f});
        metal.add({0, 0, r * (s.z / 2 + 0.006f)}, {w, h, 0.018f});
        // The plate's outer face lies 0.015 above the box and this inlay reaches 0.0205, so it
        // shows in front of the plate.
        accents.add({0, 0, r * (s.z / 2 + 0.017f)}, {0.63f * w, 0.27f * h, 0.007f});
        if (!breakable) continue;
        // Corner points of a zigzag as fractions of the face, from top to bottom; depth is added
        // for each bar.
        const engine::Vector3 crack[4] = {{-0.23f * s.x, 0.43f * s.y, 0},
                                          {0.05f * s.x, 0.14f * s.y, 0},
                                          {-0.12f * s.x, -0.04f * s.y, 0},
                                          {0.23f * s.x, -0.40f * s.y, 0}};
        for (int i = 0; i < 3; ++i) {
            const engine::Vector3 from = crack[i], to = crack[i + 1];
            const engine::Vector3 mid = (from + to) / 2;
            // These bars are long in X, so the angle is measured from +X and turned about Z.
            const float angle = std::atan2(to.y - from.y, to.x - from.x);
            seams.add({mid.x, mid.y, r * (s.z / 2 + 0.014f)},
                      {from.distance_to(to), std::min(0.047f, 0.55f * t), 0.014f},
                      engine::Basis::from_axis_angle({0, 0, 1}, angle));
        }
    }

    auto seam_material = std::make_shared<engine::StandardMaterial>();
    seam_material->albedo_color = engine::Color(0.09f, 0.052f, 0.022f);
    seam_material->roughness = 0.93f;
    auto accent_material = std::make_shared<engine::StandardMaterial>();
    accent_material->albedo_color = breakable ? engine::Color::from_rgba8(0xf3, 0xa6, 0x49)
                                              : engine::Color::from_rgba8(0x65, 0xd1, 0xcd);
    accent_material->emission_enabled = true;
    const engine::Color &c = accent_material->albedo_color;
    accent_material->emission = engine::Color(c.r * 0.4f, c.g * 0.4f, c.b * 0.4f);
    accent_material->emission_energy_multiplier = 0.45f;

    struct Part {
        const char *name;
        BoxList *list;
        std::shared_ptr<engine::Material> material;
    };
    // Three nodes result however many boxes were collected, one for each material.
    for (const Part &part : {Part{"BrassProtectors", &metal, band},
                             Part{"PlankJointsAndCracks", &seams, seam_material},
                             Part{"IdentificationInlays", &accents, accent_material}}) {
        auto *node = new engine::MeshInstance3D();
        node->set_name(part.name);
        node->set_mesh(part.list->mesh());
        node->set_material_override(part.material);
        parent.add_child(node);
    }
}

}  // namespace velmora
