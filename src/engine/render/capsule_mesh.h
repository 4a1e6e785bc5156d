// An upright capsule: a cylinder of the given total height closed by two half spheres.
#pragma once

#include "engine/render/primitive_mesh.h"

namespace engine {

class CapsuleMesh final : public PrimitiveMesh {
public:
    std::shared_ptr<Mesh> duplicate() const override {
        return std::make_shared<CapsuleMesh>(*this);
    }
    void set_radius(float r) { _set(_radius, r); }
    float get_radius() const { return _radius; }
    // The total height, caps included; never less than twice the radius.
    void set_height(float h) { _set(_height, h); }
    float get_height() const { return _height; }
    void set_radial_segments(int n) { _set(_radial_segments, n < 3 ? 3 : n); }
    int get_radial_segments() const { return _radial_segments; }
    void set_rings(int n) { _set(_rings, n < 1 ? 1 : n); }  // latitude circles per half sphere
    int get_rings() const { return _rings; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _radial_segments = 64;
    int _rings = 8;
};

}  // namespace engine
