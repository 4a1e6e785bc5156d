// A trigger volume: reports the bodies (and monitorable areas) in its mask that come to overlap
// it and leave it. Entries and exits found by a solver step are announced at the start of the
// next physics step of the tree, before any node's physics callback, never inside the step. A
// body whose node leaves the tree is announced as exited right then, while it is still whole.
//
// Turning monitoring off announces the exit of everything inside at the next physics step;
// turning it back on announces whatever is inside after the following solver step, so a body
// resting there is seen again without leaving first. Rays that include areas hit an area
// whatever its monitoring.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/collision_object_3d.h"

namespace engine {

class Area3D : public CollisionObject3D {
public:
    Signal<Node3D *> body_entered;
    Signal<Node3D *> body_exited;
    Signal<Area3D *> area_entered;
    Signal<Area3D *> area_exited;

    Area3D() : CollisionObject3D(PhysicsBodyMode::Area) {}
    ~Area3D() override;

    void set_monitoring(bool monitoring);
    bool is_monitoring() const { return _monitoring; }
    // Whether monitoring areas see this one.
    void set_monitorable(bool monitorable);
    bool is_monitorable() const { return _monitorable; }

    // As announced so far, in order of entry.
    std::vector<Node3D *> get_overlapping_bodies() const;
    std::vector<Area3D *> get_overlapping_areas() const;
    bool has_overlapping_bodies() const;
    bool has_overlapping_areas() const;
    bool overlaps_body(const Node *body) const;
    bool overlaps_area(const Node *area) const;

    const char *class_name() const override { return "Area3D"; }

protected:
    void _body_created(PhysicsSpace &space, PhysicsBodyId body) override;
    void _body_freeing(PhysicsSpace &space, PhysicsBodyId body) override;

private:
    friend class PhysicsWorld3D;

    struct Inside {
        PhysicsBodyId body = 0;
        WeakRef<CollisionObject3D> object;
        bool is_area = false;
    };

    void _on_event(const PhysicsAreaEvent &event);
    // `object` is null when the leaving node must not be announced.
    void _object_leaving(PhysicsBodyId body, CollisionObject3D *object);
    void _announce_exit(const Inside &entry, CollisionObject3D *object);

    bool _monitoring = true;
    bool _monitorable = true;
    std::vector<Inside> _inside;
};

}  // namespace engine
