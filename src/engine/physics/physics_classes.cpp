// The physics area's nodes and shapes in the class registry.
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/capsule_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/concave_polygon_shape_3d.h"
#include "engine/physics/convex_polygon_shape_3d.h"
#include "engine/physics/cylinder_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"
#include "engine/resource/stored_arrays.h"

namespace engine {

// Registers each class with the base it derives from, and no base named here comes after a class
// built on it. Properties shared by several classes are listed once, at their base. The strings
// are the registered names, so renaming a C++ accessor leaves them alone.
void register_physics_classes(ClassDB &db) {
    // Assigning through the registry goes through set_shape and set_disabled, so the collision
    // object is told just as by a direct call. The trailing false equals the initial value of
    // `_disabled`.
    db.register_class<CollisionShape3D, Node3D>("CollisionShape3D")
        .property("shape", &CollisionShape3D::shape, &CollisionShape3D::set_shape)
        .property("disabled", &CollisionShape3D::is_disabled, &CollisionShape3D::set_disabled,
                  false);
    // Both 1s match the layer and mask a body starts with in the physics space, so the layer
    // filter lets two untouched objects meet.
    db.register_class<CollisionObject3D, Node3D>("CollisionObject3D")
        .property("collision_layer", &CollisionObject3D::collision_layer,
                  &CollisionObject3D::set_collision_layer, 1)
        .property("collision_mask", &CollisionObject3D::collision_mask,
                  &CollisionObject3D::set_collision_mask, 1);
    // 1.0 and 0.0 repeat the initial values of `_friction` and `_bounce` in the node; whoever
    // changes one place must change the other.
    db.register_class<PhysicsBody3D, CollisionObject3D>("PhysicsBody3D")
        .property("friction", &PhysicsBody3D::friction, &PhysicsBody3D::set_friction, 1.0)
        .property("bounce", &PhysicsBody3D::bounce, &PhysicsBody3D::set_bounce, 0.0);
    db.register_class<StaticBody3D, PhysicsBody3D>("StaticBody3D");
    db.register_class<AnimatableBody3D, StaticBody3D>("AnimatableBody3D")
        .property("sync_to_physics", &AnimatableBody3D::is_sync_to_physics_enabled,
                  &AnimatableBody3D::set_sync_to_physics, true);
    db.register_class<RigidBody3D, PhysicsBody3D>("RigidBody3D")
        .property("mass", &RigidBody3D::mass, &RigidBody3D::set_mass, 1.0)
        .property("gravity_scale", &RigidBody3D::gravity_scale, &RigidBody3D::set_gravity_scale,
                  1.0)
        .property("linear_damp", &RigidBody3D::linear_damp, &RigidBody3D::set_linear_damp)
        .property("angular_damp", &RigidBody3D::angular_damp, &RigidBody3D::set_angular_damp)
        .property("freeze", &RigidBody3D::is_freeze_enabled, &RigidBody3D::set_freeze_enabled,
                  false)
        .property("freeze_mode", &RigidBody3D::freeze_mode, &RigidBody3D::set_freeze_mode)
        .property("linear_velocity", &RigidBody3D::linear_velocity,
                  &RigidBody3D::set_linear_velocity)
        .property("angular_velocity", &RigidBody3D::angular_velocity,
                  &RigidBody3D::set_angular_velocity)
        .property("can_sleep", &RigidBody3D::can_sleep, &RigidBody3D::set_can_sleep, true)
        .property("continuous_cd", &RigidBody3D::is_using_continuous_collision_detection,
                  &RigidBody3D::set_use_continuous_collision_detection, false)
        .property("custom_integrator", &RigidBody3D::is_using_custom_integrator,
                  &RigidBody3D::set_use_custom_integrator, false)
        .property("max_contacts_reported", &RigidBody3D::max_contacts_reported,
                  &RigidBody3D::set_max_contacts_reported, 0);
    // Derives from CollisionObject3D rather than PhysicsBody3D, so an area has a layer and a mask
    // but no friction or bounce.
    db.register_class<Area3D, CollisionObject3D>("Area3D")
        .property("monitoring", &Area3D::is_monitoring, &Area3D::set_monitoring, true)
        .property("monitorable", &Area3D::is_monitorable, &Area3D::set_monitorable, true)
        .signal("body_entered", &Area3D::body_entered)
        .signal("body_exited", &Area3D::body_exited)
        .signal("area_entered", &Area3D::area_entered)
        .signal("area_exited", &Area3D::area_exited);
    // Has neither a base nor properties here; the concrete shapes below name it as their base.
    db.register_class<Shape3D>("Shape3D");
    db.register_class<SphereShape3D, Shape3D>("SphereShape3D")
        .property("radius", &SphereShape3D::radius, &SphereShape3D::set_radius, 0.5);
    db.register_class<BoxShape3D, Shape3D>("BoxShape3D")
        .property("size", &BoxShape3D::size, &BoxShape3D::set_size, Vector3(1, 1, 1));
    db.register_class<CylinderShape3D, Shape3D>("CylinderShape3D")
        .property("radius", &CylinderShape3D::radius, &CylinderShape3D::set_radius, 0.5)
        .property("height", &CylinderShape3D::height, &CylinderShape3D::set_height, 2.0);
    db.register_class<CapsuleShape3D, Shape3D>("CapsuleShape3D")
        .property("radius", &CapsuleShape3D::radius, &CapsuleShape3D::set_radius, 0.5)
        .property("height", &CapsuleShape3D::height, &CapsuleShape3D::set_height, 2.0);
    // The points travel as one Variant, so both directions need a conversion, which is why lambdas
    // stand here in place of member pointers.
    db.register_class<ConvexPolygonShape3D, Shape3D>("ConvexPolygonShape3D")
        .property(
            "points", [](const ConvexPolygonShape3D &s) { return vector3s(s.points()); },
            [](ConvexPolygonShape3D &s, const Variant &v) {
                std::vector<Vector3> points;
                // Reading into a local list first means that a value which cannot be read leaves
                // the shape's points as they were; a good one goes through set_points, which calls
                // _changed.
                if (read_vector3s(v, points)) s.set_points(std::move(points));
            });
    db.register_class<ConcavePolygonShape3D, Shape3D>("ConcavePolygonShape3D")
        .property(
            "faces", [](const ConcavePolygonShape3D &s) { return vector3s(s.faces()); },
            [](ConcavePolygonShape3D &s, const Variant &v) {
                std::vector<Vector3> faces;
                // Same rule as for the convex points: after a failed read the old faces stay and
                // no change is signalled.
                if (read_vector3s(v, faces)) s.set_faces(std::move(faces));
            });
}

}  // namespace engine
