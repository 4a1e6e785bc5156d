/*
 * Ties an object's id and liveness to one shared record, created with it and marked dead at
 * destruction.
 */
#include "engine/core/object.h"

namespace engine {

namespace {
std::atomic<ObjectId> next_object_id{1};
}

Object::Object()
    : _lifetime(std::make_shared<detail::ObjectLifetime>(
          next_object_id.fetch_add(1, std::memory_order_relaxed))) {}

Object::~Object() {
    _invalidate_weak_handles();
}

}  // namespace engine
