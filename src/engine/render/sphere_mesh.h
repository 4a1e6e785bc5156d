// A sphere (or an ellipsoid when the height is not twice the radius) made of rings of quads.
#pragma once

#include "engine/render/primitive_mesh.h"

namespace engine {

class SphereMesh final : public PrimitiveMesh {
public:
    std::shared_ptr<Mesh> duplicate() const override { return std::make_shared<SphereMesh>(*this); }
    void set_radius(float radius) { _set(_radius, radius); }
    float get_radius() const { return _radius; }
    void set_height(float height) { _set(_height, height); }
    float get_height() const { return _height; }
    void set_radial_segments(int n) { _set(_radial_segments, n < 3 ? 3 : n); }
    int get_radial_segments() const { return _radial_segments; }
    // Rings are the latitude circles between the poles.
    void set_rings(int n) { _set(_rings, n < 1 ? 1 : n); }
    int get_rings() const { return _rings; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    float _radius = 0.5f;
    float _height = 1.0f;
    int _radial_segments = 64;
    int _rings = 32;
};

}  // namespace engine
