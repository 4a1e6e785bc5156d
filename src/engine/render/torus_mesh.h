// A torus lying flat around +y between an inner and an outer radius.
#pragma once

#include "engine/render/primitive_mesh.h"

namespace engine {

class TorusMesh final : public PrimitiveMesh {
public:
    std::shared_ptr<Mesh> duplicate() const override { return std::make_shared<TorusMesh>(*this); }
    void set_inner_radius(float r) { _set(_inner_radius, r); }
    float get_inner_radius() const { return _inner_radius; }
    void set_outer_radius(float r) { _set(_outer_radius, r); }
    float get_outer_radius() const { return _outer_radius; }
    void set_rings(int n) { _set(_rings, n < 3 ? 3 : n); }                  // around the axis
    int get_rings() const { return _rings; }
    void set_ring_segments(int n) { _set(_ring_segments, n < 3 ? 3 : n); }  // around the tube
    int get_ring_segments() const { return _ring_segments; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    float _inner_radius = 0.5f;
    float _outer_radius = 1.0f;
    int _rings = 64;
    int _ring_segments = 32;
};

}  // namespace engine
