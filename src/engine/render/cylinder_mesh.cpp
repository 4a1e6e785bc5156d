#include "engine/render/cylinder_mesh.h"

namespace engine {

void CylinderMesh::_build(MeshArrays &a) const {
    float half = _height * 0.5f;
    // The side's normal leans up by the slope: (height, bottom - top) across the wall.
    float no = _height, nu = _bottom_radius - _top_radius;
    std::vector<LatheRow> rows;
    int bands = _rings + 1;
    for (int j = 0; j <= bands; ++j) {
        float v = static_cast<float>(j) / bands;
        float r = _top_radius + (_bottom_radius - _top_radius) * v;
        rows.push_back({r, half - _height * v, no, nu, v});
    }
    _append_lathe(a, rows, _radial_segments);
    if (_cap_top && _top_radius > 0)
        _append_disc(a, half, 0.0f, _top_radius, _radial_segments, true);
    if (_cap_bottom && _bottom_radius > 0)
        _append_disc(a, -half, 0.0f, _bottom_radius, _radial_segments, false);
}

}  // namespace engine
