// One mesh drawn many times, each instance with its own transform and colour, in as few draw
// calls as the materials allow.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/math/color.h"
#include "engine/math/transform_3d.h"
#include "engine/render/mesh.h"

namespace engine {

class MultiMesh {
public:
    void set_mesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
    const std::shared_ptr<Mesh> &get_mesh() const { return _mesh; }

    // Resizing keeps the first transforms and colours; new instances start at identity, white.
    void set_instance_count(int count);
    int get_instance_count() const { return static_cast<int>(_transforms.size()); }
    void set_instance_transform(int index, const Transform3D &transform);
    Transform3D get_instance_transform(int index) const;
    void set_instance_color(int index, const Color &color);
    Color get_instance_color(int index) const;
    // Only this many instances are drawn (all of them when negative).
    void set_visible_instance_count(int count) { _visible = count; }
    int visible_instance_count() const;

    // The union of the mesh's bounds placed at every visible instance.
    AABB get_aabb() const;

private:
    std::shared_ptr<Mesh> _mesh;
    std::vector<Transform3D> _transforms;
    std::vector<Color> _colors;
    int _visible = -1;
};

}  // namespace engine
