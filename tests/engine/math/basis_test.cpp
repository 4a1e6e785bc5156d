/*
 * Checks the 3x3 Basis: Euler angles, orthonormalizing, scale, inverse, turns about axes, view
 * directions and quaternions. The constructor takes the columns x, y and z, which are the images
 * of the three axes, and xform applies the basis to a vector. Angles are written in degrees and
 * turned into radians by a helper, while near compares vectors within a tolerance and prints both
 * on failure. Where different angles or quaternions can describe the same turn, the tests compare
 * the resulting bases instead.
 */
#include "engine/math/basis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using engine::Basis;
using engine::deg_to_rad;
using engine::Vector3;

namespace {

// Converts each component, so the tables below can stay in degrees; from_euler expects radians.
Vector3 radians(Vector3 degrees) {
    return {deg_to_rad(degrees.x), deg_to_rad(degrees.y), deg_to_rad(degrees.z)};
}

::testing::AssertionResult near(const Vector3 &a, const Vector3 &b, float tolerance = 1e-4f) {
    // The default tolerance of 1e-4 suits unit-sized vectors. Comparisons in degrees pass a wider
    // one.
    if (a.is_equal_approx(b, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace

TEST(Basis, EulerAnglesTurnAboutZThenXThenY) {
    // Rz first leaves y alone, Rx(90) takes y to z, then Ry(90) takes z to x. Any other order
    // lands elsewhere.
    Basis b = Basis::from_euler(radians({90, 90, 0}));
    EXPECT_TRUE(near(b.xform({0, 1, 0}), {1, 0, 0}));
    // Rz(90) takes x to y first, then Rx(90) takes y to z, then Ry(-90) takes z to -x.
    Basis c = Basis::from_euler(radians({90, -90, 90}));
    EXPECT_TRUE(near(c.xform({1, 0, 0}), {-1, 0, 0}));
    // Each elementary turn is counter-clockwise seen from the positive end of its axis.
    EXPECT_TRUE(near(Basis::from_euler(radians({0, 90, 0})).xform({1, 0, 0}), {0, 0, -1}));
    EXPECT_TRUE(near(Basis::from_euler(radians({90, 0, 0})).xform({0, 1, 0}), {0, 0, 1}));
    EXPECT_TRUE(near(Basis::from_euler(radians({0, 0, 90})).xform({1, 0, 0}), {0, 1, 0}));
}

TEST(Basis, EulerYxzRoundTripsOnATableOfAngles) {
    for (Vector3 degrees : std::initializer_list<Vector3>{{0, 0, 0},
                                                          {30, 45, 60},
                                                          {-30, -45, -60},
                                                          {89, 170, -170},
                                                          {-89.5f, -179, 179},
                                                          {45, -135, 10},
                                                          {10, 180, 0},
                                                          {0, 0, 179.9f},
                                                          {-0.0001f, 0.0001f, 12.3456f},
                                                          {60, 0, 0},
                                                          {0, 90, 0}}) {
        // The angles are taken from the basis alone, so they may be another description of the
        // same turn.
        Vector3 back = Basis::from_euler(radians(degrees)).get_euler();
        Vector3 back_degrees(engine::rad_to_deg(back.x), engine::rad_to_deg(back.y),
                             engine::rad_to_deg(back.z));
        // 180 and -180 are the same turn; compare the bases for that case as well.
        EXPECT_TRUE(
            Basis::from_euler(back).is_equal_approx(Basis::from_euler(radians(degrees)), 1e-5f))
            << degrees.x << " " << degrees.y << " " << degrees.z;
        // Near half a turn the sign may flip, and 180 against -180 would look like an error of 360
        // degrees. Only {10, 180, 0} and {0, 0, 179.9} skip this direct comparison.
        if (std::fabs(degrees.y) < 179.5f && std::fabs(degrees.z) < 179.5f) {
            EXPECT_TRUE(near(back_degrees, degrees, 2e-3f))
                << degrees.x << " " << degrees.y << " " << degrees.z;
        }
    }
}

TEST(Basis, EulerAtStraightUpOrDownPutsTheWholeTurnInY) {
    for (Vector3 degrees : std::initializer_list<Vector3>{
             {90, 30, 0}, {90, 30, 40}, {-90, -45, 20}, {-90, 120, -60}, {90, 0, 90}}) {
        Basis b = Basis::from_euler(radians(degrees));
        Vector3 e = b.get_euler();
        // With x at 90 or -90 degrees, the y and z turns share one axis and only their combination
        // can be recovered. {90, 30, 40} comes back as {90, -10, 0}, since the z turn counts
        // backwards when looking up, and {-90, -45, 20} as {-90, -25, 0}. The comparison is exact
        // because z is set to zero, not computed.
        EXPECT_EQ(e.z, 0.0f) << degrees.x << " " << degrees.y << " " << degrees.z;
        EXPECT_NEAR(engine::rad_to_deg(e.x), degrees.x, 1e-3);
        // The original y and z cannot come back separately, so the check is that the new angles
        // rebuild the same basis.
        EXPECT_TRUE(Basis::from_euler(e).is_equal_approx(b, 1e-5f))
            << degrees.x << " " << degrees.y << " " << degrees.z;
    }
}

TEST(Basis, EulerMatchesTheClosedFormInTheOrdinaryCase) {
    Basis b = Basis::from_euler(radians({20, -70, 35}));
    Vector3 e = b.get_euler();
    // For this turn order, row 1 of the z column is -sin(x). The other two angles come from pairs
    // that share the factor cos(x), which cancels in atan2 while x stays strictly between -90 and
    // 90 degrees. At either limit both members of each pair are zero, which is why that case needs
    // its own handling.
    EXPECT_NEAR(e.x, std::asin(-b.at(1, 2)), 1e-6);
    EXPECT_NEAR(e.y, std::atan2(b.at(0, 2), b.at(2, 2)), 1e-6);
    EXPECT_NEAR(e.z, std::atan2(b.at(1, 0), b.at(1, 1)), 1e-6);
}

TEST(Basis, GramSchmidtKeepsXThenTheXyPlane) {
    // Sheared and scaled: x must keep its direction, y must stay in the plane of x and y.
    Basis sheared({2, 0, 0}, {1, 3, 0}, {1, 1, 0.5f});
    // Taking the x part out of (1, 3, 0) leaves (0, 3, 0), and taking the x and y parts out of (1,
    // 1, 0.5) leaves (0, 0, 0.5). Normalizing gives the identity, so the result depends on the
    // columns being handled in the order x, y, z.
    Basis o = sheared.orthonormalized();
    EXPECT_TRUE(near(o.x, {1, 0, 0}));
    EXPECT_TRUE(near(o.y, {0, 1, 0}));
    EXPECT_TRUE(near(o.z, {0, 0, 1}));

    Basis rotated_skewed = Basis::from_euler(radians({10, 20, 30})) *
                           Basis({1.5f, 0.2f, 0}, {0.3f, 0.8f, 0.1f}, {0, 0.4f, 2});
    Basis r = rotated_skewed.orthonormalized();
    EXPECT_TRUE(r.is_orthonormal());
    EXPECT_TRUE(near(r.x, rotated_skewed.x.normalized()));
    // The cross product is the normal of the old xy plane, so a zero dot product means that the
    // new y still lies in that plane. The next check makes sure it was not flipped to the other
    // side.
    EXPECT_NEAR(r.y.dot(rotated_skewed.x.cross(rotated_skewed.y)), 0.0f, 1e-5f);
    EXPECT_GT(r.y.dot(rotated_skewed.y), 0.0f);
    EXPECT_NEAR(r.determinant(), 1.0f, 1e-5f);

    // A mirrored basis stays mirrored.
    EXPECT_NEAR(Basis::from_scale({-2, 1, 1}).orthonormalized().determinant(), -1.0f, 1e-6f);
}

TEST(Basis, ScaleIsColumnLengthsNegatedWhenMirrored) {
    Basis r = Basis::from_euler(radians({15, 25, 35}));
    EXPECT_TRUE(near((r * Basis::from_scale({2, 3, 4})).get_scale(), {2, 3, 4}));
    // The columns cannot tell which axis was mirrored, so a negative determinant negates all three
    // lengths. Here it is 2 * -3 * 4 = -24, and {2, -3, 4} comes back as {-2, -3, -4}; the
    // original signs are lost.
    EXPECT_TRUE(near((r * Basis::from_scale({2, -3, 4})).get_scale(), {-2, -3, -4}));
    // The plain lengths carry no sign, so mirroring does not show in them.
    EXPECT_TRUE(near((r * Basis::from_scale({2, -3, 4})).column_lengths(), {2, 3, 4}));
}

TEST(Basis, InverseAndDeterminant) {
    Basis m = Basis::from_euler(radians({15, 25, 35})) * Basis({2, 0.5f, 0}, {0, 3, 1}, {1, 0, 4});
    EXPECT_TRUE((m * m.inverse()).is_equal_approx(Basis(), 1e-5f));
    // Checked from both sides because matrix products depend on their order.
    EXPECT_TRUE((m.inverse() * m).is_equal_approx(Basis(), 1e-5f));
    EXPECT_NEAR(Basis::from_scale({2, 3, 4}).determinant(), 24.0f, 1e-5f);
    // A scale with a zero has determinant 0 and no inverse. The result is then a fixed basis of
    // three default vectors, with no infinities or NaN from a division by zero.
    EXPECT_EQ(Basis::from_scale({1, 0, 1}).inverse(), Basis(Vector3(), Vector3(), Vector3()));
}

TEST(Basis, RotatedLocalTurnsAboutItsOwnAxisRotatedAboutTheWorldAxis) {
    Basis b = Basis::from_euler(radians({0, 90, 0}));  // own z now points along world +x
    Basis local = b.rotated_local({0, 0, 1}, deg_to_rad(90.0f));
    // Rolling about its own z keeps z where it was.
    EXPECT_TRUE(near(local.z, b.z));
    // A quarter turn about its own z carries the old x axis onto the old y axis.
    EXPECT_TRUE(near(local.x, b.y));
    Basis global = b.rotated({0, 0, 1}, deg_to_rad(90.0f));
    // About the world z axis the same angle moves b.z, which lies along +x, to +y. The two calls
    // therefore give different results once the basis is turned.
    EXPECT_TRUE(near(global.z, {0, 1, 0}));
}

TEST(Basis, RotationBetweenTwoAxesIsShortest) {
    struct Case {
        Vector3 from, to;
    };
    for (auto [from, to] : std::initializer_list<Case>{{{1, 0, 0}, {0, 1, 0}},
                                                       {{0, 0, -1}, {0, 0, -1}},
                                                       {{0, 2, 0}, {0, -3, 0}},
                                                       {{1, 1, 0}, {0, 1, 1}},
                                                       {{1, 0, 0}, {-1, 0, 0}}}) {
        Basis r = Basis::rotation_between(from, to);
        // The inputs need not have unit length, so both sides are normalized: a rotation can match
        // directions but not lengths.
        EXPECT_TRUE(near(r.xform(from.normalized()), to.normalized()))
            << from.x << from.y << from.z << " -> " << to.x << to.y << to.z;
        EXPECT_TRUE(r.is_orthonormal());
        // For opposite vectors a mirror would also map one onto the other; a determinant of 1
        // demands a real half turn.
        EXPECT_NEAR(r.determinant(), 1.0f, 1e-5f);
        // The axis of a shortest turn is perpendicular to both: vectors along from x to stay.
        Vector3 axis = from.cross(to);
        // Equal and opposite directions have a zero cross product and so no axis to test, which
        // leaves this check out for three of the five pairs.
        if (axis.length() > 1e-3f) {
            EXPECT_TRUE(near(r.xform(axis), axis));
        }
    }
}

TEST(Basis, LookingAtPointsMinusZAlongTheDirectionWithYNearUp) {
    Basis b = Basis::looking_at({1, 1, 0});
    EXPECT_TRUE(near(-b.z, Vector3(1, 1, 0).normalized()));
    // The x axis is the up direction (0, 1, 0) crossed with z, which keeps it level and the view
    // free of roll.
    EXPECT_TRUE(near(b.x, Vector3(0, 1, 0).cross(b.z).normalized()));
    EXPECT_GT(b.y.y, 0.0f);
    EXPECT_TRUE(b.is_orthonormal());
    EXPECT_NEAR(b.determinant(), 1.0f, 1e-5f);

    // Straight up with an up hint: still a proper frame looking up.
    Basis up = Basis::looking_at({0, 5, 0});
    // Up and the view direction lie on one line here, so their cross product is zero and cannot
    // supply the x axis. The roll is left open, and only the direction and a right-handed
    // orthonormal frame are required.
    EXPECT_TRUE(near(-up.z, {0, 1, 0}));
    EXPECT_TRUE(up.is_orthonormal());
    EXPECT_NEAR(up.determinant(), 1.0f, 1e-5f);
    // The identity looks along -z.
    EXPECT_TRUE(Basis::looking_at({0, 0, -1}).is_equal_approx(Basis()));
}

TEST(Basis, QuaternionRoundTrip) {
    for (Vector3 degrees :
         std::initializer_list<Vector3>{{0, 0, 0}, {170, 0, 0}, {0, 179, 0}, {30, -60, 120}}) {
        Basis b = Basis::from_euler(radians(degrees));
        // The bases are compared because q and -q stand for the same turn. The 170 and 179 degree
        // rows bring the w component close to zero, where dividing by it would lose precision:
        // cos(89.5 degrees) is about 0.0087.
        EXPECT_TRUE(Basis(b.get_rotation_quaternion()).is_equal_approx(b, 1e-5f))
            << degrees.x << " " << degrees.y << " " << degrees.z;
    }
}
