/*
 * Ties a node to a body in a physics space while the node is in a tree. Tree notifications create
 * and free the body; in between, the setters store a value and forward it through _space(), which
 * is null when there is no body, so the stored values are what _create_body pushes later. The
 * shape methods keep _shapes in the same order as the body's own shapes, because the space
 * addresses them by index.
 */
#include "engine/physics/collision_object_3d.h"

#include <algorithm>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world_3d.h"

namespace engine {

namespace {
std::uint32_t with_bit(std::uint32_t bits, int layer_number, bool value) {
    // A number outside 1 to 32 changes nothing; shifting a 32-bit value by 32 or more would be
    // undefined.
    if (layer_number < 1 || layer_number > 32) return bits;
    // Layer 1 is bit 0, so layer 3 gives 1 << 2, which is 4. The unsigned 1 lets layer 32 reach
    // the top bit.
    std::uint32_t bit = 1u << (layer_number - 1);
    return value ? bits | bit : bits & ~bit;
}
bool has_bit(std::uint32_t bits, int layer_number) {
    return layer_number >= 1 && layer_number <= 32 && (bits & (1u << (layer_number - 1))) != 0;
}
}  // namespace

CollisionObject3D::CollisionObject3D(PhysicsBodyMode mode) : _mode(mode) {}

CollisionObject3D::~CollisionObject3D() {
    // Only a node deleted while still in the tree gets here with a body; its derived parts are
    // gone, so areas drop it without announcing it.
    _free_body(false);
}

void CollisionObject3D::set_collision_layer(std::uint32_t layer) {
    _layer = layer;
    if (PhysicsSpace *s = _space()) s->body_set_collision_layer(_rid, layer);
}

void CollisionObject3D::set_collision_mask(std::uint32_t mask) {
    _mask = mask;
    if (PhysicsSpace *s = _space()) s->body_set_collision_mask(_rid, mask);
}

void CollisionObject3D::set_collision_layer_value(int layer_number, bool value) {
    set_collision_layer(with_bit(_layer, layer_number, value));
}

bool CollisionObject3D::get_collision_layer_value(int layer_number) const {
    return has_bit(_layer, layer_number);
}

void CollisionObject3D::set_collision_mask_value(int layer_number, bool value) {
    set_collision_mask(with_bit(_mask, layer_number, value));
}

bool CollisionObject3D::get_collision_mask_value(int layer_number) const {
    return has_bit(_mask, layer_number);
}

PhysicsSpace *CollisionObject3D::_space() const {
    PhysicsWorld3D *world = _world.get();
    return world && _rid ? &world->space() : nullptr;
}

void CollisionObject3D::_set_body_mode(PhysicsBodyMode mode) {
    _mode = mode;
    if (PhysicsSpace *s = _space()) s->body_set_mode(_rid, mode);
}

void CollisionObject3D::_notification(int what) {
    if (what == NOTIFICATION_ENTER_TREE) {
        _create_body();
    } else if (what == NOTIFICATION_EXIT_TREE) {
        _free_body(true);
    }
}

void CollisionObject3D::_transform_changed() {
    // Breaks the circle in which the body moves the node and the node then places the body again.
    if (_following_body) return;
    if (PhysicsSpace *s = _space()) _place_body(*s, _rid, global_transform());
}

void CollisionObject3D::_place_body(PhysicsSpace &space, PhysicsBodyId body,
                                    const Transform3D &global) {
    space.body_set_transform(body, global);
}

void CollisionObject3D::_create_body() {
    if (_rid) return;
    PhysicsWorld3D *world = PhysicsWorld3D::find_for(this);
    // Without a world the node stays without a body, and its setters go on storing values only.
    if (!world) return;
    PhysicsSpace &s = world->space();
    // _world and _rid are set before the _body_created hook because _space() and get_world_3d()
    // depend on them, and Area3D calls the latter from its hook.
    _world = world;
    _rid = s.create_body(_mode);
    s.body_set_owner(_rid, id(), this);
    s.body_set_collision_layer(_rid, _layer);
    s.body_set_collision_mask(_rid, _mask);
    // Sets the transform directly instead of through _place_body, so a subclass's own way of
    // moving does not apply to the first placement.
    s.body_set_transform(_rid, global_transform());
    world->_register(_rid, this);
    _body_created(s, _rid);
}

void CollisionObject3D::_free_body(bool announce) {
    // After an ordinary exit from the tree the destructor comes here again, and the id of 0 ends
    // the call.
    if (!_rid) return;
    PhysicsBodyId rid = _rid;
    if (PhysicsWorld3D *world = _world.get()) {
        // The hook and the unregistering run while the body still exists and _world is still set;
        // Area3D's hook needs that pointer.
        if (announce) _body_freeing(world->space(), rid);
        world->_unregister(rid, announce);
        world->space().free_body(rid);
    }
    _rid = 0;
    _world.reset();
    // The shape nodes must not keep pointing at an object that may be about to be destroyed. As
    // the list is emptied too, they have to come back through _add_shape to be part of a later
    // body.
    for (CollisionShape3D *shape : _shapes) shape->_object = nullptr;
    _shapes.clear();
}

int CollisionObject3D::_shape_index(const CollisionShape3D *shape) const {
    auto it = std::find(_shapes.begin(), _shapes.end(), shape);
    return it == _shapes.end() ? -1 : static_cast<int>(it - _shapes.begin());
}

void CollisionObject3D::_add_shape(CollisionShape3D *shape) {
    // A shape listed twice would take two indices, and a lookup would find only the first.
    if (_shape_index(shape) >= 0) return;
    _shapes.push_back(shape);
    if (PhysicsSpace *s = _space())
        s->body_add_shape(_rid, shape->shape(), shape->transform_in_object(), shape->is_disabled());
}

void CollisionObject3D::_remove_shape(CollisionShape3D *shape) {
    int index = _shape_index(shape);
    if (index < 0) return;
    _shapes.erase(_shapes.begin() + index);
    // The same position goes from both lists, and this relies on the space closing the gap as the
    // vector does: with 1 removed from three shapes, index 2 becomes 1.
    if (PhysicsSpace *s = _space()) s->body_remove_shape(_rid, index);
}

void CollisionObject3D::_shape_replaced(CollisionShape3D *shape) {
    int index = _shape_index(shape);
    // An index of -1 means the shape is not one of this object's and must not reach the space.
    if (PhysicsSpace *s = _space(); s && index >= 0) s->body_set_shape(_rid, index, shape->shape());
}

void CollisionObject3D::_shape_moved(CollisionShape3D *shape) {
    int index = _shape_index(shape);
    if (PhysicsSpace *s = _space(); s && index >= 0)
        s->body_set_shape_transform(_rid, index, shape->transform_in_object());
}

void CollisionObject3D::_shape_disabled(CollisionShape3D *shape) {
    int index = _shape_index(shape);
    if (PhysicsSpace *s = _space(); s && index >= 0)
        s->body_set_shape_disabled(_rid, index, shape->is_disabled());
}

}  // namespace engine
