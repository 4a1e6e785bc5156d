// The physics of one 3D world in the tree: a PhysicsSpace stepped by the tree's fixed physics
// step, serving every collision object below the world's parent. The root gets one when the
// first body enters; a node that shows a world of its own (an editor viewport) gives itself one
// with `create_for` before its bodies enter.
//
// In each physics step of the tree the world delivers the area events of the last solver step
// at its start (before any node's physics callback) and runs the solver at its end (after the
// deferred flush). It pauses with the tree, following its own process mode.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_space.h"

namespace engine {

class Area3D;
class CollisionObject3D;

class PhysicsWorld3D final : public Node {
public:
    PhysicsWorld3D();
    ~PhysicsWorld3D() override;

    PhysicsSpace &space() { return _space; }
    const PhysicsSpace &space() const { return _space; }

    // The world serving `node`: the nearest ancestor's own world, else the topmost ancestor's,
    // made on first use. Null outside a tree.
    static PhysicsWorld3D *find_for(const Node *node);
    // Gives `scope` a world of its own for the bodies below it, or returns the one it has.
    static PhysicsWorld3D *create_for(Node *scope);

    // The collision object node of a body of this world (query results, contacts, area
    // events name bodies); null for an unknown or freed body.
    CollisionObject3D *object_of(PhysicsBodyId body) const;

    const char *class_name() const override { return "PhysicsWorld3D"; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    friend class CollisionObject3D;
    friend class Area3D;

    static PhysicsWorld3D *_own_world(const Node *scope);
    void _register(PhysicsBodyId body, CollisionObject3D *object);
    // Called while `body`'s node is leaving the tree, before the body is freed; areas holding
    // it announce its exit now when `announce`, else drop it quietly.
    void _unregister(PhysicsBodyId body, bool announce);
    void _add_area(Area3D *area);
    void _remove_area(Area3D *area);

    PhysicsSpace _space;
    std::unordered_map<PhysicsBodyId, CollisionObject3D *> _objects;
    std::vector<Area3D *> _areas;
    SceneTree *_hooked = nullptr;
    SceneTree::HookId _events_hook = 0;
    SceneTree::HookId _step_hook = 0;
};

}  // namespace engine
