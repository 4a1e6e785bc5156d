/*
 * Turns a size and three subdivision counts into vertices, normals, texture coordinates and
 * triangle indices. A table describes the six faces, and one loop builds a grid for each. Faces
 * share no vertices, so edges stay hard: an unsubdivided box has 24 vertices and 36 indices.
 */
#include "engine/render/box_mesh.h"

namespace engine {

void BoxMesh::_build(MeshArrays &a) const {
    struct Face {
        Vector3 normal, u, v;
        int axis_u, axis_v;  // which size component runs along u and v
    };
    // u x v = normal for every face, so (0,0) (1,0) (1,1) winds counter-clockwise from outside.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 2, 1}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2, 1},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0, 2}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0, 2},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0, 1},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 0, 1},
    };
    Vector3 half = _size * 0.5f;
    for (const Face &f : faces) {
        // A subdivision count is the number of cuts, so the cells are one more: 0 cuts give 1 cell
        // and 2 vertices along that side.
        int nu = _subdivide[f.axis_u] + 1, nv = _subdivide[f.axis_v] + 1;
        Vector3 center = f.normal * half;
        // Indices count from the start of the arrays, so each face offsets its own by the vertices
        // already there.
        uint32_t base = static_cast<uint32_t>(a.vertices.size());
        for (int j = 0; j <= nv; ++j) {
            for (int i = 0; i <= nu; ++i) {
                float s = static_cast<float>(i) / nu, t = static_cast<float>(j) / nv;
                a.vertices.push_back(center + f.u * ((s - 0.5f) * _size[f.axis_u]) +
                                     f.v * ((t - 0.5f) * _size[f.axis_v]));
                a.normals.push_back(f.normal);
                // t grows along v while texture v runs the other way, hence the flip.
                a.uvs.emplace_back(s, 1.0f - t);
            }
        }
        for (int j = 0; j < nv; ++j) {
            for (int i = 0; i < nu; ++i) {
                uint32_t p00 = base + j * (nu + 1) + i, p10 = p00 + 1;
                uint32_t p01 = p00 + nu + 1, p11 = p01 + 1;
                a.indices.insert(a.indices.end(), {p00, p10, p11, p00, p11, p01});
            }
        }
    }
}

}  // namespace engine
