// A camera node: perspective (vertical field of view) or orthographic (view height), a clip
// range, and being its viewport's current camera. Screen-space questions (project a point, rays
// through a pixel) are answered for the size of the viewport it belongs to.
#pragma once

#include "engine/core/node_3d.h"
#include "engine/render/camera_view.h"
#include "engine/render/sub_viewport.h"

namespace engine {

class Camera3D : public Node3D {
public:
    using ProjectionType = CameraView::Projection;

    Camera3D();
    ~Camera3D() override;

    void set_projection(ProjectionType projection) { _view.projection = projection; }
    ProjectionType get_projection() const { return _view.projection; }
    void set_fov(float degrees) { _view.fov = degrees; }
    float get_fov() const { return _view.fov; }
    void set_size(float size) { _view.size = size; }
    float get_size() const { return _view.size; }
    void set_near(float near) { _view.near = near; }
    float get_near() const { return _view.near; }
    void set_far(float far) { _view.far = far; }
    float get_far() const { return _view.far; }
    void set_orthogonal(float size, float near, float far);
    void set_perspective(float fov, float near, float far);

    // Makes this the camera of its viewport (now, or on entering one when outside a tree).
    void make_current();
    // Hands the viewport to another of its cameras, if any.
    void clear_current();
    void set_current(bool current) { current ? make_current() : clear_current(); }
    bool is_current() const;

    // The projection and placement as the renderer takes them, at the global transform.
    CameraView get_camera_view() const;
    // Screen points are pixels from the top-left of the viewport (1 x 1 outside one).
    Vector2 unproject_position(const Vector3 &world) const;
    Vector3 project_position(const Vector2 &screen, float depth) const;
    Vector3 project_ray_origin(const Vector2 &screen) const;
    Vector3 project_ray_normal(const Vector2 &screen) const;
    bool is_position_behind(const Vector3 &world) const;

    const char *class_name() const override { return "Camera3D"; }

private:
    Vector2 _viewport_size() const;
    CameraView _view;
    bool _wants_current = false;
    WeakRef<SubViewport> _viewport;
};

}  // namespace engine
