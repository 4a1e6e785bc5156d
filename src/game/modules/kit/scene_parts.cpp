/*
 * Creates collision shapes and sensors as children of a given node, and holds two helpers for
 * finished content: one corrects triangle winding, the other hands out node ownership. The shape
 * makers give each call its own shape resource, so resizing one part leaves the others alone.
 */
#include "game/modules/kit/scene_parts.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/cylinder_shape_3d.h"
#include "engine/render/mesh.h"

namespace velmora {

engine::CollisionShape3D *SceneParts::box_shape(engine::CollisionObject3D *body,
                                                const std::string &name, const engine::Vector3 &pos,
                                                const engine::Vector3 &size) {
    auto box = std::make_shared<engine::BoxShape3D>();
    box->set_size(size);
    auto *shape = body->create_child<engine::CollisionShape3D>(name);
    shape->set_shape(box);
    shape->set_position(pos);
    return shape;
}

engine::CollisionShape3D *SceneParts::cylinder_shape(engine::CollisionObject3D *body,
                                                     const std::string &name,
                                                     const engine::Vector3 &pos, float radius,
                                                     float height) {
    auto cylinder = std::make_shared<engine::CylinderShape3D>();
    cylinder->set_radius(radius);
    cylinder->set_height(height);
    auto *shape = body->create_child<engine::CollisionShape3D>(name);
    shape->set_shape(cylinder);
    shape->set_position(pos);
    return shape;
}

engine::Area3D *SceneParts::box_sensor(engine::Node *parent, const std::string &name,
                                       const engine::Vector3 &pos, const engine::Vector3 &size) {
    auto *area = parent->create_child<engine::Area3D>(name);
    // Layer 0 keeps the sensor out of other bodies' queries, while the mask alone decides what it
    // notices.
    area->set_collision_layer(0);
    area->set_collision_mask(COURSE_LAYER);
    area->set_position(pos);
    box_shape(area, "Shape", {}, size);
    return area;
}

// Compares each triangle's geometric normal with the sum of its vertex normals and swaps two
// corners when they oppose. For corners (0,0,0), (0,1,0), (1,0,0) with normals along +z, the cross
// product is (0,0,-1) and the dot product -3, so the last two corners change places.
void SceneParts::face_along_normals(engine::MeshArrays &arrays) {
    const bool indexed = !arrays.indices.empty();
    const std::size_t count = indexed ? arrays.indices.size() : arrays.vertices.size();
    // Without one normal per vertex there is no direction to compare with, so the arrays stay
    // untouched.
    if (arrays.normals.size() != arrays.vertices.size()) return;
    // The bound leaves out an incomplete triangle at the end.
    for (std::size_t t = 0; t + 2 < count; t += 3) {
        const std::size_t i0 = indexed ? arrays.indices[t] : t;
        const std::size_t i1 = indexed ? arrays.indices[t + 1] : t + 1;
        const std::size_t i2 = indexed ? arrays.indices[t + 2] : t + 2;
        const engine::Vector3 face = (arrays.vertices[i1] - arrays.vertices[i0])
                                         .cross(arrays.vertices[i2] - arrays.vertices[i0]);
        const engine::Vector3 wanted = arrays.normals[i0] + arrays.normals[i1] + arrays.normals[i2];
        // A triangle without area gives zero and is left as it is.
        if (face.dot(wanted) >= 0.0f) continue;
        if (indexed) {
            // Only the indices move, because other triangles may share these vertices.
            std::swap(arrays.indices[t + 1], arrays.indices[t + 2]);
        } else {
            // In a plain list the corner is the vertex itself, so its normal, UV and colour must
            // move with it or they would end up on the wrong corner. UVs and colours are optional,
            // hence the size checks.
            std::swap(arrays.vertices[t + 1], arrays.vertices[t + 2]);
            std::swap(arrays.normals[t + 1], arrays.normals[t + 2]);
            if (arrays.uvs.size() == arrays.vertices.size())
                std::swap(arrays.uvs[t + 1], arrays.uvs[t + 2]);
            if (arrays.colors.size() == arrays.vertices.size())
                std::swap(arrays.colors[t + 1], arrays.colors[t + 2]);
        }
    }
}

void SceneParts::own_subtree(engine::Node &root) {
    // An explicit stack replaces recursion, so deep trees do not use up the call stack. The list
    // starts with the children: `root` does not become its own owner.
    std::vector<engine::Node *> pending = root.children(true);
    while (!pending.empty()) {
        engine::Node *node = pending.back();
        pending.pop_back();
        node->set_owner(&root);
        for (engine::Node *child : node->children(true)) pending.push_back(child);
    }
}

}  // namespace velmora
