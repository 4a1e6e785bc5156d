// A flat disc (or a ring, with an inner radius) in the x-z plane facing +y.
#pragma once

#include "engine/render/primitive_mesh.h"

namespace engine {

class DiscMesh final : public PrimitiveMesh {
public:
    std::shared_ptr<Mesh> duplicate() const override { return std::make_shared<DiscMesh>(*this); }
    void set_radius(float r) { _set(_radius, r); }
    float get_radius() const { return _radius; }
    void set_inner_radius(float r) { _set(_inner_radius, r < 0 ? 0.0f : r); }
    float get_inner_radius() const { return _inner_radius; }
    void set_segments(int n) { _set(_segments, n < 3 ? 3 : n); }
    int get_segments() const { return _segments; }
    void set_double_sided(bool on) { _set(_double_sided, on); }
    bool get_double_sided() const { return _double_sided; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    float _radius = 0.5f;
    float _inner_radius = 0.0f;
    int _segments = 64;
    bool _double_sided = false;
};

}  // namespace engine
