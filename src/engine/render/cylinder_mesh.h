// An upright cylinder centred on the origin; a top or bottom radius of 0 makes a cone.
#pragma once

#include "engine/render/primitive_mesh.h"

namespace engine {

class CylinderMesh final : public PrimitiveMesh {
public:
    std::shared_ptr<Mesh> duplicate() const override {
        return std::make_shared<CylinderMesh>(*this);
    }
    // Negative radii become 0, and _build leaves out the cap of an end whose radius is 0, so a
    // cone has no disc at its tip even with the cap switched on.
    void set_top_radius(float r) { _set(_top_radius, r < 0 ? 0.0f : r); }
    float get_top_radius() const { return _top_radius; }
    void set_bottom_radius(float r) { _set(_bottom_radius, r < 0 ? 0.0f : r); }
    float get_bottom_radius() const { return _bottom_radius; }
    void set_height(float h) { _set(_height, h); }
    float get_height() const { return _height; }
    // Three is the fewest sides that still enclose a volume.
    void set_radial_segments(int n) { _set(_radial_segments, n < 3 ? 3 : n); }
    int get_radial_segments() const { return _radial_segments; }
    // _build makes one band more than this and one row more than bands: the default 4 gives 5
    // bands and 6 rows, while 0 leaves just the top and bottom edges.
    void set_rings(int n) { _set(_rings, n < 0 ? 0 : n); }  // extra rows along the height
    int get_rings() const { return _rings; }
    void set_cap_top(bool on) { _set(_cap_top, on); }
    bool get_cap_top() const { return _cap_top; }
    void set_cap_bottom(bool on) { _set(_cap_bottom, on); }
    bool get_cap_bottom() const { return _cap_bottom; }

protected:
    void _build(MeshArrays &arrays) const override;

private:
    float _top_radius = 0.5f;
    float _bottom_radius = 0.5f;
    float _height = 2.0f;
    int _radial_segments = 64;
    int _rings = 4;
    bool _cap_top = true;
    bool _cap_bottom = true;
};

}  // namespace engine
