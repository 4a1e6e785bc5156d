/*
 * Keeps a list of surfaces and rebuilds it lazily. A dirty mark only records that a rebuild is
 * due; the readers of surfaces, bounds and version go through _ensure(), which calls the
 * subclass's _regenerate() before they answer. Adding, clearing and marking dirty raise the
 * version, which also tells get_aabb() when its cached box is out of date.
 */
#include "engine/render/mesh.h"

#include <atomic>

#include "engine/render/render_resource_id.h"

namespace engine {

Mesh::Mesh() : _resource_id(next_render_resource_id()) {}

// The version and the cached box start afresh, while a pending rebuild is carried over by the
// dirty flag and runs on the copy.
Mesh::Mesh(const Mesh &other)
    : std::enable_shared_from_this<Mesh>(),
      _surfaces(other._surfaces),
      _dirty(other._dirty),
      _resource_id(next_render_resource_id()) {}

std::shared_ptr<Mesh> Mesh::duplicate() const {
    return std::shared_ptr<Mesh>(new Mesh(*this));
}

bool Mesh::_valid(PrimitiveType primitive, const MeshArrays &a) {
    size_t n = a.vertices.size();
    if (!a.normals.empty() && a.normals.size() != n) return false;
    if (!a.uvs.empty() && a.uvs.size() != n) return false;
    if (!a.colors.empty() && a.colors.size() != n) return false;
    for (uint32_t i : a.indices)
        if (i >= n) return false;
    // Without indices the vertices themselves are counted: 6 make two triangles, 7 are refused.
    // Empty arrays pass.
    size_t count = a.indices.empty() ? n : a.indices.size();
    size_t per = primitive == PrimitiveType::Triangles ? 3 : 2;
    return count % per == 0;
}

bool Mesh::add_surface_from_arrays(PrimitiveType primitive, MeshArrays arrays,
                                   std::shared_ptr<Material> material) {
    if (!_valid(primitive, arrays)) return false;
    // Runs a pending rebuild first; it clears the list, so left for later it would throw the new
    // surface away.
    _ensure();
    _surfaces.push_back({primitive, std::move(arrays), std::move(material)});
    ++_version;
    return true;
}

void Mesh::clear_surfaces() {
    _surfaces.clear();
    // Cancels a pending rebuild, which could otherwise bring surfaces back on the next read.
    _dirty = false;
    ++_version;
}

void Mesh::_mark_dirty() {
    _dirty = true;
    ++_version;
}

void Mesh::_ensure() const {
    // _regenerate() may call add_surface_from_arrays(), which comes back here; the second flag
    // stops that from recursing without end.
    if (!_dirty || _regenerating) return;
    _regenerating = true;
    // Keep the materials the caller gave the surfaces across a regeneration.
    std::vector<std::shared_ptr<Material>> kept;
    for (auto &s : _surfaces) kept.push_back(s.material);
    _surfaces.clear();
    const_cast<Mesh *>(this)->_regenerate();
    // Matched by index; a material set by _regenerate() wins over the kept one.
    for (size_t i = 0; i < _surfaces.size() && i < kept.size(); ++i)
        if (!_surfaces[i].material) _surfaces[i].material = kept[i];
    _dirty = false;
    _regenerating = false;
}

std::vector<Vector3> Mesh::get_faces() const {
    std::vector<Vector3> faces;
    for (int i = 0; i < get_surface_count(); ++i) {
        const MeshSurface *s = surface(i);
        if (!s || s->primitive != PrimitiveType::Triangles) continue;
        const MeshArrays &a = s->arrays;
        if (a.indices.empty()) {
            faces.insert(faces.end(), a.vertices.begin(),
                         a.vertices.begin() + (a.vertices.size() / 3) * 3);
            continue;
        }
        // Surfaces are checked when added, so every index is in range.
        size_t whole = (a.indices.size() / 3) * 3;
        for (size_t k = 0; k < whole; ++k) faces.push_back(a.vertices[a.indices[k]]);
    }
    return faces;
}

int Mesh::get_surface_count() const {
    _ensure();
    return static_cast<int>(_surfaces.size());
}

const MeshSurface *Mesh::surface(int index) const {
    _ensure();
    if (index < 0 || index >= static_cast<int>(_surfaces.size())) return nullptr;
    // Points into the vector, so it is valid only until surfaces are added, cleared or rebuilt.
    return &_surfaces[index];
}

void Mesh::surface_set_material(int index, std::shared_ptr<Material> material) {
    _ensure();
    if (index < 0 || index >= static_cast<int>(_surfaces.size())) return;
    _surfaces[index].material = std::move(material);
}

std::shared_ptr<Material> Mesh::surface_get_material(int index) const {
    const MeshSurface *s = surface(index);
    return s ? s->material : nullptr;
}

uint64_t Mesh::version() const {
    // Surfaces added by the rebuild raise the version too: from 1, a dirty mark gives 2 and a
    // one-surface rebuild 3, so the rebuild must come before the read.
    _ensure();
    return _version;
}

AABB Mesh::get_aabb() const {
    _ensure();
    // Every culled instance asks each frame; the vertices change only with the version.
    if (_aabb_version == _version) return _aabb;
    bool first = true;
    AABB box;
    for (const auto &s : _surfaces) {
        for (const auto &v : s.arrays.vertices) {
            if (first) {
                // Starts at the first vertex, so the box does not stretch to the origin.
                box = AABB(v, Vector3());
                first = false;
            } else {
                box.expand_to(v);
            }
        }
    }
    _aabb = box;
    _aabb_version = _version;
    return box;
}

}  // namespace engine
