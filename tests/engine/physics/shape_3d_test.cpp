/*
 * Checks collision shapes through the physics space rather than by calling the shapes directly.
 * Each test builds its own space, attaches shapes to bodies, and then reads back ray hits,
 * overlaps or the place where a ball comes to rest. Surface positions along x mostly come from one
 * helper ray that travels from +x towards -x, so the expected numbers are the right-hand faces.
 * Bodies hold shapes through shared pointers, and several tests rely on an edit to the shape
 * object showing up in the space.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/capsule_shape_3d.h"
#include "engine/physics/concave_polygon_shape_3d.h"
#include "engine/physics/convex_polygon_shape_3d.h"
#include "engine/physics/cylinder_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/render/box_mesh.h"

using namespace engine;

namespace {

// A unit-ish octahedron: its tips at distance 1 on every axis.
std::shared_ptr<Shape3D> octahedron() {
    // Only the six corner points are given, with no face list. A ray along the x axis meets the
    // tip itself, so it should hit at x = 1.
    return std::make_shared<ConvexPolygonShape3D>(
        std::vector<Vector3>{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
}

// Two triangles making a 4 x 4 square in the y = 0 plane.
std::shared_ptr<ConcavePolygonShape3D> square_sheet() {
    // Each run of three points is one triangle, with no index list, so the two corners on the
    // shared diagonal appear twice.
    return std::make_shared<ConcavePolygonShape3D>(std::vector<Vector3>{
        {-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, -2}, {2, 0, 2}, {-2, 0, 2}});
}

// Casts from x = 10 to x = -10 at z = 0 and returns the x of the hit. A miss returns -100, which
// lies off the ray and so cannot be confused with a real hit. Every body in the space can be hit,
// so a test must keep unrelated bodies out of this line.
float ray_hit_x(PhysicsSpace &space, float y = 0.0f) {
    PhysicsRayQuery q;
    q.from = {10, y, 0};
    q.to = {-10, y, 0};
    PhysicsRayResult r = space.intersect_ray(q);
    return r.hit ? r.position.x : -100.0f;
}

}  // namespace

TEST(Shape3D, EveryKindIsHitWhereItsSurfaceIs) {
    struct Case {
        const char *name;
        std::shared_ptr<Shape3D> shape;
        Transform3D local;
        float surface_x;
    };
    // A quarter turn about z lays a shape's y axis along x, so the ray meets its end instead of
    // its side.
    Basis lying = Basis::from_axis_angle({0, 0, 1}, deg_to_rad(90.0f));
    // Boxes take full sizes, so a width of 3 puts the face at 1.5. The capsule's height includes
    // its round caps: height 2 lying down ends at 1.0, not at 1.3. The shifted box gives 2 + 0.5
    // and the scaled one 3 * 0.5.
    Case cases[] = {
        {"sphere", std::make_shared<SphereShape3D>(0.75f), {}, 0.75f},
        {"box", std::make_shared<BoxShape3D>(Vector3(3, 1, 1)), {}, 1.5f},
        {"cylinder", std::make_shared<CylinderShape3D>(0.4f, 2.0f), {}, 0.4f},
        // Turned onto its side, the cylinder's end faces are at +-1.
        {"lying cylinder", std::make_shared<CylinderShape3D>(0.4f, 2.0f), {lying, {}}, 1.0f},
        {"capsule", std::make_shared<CapsuleShape3D>(0.3f, 2.0f), {}, 0.3f},
        {"lying capsule", std::make_shared<CapsuleShape3D>(0.3f, 2.0f), {lying, {}}, 1.0f},
        {"hull", octahedron(), {}, 1.0f},
        {"shifted box", std::make_shared<BoxShape3D>(Vector3(1, 1, 1)),
         Transform3D::from_origin({2, 0, 0}), 2.5f},
        {"scaled box",
         std::make_shared<BoxShape3D>(Vector3(1, 1, 1)),
         {Basis::from_scale({3, 1, 1}), {}},
         1.5f},
    };
    // A new space for each case keeps an earlier, larger shape from stopping the ray first.
    for (const Case &c : cases) {
        PhysicsSpace space;
        PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
        space.body_add_shape(body, c.shape, c.local);
        EXPECT_NEAR(ray_hit_x(space), c.surface_x, 0.01f) << c.name;
    }
}

TEST(Shape3D, BodyScaleScalesItsShapes) {
    PhysicsSpace space;
    PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
    space.body_add_shape(body, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)),
                         Transform3D::from_origin({1, 0, 0}));
    // The scale arrives after the shape is attached, so it has to act on both the offset and the
    // size of a shape the body already holds.
    space.body_set_transform(body, {Basis::from_scale({2, 2, 2}), {1, 0, 0}});
    // Shape centre at 1 + 2 * 1 = 3, half size 1.
    EXPECT_NEAR(ray_hit_x(space), 4.0f, 0.01f);
    // The scale must also read back from the body's transform, not just show in its shapes.
    EXPECT_TRUE(space.body_get_transform(body).basis.is_equal_approx(Basis::from_scale({2, 2, 2})));
}

TEST(Shape3D, DisabledReplacedAndChangedShapesTakeEffect) {
    PhysicsSpace space;
    auto sphere = std::make_shared<SphereShape3D>(1.0f);
    PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
    space.body_add_shape(body, sphere);
    EXPECT_NEAR(ray_hit_x(space), 1.0f, 0.01f);
    sphere->set_radius(2.0f);  // a change of the shared shape itself
    EXPECT_NEAR(ray_hit_x(space), 2.0f, 0.01f);
    // Disabling leaves the shape in slot 0, which is why the same index still works in the calls
    // that follow.
    space.body_set_shape_disabled(body, 0, true);
    EXPECT_EQ(ray_hit_x(space), -100.0f);
    space.body_set_shape_disabled(body, 0, false);
    // The new box has its face at 6 / 2 = 3, unlike the sphere's 2, so a leftover sphere would
    // show up in the result.
    space.body_set_shape(body, 0, std::make_shared<BoxShape3D>(Vector3(6, 1, 1)));
    EXPECT_NEAR(ray_hit_x(space), 3.0f, 0.01f);
    space.body_remove_shape(body, 0);
    EXPECT_EQ(ray_hit_x(space), -100.0f);
}

TEST(Shape3D, DuplicateIsAPrivateCopy) {
    auto original = std::make_shared<BoxShape3D>(Vector3(1, 2, 3));
    // duplicate() returns the base type; the static cast holds because the copy of a box is a box.
    auto copy = std::static_pointer_cast<BoxShape3D>(original->duplicate());
    copy->set_size({4, 4, 4});
    EXPECT_EQ(original->size(), Vector3(1, 2, 3));
    EXPECT_EQ(copy->size(), Vector3(4, 4, 4));

    PhysicsSpace space;
    PhysicsBodyId a = space.create_body(PhysicsBodyMode::Static);
    space.body_add_shape(a, original);
    PhysicsBodyId b = space.create_body(PhysicsBodyMode::Static);
    // At z = 10 the copy stays clear of the ray at z = 0: even at size 8 it only reaches down to z
    // = 6. The hit at 0.5 can therefore only come from the original.
    space.body_add_shape(b, copy, Transform3D::from_origin({0, 0, 10}));
    copy->set_size({8, 8, 8});
    EXPECT_NEAR(ray_hit_x(space), 0.5f, 0.01f);
}

TEST(Shape3D, TriangleMeshCollidesFromBothSides) {
    PhysicsSpace space;
    PhysicsBodyId sheet = space.create_body(PhysicsBodyMode::Static);
    space.body_add_shape(sheet, square_sheet());
    // The two balls sit at x = -1 and x = 1, so they never meet and each lands on a different
    // triangle of the sheet.
    PhysicsBodyId above = space.create_body(PhysicsBodyMode::Rigid);
    space.body_add_shape(above, std::make_shared<SphereShape3D>(0.25f));
    space.body_set_transform(above, Transform3D::from_origin({-1, 1, 0}));
    PhysicsBodyId below = space.create_body(PhysicsBodyMode::Rigid);
    space.body_add_shape(below, std::make_shared<SphereShape3D>(0.25f));
    space.body_set_transform(below, Transform3D::from_origin({1, -1, 0}));
    space.body_set_gravity_scale(below, -1.0f);  // falls upward into the underside
    // Long enough for both balls to cover the distance and settle one radius, 0.25, from the
    // plane.
    for (int i = 0; i < 90; ++i) space.step();
    EXPECT_NEAR(space.body_get_transform(above).origin.y, 0.25f, 0.03f);
    EXPECT_NEAR(space.body_get_transform(below).origin.y, -0.25f, 0.03f);
    // Rays too, and a ray starting on the sheet's plane inside its extent is not "inside".
    PhysicsRayQuery up;
    up.from = {0.5f, -3, 0.5f};
    up.to = {0.5f, 3, 0.5f};
    // Leaves the sheet as the only target. The ray crosses it at x = z = 0.5, right on the
    // diagonal shared by the triangles, so a gap along that edge would show as a miss.
    up.exclude = {above, below};
    PhysicsRayResult r = space.intersect_ray(up);
    ASSERT_TRUE(r.hit);
    EXPECT_NEAR(r.position.y, 0.0f, 1e-4f);
    // The normal points back towards the start of the ray, which is below, whatever the winding of
    // the triangles.
    EXPECT_LT(r.normal.y, -0.99f);
    up.hit_from_inside = true;
    up.from = {0.5f, 0, 0.5f};
    r = space.intersect_ray(up);
    // A hit with a zero normal is the mark of an inside start, so both a miss and an ordinary
    // surface hit pass.
    EXPECT_FALSE(r.hit && r.normal == Vector3());
}

TEST(Shape3D, RayFromInsideEachConvexKind) {
    std::shared_ptr<Shape3D> shapes[] = {
        std::make_shared<SphereShape3D>(1.0f), std::make_shared<BoxShape3D>(Vector3(2, 2, 2)),
        std::make_shared<CylinderShape3D>(1.0f, 2.0f), std::make_shared<CapsuleShape3D>(0.9f, 3.0f),
        octahedron()};
    for (const auto &shape : shapes) {
        PhysicsSpace space;
        PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
        space.body_add_shape(body, shape);
        PhysicsRayQuery q;
        // Off centre on every axis yet inside all five shapes; for the octahedron, 0.2 + 0.1 + 0.1
        // = 0.4 is below 1.
        q.from = {0.2f, 0.1f, 0.1f};
        q.to = {0.2f, 0.1f, 10};
        q.hit_from_inside = true;
        PhysicsRayResult r = space.intersect_ray(q);
        EXPECT_TRUE(r.hit) << static_cast<int>(shape->type());
        EXPECT_EQ(r.collider, body);
        // Outside the shape the same ray is not an inside start.
        q.from = {0.2f, 0.1f, 5};
        q.to = {0.2f, 0.1f, 10};
        // The start at z = 5 is already past every shape, none of which reaches beyond z = 1, and
        // the ray leads away from them.
        EXPECT_FALSE(space.intersect_ray(q).hit) << static_cast<int>(shape->type());
    }
}

TEST(Shape3D, SeveralShapesOnOneBodyAreEachSeen) {
    PhysicsSpace space;
    PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
    space.body_add_shape(body, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)),
                         Transform3D::from_origin({-3, 0, 0}));
    space.body_add_shape(body, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)),
                         Transform3D::from_origin({3, 0, 0}));
    EXPECT_NEAR(ray_hit_x(space), 3.5f, 0.01f);
    // The area has an offset box too: several shapes against several shapes.
    PhysicsBodyId area = space.create_body(PhysicsBodyMode::Area);
    space.body_add_shape(area, std::make_shared<BoxShape3D>(Vector3(0.4f, 0.4f, 0.4f)),
                         Transform3D::from_origin({0, 0.6f, 0}));
    // Puts the area's box at y 0.4 to 0.8 over the left box, whose top is at 0.5, so they overlap
    // by 0.1.
    space.body_set_transform(area, Transform3D::from_origin({-3, 0, 0}));
    space.step();
    EXPECT_TRUE(space.area_overlaps(area, body));
    // Now the area's box lies in the gap between the two boxes. Testing against one bound around
    // the whole body would wrongly report an overlap.
    space.body_set_transform(area, Transform3D::from_origin({0, 0, 0}));
    space.step();
    EXPECT_FALSE(space.area_overlaps(area, body));
    PhysicsShapeQuery q;
    q.shape = std::make_shared<SphereShape3D>(0.6f);
    // The sphere reaches down to y = 0.3, below the right box's top at 0.5, and is far from the
    // left one. The expected index 1 follows the order in which the shapes were added.
    q.transform = Transform3D::from_origin({3, 0.9f, 0});
    auto results = space.intersect_shape(q);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].shape, 1);
}

TEST(Shape3D, TriangleMeshFromAMeshHoldsABallInsideItsWalls) {
    // A hollow box mesh, as a tube piece is: the ball inside rolls against its inner faces.
    BoxMesh box_mesh;
    box_mesh.set_size({4, 4, 4});
    Mesh indexed;
    MeshArrays quad;
    quad.vertices = {{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}, {-1, 5, 1}};
    // Four vertices and six indices should become six loose face points, three for each triangle.
    quad.indices = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(indexed.add_surface_from_arrays(PrimitiveType::Triangles, quad));
    MeshArrays line;
    line.vertices = {{0, 0, 0}, {0, 9, 0}};
    ASSERT_TRUE(indexed.add_surface_from_arrays(PrimitiveType::Lines, line));
    EXPECT_EQ(ConcavePolygonShape3D(indexed.get_faces()).faces().size(), 6u)
        << "indexed triangles expanded, lines left out";

    PhysicsSpace space;
    PhysicsBodyId tube = space.create_body(PhysicsBodyMode::Static);
    space.body_add_shape(tube, std::make_shared<ConcavePolygonShape3D>(box_mesh.get_faces()));
    PhysicsBodyId ball = space.create_body(PhysicsBodyMode::Rigid);
    space.body_add_shape(ball, std::make_shared<SphereShape3D>(0.5f));
    space.body_set_linear_velocity(ball, {6, 0, 0});
    for (int i = 0; i < 120; ++i) space.step();
    Vector3 p = space.body_get_transform(ball).origin;
    // The wall is at 2 and the radius is 0.5, so the centre should stop near 1.5. By the same sum,
    // it rests on the floor at -1.5.
    EXPECT_LT(std::abs(p.x), 1.6f);
    EXPECT_NEAR(p.y, -1.5f, 0.05f);
    // At y = 1 the ray passes above the resting ball and meets the outer face at x = 2.
    EXPECT_NEAR(ray_hit_x(space, 1.0f), 2.0f, 1e-3f);
}
