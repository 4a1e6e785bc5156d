// A sphere about the shape's origin.
#pragma once

#include <memory>

#include "engine/physics/shape_3d.h"

namespace engine {

// Holds one radius and, through the base's counters, tells users of the shape when it changes.
class SphereShape3D final : public Shape3D {
public:
    explicit SphereShape3D(float radius = 0.5f) : Shape3D(Type::Sphere), _radius(radius) {}

    void set_radius(float radius) {
        // Setting the same radius again bumps no counter, so users do not rebuild for nothing.
        if (radius == _radius) return;
        _radius = radius;
        _changed();
    }
    float radius() const { return _radius; }
    std::shared_ptr<Shape3D> duplicate() const override {
        return std::make_shared<SphereShape3D>(*this);
    }

private:
    float _radius;
};

}  // namespace engine
