// The convex hull of a set of points in the shape's space.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/physics/shape_3d.h"

namespace engine {

class ConvexPolygonShape3D final : public Shape3D {
public:
    explicit ConvexPolygonShape3D(std::vector<Vector3> points = {})
        : Shape3D(Type::ConvexPolygon), _points(std::move(points)) {}

    void set_points(std::vector<Vector3> points) {
        _points = std::move(points);
        _changed();
    }
    const std::vector<Vector3> &points() const { return _points; }
    std::shared_ptr<Shape3D> duplicate() const override {
        return std::make_shared<ConvexPolygonShape3D>(*this);
    }

private:
    std::vector<Vector3> _points;
};

}  // namespace engine
