// Small makers for the physical parts of the module scenes: box and cylinder collision shapes
// on a body, and trigger volumes that watch the ball's layer.
#pragma once

#include <string>

#include "engine/math/vector3.h"

namespace engine {
class Area3D;
class CollisionObject3D;
class CollisionShape3D;
struct MeshArrays;
class Node;
}  // namespace engine

namespace velmora {

class SceneParts final {
public:
    // Course geometry and the ball share physics layer 1.
    static constexpr unsigned COURSE_LAYER = 1;

    static engine::CollisionShape3D *box_shape(engine::CollisionObject3D *body,
                                               const std::string &name, const engine::Vector3 &pos,
                                               const engine::Vector3 &size);
    static engine::CollisionShape3D *cylinder_shape(engine::CollisionObject3D *body,
                                                    const std::string &name,
                                                    const engine::Vector3 &pos, float radius,
                                                    float height);
    // A trigger volume on no layer of its own that sees layer 1, with one box shape child.
    static engine::Area3D *box_sensor(engine::Node *parent, const std::string &name,
                                      const engine::Vector3 &pos, const engine::Vector3 &size);
    // Makes `root` the owner of every node below it, so that a packed copy of a course keeps
    // the nodes a module's scene supplies once the module's link to its scene is cleared.
    static void own_subtree(engine::Node &root);
    // Turns every triangle of an indexed or plain triangle list so that it faces the way its
    // vertex normals point (counter-clockwise front faces).
    static void face_along_normals(engine::MeshArrays &arrays);
};

}  // namespace velmora
