/*
 * Ties a camera node to the viewport it is in and answers screen questions through CameraView.
 * Entering the tree finds the viewport and registers the camera there; leaving it undoes both. The
 * viewport decides which camera is current, and _wants_current holds the wish while there is none.
 */
#include "engine/render/camera_3d.h"

namespace engine {

Camera3D::Camera3D() {
    tree_entered.connect([this] {
        SubViewport *v = SubViewport::find_for(this);
        _viewport = v;
        if (v) v->_camera_entered(this, _wants_current);
    });
    tree_exiting.connect([this] {
        if (SubViewport *v = _viewport.get()) {
            // Read before the viewport is told of the exit, so a camera that was current asks to
            // be current again when it re-enters a tree.
            _wants_current = v->get_camera() == this;
            v->_camera_exited(this);
        }
        _viewport.reset();
    });
}

// The reference is weak and is reset on leaving the tree, so this acts only if the camera still
// belongs to a living viewport.
Camera3D::~Camera3D() {
    if (SubViewport *v = _viewport.get()) v->_camera_exited(this);
}

void Camera3D::set_orthogonal(float size, float near, float far) {
    _view.projection = ProjectionType::Orthogonal;
    _view.size = size;
    _view.near = near;
    _view.far = far;
}

void Camera3D::set_perspective(float fov, float near, float far) {
    _view.projection = ProjectionType::Perspective;
    _view.fov = fov;
    _view.near = near;
    _view.far = far;
}

void Camera3D::make_current() {
    _wants_current = true;
    if (SubViewport *v = _viewport.get()) v->_camera_make_current(this);
}

void Camera3D::clear_current() {
    _wants_current = false;
    SubViewport *v = _viewport.get();
    // A camera that is not current only drops its wish; the viewport keeps the one it has.
    if (!v || v->get_camera() != this) return;
    // The first other camera takes over; without one the viewport shows only its background.
    Camera3D *next = nullptr;
    for (const auto &c : v->_cameras)
        if (c && c.get() != this) {
            next = c.get();
            break;
        }
    v->_camera_make_current(next);
}

bool Camera3D::is_current() const {
    SubViewport *v = _viewport.get();
    // Outside a viewport the answer is what the camera will ask for on entering one.
    return v ? v->get_camera() == this : _wants_current;
}

CameraView Camera3D::get_camera_view() const {
    // Works on a copy, so the transform stored in _view is not used and the global one is read
    // afresh at each call.
    CameraView view = _view;
    view.transform = global_transform();
    return view;
}

Vector2 Camera3D::_viewport_size() const {
    SubViewport *v = _viewport.get();
    return v ? v->get_visible_size() : Vector2(1, 1);
}

Vector2 Camera3D::unproject_position(const Vector3 &world) const {
    return get_camera_view().unproject_position(world, _viewport_size());
}

Vector3 Camera3D::project_position(const Vector2 &screen, float depth) const {
    return get_camera_view().project_position(screen, depth, _viewport_size());
}

Vector3 Camera3D::project_ray_origin(const Vector2 &screen) const {
    return get_camera_view().project_ray_origin(screen, _viewport_size());
}

Vector3 Camera3D::project_ray_normal(const Vector2 &screen) const {
    return get_camera_view().project_ray_normal(screen, _viewport_size());
}

bool Camera3D::is_position_behind(const Vector3 &world) const {
    return get_camera_view().is_position_behind(world);
}

}  // namespace engine
