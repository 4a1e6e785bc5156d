// Where the capture's cameras stand: behind and above a course's Start for its preview, and
// round an object for its catalog picture, so that the object fills the small frame whatever
// its size. Pure geometry, no renderer: the same inputs give the same camera.
#pragma once

#include <vector>

#include "engine/math/aabb.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {
class Node;
}

namespace render_capture {

struct CameraPlacement {
    engine::Transform3D transform;  // looks along its -z, +y up
    float fov = 60.0f;              // vertical, degrees
    float near = 0.05f;
    float far = 4000.0f;
};

struct PreviewFraming {
    static constexpr float HEIGHT_ABOVE_START = 6.0f;
    static constexpr float DISTANCE_BEHIND_START = 12.0f;
    // How far along the route the camera looks: the first pieces, not the whole course.
    static constexpr float LOOK_AHEAD = 40.0f;
    static constexpr float FOV = 52.0f;
};

// The preview camera of a course whose Start stands at `start` (its -z the direction of travel,
// as the player leaves it). `route` is the centre line from Start to Finish in the same frame
// (may be empty): the camera looks at the middle of its first LOOK_AHEAD metres past the Start,
// so a course that turns at once is still seen along its first pieces.
CameraPlacement preview_camera(const engine::Transform3D &start,
                               const std::vector<engine::Vector3> &route);

struct ObjectFraming {
    static constexpr float FOV = 30.0f;
    // The share of the frame the object may take in its tighter direction.
    static constexpr float FILL = 0.86f;
};

// The corners of the boxes round each part `root` shows, in world space, internal parts included
// (pieces and modules make some of their meshes as internal children): the solid parts, those
// that cast shadows, where there are any, so glows, air and glass do not shrink the object in its
// picture; else every visible part. Each part's own box, turned with it, hugs a sloping barrel
// or a turned deck far closer than one box round everything.
std::vector<engine::Vector3> shown_corners(const engine::Node &root);

// A three-quarter view from behind, to the right and above (pieces run along +z from their
// Entry), or from the front for what is read there (a text faces +z), far enough that all of
// `points` lie inside a frame of `aspect` (width over height), centred on what is seen.
CameraPlacement object_camera(const std::vector<engine::Vector3> &points, float aspect,
                              bool from_front = false);

}  // namespace render_capture
