/*
 * Converts between world space, camera space and viewport pixels, and builds the matrices for
 * rendering. The screen methods share two steps: to_ndc places a pixel in -1..1, and half_extent
 * scales that to the visible area. They work from the fields directly, without the matrices, so
 * the renderer's depth convention does not affect them.
 */
#include "engine/render/camera_view.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace engine {

namespace {

float aspect_of(const Vector2 &size) {
    // A viewport without height counts as square, which avoids dividing by zero.
    return size.y > 0 ? size.x / size.y : 1.0f;
}

// The half extents of the view at unit distance (perspective) or absolute (orthographic).
Vector2 half_extent(const CameraView &c, float aspect) {
    // A 90 degree field of view gives tan(45) = 1; an orthographic size of 10 gives 5.
    float h = c.projection == CameraView::Projection::Perspective
                  ? std::tan(c.fov * 0.5f * 3.14159265359f / 180.0f)
                  : c.size * 0.5f;
    return {h * aspect, h};
}

// Pixel to -1..1 with +y up.
Vector2 to_ndc(const Vector2 &screen, const Vector2 &size) {
    // In an 800 x 600 viewport, pixel (600, 150) becomes (0.5, 0.5). Sizes below one pixel count
    // as 1, so an empty viewport does not divide by zero.
    float w = std::max(size.x, 1.0f), h = std::max(size.y, 1.0f);
    return {screen.x / w * 2.0f - 1.0f, 1.0f - screen.y / h * 2.0f};
}

}  // namespace

glm::mat4 CameraView::view_matrix() const {
    return transform.affine_inverse().to_glm();
}

glm::mat4 CameraView::projection_matrix(float aspect, bool reversed_z) const {
    // Keeps far beyond a positive near, as equal planes would make the depth terms divide by zero.
    float n = near, f = std::max(far, near * 1.001f);
    if (projection == Projection::Perspective) {
        float fovy = fov * 3.14159265359f / 180.0f;
        // Swapping the planes of a 0..1 depth projection reverses it.
        return reversed_z ? glm::perspectiveRH_ZO(fovy, aspect, f, n)
                          : glm::perspectiveRH_NO(fovy, aspect, n, f);
    }
    Vector2 half = half_extent(*this, aspect);
    return reversed_z ? glm::orthoRH_ZO(-half.x, half.x, -half.y, half.y, f, n)
                      : glm::orthoRH_NO(-half.x, half.x, -half.y, half.y, n, f);
}

Vector3 CameraView::forward() const {
    return (-transform.basis.z).normalized();
}

Vector2 CameraView::unproject_position(const Vector3 &world, const Vector2 &viewport_size) const {
    Vector3 local = transform.affine_inverse().xform(world);
    Vector2 half = half_extent(*this, aspect_of(viewport_size));
    float depth = projection == Projection::Perspective ? -local.z : 1.0f;
    // A point level with the camera has no perspective projection; the tiny depth keeps the
    // division finite.
    if (depth == 0.0f) depth = 1e-20f;
    // Points behind a perspective camera have negative depth and still yield a pixel, mirrored;
    // is_position_behind tells them apart.
    float nx = local.x / depth / half.x, ny = local.y / depth / half.y;
    return {(nx * 0.5f + 0.5f) * viewport_size.x, (0.5f - ny * 0.5f) * viewport_size.y};
}

Vector3 CameraView::project_ray_origin(const Vector2 &screen, const Vector2 &viewport_size) const {
    if (projection == Projection::Perspective) return transform.origin;
    Vector2 ndc = to_ndc(screen, viewport_size);
    Vector2 half = half_extent(*this, aspect_of(viewport_size));
    // Orthographic rays are parallel, so the pixel shifts the origin, here on the near plane.
    return transform.xform(Vector3(ndc.x * half.x, ndc.y * half.y, -near));
}

Vector3 CameraView::project_ray_normal(const Vector2 &screen, const Vector2 &viewport_size) const {
    if (projection == Projection::Orthogonal) return forward();
    Vector2 ndc = to_ndc(screen, viewport_size);
    Vector2 half = half_extent(*this, aspect_of(viewport_size));
    // Only the basis is applied, since a direction must not pick up the camera's position.
    return transform.basis.xform(Vector3(ndc.x * half.x, ndc.y * half.y, -1.0f)).normalized();
}

Vector3 CameraView::project_position(const Vector2 &screen, float depth,
                                     const Vector2 &viewport_size) const {
    Vector2 ndc = to_ndc(screen, viewport_size);
    Vector2 half = half_extent(*this, aspect_of(viewport_size));
    // The perspective view widens with distance: at depth 10 the offsets are ten times those at
    // depth 1.
    float scale = projection == Projection::Perspective ? depth : 1.0f;
    return transform.xform(Vector3(ndc.x * half.x * scale, ndc.y * half.y * scale, -depth));
}

bool CameraView::is_position_behind(const Vector3 &world) const {
    // Points in front of the camera but nearer than the near plane count as behind too.
    return forward().dot(world - transform.origin) < near;
}

}  // namespace engine
