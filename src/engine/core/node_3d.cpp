/*
 * Keeps each node's local transform as the stored truth and derives the global one on demand. A
 * setter writes the local transform, then a walk over the subtree marks cached globals dirty and
 * notifies; the next read recomputes through the nearest Node3D ancestor. Global setters convert
 * into the parent's space first, so they end in the same walk. Visibility changes spread by a
 * similar walk that stops at hidden nodes.
 */
#include "engine/core/node_3d.h"

#include "engine/math/basis.h"

namespace engine {

void Node3D::set_transform(const Transform3D &transform) {
    _local = transform;
    _propagate_transform_changed();
}

void Node3D::set_position(const Vector3 &position) {
    _local.origin = position;
    _propagate_transform_changed();
}

Vector3 Node3D::rotation() const {
    return _local.basis.get_euler();
}

void Node3D::set_rotation(const Vector3 &euler) {
    // Read the scale before the basis is overwritten, since both live in the same matrix.
    Vector3 s = scale();
    _local.basis = Basis::from_euler(euler) * Basis::from_scale(s);
    _propagate_transform_changed();
}

Vector3 Node3D::scale() const {
    return _local.basis.get_scale();
}

void Node3D::set_scale(const Vector3 &scale) {
    Vector3 euler = rotation();
    _local.basis = Basis::from_euler(euler) * Basis::from_scale(scale);
    _propagate_transform_changed();
}

Node3D *Node3D::parent_node_3d() const {
    for (Node *p = parent(); p; p = p->parent())
        if (auto *n = dynamic_cast<Node3D *>(p)) return n;
    return nullptr;
}

Transform3D Node3D::global_transform() const {
    if (_global_dirty) {
        Node3D *p = _top_level ? nullptr : parent_node_3d();
        // The recursion refreshes stale ancestors on the way, so a clean flag here means the whole
        // product is current.
        _global = p ? p->global_transform() * _local : _local;
        _global_dirty = false;
    }
    return _global;
}

void Node3D::set_global_transform(const Transform3D &transform) {
    Node3D *p = _top_level ? nullptr : parent_node_3d();
    // With an unrotated, unscaled parent at x = 10, a requested global x of 12 is stored as local
    // x = 2.
    _local = p ? p->global_transform().affine_inverse() * transform : transform;
    _propagate_transform_changed();
}

void Node3D::set_global_position(const Vector3 &position) {
    Transform3D t = global_transform();
    t.origin = position;
    set_global_transform(t);
}

void Node3D::set_as_top_level(bool enabled) {
    if (_top_level == enabled) return;
    // Keep the node where it is in the world.
    Transform3D global = global_transform();
    _top_level = enabled;
    set_global_transform(global);
}

void Node3D::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    _propagate_visibility_changed();
}

bool Node3D::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    // Plain nodes in between neither hide nor break the chain.
    for (const Node *n = this; n; n = n->parent()) {
        if (auto *n3 = dynamic_cast<const Node3D *>(n); n3 && !n3->_visible) return false;
    }
    return true;
}

void Node3D::look_at(const Vector3 &target, const Vector3 &up) {
    Transform3D t = global_transform();
    Vector3 s = t.basis.get_scale();
    t.basis = Basis::looking_at(target - t.origin, up) * Basis::from_scale(s);
    set_global_transform(t);
}

void Node3D::_enter_tree_internal() {
    _global_dirty = true;
    _propagate_transform_changed();
}

void Node3D::_propagate_transform_changed() {
    // Marked dirty before the callbacks, so one that reads the global transform gets the new
    // value.
    _global_dirty = true;
    _transform_changed();
    notification(NOTIFICATION_TRANSFORM_CHANGED);
    std::vector<Node *> stack = children(true);
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        if (auto *n3 = dynamic_cast<Node3D *>(n)) {
            // Its global does not depend on this node, so its whole subtree is skipped too.
            if (n3->_top_level) continue;
            n3->_global_dirty = true;
            n3->_transform_changed();
            n3->notification(NOTIFICATION_TRANSFORM_CHANGED);
        }
        // Also reached for plain nodes, whose Node3D descendants still resolve their parent
        // through them.
        for (Node *c : n->children(true)) stack.push_back(c);
    }
}

void Node3D::_propagate_visibility_changed() {
    _visibility_changed();
    notification(NOTIFICATION_VISIBILITY_CHANGED);
    visibility_changed.emit();
    std::vector<Node *> stack = children(true);
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        if (auto *n3 = dynamic_cast<Node3D *>(n)) {
            if (!n3->_visible) continue;  // its subtree stays hidden
            n3->_visibility_changed();
            n3->notification(NOTIFICATION_VISIBILITY_CHANGED);
            n3->visibility_changed.emit();
        }
        for (Node *c : n->children(true)) stack.push_back(c);
    }
}

}  // namespace engine
