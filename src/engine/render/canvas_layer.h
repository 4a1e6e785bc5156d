// A separate canvas drawn in the order of its layer number, whatever its place in the tree: a
// layer nested under another layer's items still draws by its own number. Items under a layer
// take its transform and are hit-tested in its order (the highest layer first).
#pragma once

#include "engine/core/node.h"
#include "engine/math/transform_2d.h"

namespace engine {

class CanvasLayer : public Node {
public:
    Signal<> visibility_changed;

    const char *class_name() const override { return "CanvasLayer"; }

    void set_layer(int layer) { _layer = layer; }
    int layer() const { return _layer; }
    // A hidden layer hides every item under it.
    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    void set_offset(const Vector2 &offset) { _transform.origin = offset; }
    Vector2 offset() const { return _transform.origin; }
    void set_transform(const Transform2D &transform) { _transform = transform; }
    const Transform2D &transform() const { return _transform; }

private:
    int _layer = 1;
    bool _visible = true;
    Transform2D _transform;
};

}  // namespace engine
