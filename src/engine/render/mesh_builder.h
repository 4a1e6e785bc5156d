// Builds a surface vertex by vertex in code, indexed or not, with generated normals and UVs.
// Attributes set before add_vertex apply to that vertex and every later one until changed.
#pragma once

#include <memory>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshBuilder {
public:
    void begin(PrimitiveType primitive = PrimitiveType::Triangles);
    void set_normal(const Vector3 &normal);
    void set_uv(const Vector2 &uv);
    void set_color(const Color &color);
    void add_vertex(const Vector3 &position);
    void add_index(uint32_t index);
    void add_triangle_fan(const std::vector<Vector3> &points);

    // Smooth normals: every vertex gets the area-weighted sum of the normals of the triangles that
    // touch its position, so a non-indexed strip shades as smoothly as an indexed one. A
    // counter-clockwise triangle faces its viewer.
    void generate_normals();
    // Box projection: each vertex takes the two coordinates across its normal's main axis,
    // times the scale.
    void generate_uvs(float scale = 1.0f);
    // Merges identical vertices and switches to an index list.
    void index();

    int vertex_count() const { return static_cast<int>(_arrays.vertices.size()); }
    const MeshArrays &arrays() const { return _arrays; }

    // Adds the built surface to the mesh (a new one when none is given); null when the arrays
    // are inconsistent (an index out of range, a count that does not fit the primitive).
    std::shared_ptr<Mesh> commit(std::shared_ptr<Mesh> mesh = nullptr,
                                 std::shared_ptr<Material> material = nullptr);

private:
    PrimitiveType _primitive = PrimitiveType::Triangles;
    MeshArrays _arrays;
    bool _has_normal = false, _has_uv = false, _has_color = false;
    Vector3 _normal{0, 1, 0};
    Vector2 _uv{0, 0};
    Color _color{1, 1, 1, 1};
};

}  // namespace engine
