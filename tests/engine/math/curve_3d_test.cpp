#include "engine/math/curve_3d.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Curve3D;
using engine::Vector3;

namespace {

// Handle length that makes a cubic Bezier follow a quarter circle to within 0.03 % of its radius.
constexpr float QUARTER_CIRCLE_HANDLE = 0.5522847f;

// A quarter circle of `radius` from the origin along -z, turning toward +x.
Curve3D quarter_circle(float radius) {
    Curve3D c;
    float h = QUARTER_CIRCLE_HANDLE * radius;
    c.add_point({0, 0, 0}, {}, {0, 0, -h});
    c.add_point({radius, 0, -radius}, {-h, 0, 0}, {});
    return c;
}

}  // namespace

TEST(Curve3D, StraightPathWithUnevenHandlesMeasuresItsChord) {
    // Handles along the line but of very different lengths make the Bezier parameter run at an
    // uneven speed; distances must still be true arc lengths.
    Curve3D c;
    c.add_point({0, 0, 0}, {}, {0, 0, -5.5f});
    c.add_point({0, 0, -6}, {0, 0, 0.1f}, {});
    EXPECT_NEAR(c.get_baked_length(), 6.0f, 1e-4f);
    for (float d : {0.0f, 0.7f, 2.5f, 3.0f, 5.99f, 6.0f}) {
        EXPECT_TRUE(c.sample_baked(d).is_equal_approx({0, 0, -d}, 1e-3f)) << d;
        EXPECT_TRUE(c.sample_baked(d, true).is_equal_approx({0, 0, -d}, 1e-3f)) << d;
    }
    // Clamped past either end.
    EXPECT_TRUE(c.sample_baked(-1.0f).is_equal_approx({0, 0, 0}));
    EXPECT_TRUE(c.sample_baked(9.0f).is_equal_approx({0, 0, -6}));
}

TEST(Curve3D, QuarterCircleLengthAndPointsLieOnTheCircle) {
    for (float radius : {0.5f, 3.0f, 8.0f}) {
        Curve3D c = quarter_circle(radius);
        c.set_bake_interval(radius * 0.05f);
        float expected = engine::MATH_PI * radius * 0.5f;
        EXPECT_NEAR(c.get_baked_length(), expected, expected * 5e-4f) << radius;
        // The circle's centre is at (radius, 0, 0).
        for (float f : {0.1f, 0.33f, 0.5f, 0.8f}) {
            Vector3 p = c.sample_baked(c.get_baked_length() * f, true);
            EXPECT_NEAR(p.distance_to({radius, 0, 0}), radius, radius * 1e-3f)
                << radius << " " << f;
        }
        // Half way along arc length is the circle's mid point, not the Bezier's t = 0.5.
        Vector3 mid = c.sample_baked(c.get_baked_length() * 0.5f, true);
        float s = std::sqrt(0.5f);
        EXPECT_TRUE(mid.is_equal_approx({radius * (1 - s), 0, -radius * s}, radius * 2e-3f));
    }
}

TEST(Curve3D, BakedPointsAreSpacedByTheInterval) {
    Curve3D c = quarter_circle(3.0f);
    c.set_bake_interval(0.5f);
    std::vector<Vector3> baked = c.get_baked_points();
    ASSERT_GE(baked.size(), 3u);
    EXPECT_TRUE(baked.front().is_equal_approx({0, 0, 0}));
    EXPECT_TRUE(baked.back().is_equal_approx({3, 0, -3}));
    EXPECT_EQ(baked.size(), static_cast<size_t>(std::ceil(c.get_baked_length() / 0.5f)) + 1);
    // Chords of an arc are a little shorter than the arc between them.
    for (size_t i = 1; i + 1 < baked.size(); ++i) {
        EXPECT_NEAR(baked[i - 1].distance_to(baked[i]), 0.5f, 0.01f) << i;
    }
}

TEST(Curve3D, FrameLooksAlongTheDirectionOfTravel) {
    Curve3D c = quarter_circle(3.0f);
    engine::Transform3D start = c.sample_baked_with_rotation(0.0f);
    EXPECT_TRUE((-start.basis.z).is_equal_approx({0, 0, -1}, 1e-2f));
    EXPECT_TRUE(start.basis.y.is_equal_approx({0, 1, 0}, 1e-2f));
    engine::Transform3D end = c.sample_baked_with_rotation(c.get_baked_length(), true);
    EXPECT_TRUE(end.origin.is_equal_approx({3, 0, -3}, 1e-3f));
    EXPECT_TRUE((-end.basis.z).is_equal_approx({1, 0, 0}, 1e-2f));
    EXPECT_TRUE(end.basis.is_orthonormal());
    // Half way along the quarter circle the direction is diagonal.
    EXPECT_TRUE(c.sample_baked_tangent(c.get_baked_length() * 0.5f)
                    .is_equal_approx(Vector3(1, 0, -1).normalized(), 2e-3f));
    // Zero handles: the direction still follows the path.
    Curve3D line;
    line.add_point({0, 0, 0});
    line.add_point({4, 0, 0});
    EXPECT_TRUE(line.sample_baked_tangent(0.0f).is_equal_approx({1, 0, 0}, 1e-4f));
    EXPECT_TRUE(line.sample_baked_tangent(4.0f).is_equal_approx({1, 0, 0}, 1e-4f));
    // No length: the default direction.
    Curve3D empty;
    EXPECT_EQ(empty.sample_baked_tangent(1.0f), Vector3(0, 0, -1));
}

TEST(Curve3D, EveryChangeNotifiesAndRebakes) {
    Curve3D c;
    int changes = 0;
    c.changed = [&] { ++changes; };
    c.add_point({0, 0, 0});
    c.add_point({0, 0, -2});
    EXPECT_NEAR(c.get_baked_length(), 2.0f, 1e-5f);
    c.set_point_position(1, {0, 0, -4});
    EXPECT_NEAR(c.get_baked_length(), 4.0f, 1e-5f);
    c.set_point_out(0, {1, 0, 0});
    c.set_point_in(1, {1, 0, 0});
    EXPECT_GT(c.get_baked_length(), 4.0f);
    c.set_bake_interval(0.1f);
    c.set_bake_interval(0.1f);    // unchanged: no notice
    c.set_point_position(7, {});  // out of range: ignored
    c.remove_point(0);
    EXPECT_EQ(c.get_baked_length(), 0.0f);
    EXPECT_EQ(changes, 7);
}
