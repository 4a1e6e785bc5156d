/*
 * Builds Bullet collision shapes from Shape3D data with the scale applied, along with the values
 * the point-inside test needs. build chooses by shape type and fills dimensions, planes or mesh;
 * contains chooses by the same type and reads them back, so the two must agree on what each type
 * stores. Triangle meshes take another path: _mesh_for makes one unscaled tree per shape version
 * and caches it, and build wraps that tree with the scale.
 */
#include "engine/physics/bullet_shape_factory.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <LinearMath/btGeometryUtil.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/capsule_shape_3d.h"
#include "engine/physics/concave_polygon_shape_3d.h"
#include "engine/physics/convex_polygon_shape_3d.h"
#include "engine/physics/cylinder_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"

namespace engine {

namespace {

// Hull margins grow the hull outward, so they are kept far below contact tolerances.
constexpr btScalar HULL_MARGIN = 0.004f;
// Below this a dimension counts as zero: such a shape cannot collide.
constexpr float MIN_DIMENSION = 1e-6f;

btVector3 bt(const Vector3 &v) {
    return {v.x, v.y, v.z};
}

// Outward face planes (normal, offset in w) of the hull of packed xyz coordinates; none when
// the points are flat or fewer than four.
void _hull_planes(const std::vector<float> &coords, btAlignedObjectArray<btVector3> &planes) {
    btConvexHullComputer hull;
    int count = static_cast<int>(coords.size() / 3);
    // The two zeros are the shrink settings, so the hull keeps its full size. On a negative result
    // planes stays empty.
    if (hull.compute(coords.data(), 3 * sizeof(float), count, 0, 0) < 0) return;
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i) centre += hull.vertices[i];
    // Without vertices there is nothing to average, and the division below would be by zero.
    if (hull.vertices.size() == 0) return;
    centre /= static_cast<btScalar>(hull.vertices.size());
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge *edge = &hull.edges[hull.faces[f]];
        // Two successive edges give three corners of the face, enough for its normal. The sign of
        // the cross product does not matter, since the normal is turned outward below.
        const btConvexHullComputer::Edge *next = edge->getNextEdgeOfFace();
        btVector3 a = hull.vertices[edge->getSourceVertex()];
        btVector3 b = hull.vertices[edge->getTargetVertex()];
        btVector3 c = hull.vertices[next->getTargetVertex()];
        btVector3 n = (b - a).cross(c - b);
        // Corners almost in one line give no usable direction, and normalizing would divide by
        // nearly zero.
        if (n.length2() < 1e-18f) continue;
        n.normalize();
        // The average of the vertices lies inside a solid hull, so a normal pointing towards it is
        // reversed.
        if (n.dot(a - centre) < 0) n = -n;
        // A flat hull has its centre on its faces: no inside.
        if (std::fabs(n.dot(a - centre)) < 1e-7f) {
            planes.clear();
            return;
        }
        btVector3 plane = n;
        // A point p is inside when n.p + w <= 0. For n = (0, 1, 0) and a corner at y = 2, w is -2:
        // y = 1 gives -1, inside, and y = 3 gives 1, outside.
        plane[3] = -n.dot(a);
        planes.push_back(plane);
    }
}

}  // namespace

bool BulletShape::contains(const btVector3 &p) const {
    switch (type) {
        case Shape3D::Type::Sphere:
            return p.length2() <= dimensions.x() * dimensions.x();
        case Shape3D::Type::Box:
            return std::fabs(p.x()) <= dimensions.x() && std::fabs(p.y()) <= dimensions.y() &&
                   std::fabs(p.z()) <= dimensions.z();
        case Shape3D::Type::Cylinder:
            return std::fabs(p.y()) <= dimensions.y() &&
                   p.x() * p.x() + p.z() * p.z() <= dimensions.x() * dimensions.x();
        case Shape3D::Type::Capsule: {
            // Finds the nearest point on the segment between the cap centres. With radius 0.5 and
            // half segment 0.5, a point on the axis at y = 0.8 is clamped to 0.5 and is 0.3 away,
            // so inside.
            btScalar y = std::clamp(p.y(), -dimensions.y(), dimensions.y());
            return (p - btVector3(0, y, 0)).length2() <= dimensions.x() * dimensions.x();
        }
        case Shape3D::Type::ConvexPolygon:
            // isPointInsidePlanes accepts any point when the list is empty, so a hull without
            // planes is ruled out first.
            return planes.size() > 0 && btGeometryUtil::isPointInsidePlanes(planes, p, 0);
        case Shape3D::Type::ConcavePolygon:
            return false;
    }
    return false;
}

std::shared_ptr<BulletMesh> BulletShapeFactory::_mesh_for(
    const std::shared_ptr<const Shape3D> &shape) {
    // Entries of freed shapes are dropped here, so a new shape at a reused address never
    // picks up a stale tree.
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        it = it->second.source.expired() ? _meshes.erase(it) : std::next(it);
    }
    // Inserts a blank entry for a shape not seen before; it is filled at the end or erased when
    // there are no triangles.
    MeshEntry &entry = _meshes[shape.get()];
    // A different version leads to a new BulletMesh instead of a change to the old one, which
    // shapes built earlier still share.
    if (entry.mesh && entry.version == shape->version()) return entry.mesh;
    const auto &faces = static_cast<const ConcavePolygonShape3D &>(*shape).faces();
    auto mesh = std::make_shared<BulletMesh>();
    // Leftover points that make no full triangle are ignored: with 7 points, triangles start at 0
    // and 3 and point 6 is unused.
    for (size_t i = 0; i + 2 < faces.size(); i += 3) {
        mesh->triangles.addTriangle(bt(faces[i]), bt(faces[i + 1]), bt(faces[i + 2]), false);
    }
    if (mesh->triangles.getNumTriangles() == 0) {
        // This leaves the reference entry dangling, so it must not be used after this point.
        _meshes.erase(shape.get());
        return nullptr;
    }
    // The tree refers to the triangles without copying them, so both live in one BulletMesh, where
    // the tree is declared last and destroyed first.
    mesh->tree = std::make_unique<btBvhTriangleMeshShape>(&mesh->triangles, true, true);
    entry.source = shape;
    entry.version = shape->version();
    entry.mesh = mesh;
    return mesh;
}

std::unique_ptr<BulletShape> BulletShapeFactory::build(const std::shared_ptr<const Shape3D> &shape,
                                                       const Vector3 &scale_in) {
    if (!shape) return nullptr;
    Vector3 s = scale_in.abs();
    auto out = std::make_unique<BulletShape>();
    out->type = shape->type();
    switch (shape->type()) {
        case Shape3D::Type::Sphere: {
            // A sphere stays a sphere: an uneven scale takes its largest axis.
            float r =
                static_cast<const SphereShape3D &>(*shape).radius() * std::max({s.x, s.y, s.z});
            if (r < MIN_DIMENSION) return nullptr;
            out->shape = std::make_unique<btSphereShape>(r);
            out->dimensions = {r, r, r};
            break;
        }
        case Shape3D::Type::Box: {
            // Bullet's box takes half extents: a size of 2 at scale 3 becomes 3.
            Vector3 h = static_cast<const BoxShape3D &>(*shape).size().abs() * s * 0.5f;
            if (std::min({h.x, h.y, h.z}) < MIN_DIMENSION) return nullptr;
            out->shape = std::make_unique<btBoxShape>(bt(h));
            out->dimensions = bt(h);
            break;
        }
        case Shape3D::Type::Cylinder: {
            const auto &c = static_cast<const CylinderShape3D &>(*shape);
            // The cross-section stays round, so the larger of the x and z scales sets the radius.
            float r = c.radius() * std::max(s.x, s.z), h = c.height() * s.y * 0.5f;
            if (r < MIN_DIMENSION || h < MIN_DIMENSION) return nullptr;
            out->shape = std::make_unique<btCylinderShape>(btVector3(r, h, r));
            out->dimensions = {r, h, r};
            break;
        }
        case Shape3D::Type::Capsule: {
            const auto &c = static_cast<const CapsuleShape3D &>(*shape);
            float r = c.radius() * std::max(s.x, s.z);
            // Bullet wants the distance between the cap centres, without the caps. Radius 0.5 and
            // height 2 give a half segment of 0.5; height 0.8 would give -0.1 and is raised to 0,
            // which leaves a sphere.
            float half_segment = std::max(0.0f, c.height() * s.y * 0.5f - r);
            if (r < MIN_DIMENSION) return nullptr;
            out->shape = std::make_unique<btCapsuleShape>(r, half_segment * 2.0f);
            out->dimensions = {r, half_segment, r};
            break;
        }
        case Shape3D::Type::ConvexPolygon: {
            const auto &points = static_cast<const ConvexPolygonShape3D &>(*shape).points();
            if (points.size() < 4) return nullptr;
            auto hull = std::make_unique<btConvexHullShape>();
            std::vector<float> coords;
            for (const Vector3 &p : points) {
                // The false puts off the bounding box update, which recalcLocalAabb then does once
                // for all points.
                hull->addPoint(bt(p * s), false);
                coords.insert(coords.end(), {p.x * s.x, p.y * s.y, p.z * s.z});
            }
            hull->recalcLocalAabb();
            hull->setMargin(HULL_MARGIN);
            out->shape = std::move(hull);
            // Flat points leave planes empty: the shape is still returned, but contains answers
            // false for it.
            _hull_planes(coords, out->planes);
            break;
        }
        case Shape3D::Type::ConcavePolygon: {
            out->mesh = _mesh_for(shape);
            if (!out->mesh) return nullptr;
            if (s.x < MIN_DIMENSION || s.y < MIN_DIMENSION || s.z < MIN_DIMENSION) return nullptr;
            // The wrapper holds the shared tree by raw pointer; out->mesh keeps that tree alive
            // even after the cache drops its entry.
            out->shape =
                std::make_unique<btScaledBvhTriangleMeshShape>(out->mesh->tree.get(), bt(s));
            break;
        }
    }
    return out;
}

}  // namespace engine
