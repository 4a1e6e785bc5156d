// Internal to engine/physics: turns Shape3D data into Bullet shapes at a given scale, and keeps
// one triangle tree per mesh shape so that many bodies placing the same piece share it.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <map>
#include <memory>

#include "engine/math/vector3.h"
#include "engine/physics/shape_3d.h"

namespace engine {

struct BulletMesh {
    btTriangleMesh triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
};

// One built shape: the Bullet shape and what the point-inside test needs.
struct BulletShape {
    Shape3D::Type type = Shape3D::Type::Sphere;
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<BulletMesh> mesh;
    // Sphere (r), box (half extents), cylinder (r, half height), capsule (r, half segment).
    btVector3 dimensions{0, 0, 0};
    btAlignedObjectArray<btVector3> planes;  // convex hull faces, outward

    bool is_convex() const { return type != Shape3D::Type::ConcavePolygon; }
    // Whether a point in the shape's own (unscaled, already scaled into dimensions) space lies
    // inside. Triangle meshes have no inside.
    bool contains(const btVector3 &point) const;
};

class BulletShapeFactory {
public:
    // Null for a shape with nothing to collide (no points, no triangles, zero size).
    std::unique_ptr<BulletShape> build(const std::shared_ptr<const Shape3D> &shape,
                                       const Vector3 &scale);

private:
    struct MeshEntry {
        std::weak_ptr<const Shape3D> source;
        std::uint64_t version = 0;
        std::shared_ptr<BulletMesh> mesh;
    };
    std::shared_ptr<BulletMesh> _mesh_for(const std::shared_ptr<const Shape3D> &shape);

    std::map<const Shape3D *, MeshEntry> _meshes;
};

}  // namespace engine
