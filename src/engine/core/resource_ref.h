// A shared handle to a resource of any kind (mesh, material, shape, texture, packed scene):
// shared ownership of the object, its static type as stored, and the address that identifies
// it whatever base it is seen through. Variants, metas and stored properties carry resources
// this way, so the value types stay independent of the areas that define the resources.
//
//   ResourceRef ref(std::make_shared<BoxMesh>());
//   std::shared_ptr<Mesh> mesh = ref.get<Mesh>();   // through the registered class chain
//
// `get<T>` answers the exact stored type at once; other types go through the conversions that
// the class registry installs (each registered class knows its parent), so a BoxMesh stored as
// a BoxMesh reads as a Mesh and a Mesh that is a BoxMesh reads as a BoxMesh. Anything else
// reads null.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace engine {

namespace detail {
// Converts `object` (a `from`, whose most-derived type is `dynamic`) to a `to`; null when the
// registered classes hold no path between them. Thread-safe.
void *resource_convert(void *object, std::type_index from, std::type_index dynamic,
                       std::type_index to);
}  // namespace detail

class ResourceRef {
public:
    ResourceRef() = default;
    ResourceRef(std::nullptr_t) {}
    template <class T>
    ResourceRef(std::shared_ptr<T> object) {
        if (!object) return;
        using Plain = std::remove_cv_t<T>;
        _type = typeid(Plain);
        if constexpr (std::is_polymorphic_v<Plain>) {
            _dynamic = typeid(*object);
            _identity = dynamic_cast<const void *>(object.get());
        } else {
            _dynamic = typeid(Plain);
            _identity = object.get();
        }
        _object = std::const_pointer_cast<Plain>(std::move(object));
    }

    explicit operator bool() const { return _object != nullptr; }
    bool is_null() const { return _object == nullptr; }

    // The object as a T, sharing ownership; null when it is none.
    template <class T>
    std::shared_ptr<T> get() const {
        if (!_object) return nullptr;
        if (_type == typeid(T)) return std::static_pointer_cast<T>(_object);
        void *converted = detail::resource_convert(_object.get(), _type, _dynamic, typeid(T));
        return converted ? std::shared_ptr<T>(_object, static_cast<T *>(converted)) : nullptr;
    }
    template <class T>
    bool is() const {
        return get<T>() != nullptr;
    }

    // The type the handle was made from and the object's own most-derived type.
    std::type_index stored_type() const { return _type; }
    std::type_index dynamic_type() const { return _dynamic; }
    // The object's own address (the same through every base); null for an empty handle.
    const void *identity() const { return _identity; }
    // The raw stored pointer (of stored_type()).
    void *raw() const { return _object.get(); }
    long use_count() const { return _object.use_count(); }

    // The same object.
    bool operator==(const ResourceRef &other) const { return _identity == other._identity; }

private:
    friend class WeakResourceRef;
    std::shared_ptr<void> _object;
    std::type_index _type = typeid(void);
    std::type_index _dynamic = typeid(void);
    const void *_identity = nullptr;
};

// A handle that does not keep the resource alive (caches by path hold these).
class WeakResourceRef {
public:
    WeakResourceRef() = default;
    WeakResourceRef(const ResourceRef &ref)
        : _object(ref._object), _type(ref._type), _dynamic(ref._dynamic),
          _identity(ref._identity) {}

    // The resource while someone still holds it, else an empty handle.
    ResourceRef lock() const {
        ResourceRef ref;
        ref._object = _object.lock();
        if (!ref._object) return {};
        ref._type = _type;
        ref._dynamic = _dynamic;
        ref._identity = _identity;
        return ref;
    }
    bool expired() const { return _object.expired(); }

private:
    std::weak_ptr<void> _object;
    std::type_index _type = typeid(void);
    std::type_index _dynamic = typeid(void);
    const void *_identity = nullptr;
};

}  // namespace engine

namespace engine::detail {
// Called by the class registry for each registered class with a registered parent: `up` turns a
// `derived` pointer into its `base`, `down` the reverse (valid only for objects that are one).
using ResourceCastFn = void *(*)(void *);
void register_resource_cast(std::type_index derived, std::type_index base, ResourceCastFn up,
                            ResourceCastFn down);
}  // namespace engine::detail
