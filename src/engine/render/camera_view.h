// How a camera sees: placement, projection and clip range, and the screen-space math that goes
// with them (project, unproject, rays through a screen point). Screen points are in pixels from
// the top-left corner of the viewport. The vertical field of view (or view height) is kept when
// the aspect ratio changes.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/math/transform_3d.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

struct CameraView {
    enum class Projection { Perspective, Orthogonal };

    Transform3D transform;  // looks along its -z axis, +y up
    Projection projection = Projection::Perspective;
    float fov = 75.0f;  // vertical, degrees
    float size = 1.0f;  // orthographic view height in world units
    float near = 0.05f;
    float far = 4000.0f;

    glm::mat4 view_matrix() const;
    // Depth 1 at the near plane and 0 at the far plane (reversed) when `reversed_z`, else the
    // usual -1..1. The reversed form with a float depth buffer keeps precision from 0.05 to
    // millions of units.
    glm::mat4 projection_matrix(float aspect, bool reversed_z) const;

    Vector2 unproject_position(const Vector3 &world, const Vector2 &viewport_size) const;
    // The world point at `depth` units in front of the camera (along its -z) under the pixel.
    Vector3 project_position(const Vector2 &screen, float depth,
                             const Vector2 &viewport_size) const;
    Vector3 project_ray_origin(const Vector2 &screen, const Vector2 &viewport_size) const;
    Vector3 project_ray_normal(const Vector2 &screen, const Vector2 &viewport_size) const;
    bool is_position_behind(const Vector3 &world) const;
    Vector3 forward() const;
};

}  // namespace engine
