// A body that never moves by itself: course geometry, walls, the stone of a portal. Moving the
// node places the body at once.
#pragma once

#include "engine/physics/physics_body_3d.h"

namespace engine {

class StaticBody3D : public PhysicsBody3D {
public:
    StaticBody3D() : PhysicsBody3D(PhysicsBodyMode::Static) {}

    const char *class_name() const override { return "StaticBody3D"; }

protected:
    explicit StaticBody3D(PhysicsBodyMode mode) : PhysicsBody3D(mode) {}
};

}  // namespace engine
