// A value of any of the kinds that metas, settings and stored properties hold: null, bool, int,
// real, text, Vector2, Vector3, Color, Transform3D, arrays, dictionaries, weak object handles and
// shared resource handles.
//
// Values, not references: copying a Variant copies its arrays and dictionaries deeply, and `==`
// compares deeply (a resource handle is shared, not copied). Kinds never mix: int 3 and real 3.0 are different values, so a stored int
// stays an int. Dictionaries keep their keys sorted (by kind, then value). Object handles
// compare by identity and read null once the object is freed; resource handles compare by
// identity too.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resource_ref.h"
#include "engine/math/color.h"
#include "engine/math/transform_3d.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class Variant;
using VariantArray = std::vector<Variant>;
using VariantDictionary = std::map<Variant, Variant>;

class Variant {
public:
    enum class Type {
        NIL,
        BOOL,
        INT,
        REAL,
        STRING,
        VECTOR2,
        VECTOR3,
        COLOR,
        TRANSFORM3D,
        ARRAY,
        DICTIONARY,
        OBJECT,
        RESOURCE,
    };

    Variant();
    Variant(std::nullptr_t);
    Variant(bool value);
    Variant(int value);
    Variant(long value);
    Variant(long long value);
    Variant(unsigned value);
    Variant(double value);
    Variant(float value);
    Variant(const char *value);
    Variant(std::string value);
    Variant(std::string_view value);
    Variant(const Vector2 &value);
    Variant(const Vector3 &value);
    Variant(const Color &value);
    Variant(const Transform3D &value);
    Variant(VariantArray value);
    Variant(VariantDictionary value);
    Variant(const WeakRef<Object> &value);
    template <class T>
    requires std::is_base_of_v<Object, T> Variant(const WeakRef<T> &value)
        : Variant(WeakRef<Object>(value)) {}
    Variant(ResourceRef value);
    template <class T>
    Variant(std::shared_ptr<T> resource) : Variant(ResourceRef(std::move(resource))) {}
    // A weak handle to the object (never ownership).
    template <class T>
    requires std::is_base_of_v<Object, T> Variant(T *object) : Variant(WeakRef<Object>(object)) {}

    Variant(const Variant &other);
    Variant(Variant &&other) noexcept;
    Variant &operator=(const Variant &other);
    Variant &operator=(Variant &&other) noexcept;
    ~Variant();

    Type type() const;
    bool is_null() const { return type() == Type::NIL; }
    static const char *type_name(Type type);

    // Exact-kind access: a pointer to the value when it holds a T, else null. T is one of bool,
    // std::int64_t, double, std::string, Vector2, Vector3, Color, Transform3D, VariantArray,
    // VariantDictionary, WeakRef<Object>, ResourceRef.
    template <class T>
    const T *get_if() const;
    template <class T>
    T *get_if();
    template <class T>
    bool is() const {
        return get_if<T>() != nullptr;
    }

    // Typed reads with a fallback when the kind differs. Only one widening is made: an int
    // reads as a real. A real never reads as an int.
    bool as_bool(bool fallback = false) const;
    std::int64_t as_int(std::int64_t fallback = 0) const;
    double as_real(double fallback = 0.0) const;
    std::string as_string(const std::string &fallback = {}) const;
    Vector2 as_vector2(const Vector2 &fallback = {}) const;
    Vector3 as_vector3(const Vector3 &fallback = {}) const;
    Color as_color(const Color &fallback = {}) const;
    Transform3D as_transform3d(const Transform3D &fallback = {}) const;
    VariantArray as_array() const;
    VariantDictionary as_dictionary() const;
    WeakRef<Object> as_weak_object() const;
    // The live object, or null (also when the value is no object handle).
    Object *as_object() const { return as_weak_object().get(); }
    template <class T>
    T *as_object() const {
        return dynamic_cast<T *>(as_object());
    }

    ResourceRef as_resource() const;
    template <class T>
    std::shared_ptr<T> as_resource() const {
        auto *ref = get_if<ResourceRef>();
        return ref ? ref->get<T>() : nullptr;
    }

    // Truth the way conditions read it: null, false, 0, 0.0, "", empty containers and freed
    // objects are false.
    bool is_truthy() const;

    // A readable form for logs and debugging (not a storage format).
    std::string to_string() const;

    bool operator==(const Variant &other) const;
    // A total order (kind first), so Variants can be dictionary keys.
    std::strong_ordering operator<=>(const Variant &other) const;

private:
    template <class T>
    struct Box {
        std::unique_ptr<T> value;
        Box();
        explicit Box(T v);
        Box(const Box &other);
        Box(Box &&other) noexcept = default;
        Box &operator=(const Box &other);
        Box &operator=(Box &&other) noexcept = default;
        ~Box();
    };
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2,
                                 Vector3, Color, Transform3D, Box<VariantArray>,
                                 Box<VariantDictionary>, WeakRef<Object>, ResourceRef>;
    Storage _storage;
};

template <class T>
const T *Variant::get_if() const {
    if constexpr (std::is_same_v<T, VariantArray>) {
        auto *box = std::get_if<Box<VariantArray>>(&_storage);
        return box ? box->value.get() : nullptr;
    } else if constexpr (std::is_same_v<T, VariantDictionary>) {
        auto *box = std::get_if<Box<VariantDictionary>>(&_storage);
        return box ? box->value.get() : nullptr;
    } else {
        return std::get_if<T>(&_storage);
    }
}

template <class T>
T *Variant::get_if() {
    return const_cast<T *>(static_cast<const Variant *>(this)->get_if<T>());
}

}  // namespace engine
