/*
 * Finds or creates the world node that serves a subtree, ties its space to the tree's physics
 * hooks while in the tree, and maps body ids back to nodes. The lookup climbs from a node's parent
 * towards the topmost ancestor and stops at the first scope that holds a world. Entering the tree
 * stores two hook ids, which leaving the tree gives back. Areas sit in a list of their own, so a
 * departing body can be taken out of them at once.
 */
#include "engine/physics/physics_world_3d.h"

#include <algorithm>

#include "engine/physics/area_3d.h"
#include "engine/physics/collision_object_3d.h"

namespace engine {

PhysicsWorld3D::PhysicsWorld3D() {
    set_name("PhysicsWorld3D");
}

// Bodies hold weak handles to their world, so one outliving it never calls into it.
PhysicsWorld3D::~PhysicsWorld3D() = default;

PhysicsWorld3D *PhysicsWorld3D::_own_world(const Node *scope) {
    // Worlds are internal children at the front; only those slots need a look.
    int internal = scope->child_count(true) - scope->child_count(false);
    // With 5 children counting internal ones and 3 without, `internal` is 2 and slots 0 and 1 are
    // checked.
    for (int i = 0; i < internal; ++i) {
        if (auto *world = dynamic_cast<PhysicsWorld3D *>(scope->child(i, true))) return world;
    }
    return nullptr;
}

PhysicsWorld3D *PhysicsWorld3D::find_for(const Node *node) {
    if (!node || !node->is_inside_tree()) return nullptr;
    // Starts at the parent, so a node that holds a world of its own is itself served by the one
    // above.
    for (Node *n = node->parent(); n; n = n->parent()) {
        if (PhysicsWorld3D *world = _own_world(n)) return world;
        if (!n->parent()) return create_for(n);
    }
    return nullptr;  // `node` is the root itself
}

PhysicsWorld3D *PhysicsWorld3D::create_for(Node *scope) {
    if (!scope) return nullptr;
    if (PhysicsWorld3D *world = _own_world(scope)) return world;
    auto *world = new PhysicsWorld3D();
    scope->add_child(world, InternalMode::FRONT);
    return world;
}

CollisionObject3D *PhysicsWorld3D::object_of(PhysicsBodyId body) const {
    auto it = _objects.find(body);
    return it == _objects.end() ? nullptr : it->second;
}

void PhysicsWorld3D::_enter_tree() {
    _hooked = tree();
    WeakRef<PhysicsWorld3D> self(this);
    _events_hook = _hooked->add_physics_events_hook([self] {
        // While the world may not process, nothing is flushed and queued events wait.
        if (PhysicsWorld3D *w = self.get(); w && w->can_process()) w->_space.flush_events();
    });
    _step_hook = _hooked->add_physics_step_hook([self](double step) {
        if (PhysicsWorld3D *w = self.get(); w && w->can_process())
            w->_space.step(static_cast<float>(step));
    });
}

void PhysicsWorld3D::_exit_tree() {
    if (!_hooked) return;
    _hooked->remove_hook(_events_hook);
    _hooked->remove_hook(_step_hook);
    _hooked = nullptr;
}

void PhysicsWorld3D::_register(PhysicsBodyId body, CollisionObject3D *object) {
    _objects[body] = object;
}

void PhysicsWorld3D::_unregister(PhysicsBodyId body, bool announce) {
    auto it = _objects.find(body);
    if (it == _objects.end()) return;
    CollisionObject3D *leaving = it->second;
    // Erased before the areas are told, so `object_of` already gives null for this body during
    // their callbacks.
    _objects.erase(it);
    // Areas holding the body hear of its exit now, while its node is still whole.
    for (Area3D *area : std::vector<Area3D *>(_areas)) {
        // The loop walks a copy because a callback may change `_areas`; an area removed by an
        // earlier callback is skipped before its pointer is used.
        if (std::find(_areas.begin(), _areas.end(), area) == _areas.end()) continue;
        area->_object_leaving(body, announce ? leaving : nullptr);
    }
}

void PhysicsWorld3D::_add_area(Area3D *area) {
    _areas.push_back(area);
}

void PhysicsWorld3D::_remove_area(Area3D *area) {
    std::erase(_areas, area);
}

}  // namespace engine
