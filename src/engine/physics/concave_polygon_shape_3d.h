// A triangle soup (three points per triangle) for static geometry such as track surfaces and
// tube walls. Bodies collide with either side of every triangle; it has no inside.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/physics/shape_3d.h"

namespace engine {

class ConcavePolygonShape3D final : public Shape3D {
public:
    explicit ConcavePolygonShape3D(std::vector<Vector3> faces = {})
        : Shape3D(Type::ConcavePolygon), _faces(std::move(faces)) {}
    // A mesh's triangles come from `Mesh::get_faces`.

    // A trailing partial triangle (fewer than three points) is ignored.
    void set_faces(std::vector<Vector3> faces) {
        _faces = std::move(faces);
        _changed();
    }
    const std::vector<Vector3> &faces() const { return _faces; }
    std::shared_ptr<Shape3D> duplicate() const override {
        return std::make_shared<ConcavePolygonShape3D>(*this);
    }

private:
    std::vector<Vector3> _faces;
};

}  // namespace engine
