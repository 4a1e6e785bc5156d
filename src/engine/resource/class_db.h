// The class registry: every node and resource class that is created or stored by name. A class
// has a factory, a parent class, persisted properties (name, kind, default, range, getter,
// setter, stored flag), methods callable by name and the names of its signals and members, so
// code can probe for a capability ("offers set_preview_mode") without knowing the class.
//
//   db.register_class<Door, Node3D>("Door")
//       .property("open_angle", &Door::open_angle, &Door::set_open_angle, 90.0)
//       .method("set_preview_mode", [](Door &d, const VariantArray &a) {
//           d.set_preview_mode(a.empty() || a[0].as_bool()); return Variant(); })
//       .signal("opened");
//
// Each area registers its own classes (see engine_classes.h); the game registers its classes at
// start-up. Registration happens on the main thread before any worker packs or loads; lookups
// are safe from any thread.
//
// Properties of a class include those of its parents (parents first). A property's setter only
// takes a value of its own kind (an int property ignores a real, as stored files expect), except
// that an int is accepted where a real is expected.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/resource_ref.h"
#include "engine/core/variant.h"

namespace engine {

// What a property getter or setter works on: a node or a resource.
class ClassObject {
public:
    ClassObject(Node *node) : _node(node) {}
    ClassObject(ResourceRef resource) : _resource(std::move(resource)) {}

    Node *node() const { return _node; }
    const ResourceRef &resource() const { return _resource; }
    explicit operator bool() const { return _node || _resource; }

    // The object as a T, or null.
    template <class T>
    T *as() const {
        if constexpr (std::is_base_of_v<Node, T>)
            return dynamic_cast<T *>(_node);
        else
            return _resource.get<T>().get();  // the handle keeps the object alive
    }

private:
    Node *_node = nullptr;
    ResourceRef _resource;
};

struct PropertyInfo {
    std::string name;
    Variant::Type type = Variant::Type::NIL;
    Variant default_value;
    bool has_range = false;
    double range_min = 0.0, range_max = 0.0;
    // Stored properties are packed into scenes and copied by duplication.
    bool stored = true;
    std::function<Variant(const ClassObject &)> getter;
    std::function<void(const ClassObject &, const Variant &)> setter;
};

// A signal that can be connected by name: `connect` hooks `handler` to the signal of `source`
// (its arguments as variants), dropped when `receiver` is freed; nullopt when `source` is not of
// the class.
struct SignalInfo {
    std::string name;
    std::function<std::optional<Connection>(const ClassObject &source, const Object *receiver,
                                            std::function<void(const VariantArray &)> handler,
                                            unsigned flags)>
        connect;
};

struct MethodInfo {
    std::string name;
    std::function<Variant(const ClassObject &, const VariantArray &)> call;
};

struct ClassInfo {
    std::string name;
    std::string parent;  // empty for a root class
    std::type_index type = typeid(void);
    bool is_node = false;
    // Null for abstract classes.
    std::function<Node *()> create_node;
    std::function<ResourceRef()> create_resource;
    std::vector<PropertyInfo> properties;  // its own, in registration order
    std::vector<MethodInfo> methods;
    std::vector<std::string> signals;
    std::vector<SignalInfo> connectable_signals;  // those connectable by name
    std::vector<std::string> members;  // plain members probed by name
    // A game behaviour rather than an engine class: a preview instance makes it inert.
    bool behaviour = false;
};

namespace detail {
// Variant <-> C++ value conversions used by typed properties.
template <class T>
struct PropertyValue {
    static constexpr Variant::Type type = Variant::Type::NIL;
};
#define VELMORA_PROPERTY_VALUE(CppType, Kind, Stored)                                         \
    template <>                                                                               \
    struct PropertyValue<CppType> {                                                           \
        static constexpr Variant::Type type = Variant::Type::Kind;                            \
        static Variant to(const CppType &v) { return Variant(static_cast<Stored>(v)); }       \
        static bool from(const Variant &v, CppType &out) {                                    \
            if (auto *p = v.get_if<Stored>()) {                                               \
                out = static_cast<CppType>(*p);                                               \
                return true;                                                                  \
            }                                                                                 \
            return false;                                                                     \
        }                                                                                     \
    };
VELMORA_PROPERTY_VALUE(bool, BOOL, bool)
VELMORA_PROPERTY_VALUE(int, INT, std::int64_t)
VELMORA_PROPERTY_VALUE(unsigned, INT, std::int64_t)
VELMORA_PROPERTY_VALUE(std::int64_t, INT, std::int64_t)
VELMORA_PROPERTY_VALUE(std::string, STRING, std::string)
VELMORA_PROPERTY_VALUE(Vector2, VECTOR2, Vector2)
VELMORA_PROPERTY_VALUE(Vector3, VECTOR3, Vector3)
VELMORA_PROPERTY_VALUE(Color, COLOR, Color)
VELMORA_PROPERTY_VALUE(Transform3D, TRANSFORM3D, Transform3D)
VELMORA_PROPERTY_VALUE(VariantArray, ARRAY, VariantArray)
VELMORA_PROPERTY_VALUE(VariantDictionary, DICTIONARY, VariantDictionary)
#undef VELMORA_PROPERTY_VALUE

template <class F>
struct RealPropertyValue {
    static constexpr Variant::Type type = Variant::Type::REAL;
    static Variant to(const F &v) { return Variant(static_cast<double>(v)); }
    static bool from(const Variant &v, F &out) {
        if (!v.is<double>() && !v.is<std::int64_t>()) return false;
        out = static_cast<F>(v.as_real());
        return true;
    }
};
template <>
struct PropertyValue<float> : RealPropertyValue<float> {};
template <>
struct PropertyValue<double> : RealPropertyValue<double> {};

template <>
struct PropertyValue<Variant> {
    static constexpr Variant::Type type = Variant::Type::NIL;  // any kind
    static Variant to(const Variant &v) { return v; }
    static bool from(const Variant &v, Variant &out) {
        out = v;
        return true;
    }
};

template <class R>
struct PropertyValue<std::shared_ptr<R>> {
    static constexpr Variant::Type type = Variant::Type::RESOURCE;
    static Variant to(const std::shared_ptr<R> &v) { return Variant(ResourceRef(v)); }
    static bool from(const Variant &v, std::shared_ptr<R> &out) {
        if (v.is_null()) {
            out = nullptr;
            return true;
        }
        auto *ref = v.get_if<ResourceRef>();
        if (!ref) return false;
        auto typed = ref->get<R>();
        if (!typed) return false;
        out = std::move(typed);
        return true;
    }
};

template <class E>
struct EnumPropertyValue {
    static constexpr Variant::Type type = Variant::Type::INT;
    static Variant to(const E &v) { return Variant(static_cast<std::int64_t>(v)); }
    static bool from(const Variant &v, E &out) {
        auto *p = v.get_if<std::int64_t>();
        if (!p) return false;
        out = static_cast<E>(*p);
        return true;
    }
};

template <class T>
using PropertyValueOf =
    std::conditional_t<std::is_enum_v<T>, EnumPropertyValue<T>, PropertyValue<T>>;

template <class T>
using Bare = std::remove_cvref_t<T>;

// A signal argument as a variant; kinds a variant cannot hold pass as null.
template <class A>
Variant argument_value(const A &value) {
    using V = Bare<A>;
    if constexpr (std::is_pointer_v<V> &&
                  std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<V>>>)
        return Variant(const_cast<std::remove_cv_t<std::remove_pointer_t<V>> *>(value));
    else if constexpr (std::is_enum_v<V>)
        return Variant(static_cast<std::int64_t>(value));
    else if constexpr (std::is_constructible_v<Variant, const V &>)
        return Variant(value);
    else
        return Variant();
}
}  // namespace detail

// Returned by `register_class`: adds properties, methods, signals and members to the class.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo &info) : _info(info) {}

    // A property through a getter and a setter member function.
    template <class G, class S>
    ClassBuilder &property(std::string name, G getter, S setter, Variant default_value = {}) {
        using Value = detail::Bare<std::invoke_result_t<G, const T &>>;
        using Conv = detail::PropertyValueOf<Value>;
        PropertyInfo p;
        p.name = std::move(name);
        p.type = Conv::type;
        p.default_value = std::move(default_value);
        p.getter = [getter](const ClassObject &o) -> Variant {
            T *self = o.as<T>();
            return self ? Conv::to(std::invoke(getter, *self)) : Variant();
        };
        p.setter = [setter](const ClassObject &o, const Variant &v) {
            T *self = o.as<T>();
            Value value{};
            if (self && Conv::from(v, value)) std::invoke(setter, *self, std::move(value));
        };
        _info.properties.push_back(std::move(p));
        return *this;
    }
    // A property that is a public data member.
    template <class M>
    ClassBuilder &field(std::string name, M T::*member, Variant default_value = {}) {
        return property(
            std::move(name), [member](const T &self) -> const M & { return self.*member; },
            [member](T &self, M value) { self.*member = std::move(value); },
            std::move(default_value));
    }
    // Limits for editors and validation: setters clamp nothing, the range is information.
    ClassBuilder &range(double min, double max) {
        if (!_info.properties.empty()) {
            _info.properties.back().has_range = true;
            _info.properties.back().range_min = min;
            _info.properties.back().range_max = max;
        }
        return *this;
    }
    // Marks the last property as not stored (computed or run-time state).
    ClassBuilder &not_stored() {
        if (!_info.properties.empty()) _info.properties.back().stored = false;
        return *this;
    }
    template <class F>
    ClassBuilder &method(std::string name, F fn) {
        MethodInfo m;
        m.name = std::move(name);
        m.call = [fn](const ClassObject &o, const VariantArray &args) -> Variant {
            T *self = o.as<T>();
            if (!self) return Variant();
            if constexpr (std::is_void_v<std::invoke_result_t<F, T &, const VariantArray &>>) {
                fn(*self, args);
                return Variant();
            } else {
                return Variant(fn(*self, args));
            }
        };
        _info.methods.push_back(std::move(m));
        return *this;
    }
    ClassBuilder &signal(std::string name) {
        _info.signals.push_back(std::move(name));
        return *this;
    }
    // A signal member that scenes may connect by name (and store in packed scenes).
    template <class C, class... A>
    requires std::is_base_of_v<C, T> ClassBuilder &signal(std::string name,
                                                          Signal<A...> C::*member) {
        SignalInfo info;
        info.name = name;
        info.connect = [member](const ClassObject &source, const Object *receiver,
                                std::function<void(const VariantArray &)> handler,
                                unsigned flags) -> std::optional<Connection> {
            T *self = source.as<T>();
            if (!self) return std::nullopt;
            return (static_cast<C *>(self)->*member)
                .connect(
                    receiver,
                    [handler = std::move(handler)](A... args) {
                        handler(VariantArray{detail::argument_value(args)...});
                    },
                    flags);
        };
        _info.signals.push_back(std::move(name));
        _info.connectable_signals.push_back(std::move(info));
        return *this;
    }
    // Marks the class as a behaviour of the game (see ClassInfo::behaviour).
    ClassBuilder &behaviour() {
        _info.behaviour = true;
        return *this;
    }
    ClassBuilder &member(std::string name) {
        _info.members.push_back(std::move(name));
        return *this;
    }

private:
    ClassInfo &_info;
};

class ClassDB {
public:
    // The process-wide registry, holding the engine's classes from the first use on.
    static ClassDB &instance();

    ClassDB() = default;
    ClassDB(const ClassDB &) = delete;
    ClassDB &operator=(const ClassDB &) = delete;

    // Registers T under `name` with `Parent` (void for a root class) and returns the builder
    // for its properties. A class registered again replaces the earlier entry. Abstract
    // classes and classes without a default constructor get no factory.
    template <class T, class Parent = void>
    ClassBuilder<T> register_class(const std::string &name) {
        ClassInfo info;
        info.name = name;
        info.type = typeid(T);
        info.is_node = std::is_base_of_v<Node, T>;
        if constexpr (!std::is_void_v<Parent>) {
            static_assert(std::is_base_of_v<Parent, T>, "the parent must be a base class");
            info.parent = _name_of(typeid(Parent));
            if (info.parent.empty()) _parent_missing(name);
            detail::register_resource_cast(
                typeid(T), typeid(Parent),
                [](void *p) -> void * { return static_cast<Parent *>(static_cast<T *>(p)); },
                [](void *p) -> void * { return static_cast<T *>(static_cast<Parent *>(p)); });
        }
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            if constexpr (std::is_base_of_v<Node, T>)
                info.create_node = [] { return static_cast<Node *>(new T()); };
            else
                info.create_resource = [] { return ResourceRef(std::make_shared<T>()); };
        }
        return ClassBuilder<T>(_add(std::move(info)));
    }

    bool class_exists(std::string_view name) const;
    // Null when unknown. The pointer stays valid while the class is registered.
    const ClassInfo *find(std::string_view name) const;
    const ClassInfo *find(std::type_index type) const;
    // The registered class of exactly this node's or resource's type, or null. (Property and
    // capability queries on a node of an unregistered subclass use the class its class_name()
    // names instead.)
    const ClassInfo *class_of(const Node &node) const;
    const ClassInfo *class_of(const ResourceRef &resource) const;
    std::string parent_of(std::string_view name) const;
    // True when `name` is `base` or derives from it.
    bool is_parent_class(std::string_view name, std::string_view base) const;
    std::vector<std::string> class_names() const;

    // New objects by class name: null for unknown or abstract classes, or for the wrong kind.
    Node *instantiate_node(std::string_view name) const;
    ResourceRef instantiate_resource(std::string_view name) const;

    // Every property of the class, parents' first.
    std::vector<const PropertyInfo *> properties(std::string_view name) const;
    const PropertyInfo *find_property(std::string_view name, std::string_view property) const;

    // By name on an object; false when the class has no such property (or the object's class is
    // not registered).
    bool get(const Node &node, std::string_view property, Variant &out) const;
    bool set(Node &node, std::string_view property, const Variant &value) const;
    bool get(const ResourceRef &resource, std::string_view property, Variant &out) const;
    bool set(const ResourceRef &resource, std::string_view property, const Variant &value) const;

    // Capability queries on an object's class and its parents.
    bool has_method(const Node &node, std::string_view method) const;
    bool has_signal(const Node &node, std::string_view signal) const;
    // A property or a declared member.
    bool has_member(const Node &node, std::string_view member) const;
    // Calls `method`; nullopt when the class offers none.
    std::optional<Variant> call(Node &node, std::string_view method,
                                const VariantArray &args = {}) const;

    // Connects `source`'s signal to the method of `target` by name: each emission calls the
    // method with the signal's arguments, unless `target` is inert (see Node). The connection
    // ends when either node is freed and is recorded on `source`, so packed scenes keep it.
    // Connecting the same signal, target and method again keeps the one connection.
    // ERR_INVALID_PARAMETER for a signal the source's class cannot connect by name,
    // ERR_METHOD_NOT_FOUND for a method the target's class lacks.
    Error connect_signal(Node &source, std::string_view signal, Node &target,
                         std::string_view method, unsigned flags = CONNECT_DEFAULT) const;
    void disconnect_signal(Node &source, std::string_view signal, Node &target,
                           std::string_view method) const;
    // Whether the node's class (or a parent class) is a behaviour of the game.
    bool is_behaviour(const Node &node) const;

    // A copy of a resource through its class: a new object with every stored property copied.
    // With `deep`, resources held in properties are copied as well (each once, so shared
    // sub-resources stay shared within the copy). Null for an unregistered class.
    ResourceRef duplicate(const ResourceRef &resource, bool deep = false) const;

private:
    ClassInfo &_add(ClassInfo info);
    static void _parent_missing(const std::string &name);
    std::string _name_of(std::type_index type) const;
    const ClassInfo *_find_locked(std::string_view name) const;
    const ClassInfo *_type_locked(std::type_index type) const;
    const ClassInfo *_node_class_locked(const Node &node) const;
    template <class F>
    bool _walk(const ClassInfo *info, F &&visit) const;
    const PropertyInfo *_find_property_locked(const ClassInfo *info,
                                              std::string_view property) const;
    ResourceRef _duplicate(const ResourceRef &resource, bool deep,
                           std::map<const void *, ResourceRef> &done) const;

    mutable std::shared_mutex _mutex;
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> _classes;
    std::unordered_map<std::type_index, ClassInfo *> _by_type;
};

}  // namespace engine
