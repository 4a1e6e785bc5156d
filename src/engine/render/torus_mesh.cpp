/*
 * Builds a grid of vertices around the axis and around the tube, then joins neighbouring points
 * with two triangles per cell.
 */
#include "engine/render/torus_mesh.h"

#include <cmath>

namespace engine {

void TorusMesh::_build(MeshArrays &a) const {
    const float two_pi = 6.28318530718f;
    float major = (_inner_radius + _outer_radius) * 0.5f;
    // Radii 0.5 and 1.0 give a centre circle of 0.75 and a tube of 0.25; swapped radii give the
    // same torus.
    float minor = std::abs(_outer_radius - _inner_radius) * 0.5f;
    // Each row repeats its first point so the seam has both v = 0 and v = 1: 32 segments make 33
    // vertices.
    uint32_t stride = static_cast<uint32_t>(_ring_segments + 1);
    for (int i = 0; i <= _rings; ++i) {
        float u = static_cast<float>(i) / _rings;
        float phi = u * two_pi;
        Vector3 out(std::sin(phi), 0, std::cos(phi));
        for (int j = 0; j <= _ring_segments; ++j) {
            float v = static_cast<float>(j) / _ring_segments;
            float psi = v * two_pi;
            Vector3 n = out * std::cos(psi) + Vector3(0, std::sin(psi), 0);
            a.vertices.push_back(out * major + n * minor);
            a.normals.push_back(n);
            a.uvs.emplace_back(u, v);
        }
    }
    // At the outermost point, i turns toward +x and j toward +y, so (i,j) (i+1,j) (i+1,j+1) is
    // counter-clockwise from outside.
    for (int i = 0; i < _rings; ++i) {
        for (int j = 0; j < _ring_segments; ++j) {
            uint32_t p = i * stride + j, right = p + stride;
            a.indices.insert(a.indices.end(), {p, right, right + 1, p, right + 1, p + 1});
        }
    }
}

}  // namespace engine
