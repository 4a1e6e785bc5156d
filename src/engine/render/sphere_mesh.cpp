#include "engine/render/sphere_mesh.h"

#include <cmath>

namespace engine {

void SphereMesh::_build(MeshArrays &a) const {
    const float pi = 3.14159265359f;
    float half = _height * 0.5f;
    int bands = _rings + 1;
    std::vector<LatheRow> rows;
    for (int j = 0; j <= bands; ++j) {
        float v = static_cast<float>(j) / bands;
        float theta = v * pi;
        float s = j == bands ? 0.0f : std::sin(theta), c = std::cos(theta);
        // The ellipsoid's normal is the gradient (x / r^2, y / h^2, z / r^2).
        float no = _radius > 0 ? s / _radius : 0.0f;
        float nu = half > 0 ? c / half : 0.0f;
        rows.push_back({_radius * s, half * c, no, nu, v});
    }
    _append_lathe(a, rows, _radial_segments);
}

}  // namespace engine
