// Base of the meshes built in code from a few parameters: one surface, rebuilt lazily after a
// parameter changes, with the material set on the primitive.
#pragma once

#include "engine/render/mesh.h"

namespace engine {

class PrimitiveMesh : public Mesh {
public:
    void set_material(std::shared_ptr<Material> material);
    std::shared_ptr<Material> get_material() const { return _material; }

protected:
    PrimitiveMesh() { _mark_dirty(); }
    virtual void _build(MeshArrays &arrays) const = 0;

    // One ring of a surface of revolution about +y: its radius, height, outward and upward normal
    // parts and its v texture coordinate.
    struct LatheRow {
        float radius, y, normal_out, normal_up, v;
    };
    // Stitches consecutive rows (given top to bottom) into quads, counter-clockwise seen from
    // outside; the seam column is duplicated so u runs 0..1.
    static void _append_lathe(MeshArrays &arrays, const std::vector<LatheRow> &rows, int segments);
    // A flat ring or fan at height y facing up (or down), from inner to outer radius.
    static void _append_disc(MeshArrays &arrays, float y, float inner, float outer, int segments,
                             bool up);
    // Setters call this: stores a value and rebuilds only when it changed.
    template <typename T>
    void _set(T &field, const T &value) {
        if (field == value) return;
        field = value;
        _mark_dirty();
    }

private:
    void _regenerate() final;
    std::shared_ptr<Material> _material;
};

}  // namespace engine
