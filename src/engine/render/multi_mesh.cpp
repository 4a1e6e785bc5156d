/*
 * Holds per-instance transforms and colours in two parallel arrays, sized together by
 * set_instance_count. Writes outside the range do nothing, and reads there give a default
 * transform or white.
 */
#include "engine/render/multi_mesh.h"

#include <algorithm>

namespace engine {

void MultiMesh::set_instance_count(int count) {
    count = std::max(0, count);
    _transforms.resize(count);
    _colors.resize(count, Color(1, 1, 1, 1));
}

void MultiMesh::set_instance_transform(int index, const Transform3D &transform) {
    if (index >= 0 && index < get_instance_count()) _transforms[index] = transform;
}

Transform3D MultiMesh::get_instance_transform(int index) const {
    return index >= 0 && index < get_instance_count() ? _transforms[index] : Transform3D();
}

void MultiMesh::set_instance_color(int index, const Color &color) {
    if (index >= 0 && index < get_instance_count()) _colors[index] = color;
}

Color MultiMesh::get_instance_color(int index) const {
    return index >= 0 && index < get_instance_count() ? _colors[index] : Color(1, 1, 1, 1);
}

int MultiMesh::visible_instance_count() const {
    // With 4 instances, a limit of 10 gives 4 and so does -1.
    return _visible < 0 ? get_instance_count() : std::min(_visible, get_instance_count());
}

AABB MultiMesh::get_aabb() const {
    if (!_mesh) return AABB();
    AABB local = _mesh->get_aabb();
    AABB box;
    for (int i = 0; i < visible_instance_count(); ++i) {
        AABB placed = _transforms[i].xform(local);
        // The first placed box starts the union, so the default box never enters it; with nothing
        // visible the default is returned.
        box = i == 0 ? placed : box.merge(placed);
    }
    return box;
}

}  // namespace engine
