// Base of every engine object that others refer to without owning: a 64-bit id from a
// process-wide counter (never handed out twice in a run, so a table keyed by id never mistakes a
// new object for a freed one) and weak handles that read null once the object is freed.
//
//   WeakRef<Ball> ball = this_ball;
//   co_await tree().next_frame();
//   if (!ball) co_return;          // freed meanwhile
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

using ObjectId = std::uint64_t;  // 0 is never a valid id

namespace detail {
struct ObjectLifetime {
    explicit ObjectLifetime(ObjectId id_) : id(id_) {}
    const ObjectId id;
    std::atomic<bool> alive{true};
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    ObjectId id() const { return _lifetime->id; }

protected:
    // Makes every weak handle read null from now on. Called by teardown paths that still run
    // code afterwards (a node's free), so that code sees the object as gone; the destructor
    // calls it as well.
    void _invalidate_weak_handles() { _lifetime->alive.store(false, std::memory_order_release); }

private:
    template <class T>
    friend class WeakRef;
    std::shared_ptr<detail::ObjectLifetime> _lifetime;
};

// A non-owning handle that answers null once its object is freed. Two handles are equal when
// they name the same object (by id), whether or not it is still alive. Copy and check on the
// main thread; a worker may check but must not use an object the main thread can free.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T *object)
        : _object(object),
          _lifetime(object ? static_cast<const Object *>(object)->_lifetime : nullptr) {}
    template <class U>
    requires std::is_convertible_v<U *, T *> WeakRef(const WeakRef<U> &other)
        : _object(other._object), _lifetime(other._lifetime) {}

    T *get() const {
        return _lifetime && _lifetime->alive.load(std::memory_order_acquire) ? _object : nullptr;
    }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // The id of the object named, also after it was freed; 0 for an empty handle.
    ObjectId id() const { return _lifetime ? _lifetime->id : 0; }
    // True for a handle that once named an object that is now gone.
    bool is_expired() const { return _lifetime && !get(); }
    void reset() { *this = WeakRef(); }

    // The same object as another type, or an empty handle when it is not one.
    template <class U>
    WeakRef<U> cast() const {
        return WeakRef<U>(dynamic_cast<U *>(get()));
    }

    template <class U>
    bool operator==(const WeakRef<U> &other) const {
        return id() == other.id();
    }
    template <class U>
    std::strong_ordering operator<=>(const WeakRef<U> &other) const {
        return id() <=> other.id();
    }

private:
    template <class U>
    friend class WeakRef;
    T *_object = nullptr;
    std::shared_ptr<const detail::ObjectLifetime> _lifetime;
};

}  // namespace engine
