/*
 * Checks 3D transforms, a basis plus an origin, and the axis-aligned boxes they move. Most checks
 * compare a combined operation with the same work done in separate steps, such as composing
 * against applying two transforms in turn, or inverting against a round trip. Tolerances absorb
 * float rounding.
 */
#include "engine/math/transform_3d.h"

#include <gtest/gtest.h>

using engine::AABB;
using engine::Basis;
using engine::deg_to_rad;
using engine::Transform3D;
using engine::Vector3;

namespace {

// Rotation about three axes with uneven scale, so a shortcut that holds only for orthonormal bases
// gives wrong results here.
Transform3D sample_transform() {
    Basis b = Basis::from_euler({deg_to_rad(20.0f), deg_to_rad(-35.0f), deg_to_rad(50.0f)});
    return {b * Basis::from_scale({2, 0.5f, 3}), {4, -1, 7}};
}

}  // namespace

TEST(Transform3D, ComposeAppliesTheRightOperandFirst) {
    Transform3D parent(Basis::from_axis_angle({0, 1, 0}, deg_to_rad(90.0f)), {10, 0, 0});
    Transform3D child = Transform3D::from_origin({1, 0, 0});
    // The child's offset is turned by the parent (x -> -z), then moved by the parent's origin.
    EXPECT_TRUE((parent * child).origin.is_equal_approx({10, 0, -1}));
    Vector3 p(0.5f, 2, -3);
    EXPECT_TRUE((parent * child).xform(p).is_equal_approx(parent.xform(child.xform(p))));
}

TEST(Transform3D, AffineInverseUndoesScaleAndShear) {
    Transform3D t = sample_transform();
    // The y axis is no longer perpendicular to the others, so neither a transpose nor a per-axis
    // rescale would invert this basis.
    t.basis.y += Vector3(0.4f, 0, 0.2f);  // shear
    Transform3D inv = t.affine_inverse();
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(-5, 0.25f, 9)}) {
        EXPECT_TRUE(inv.xform(t.xform(p)).is_equal_approx(p, 1e-4f));
        EXPECT_TRUE(t.xform(inv.xform(p)).is_equal_approx(p, 1e-4f));
    }
    EXPECT_TRUE((t * inv).is_equal_approx(Transform3D(), 1e-5f));
}

TEST(Transform3D, VectorsIgnoreTheOrigin) {
    Transform3D t = sample_transform();
    Vector3 v(1, 0, 0);
    EXPECT_TRUE(t.basis_xform(v).is_equal_approx(t.xform(v) - t.origin, 1e-5f));
}

TEST(Transform3D, LookingAtFacesTheTargetKeepingTheOrigin) {
    // The target lies straight down -z, the default forward direction, so no turn is needed.
    Transform3D t = Transform3D::from_origin({1, 2, 3}).looking_at({1, 2, -7});
    EXPECT_TRUE(t.origin.is_equal_approx({1, 2, 3}));
    EXPECT_TRUE(t.basis.is_equal_approx(Basis()));
    // (3, 0, 4) has length 5, which makes the unit direction (0.6, 0, 0.8).
    Transform3D u = Transform3D::looking_at_from({0, 0, 0}, {3, 0, 4});
    EXPECT_TRUE((-u.basis.z).is_equal_approx({0.6f, 0, 0.8f}));
}

TEST(Transform3D, BoxTransformHoldsTheEightTransformedCorners) {
    // A box is a corner and a size, so this one spans (-1, -2, -3) to (1, 2, 3).
    AABB box({-1, -2, -3}, {2, 4, 6});
    Transform3D t(Basis::from_axis_angle({0, 0, 1}, deg_to_rad(90.0f)), {5, 0, 0});
    AABB moved = t.xform(box);
    // Turned a quarter about z: x extent becomes y extent and the other way round.
    EXPECT_TRUE(moved.is_equal_approx(AABB({3, -1, -3}, {4, 2, 6})));
    Transform3D s = sample_transform();
    AABB general = s.xform(box);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(general.grow(1e-4f).has_point(s.xform(box.get_endpoint(i)))) << i;
    }
}

TEST(AABB, GrowsByPointsFromAnEmptyStart) {
    AABB box;
    EXPECT_TRUE(box.is_zero_size());
    // Starts from a single point, because a default box would keep its own position inside the
    // result.
    box = AABB({1, 1, 1}, {});
    box.expand_to({3, 0, 2});
    box.expand_to({2, 5, -1});
    EXPECT_EQ(box, AABB({1, 0, -1}, {2, 5, 3}));
    EXPECT_FALSE(box.is_zero_size());
    EXPECT_TRUE(box.has_volume());
    EXPECT_FALSE(AABB({0, 0, 0}, {1, 0, 1}).has_volume());
}
