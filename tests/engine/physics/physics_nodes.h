// Builders for the physics node tests: bodies with one shape, and a ball that records what its
// force integration sees.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/sphere_shape_3d.h"

namespace velmora::test {

class TestBall : public engine::RigidBody3D {
public:
    std::function<void(engine::PhysicsDirectBodyState3D &)> on_integrate;

protected:
    void _integrate_forces(engine::PhysicsDirectBodyState3D &state) override {
        if (on_integrate) on_integrate(state);
    }
};

// A body of kind T under `parent` at `at`, with one shape as its child.
template <class T>
T *add_body(engine::Node *parent, std::shared_ptr<engine::Shape3D> shape,
            const engine::Transform3D &at, const char *name = nullptr) {
    auto *body = new T();
    if (name) body->set_name(name);
    body->set_transform(at);
    body->add_child(new engine::CollisionShape3D(std::move(shape)));
    parent->add_child(body);
    return body;
}

inline std::shared_ptr<engine::BoxShape3D> box(engine::Vector3 size) {
    return std::make_shared<engine::BoxShape3D>(size);
}

inline TestBall *add_ball(engine::Node *parent, engine::Vector3 at, float radius = 0.5f) {
    auto *ball = new TestBall();
    ball->set_name("Ball");
    ball->set_position(at);
    ball->set_max_contacts_reported(4);
    ball->add_child(
        new engine::CollisionShape3D(std::make_shared<engine::SphereShape3D>(radius)));
    parent->add_child(ball);
    return ball;
}

}  // namespace velmora::test
