/*
 * Builds a disc facing +y, plus a second facing down when double-sided.
 */
#include "engine/render/disc_mesh.h"

namespace engine {

void DiscMesh::_build(MeshArrays &a) const {
    _append_disc(a, 0.0f, _inner_radius, _radius, _segments, true);
    if (_double_sided) _append_disc(a, 0.0f, _inner_radius, _radius, _segments, false);
}

}  // namespace engine
