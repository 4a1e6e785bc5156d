#include "capture_framing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/node.h"
#include "engine/render/visual_instance_3d.h"

namespace render_capture {

using engine::Transform3D;
using engine::Vector3;

namespace {

constexpr float DEGREES = 3.14159265358979f / 180.0f;

Vector3 flat(const Vector3 &v) {
    return {v.x, 0.0f, v.z};
}

// Index of the route point nearest `point`.
std::size_t nearest(const std::vector<Vector3> &route, const Vector3 &point) {
    std::size_t best = 0;
    float best_distance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < route.size(); ++i) {
        const float d = (route[i] - point).length();
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

CameraPlacement preview_camera(const Transform3D &start, const std::vector<Vector3> &route) {
    // The Start's -z is where the player sets off; a tilted portal still gives a level camera.
    Vector3 forward = flat(-start.basis.z);
    forward = forward.length() > 1e-4f ? forward.normalized() : Vector3(0, 0, 1);
    const Vector3 eye = start.origin - forward * PreviewFraming::DISTANCE_BEHIND_START +
                        Vector3(0, PreviewFraming::HEIGHT_ABOVE_START, 0);

    // The middle of the route's first metres past the Start, sampled evenly by length so that
    // densely sampled bends do not pull the view towards themselves.
    Vector3 sum;
    int samples = 0;
    if (route.size() >= 2) {
        const std::size_t first = nearest(route, start.origin);
        float travelled = 0.0f, next_sample = 0.0f;
        for (std::size_t i = first; i + 1 < route.size() && travelled <= PreviewFraming::LOOK_AHEAD;
             ++i) {
            const Vector3 a = route[i], b = route[i + 1];
            const float length = (b - a).length();
            while (next_sample <= travelled + length && next_sample <= PreviewFraming::LOOK_AHEAD) {
                const float t = length > 1e-6f ? (next_sample - travelled) / length : 0.0f;
                sum += a + (b - a) * t;
                ++samples;
                next_sample += 2.0f;
            }
            travelled += length;
        }
    }
    Vector3 target = samples > 0 ? sum / float(samples)
                                 : start.origin + forward * (PreviewFraming::LOOK_AHEAD * 0.5f);
    // A route that doubles back at once would put the target behind the camera.
    if ((target - eye).dot(forward) < 4.0f)
        target = start.origin + forward * (PreviewFraming::LOOK_AHEAD * 0.5f);

    CameraPlacement camera;
    camera.transform = Transform3D::looking_at_from(eye, target);
    camera.fov = PreviewFraming::FOV;
    camera.near = 0.1f;
    camera.far = 4000.0f;
    return camera;
}

std::vector<Vector3> shown_corners(const engine::Node &root) {
    std::vector<Vector3> solid, any;
    std::function<void(const engine::Node &)> visit = [&](const engine::Node &node) {
        if (auto *visual = dynamic_cast<const engine::VisualInstance3D *>(&node)) {
            const engine::AABB local = visual->get_aabb();
            if (visual->is_visible_in_tree() && local.has_surface()) {
                const Transform3D global = visual->global_transform();
                const bool casts = visual->get_cast_shadows_setting() !=
                                   engine::VisualInstance3D::ShadowCasting::Off;
                for (int i = 0; i < 8; ++i) {
                    const Vector3 corner = global.xform(local.get_endpoint(i));
                    any.push_back(corner);
                    if (casts) solid.push_back(corner);
                }
            }
        }
        for (const engine::Node *child : node.children(true)) visit(*child);
    };
    visit(root);
    return solid.empty() ? any : solid;
}

CameraPlacement object_camera(const std::vector<Vector3> &points, float aspect, bool from_front) {
    const Vector3 back = Vector3(0.95f, 0.85f, from_front ? 1.25f : -1.25f).normalized();
    const Vector3 right = Vector3::up().cross(back).normalized();
    const Vector3 up = back.cross(right);
    const float tan_v = std::tan(ObjectFraming::FOV * 0.5f * DEGREES) * ObjectFraming::FILL;
    const float tan_h = tan_v * std::max(aspect, 0.1f);

    // The distance along `back` from `centre` at which every point fits, and where the
    // points' picture lies then (as tangents of the view, for re-centring).
    struct Fit {
        float distance = 0;
        float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    };
    auto fit = [&](const Vector3 &centre) {
        Fit f;
        float needed = 0.0f;
        for (const Vector3 &point : points) {
            const Vector3 r = point - centre;
            const float x = r.dot(right), y = r.dot(up), z = r.dot(back);
            needed = std::max({needed, z + std::fabs(x) / tan_h, z + std::fabs(y) / tan_v});
        }
        f.distance = std::max(needed, 0.5f);
        f.min_x = f.min_y = std::numeric_limits<float>::max();
        f.max_x = f.max_y = std::numeric_limits<float>::lowest();
        for (const Vector3 &point : points) {
            const Vector3 r = point - centre;
            const float depth = f.distance - r.dot(back);
            const float x = r.dot(right) / depth, y = r.dot(up) / depth;
            f.min_x = std::min(f.min_x, x);
            f.max_x = std::max(f.max_x, x);
            f.min_y = std::min(f.min_y, y);
            f.max_y = std::max(f.max_y, y);
        }
        return f;
    };

    // Perspective shifts the box's picture off the middle; moving the aim by that shift at the
    // centre's depth, twice, centres it to well under a pixel of a small picture.
    engine::AABB bounds;
    for (std::size_t i = 0; i < points.size(); ++i)
        bounds = i == 0 ? engine::AABB(points[i], Vector3()) : bounds.expand(points[i]);
    Vector3 centre = bounds.get_center();
    Fit f = fit(centre);
    for (int pass = 0; pass < 2; ++pass) {
        const float shift_x = (f.min_x + f.max_x) * 0.5f, shift_y = (f.min_y + f.max_y) * 0.5f;
        centre += (right * shift_x + up * shift_y) * f.distance;
        f = fit(centre);
    }

    CameraPlacement camera;
    const Vector3 eye = centre + back * f.distance;
    camera.transform = Transform3D::looking_at_from(eye, centre);
    camera.fov = ObjectFraming::FOV;
    const float reach = bounds.size.length();
    camera.near = std::max(0.01f, f.distance - reach);
    camera.far = f.distance + reach + 1.0f;
    return camera;
}

}  // namespace render_capture
