/*
 * Checks the camera's conversions between screen points, world points and rays, and its depth
 * range, for perspective and orthographic views. Pixel y grows downwards, so y = 0 is the top edge
 * of the view.
 */
#include "engine/render/camera_view.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The camera is off centre and turned, so a conversion that ignored its position or rotation would
// fail.
CameraView camera(CameraView::Projection projection) {
    CameraView c;
    c.projection = projection;
    c.size = 4;
    c.transform = Transform3D::looking_at_from({3, 2, 10}, {0, 0, 0});
    return c;
}

}  // namespace

TEST(CameraView, ScreenPointsAndWorldPointsRoundTrip) {
    const Vector2 size(960, 540);
    for (auto projection :
         {CameraView::Projection::Perspective, CameraView::Projection::Orthogonal}) {
        CameraView c = camera(projection);
        for (Vector2 px : {Vector2(0, 0), Vector2(480, 270), Vector2(900, 40), Vector2(17, 530)}) {
            Vector3 world = c.project_position(px, 7.5f, size);
            Vector2 back = c.unproject_position(world, size);
            EXPECT_NEAR(back.x, px.x, 0.05f) << static_cast<int>(projection);
            EXPECT_NEAR(back.y, px.y, 0.05f) << static_cast<int>(projection);
            // The ray through the pixel passes through the same world point.
            Vector3 origin = c.project_ray_origin(px, size);
            Vector3 dir = c.project_ray_normal(px, size);
            // In perspective the rays share one origin, while in an orthographic view the origin
            // moves with the pixel, so it is taken anew for each one.
            Vector3 to = world - origin;
            EXPECT_NEAR(to.normalized().dot(dir), 1.0f, 1e-4f) << static_cast<int>(projection);
        }
    }
}

TEST(CameraView, TheCentreRayIsTheViewDirectionAndTheEdgesFollowTheVerticalFieldOfView) {
    CameraView c = camera(CameraView::Projection::Perspective);
    const Vector2 size(800, 400);
    EXPECT_TRUE(c.project_ray_normal({400, 200}, size).is_equal_approx(c.forward()));
    Vector3 top = c.project_ray_normal({400, 0}, size);
    // Half of the 75 degree vertical field of view.
    EXPECT_NEAR(top.angle_to(c.forward()) * 180.0f / 3.14159265f, 37.5f, 0.01f);
    // Wider than tall: the side edge is farther out than the vertical half angle.
    Vector3 side = c.project_ray_normal({800, 200}, size);
    // The width is twice the height, which doubles the tangent and not the angle: 2 * tan(37.5) is
    // about 1.53, or roughly 57 degrees.
    EXPECT_NEAR(std::tan(side.angle_to(c.forward())), 2.0f * std::tan(37.5f * 3.14159265f / 180),
                1e-3f);
}

TEST(CameraView, OrthographicViewSizeIsTheHeightInWorldUnits) {
    CameraView c = camera(CameraView::Projection::Orthogonal);
    const Vector2 size(200, 100);
    Vector3 top = c.project_ray_origin({100, 0}, size),
            bottom = c.project_ray_origin({100, 100}, size);
    EXPECT_NEAR(top.distance_to(bottom), 4.0f, 1e-4f);
    // Even a corner pixel looks straight ahead, because orthographic rays are parallel.
    EXPECT_TRUE(c.project_ray_normal({0, 0}, size).is_equal_approx(c.forward()));
}

TEST(CameraView, ReversedDepthPutsTheNearPlaneAtOneAndTheFarPlaneAtZero) {
    CameraView c;
    c.near = 0.05f;
    c.far = 4000000.0f;
    for (auto projection :
         {CameraView::Projection::Perspective, CameraView::Projection::Orthogonal}) {
        c.projection = projection;
        glm::mat4 p = c.projection_matrix(1.5f, true);
        auto depth = [&](float distance) {
            // The camera looks along -z, so a point in front of it has a negative z.
            glm::vec4 clip = p * glm::vec4(0, 0, -distance, 1);
            return clip.z / clip.w;
        };
        EXPECT_NEAR(depth(c.near), 1.0f, 1e-5f);
        EXPECT_NEAR(depth(c.far), 0.0f, 1e-5f);
        // Floats are finest near zero, so reversed depth can still tell these far points apart. In
        // perspective they come to about 0.05 / 3000000, and ordinary depth would round both to
        // nearly the same value next to 1.
        EXPECT_GT(depth(2999000.0f), depth(3000000.0f));
    }
    EXPECT_TRUE(c.is_position_behind({0, 0, 1}));
    EXPECT_FALSE(c.is_position_behind({0, 0, -1}));
}
