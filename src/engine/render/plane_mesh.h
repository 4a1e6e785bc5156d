// A flat rectangle in the x-z plane facing +y, split into a grid by the subdivision counts.
#pragma once

#include "engine/math/vector2.h"
#include "engine/render/primitive_mesh.h"

namespace engine {

class PlaneMesh final : public PrimitiveMesh {
public:
    std::shared_ptr<Mesh> duplicate() const override { return std::make_shared<PlaneMesh>(*this); }
    void set_size(const Vector2 &size) { _set(_size, size); }
    Vector2 get_size() const { return _size; }
    void set_subdivide_width(int n) { _set(_subdivide_width, n < 0 ? 0 : n); }
    int get_subdivide_width() const { return _subdivide_width; }
    void set_subdivide_depth(int n) { _set(_subdivide_depth, n < 0 ? 0 : n); }
    int get_subdivide_depth() const { return _subdivide_depth; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    Vector2 _size{2, 2};
    int _subdivide_width = 0;
    int _subdivide_depth = 0;
};

}  // namespace engine
