/*
 * Keeps a list of what is inside the area and turns its changes into signals. Events from the
 * physics space reach _on_event, which adds and removes entries, while _object_leaving removes the
 * entry of a node that goes away; both exits end in _announce_exit. The overlap queries read only
 * this list, so they agree with the signals rather than with the solver's latest state.
 */
#include "engine/physics/area_3d.h"

#include <algorithm>

#include "engine/physics/physics_space.h"
#include "engine/physics/physics_world_3d.h"

namespace engine {

Area3D::~Area3D() {
    // A node deleted inside the tree never gets _body_freeing, because the base destructor frees
    // the body with announce false, so the area is taken off the world's list here. After an
    // ordinary exit the world pointer is already reset and nothing happens.
    if (PhysicsWorld3D *world = get_world_3d()) world->_remove_area(this);
}

void Area3D::set_monitoring(bool monitoring) {
    _monitoring = monitoring;
    // Without a body only the flag is stored; _body_created passes it on later.
    if (PhysicsSpace *s = _space()) s->area_set_monitoring(get_rid(), monitoring);
}

void Area3D::set_monitorable(bool monitorable) {
    _monitorable = monitorable;
    if (PhysicsSpace *s = _space()) s->area_set_monitorable(get_rid(), monitorable);
}

std::vector<Node3D *> Area3D::get_overlapping_bodies() const {
    std::vector<Node3D *> out;
    for (const Inside &entry : _inside) {
        // The entry holds its node weakly, so the pointer is tested before use and a vanished node
        // is left out.
        if (CollisionObject3D *object = entry.object.get(); object && !entry.is_area)
            out.push_back(object);
    }
    return out;
}

std::vector<Area3D *> Area3D::get_overlapping_areas() const {
    std::vector<Area3D *> out;
    for (const Inside &entry : _inside) {
        // dynamic_cast of a null pointer gives null, so one test covers both a vanished node and
        // one that is no area.
        if (auto *area = dynamic_cast<Area3D *>(entry.object.get()); area && entry.is_area)
            out.push_back(area);
    }
    return out;
}

bool Area3D::has_overlapping_bodies() const {
    return !get_overlapping_bodies().empty();
}

bool Area3D::has_overlapping_areas() const {
    return !get_overlapping_areas().empty();
}

bool Area3D::overlaps_body(const Node *body) const {
    if (!body) return false;
    return std::any_of(_inside.begin(), _inside.end(), [body](const Inside &entry) {
        return !entry.is_area && entry.object.get() == body;
    });
}

bool Area3D::overlaps_area(const Node *area) const {
    if (!area) return false;
    return std::any_of(_inside.begin(), _inside.end(), [area](const Inside &entry) {
        return entry.is_area && entry.object.get() == area;
    });
}

void Area3D::_body_created(PhysicsSpace &space, PhysicsBodyId body) {
    space.area_set_monitoring(body, _monitoring);
    space.area_set_monitorable(body, _monitorable);
    // The callback captures this, so it must not outlive the node; the body it is attached to is
    // freed when the node leaves the tree or is destroyed.
    space.area_set_event_callback(body, [this](const PhysicsAreaEvent &e) { _on_event(e); });
    get_world_3d()->_add_area(this);
}

void Area3D::_body_freeing(PhysicsSpace &space, PhysicsBodyId body) {
    (void)space;
    (void)body;
    // Leaving the tree ends every overlap without announcing it; a later entry starts afresh.
    _inside.clear();
    get_world_3d()->_remove_area(this);
}

void Area3D::_on_event(const PhysicsAreaEvent &event) {
    // Matching by body id also finds an entry whose node no longer exists.
    auto it = std::find_if(_inside.begin(), _inside.end(),
                           [&](const Inside &entry) { return entry.body == event.other; });
    if (event.entered) {
        // A body whose node is gone by the time of delivery never entered as far as we know.
        CollisionObject3D *object = get_world_3d()->object_of(event.other);
        // A repeated entry event for a listed body is ignored, which keeps one entry and one
        // signal per stay.
        if (!object || it != _inside.end()) return;
        Inside entry{event.other, object, event.other_is_area};
        _inside.push_back(entry);
        if (entry.is_area) {
            if (auto *area = dynamic_cast<Area3D *>(object)) area_entered.emit(area);
        } else {
            body_entered.emit(object);
        }
    } else {
        // Exits of bodies already announced by their node's leaving are dropped.
        if (it == _inside.end()) return;
        // Copied because the erase invalidates the iterator, and erased before the signal so that
        // a handler asking for overlaps no longer finds this one.
        Inside entry = *it;
        _inside.erase(it);
        _announce_exit(entry, entry.object.get());
    }
}

void Area3D::_object_leaving(PhysicsBodyId body, CollisionObject3D *object) {
    auto it = std::find_if(_inside.begin(), _inside.end(),
                           [&](const Inside &entry) { return entry.body == body; });
    if (it == _inside.end()) return;
    Inside entry = *it;
    _inside.erase(it);
    // Uses the pointer handed in, not the entry's weak reference. The entry is already gone, so a
    // later exit event for the same body announces nothing.
    if (object) _announce_exit(entry, object);
}

void Area3D::_announce_exit(const Inside &entry, CollisionObject3D *object) {
    if (!object) return;
    if (entry.is_area) {
        if (auto *area = dynamic_cast<Area3D *>(object)) area_exited.emit(area);
    } else {
        body_exited.emit(object);
    }
}

}  // namespace engine
