/*
 * Implements a value that holds one of a fixed set of types, with conversions to text and truth
 * and a total order. The alternative held in `_storage` is the only type tag: `type()` reads its
 * index, and the other methods switch on that and fetch the value with `get_if`. Arrays and
 * dictionaries sit in a `Box` that copies deeply, so copies of a variant do not share their
 * contents. Equality, ordering and dictionary keys all rest on `operator<=>`, so its rules must
 * stay consistent for every type.
 */
#include "engine/core/variant.h"

#include <cmath>
#include <cstdio>

namespace engine {

template <class T>
Variant::Box<T>::Box() : value(std::make_unique<T>()) {}
template <class T>
Variant::Box<T>::Box(T v) : value(std::make_unique<T>(std::move(v))) {}
template <class T>
Variant::Box<T>::Box(const Box &other) : value(std::make_unique<T>(*other.value)) {}
template <class T>
Variant::Box<T> &Variant::Box<T>::operator=(const Box &other) {
    // The new copy is complete before the old value is released, so a copy that throws leaves this
    // box unchanged.
    if (this != &other) value = std::make_unique<T>(*other.value);
    return *this;
}
template <class T>
Variant::Box<T>::~Box() = default;

// Other source files link against these instantiations. They must come after the member
// definitions above, as an explicit instantiation covers only the members defined by that point.
template struct Variant::Box<VariantArray>;
template struct Variant::Box<VariantDictionary>;

Variant::Variant() = default;
Variant::Variant(std::nullptr_t) {}
Variant::Variant(bool value) : _storage(value) {}
// Integers of each accepted width are stored as 64 bits, so `Variant(5)` equals `Variant(5L)`.
Variant::Variant(int value) : _storage(static_cast<std::int64_t>(value)) {}
Variant::Variant(long value) : _storage(static_cast<std::int64_t>(value)) {}
Variant::Variant(long long value) : _storage(static_cast<std::int64_t>(value)) {}
Variant::Variant(unsigned value) : _storage(static_cast<std::int64_t>(value)) {}
Variant::Variant(double value) : _storage(value) {}
// Widening keeps the float's own value, so `Variant(0.1f)` does not equal `Variant(0.1)`.
Variant::Variant(float value) : _storage(static_cast<double>(value)) {}
// A null pointer becomes an empty string, not null; building a `std::string` from it directly
// would be undefined.
Variant::Variant(const char *value) : _storage(std::string(value ? value : "")) {}
Variant::Variant(std::string value) : _storage(std::move(value)) {}
Variant::Variant(std::string_view value) : _storage(std::string(value)) {}
Variant::Variant(const Vector2 &value) : _storage(value) {}
Variant::Variant(const Vector3 &value) : _storage(value) {}
Variant::Variant(const Color &value) : _storage(value) {}
Variant::Variant(const Transform3D &value) : _storage(value) {}
Variant::Variant(VariantArray value) : _storage(Box<VariantArray>(std::move(value))) {}
Variant::Variant(VariantDictionary value) : _storage(Box<VariantDictionary>(std::move(value))) {}
Variant::Variant(const WeakRef<Object> &value) : _storage(value) {}
// A null resource leaves the variant at NIL. `is_truthy()` depends on this when it treats each
// RESOURCE as true.
Variant::Variant(ResourceRef value) {
    if (value) _storage = std::move(value);
}

Variant::Variant(const Variant &other) = default;
Variant::Variant(Variant &&other) noexcept = default;
Variant &Variant::operator=(const Variant &other) = default;
Variant &Variant::operator=(Variant &&other) noexcept = default;
Variant::~Variant() = default;

// The enumerators of `Type` must stand in the same order as the alternatives of `_storage`; adding
// or moving one means changing both.
Variant::Type Variant::type() const {
    return static_cast<Type>(_storage.index());
}

const char *Variant::type_name(Type type) {
    switch (type) {
        case Type::NIL:
            return "null";
        case Type::BOOL:
            return "bool";
        case Type::INT:
            return "int";
        case Type::REAL:
            return "real";
        case Type::STRING:
            return "string";
        case Type::VECTOR2:
            return "Vector2";
        case Type::VECTOR3:
            return "Vector3";
        case Type::COLOR:
            return "Color";
        case Type::TRANSFORM3D:
            return "Transform3D";
        case Type::ARRAY:
            return "array";
        case Type::DICTIONARY:
            return "dictionary";
        case Type::OBJECT:
            return "object";
        case Type::RESOURCE:
            return "resource";
    }
    return "?";
}

// The `as_` getters test the stored type and do not convert, apart from `as_real()`. An INT of 1
// read here gives `fallback`; use `is_truthy()` to judge any type.
bool Variant::as_bool(bool fallback) const {
    auto *v = get_if<bool>();
    return v ? *v : fallback;
}
// A REAL is not rounded: 3.0 gives `fallback`.
std::int64_t Variant::as_int(std::int64_t fallback) const {
    auto *v = get_if<std::int64_t>();
    return v ? *v : fallback;
}
// Also accepts an INT. Beyond 2^53 the result may be rounded: 9007199254740993 becomes
// 9007199254740992.
double Variant::as_real(double fallback) const {
    if (auto *v = get_if<double>()) return *v;
    if (auto *v = get_if<std::int64_t>()) return static_cast<double>(*v);
    return fallback;
}
// Gives `fallback` for a number; `to_string()` is the one that turns other types into text.
std::string Variant::as_string(const std::string &fallback) const {
    auto *v = get_if<std::string>();
    return v ? *v : fallback;
}
Vector2 Variant::as_vector2(const Vector2 &fallback) const {
    auto *v = get_if<Vector2>();
    return v ? *v : fallback;
}
Vector3 Variant::as_vector3(const Vector3 &fallback) const {
    auto *v = get_if<Vector3>();
    return v ? *v : fallback;
}
Color Variant::as_color(const Color &fallback) const {
    auto *v = get_if<Color>();
    return v ? *v : fallback;
}
Transform3D Variant::as_transform3d(const Transform3D &fallback) const {
    auto *v = get_if<Transform3D>();
    return v ? *v : fallback;
}
// Returns a copy of the whole array, so changes to it do not reach this variant. The methods below
// use `get_if` to avoid that cost.
VariantArray Variant::as_array() const {
    auto *v = get_if<VariantArray>();
    return v ? *v : VariantArray();
}
VariantDictionary Variant::as_dictionary() const {
    auto *v = get_if<VariantDictionary>();
    return v ? *v : VariantDictionary();
}
WeakRef<Object> Variant::as_weak_object() const {
    auto *v = get_if<WeakRef<Object>>();
    return v ? *v : WeakRef<Object>();
}

ResourceRef Variant::as_resource() const {
    auto *v = get_if<ResourceRef>();
    return v ? *v : ResourceRef();
}

// Zero and empty values are false, and the vector, colour and transform types are false when equal
// to their default-constructed value. The text "0" is true because it is not empty, and so is a
// NaN because it differs from 0.0.
bool Variant::is_truthy() const {
    switch (type()) {
        case Type::NIL:
            return false;
        case Type::BOOL:
            return as_bool();
        case Type::INT:
            return as_int() != 0;
        case Type::REAL:
            return as_real() != 0.0;
        case Type::STRING:
            return !get_if<std::string>()->empty();
        case Type::VECTOR2:
            return *get_if<Vector2>() != Vector2();
        case Type::VECTOR3:
            return *get_if<Vector3>() != Vector3();
        case Type::COLOR:
            return *get_if<Color>() != Color();
        case Type::TRANSFORM3D:
            return *get_if<Transform3D>() != Transform3D();
        case Type::ARRAY:
            return !get_if<VariantArray>()->empty();
        case Type::DICTIONARY:
            return !get_if<VariantDictionary>()->empty();
        case Type::OBJECT:
            return as_object() != nullptr;
        case Type::RESOURCE:
            return true;  // a null resource is stored as null
    }
    return false;
}

namespace {
std::string real_text(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
// `%g` keeps six significant digits, so unlike `real_text()` this may lose precision: 1234567
// becomes 1.23457e+06.
std::string floats_text(const char *name, std::initializer_list<float> values) {
    std::string out = name;
    out += "(";
    bool first = true;
    for (float f : values) {
        if (!first) out += ", ";
        first = false;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
        out += buffer;
    }
    return out + ")";
}

// Orders floats totally: NaN sorts after every number and equals itself, so a dictionary keyed
// by reals stays a valid map.
std::strong_ordering compare_real(double a, double b) {
    bool an = std::isnan(a), bn = std::isnan(b);
    if (an || bn)
        return an == bn ? std::strong_ordering::equal
                        : (an ? std::strong_ordering::greater : std::strong_ordering::less);
    // Negative and positive zero pass both tests and count as equal.
    if (a < b) return std::strong_ordering::less;
    if (a > b) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// The first differing component decides. Floats widen to double exactly, so using `compare_real()`
// changes no result.
template <size_t N>
std::strong_ordering compare_floats(const float (&a)[N], const float (&b)[N]) {
    for (size_t i = 0; i < N; ++i) {
        auto c = compare_real(a[i], b[i]);
        if (c != 0) return c;
    }
    return std::strong_ordering::equal;
}
}  // namespace

// A string on its own is returned bare, but inside an array or dictionary it is put in quotes.
// Nested containers are written by recursion.
std::string Variant::to_string() const {
    switch (type()) {
        case Type::NIL:
            return "null";
        case Type::BOOL:
            return as_bool() ? "true" : "false";
        case Type::INT:
            return std::to_string(as_int());
        case Type::REAL:
            return real_text(as_real());
        case Type::STRING:
            return *get_if<std::string>();
        case Type::VECTOR2: {
            Vector2 v = as_vector2();
            return floats_text("Vector2", {v.x, v.y});
        }
        case Type::VECTOR3: {
            Vector3 v = as_vector3();
            return floats_text("Vector3", {v.x, v.y, v.z});
        }
        case Type::COLOR: {
            Color c = as_color();
            return floats_text("Color", {c.r, c.g, c.b, c.a});
        }
        case Type::TRANSFORM3D: {
            Transform3D t = as_transform3d();
            const Basis &b = t.basis;
            return floats_text("Transform3D", {b.x.x, b.x.y, b.x.z, b.y.x, b.y.y, b.y.z, b.z.x,
                                               b.z.y, b.z.z, t.origin.x, t.origin.y, t.origin.z});
        }
        case Type::ARRAY: {
            std::string out = "[";
            bool first = true;
            for (const Variant &v : *get_if<VariantArray>()) {
                if (!first) out += ", ";
                first = false;
                // The quotes tell text from numbers: an INT 1 and a string "1" give [1, "1"].
                out += v.type() == Type::STRING ? "\"" + v.to_string() + "\"" : v.to_string();
            }
            return out + "]";
        }
        case Type::DICTIONARY: {
            std::string out = "{";
            bool first = true;
            for (const auto &[k, v] : *get_if<VariantDictionary>()) {
                if (!first) out += ", ";
                first = false;
                out += k.type() == Type::STRING ? "\"" + k.to_string() + "\"" : k.to_string();
                out += ": ";
                out += v.type() == Type::STRING ? "\"" + v.to_string() + "\"" : v.to_string();
            }
            return out + "}";
        }
        case Type::OBJECT: {
            WeakRef<Object> ref = as_weak_object();
            // The id outlives the object, so a dead reference with a nonzero id once pointed at
            // something, while a zero id never did.
            if (!ref) return ref.id() ? "<freed object>" : "<null object>";
            return "<object #" + std::to_string(ref.id()) + ">";
        }
        case Type::RESOURCE: {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "<resource %p>", get_if<ResourceRef>()->identity());
            return buffer;
        }
    }
    return "?";
}

// Defined through the ordering so that the two cannot disagree. As a result a REAL NaN equals
// itself here, unlike a plain double.
bool Variant::operator==(const Variant &other) const {
    return (*this <=> other) == 0;
}

std::strong_ordering Variant::operator<=>(const Variant &other) const {
    // Different types are ordered by type alone, so INT 1 and REAL 1.0 are unequal and can be
    // separate dictionary keys. Past this line both sides hold the same type, which is why the
    // `get_if` results below are used without a null check.
    if (type() != other.type()) return type() <=> other.type();
    switch (type()) {
        case Type::NIL:
            return std::strong_ordering::equal;
        case Type::BOOL:
            return as_bool() <=> other.as_bool();
        case Type::INT:
            return as_int() <=> other.as_int();
        case Type::REAL:
            return compare_real(as_real(), other.as_real());
        case Type::STRING:
            // Compares character codes, not alphabetically: "B" comes before "a".
            return *get_if<std::string>() <=> *other.get_if<std::string>();
        case Type::VECTOR2: {
            Vector2 a = as_vector2(), b = other.as_vector2();
            return compare_floats<2>({a.x, a.y}, {b.x, b.y});
        }
        case Type::VECTOR3: {
            Vector3 a = as_vector3(), b = other.as_vector3();
            return compare_floats<3>({a.x, a.y, a.z}, {b.x, b.y, b.z});
        }
        case Type::COLOR: {
            Color a = as_color(), b = other.as_color();
            return compare_floats<4>({a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a});
        }
        case Type::TRANSFORM3D: {
            Transform3D a = as_transform3d(), b = other.as_transform3d();
            const Basis &p = a.basis, &q = b.basis;
            return compare_floats<12>({p.x.x, p.x.y, p.x.z, p.y.x, p.y.y, p.y.z, p.z.x, p.z.y,
                                       p.z.z, a.origin.x, a.origin.y, a.origin.z},
                                      {q.x.x, q.x.y, q.x.z, q.y.x, q.y.y, q.y.z, q.z.x, q.z.y,
                                       q.z.z, b.origin.x, b.origin.y, b.origin.z});
        }
        case Type::ARRAY: {
            const VariantArray &a = *get_if<VariantArray>(), &b = *other.get_if<VariantArray>();
            // Compares elements in turn, by recursion for nested values; if one array is the start
            // of the other, the shorter comes first. So [1, 2] is before [1, 2, 0], which is
            // before [1, 3].
            return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
        }
        case Type::DICTIONARY: {
            const VariantDictionary &a = *get_if<VariantDictionary>(),
                                    &b = *other.get_if<VariantDictionary>();
            // Walks both dictionaries pair by pair, looking at a value only when the keys are
            // equal: {"a": 1} is before {"a": 2}, which is before {"b": 0}. This relies on equal
            // dictionaries iterating in the same order.
            return std::lexicographical_compare_three_way(
                a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
                    auto c = x.first <=> y.first;
                    return c != 0 ? c : x.second <=> y.second;
                });
        }
        case Type::OBJECT:
            // Uses ids rather than pointers, so a key keeps its place after its object is freed
            // and does not become equal to a null reference.
            return as_weak_object().id() <=> other.as_weak_object().id();
        case Type::RESOURCE:
            // `std::compare_three_way` gives a total order even for unrelated pointers, which the
            // built-in `<` does not promise. The order follows identity, not content, and may
            // differ from run to run.
            return std::compare_three_way()(get_if<ResourceRef>()->identity(),
                                            other.get_if<ResourceRef>()->identity());
    }
    return std::strong_ordering::equal;
}

}  // namespace engine
