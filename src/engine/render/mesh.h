// Geometry made of surfaces, each a vertex array with its own material; the CPU copy is kept so
// bounds, collision shapes and packing work without a GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class Material;

enum class PrimitiveType { Triangles, Lines };

// The arrays of one surface. Empty normals, uvs or colours mean "not given": the renderer then
// uses an up normal, uv (0, 0) and white. Indices, when present, index the vertex arrays.
struct MeshArrays {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
};

struct MeshSurface {
    PrimitiveType primitive = PrimitiveType::Triangles;
    MeshArrays arrays;
    std::shared_ptr<Material> material;
};

class Mesh : public std::enable_shared_from_this<Mesh> {
public:
    Mesh();
    virtual ~Mesh() = default;
    Mesh &operator=(const Mesh &) = delete;

    // A copy to change without touching the users of this one: the same kind of mesh with the
    // same parameters and surfaces; the materials are shared, so duplicate those as well to
    // restyle the copy alone.
    virtual std::shared_ptr<Mesh> duplicate() const;

    // Returns false (and adds nothing) when the arrays are inconsistent: attribute arrays of
    // another length than the vertices, an index out of range, or a count that does not fit the
    // primitive.
    bool add_surface_from_arrays(PrimitiveType primitive, MeshArrays arrays,
                                 std::shared_ptr<Material> material = nullptr);
    void clear_surfaces();

    int get_surface_count() const;
    const MeshSurface *surface(int index) const;  // null when out of range
    void surface_set_material(int index, std::shared_ptr<Material> material);
    std::shared_ptr<Material> surface_get_material(int index) const;

    AABB get_aabb() const;
    // The triangles of every triangle surface (indexed or not), three points each, in mesh
    // space: the form a static collision shape takes.
    std::vector<Vector3> get_faces() const;

    // Identifies the GPU copy; the version changes on every geometry change.
    uint64_t resource_id() const { return _resource_id; }
    uint64_t version() const;

protected:
    // The copy is a resource of its own (its GPU copy is made anew).
    Mesh(const Mesh &other);
    // Primitive meshes build their single surface here on first use after a parameter change.
    virtual void _regenerate() {}
    void _mark_dirty();
    // Whether the surfaces wait for a regeneration.
    bool _is_dirty() const { return _dirty; }

private:
    void _ensure() const;
    static bool _valid(PrimitiveType primitive, const MeshArrays &arrays);

    mutable std::vector<MeshSurface> _surfaces;
    mutable bool _dirty = false;
    mutable bool _regenerating = false;
    mutable uint64_t _version = 1;
    // get_aabb() of `_aabb_version`; 0 is no version.
    mutable AABB _aabb;
    mutable uint64_t _aabb_version = 0;
    uint64_t _resource_id;
};

}  // namespace engine
