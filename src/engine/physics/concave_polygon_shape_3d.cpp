/*
 * Collects the triangles of a mesh's triangle surfaces into one flat list of points, three per
 * triangle, for a collision shape.
 */
#include "engine/physics/concave_polygon_shape_3d.h"

#include "engine/render/mesh.h"

namespace engine {

std::shared_ptr<ConcavePolygonShape3D> ConcavePolygonShape3D::from_mesh(const Mesh &mesh) {
    std::vector<Vector3> faces;
    for (int i = 0; i < mesh.get_surface_count(); ++i) {
        const MeshSurface *surface = mesh.surface(i);
        if (!surface || surface->primitive != PrimitiveType::Triangles) continue;
        const MeshArrays &a = surface->arrays;
        // Without indices, consecutive vertices form the triangles. Leftovers are cut, so 8
        // vertices give 6 points; a stray point would shift the triangles of later surfaces.
        if (a.indices.empty()) {
            faces.insert(faces.end(), a.vertices.begin(),
                         a.vertices.begin() + (a.vertices.size() / 3) * 3);
            continue;
        }
        // Surfaces are checked when added, so every index is in range.
        size_t whole = (a.indices.size() / 3) * 3;
        for (size_t k = 0; k < whole; ++k) faces.push_back(a.vertices[a.indices[k]]);
    }
    return std::make_shared<ConcavePolygonShape3D>(std::move(faces));
}

}  // namespace engine
