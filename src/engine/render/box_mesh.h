// A box centred on the origin, each face split into a grid by the subdivision counts.
#pragma once

#include "engine/math/vector3.h"
#include "engine/render/primitive_mesh.h"

namespace engine {

class BoxMesh final : public PrimitiveMesh {
public:
    // Copy construction carries the size and the subdivision counts into the new mesh.
    std::shared_ptr<Mesh> duplicate() const override { return std::make_shared<BoxMesh>(*this); }
    void set_size(const Vector3 &size) { _set(_size, size); }
    Vector3 get_size() const { return _size; }
    // Negative counts become 0 because _build divides by count + 1, which -1 would make zero.
    void set_subdivide_width(int n) { _set(_subdivide[0], n < 0 ? 0 : n); }
    int get_subdivide_width() const { return _subdivide[0]; }
    void set_subdivide_height(int n) { _set(_subdivide[1], n < 0 ? 0 : n); }
    int get_subdivide_height() const { return _subdivide[1]; }
    void set_subdivide_depth(int n) { _set(_subdivide[2], n < 0 ? 0 : n); }
    int get_subdivide_depth() const { return _subdivide[2]; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    Vector3 _size{1, 1, 1};
    // Cuts along x, y and z, in the same order as the components of _size, so one axis number in
    // _build picks both.
    int _subdivide[3] = {0, 0, 0};
};

}  // namespace engine
