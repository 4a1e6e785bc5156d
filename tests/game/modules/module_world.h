// A small course for module tests: a tree on a manual clock with a floor, a ball that reports
// its contacts, and module instances made the way the course builder makes them (instanced,
// preview flag and settings set by key, then put in the tree).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/node_3d.h"
#include "engine/core/variant.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "support/test_tree.h"

namespace velmora {
class Ball;
}

namespace velmora::test {

// A stand-in for the player's ball with the members the modules read, which counts the momentum
// protection asked of it.
class ProbeBall final : public engine::RigidBody3D {
public:
    bool _finishing = false;
    bool _awaiting_retry = false;
    double protected_for = 0.0;
    int protections = 0;

    ProbeBall();
    const char *class_name() const override { return "ProbeBall"; }

protected:
    // Like the real ball, it runs a physics update of its own that holders switch off.
    void _ready() override { set_physics_process(true); }
};

class ModuleWorld {
public:
    ModuleWorld();

    TestTree &tree() { return _tree; }
    engine::Node3D *course() const { return _course; }
    // A floor whose top lies at y = `top` (none until asked for).
    engine::StaticBody3D *add_floor(float top = 0.0f, float half = 40.0f);
    // The player's own ball.
    Ball *add_ball(const engine::Vector3 &at, float mass = 1.0f);
    // A stand-in that records the momentum protection the modules ask for.
    ProbeBall *add_probe_ball(const engine::Vector3 &at, float mass = 1.0f);
    // The packaged scene at `path`, with the builder's order of set-up; added to the course.
    engine::Node3D *add_module(const std::string &path, bool preview = false,
                               const std::map<std::string, engine::Variant> &settings = {},
                               const engine::Transform3D &at = {});
    // The same instance, not yet in the tree.
    static engine::Node3D *instance_module(const std::string &path, bool preview,
                                           const std::map<std::string, engine::Variant> &settings);

    void step(int frames = 1);
    void advance(double seconds) { _tree.advance(seconds); }

private:
    TestTree _tree;
    engine::Node3D *_course = nullptr;
};

}  // namespace velmora::test
