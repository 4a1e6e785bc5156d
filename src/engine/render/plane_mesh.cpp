#include "engine/render/plane_mesh.h"

namespace engine {

void PlaneMesh::_build(MeshArrays &a) const {
    int nx = _subdivide_width + 1, nz = _subdivide_depth + 1;
    for (int j = 0; j <= nz; ++j) {
        for (int i = 0; i <= nx; ++i) {
            float s = static_cast<float>(i) / nx, t = static_cast<float>(j) / nz;
            a.vertices.emplace_back((s - 0.5f) * _size.x, 0.0f, (t - 0.5f) * _size.y);
            a.normals.emplace_back(0, 1, 0);
            a.uvs.emplace_back(s, t);
        }
    }
    // Seen from above (+y), +x then +z turns clockwise, so the far row comes first.
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            uint32_t p = j * (nx + 1) + i, next = p + nx + 1;
            a.indices.insert(a.indices.end(), {p, next, next + 1, p, next + 1, p + 1});
        }
    }
}

}  // namespace engine
