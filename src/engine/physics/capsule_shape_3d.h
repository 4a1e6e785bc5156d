// A capsule along the shape's y axis, centred on its origin; `height` includes both caps.
#pragma once

#include <memory>

#include "engine/physics/shape_3d.h"

namespace engine {

class CapsuleShape3D final : public Shape3D {
public:
    explicit CapsuleShape3D(float radius = 0.5f, float height = 2.0f)
        : Shape3D(Type::Capsule), _radius(radius), _height(height) {}

    void set_radius(float radius) {
        if (radius == _radius) return;
        _radius = radius;
        _changed();
    }
    float radius() const { return _radius; }
    // A height below the two caps together makes the capsule a sphere of its radius.
    void set_height(float height) {
        if (height == _height) return;
        _height = height;
        _changed();
    }
    float height() const { return _height; }
    std::shared_ptr<Shape3D> duplicate() const override {
        return std::make_shared<CapsuleShape3D>(*this);
    }

private:
    float _radius;
    float _height;
};

}  // namespace engine
