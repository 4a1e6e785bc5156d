#include "engine/physics/collision_shape_3d.h"

#include "engine/physics/collision_object_3d.h"

namespace engine {

namespace {
CollisionObject3D *nearest_object(const Node *node) {
    for (Node *n = node->parent(); n; n = n->parent()) {
        if (auto *object = dynamic_cast<CollisionObject3D *>(n)) return object;
    }
    return nullptr;
}
}  // namespace

void CollisionShape3D::set_shape(std::shared_ptr<Shape3D> shape) {
    if (shape == _shape) return;
    _shape = std::move(shape);
    if (_object) _object->_shape_replaced(this);
}

void CollisionShape3D::set_disabled(bool disabled) {
    if (disabled == _disabled) return;
    _disabled = disabled;
    if (_object) _object->_shape_disabled(this);
}

Transform3D CollisionShape3D::transform_in_object() const {
    CollisionObject3D *object = _object ? _object : nearest_object(this);
    if (!object) return transform();
    // The product of the local transforms up to the object depends on nothing above it, so
    // moving the object leaves it bit for bit the same and the body keeps its built shapes.
    Transform3D result = transform();
    for (const Node3D *n = parent_node_3d(); n && n != object; n = n->parent_node_3d()) {
        if (n->is_set_as_top_level() || is_set_as_top_level())
            return object->global_transform().affine_inverse() * global_transform();
        result = n->transform() * result;
    }
    return result;
}

void CollisionShape3D::_notification(int what) {
    if (what == NOTIFICATION_ENTER_TREE) {
        _object = nearest_object(this);
        if (_object) _object->_add_shape(this);
    } else if (what == NOTIFICATION_EXIT_TREE) {
        if (_object) _object->_remove_shape(this);
        _object = nullptr;
    }
}

void CollisionShape3D::_transform_changed() {
    if (_object) _object->_shape_moved(this);
}

}  // namespace engine
