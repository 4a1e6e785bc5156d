// Where the capture's cameras stand: the preview camera keeps its place behind and above the
// Start whichever way the course sets off and looks along the first pieces; the object camera
// keeps every corner of an object in its small frame and fills it.
#include "capture_framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using engine::AABB;
using engine::Basis;
using engine::Transform3D;
using engine::Vector3;
using render_capture::CameraPlacement;
using render_capture::ObjectFraming;
using render_capture::PreviewFraming;

constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;

// A Start as the starters place it: turned so its -z is the direction of travel `heading`
// (degrees from +z towards +x).
Transform3D start_facing(float heading, const Vector3 &at) {
    return {Basis::from_axis_angle(Vector3::up(), (heading + 180.0f) * DEGREES), at};
}

Vector3 direction(float heading) {
    return {std::sin(heading * DEGREES), 0.0f, std::cos(heading * DEGREES)};
}

// Where the camera looks: its -z.
Vector3 view_of(const CameraPlacement &camera) {
    return (-camera.transform.basis.z).normalized();
}

TEST(PreviewCamera, StandsBehindAndAboveTheStartWhicheverWayTheCourseSetsOff) {
    for (float heading : {0.0f, 90.0f, 180.0f, -37.0f}) {
        SCOPED_TRACE(heading);
        const Vector3 at(3, 1.5f, -4);
        const Vector3 ahead = direction(heading);
        std::vector<Vector3> route;
        for (int i = 0; i <= 40; ++i) route.push_back(at + ahead * float(i * 2 - 1));
        const CameraPlacement camera =
            render_capture::preview_camera(start_facing(heading, at), route);
        const Vector3 expected = at - ahead * PreviewFraming::DISTANCE_BEHIND_START +
                                 Vector3(0, PreviewFraming::HEIGHT_ABOVE_START, 0);
        EXPECT_LT((camera.transform.origin - expected).length(), 1e-3f);
        const Vector3 view = view_of(camera);
        // Along the track, down towards it, and not sideways.
        EXPECT_GT(view.dot(ahead), 0.9f);
        EXPECT_LT(view.y, -0.1f);
        EXPECT_LT(std::fabs(view.dot(Vector3::up().cross(ahead))), 1e-3f);
        // Level: the picture's horizon is not tilted.
        EXPECT_LT(std::fabs(camera.transform.basis.x.y), 1e-4f);
    }
}

TEST(PreviewCamera, LooksTowardsWhereTheFirstPiecesGo) {
    const Transform3D start = start_facing(0, {});
    struct Case {
        const char *name;
        std::vector<Vector3> route;
        float side;  // the sign of the view's sideways part (+x is to the left of +z travel)
    };
    std::vector<Vector3> left, right, none, back;
    for (int i = 0; i <= 20; ++i) {
        const float a = float(i) / 20.0f * std::numbers::pi_v<float> / 2;
        // Quarter circles of radius 16 that begin at the Start.
        left.push_back({16 - 16 * std::cos(a), 0, 16 * std::sin(a)});
        right.push_back({-16 + 16 * std::cos(a), 0, 16 * std::sin(a)});
        // Straight back past the camera.
        back.push_back({0, 0, -float(i) * 2});
    }
    for (const Case &c : std::initializer_list<Case>{{"turning left", left, 1.0f},
                                                     {"turning right", right, -1.0f},
                                                     {"no route", none, 0.0f},
                                                     {"doubling back", back, 0.0f}}) {
        SCOPED_TRACE(c.name);
        const Vector3 view = view_of(render_capture::preview_camera(start, c.route));
        EXPECT_GT(view.z, 0.5f) << "the camera looks ahead of the Start";
        if (c.side == 0.0f)
            EXPECT_LT(std::fabs(view.x), 1e-3f);
        else
            EXPECT_GT(view.x * c.side, 0.1f);
    }
}

std::vector<Vector3> corners(const AABB &box) {
    std::vector<Vector3> points;
    for (int i = 0; i < 8; ++i) points.push_back(box.get_endpoint(i));
    return points;
}

// The corners of `box` in the camera's picture, as fractions of the frame's half size.
struct Extent {
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    bool all_in_front = true;
};

Extent picture_extent(const CameraPlacement &camera, const AABB &box, float aspect) {
    const float tan_v = std::tan(camera.fov * 0.5f * DEGREES), tan_h = tan_v * aspect;
    Extent e;
    const Transform3D inverse = camera.transform.inverse();
    for (int i = 0; i < 8; ++i) {
        const Vector3 p = inverse.xform(box.get_endpoint(i));
        const float depth = -p.z;
        if (depth <= camera.near || depth >= camera.far) e.all_in_front = false;
        const float x = p.x / depth / tan_h, y = p.y / depth / tan_v;
        e.min_x = std::min(e.min_x, x);
        e.max_x = std::max(e.max_x, x);
        e.min_y = std::min(e.min_y, y);
        e.max_y = std::max(e.max_y, y);
    }
    return e;
}

TEST(ObjectCamera, FitsAndFillsTheFrameWhateverTheObjectsShape) {
    constexpr float ASPECT = 96.0f / 80.0f;
    struct Case {
        const char *name;
        AABB box;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"a 16 m deck", AABB({-2, -0.5f, -8}, {4, 0.5f, 16})},
                                     {"a metre cube off the origin", AABB({5, 2, 7}, {1, 1, 1})},
                                     {"a tall gate", AABB({-1.5f, 0, -0.3f}, {3, 4.5f, 0.6f})},
                                     {"a flat tile", AABB({-1, 0, -1}, {2, 0.05f, 2})},
                                     {"a long rail", AABB({-0.3f, 0, 0}, {0.6f, 0.3f, 40})}}) {
        for (bool front : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (front ? " from the front" : ""));
            const CameraPlacement camera =
                render_capture::object_camera(corners(c.box), ASPECT, front);
            const Extent e = picture_extent(camera, c.box, ASPECT);
            EXPECT_TRUE(e.all_in_front) << "a corner lies outside the clip range";
            for (float edge : {e.min_x, e.max_x, e.min_y, e.max_y})
                EXPECT_LE(std::fabs(edge), ObjectFraming::FILL + 1e-3f);
            // The tighter direction is filled, and the picture is centred.
            const float fill = std::max(e.max_x - e.min_x, e.max_y - e.min_y) / 2.0f;
            EXPECT_GT(fill, ObjectFraming::FILL * 0.95f);
            EXPECT_LT(std::fabs(e.max_x + e.min_x), 0.02f);
            EXPECT_LT(std::fabs(e.max_y + e.min_y), 0.02f);
            // Seen from above and from the side the question asks for.
            const Vector3 view = view_of(camera);
            EXPECT_LT(view.y, -0.2f);
            EXPECT_EQ(view.z > 0, !front);
        }
    }
}

}  // namespace
