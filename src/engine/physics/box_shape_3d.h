// A box centred on the shape's origin, given by its full size along each axis.
#pragma once

#include <memory>

#include "engine/math/vector3.h"
#include "engine/physics/shape_3d.h"

namespace engine {

class BoxShape3D final : public Shape3D {
public:
    explicit BoxShape3D(const Vector3 &size = {1, 1, 1}) : Shape3D(Type::Box), _size(size) {}

    void set_size(const Vector3 &size) {
        if (size == _size) return;
        _size = size;
        _changed();
    }
    const Vector3 &size() const { return _size; }
    std::shared_ptr<Shape3D> duplicate() const override {
        return std::make_shared<BoxShape3D>(*this);
    }

private:
    Vector3 _size;
};

}  // namespace engine
