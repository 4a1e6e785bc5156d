#include "engine/render/primitive_mesh.h"

#include <cmath>

namespace engine {

void PrimitiveMesh::set_material(std::shared_ptr<Material> material) {
    _material = std::move(material);
    // A pending regeneration takes the material with it: building the surface here only to
    // build it again after the next parameter would cost every loaded primitive two builds.
    if (_is_dirty()) return;
    if (get_surface_count() > 0) surface_set_material(0, _material);
}

void PrimitiveMesh::_regenerate() {
    MeshArrays arrays;
    _build(arrays);
    add_surface_from_arrays(PrimitiveType::Triangles, std::move(arrays), _material);
}

void PrimitiveMesh::_append_lathe(MeshArrays &a, const std::vector<LatheRow> &rows, int segments) {
    const float two_pi = 6.28318530718f;
    uint32_t base = static_cast<uint32_t>(a.vertices.size());
    for (const LatheRow &row : rows) {
        for (int i = 0; i <= segments; ++i) {
            float u = static_cast<float>(i) / segments;
            float phi = u * two_pi;
            float s = std::sin(phi), c = std::cos(phi);
            a.vertices.emplace_back(row.radius * s, row.y, row.radius * c);
            Vector3 n(row.normal_out * s, row.normal_up, row.normal_out * c);
            float len = n.length();
            a.normals.push_back(len > 0 ? n / len : Vector3(0, 1, 0));
            a.uvs.emplace_back(u, row.v);
        }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (size_t j = 0; j + 1 < rows.size(); ++j) {
        for (int i = 0; i < segments; ++i) {
            uint32_t top = base + static_cast<uint32_t>(j) * stride + i;
            uint32_t bottom = top + stride;
            // Rows run downward and columns turn from +z toward +x, so from outside "top, bottom,
            // bottom+1" winds counter-clockwise.
            // A pole row (radius 0) makes one of the two triangles degenerate: leave it out.
            if (rows[j + 1].radius > 0)
                a.indices.insert(a.indices.end(), {top, bottom, bottom + 1});
            if (rows[j].radius > 0) a.indices.insert(a.indices.end(), {top, bottom + 1, top + 1});
        }
    }
}

void PrimitiveMesh::_append_disc(MeshArrays &a, float y, float inner, float outer, int segments,
                                 bool up) {
    const float two_pi = 6.28318530718f;
    Vector3 normal(0, up ? 1.0f : -1.0f, 0);
    uint32_t base = static_cast<uint32_t>(a.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        float phi = two_pi * i / segments;
        float s = std::sin(phi), c = std::cos(phi);
        for (float r : {inner, outer}) {
            a.vertices.emplace_back(r * s, y, r * c);
            a.normals.push_back(normal);
            // Planar mapping over the outer square, so a texture lies flat on the disc.
            a.uvs.emplace_back(0.5f + 0.5f * r * s / outer, 0.5f - 0.5f * r * c / outer);
        }
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t in0 = base + 2 * i, out0 = in0 + 1, in1 = in0 + 2, out1 = in0 + 3;
        // Seen from above, turning from +z toward +x is counter-clockwise.
        if (up) {
            a.indices.insert(a.indices.end(), {in0, out0, out1});
            if (inner > 0) a.indices.insert(a.indices.end(), {in0, out1, in1});
        } else {
            a.indices.insert(a.indices.end(), {in0, out1, out0});
            if (inner > 0) a.indices.insert(a.indices.end(), {in0, in1, out1});
        }
    }
}

}  // namespace engine
