#include "engine/render/capsule_mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CapsuleMesh::_build(MeshArrays &a) const {
    const float half_pi = 1.57079632679f;
    float body = std::max(0.0f, _height - 2.0f * _radius) * 0.5f;
    float total = body * 2.0f + _radius * 2.0f;
    std::vector<LatheRow> rows;
    // Top cap from the pole to the equator, then the bottom cap from its equator to its pole;
    // the step between the two equators is the cylinder body.
    for (int half = 0; half < 2; ++half) {
        float offset = half == 0 ? body : -body;
        for (int j = 0; j <= _rings; ++j) {
            float theta = (static_cast<float>(j) / _rings + half) * half_pi;
            float s = (half == 1 && j == _rings) ? 0.0f : std::sin(theta), c = std::cos(theta);
            float y = offset + _radius * c;
            float v = total > 0 ? (total * 0.5f - y) / total : 0.0f;
            rows.push_back({_radius * s, y, s, c, v});
        }
    }
    _append_lathe(a, rows, _radial_segments);
}

}  // namespace engine
