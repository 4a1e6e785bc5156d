/*
 * Keeps class records in `_classes`, which owns them, with `_by_type` pointing into it, and
 * answers queries by name, C++ type or object. Inherited features are found by _walk, which starts
 * at one class and follows parent names upward. Operations on an object look up the record under a
 * shared lock, release it, and then run the getter, setter or method, so that code may use the
 * registry again. Helpers ending in `_locked`, and _walk, rely on the caller holding `_mutex`,
 * because a thread must not lock a std::shared_mutex it already holds.
 */
#include "engine/resource/class_db.h"

#include <mutex>

#include "engine/core/log.h"
#include "engine/resource/engine_classes.h"

namespace engine {

ClassDB &ClassDB::instance() {
    // Leaked on purpose: workers may still pack or load while the process exits.
    static ClassDB *db = [] {
        auto *created = new ClassDB();
        // The new registry is passed in because calling instance() from here would re-enter the
        // initialization of `db`, which is undefined behaviour.
        register_engine_classes(*created);
        return created;
    }();
    return *db;
}

// Registration still goes on after this message: the class is added with an empty parent, so it
// counts as a root and inherits nothing.
void ClassDB::_parent_missing(const std::string &name) {
    log_error("Class %s is registered before its parent class; register the parent first", name);
}

// Registering a name again assigns into the existing record, so ClassInfo pointers survive, but
// pointers to its old properties and methods do not. The builder then fills the returned record
// without holding the lock.
ClassInfo &ClassDB::_add(ClassInfo info) {
    std::unique_lock lock(_mutex);
    auto it = _classes.find(info.name);
    ClassInfo *slot;
    if (it != _classes.end()) {
        slot = it->second.get();
        // The name now stands for another C++ type; without this the old type would still lead to
        // the record.
        if (slot->type != info.type) _by_type.erase(slot->type);
        *slot = std::move(info);
    } else {
        // Each record has its own heap allocation, so its address stays the same as the containers
        // grow.
        auto owned = std::make_unique<ClassInfo>(std::move(info));
        slot = owned.get();
        _classes.emplace(slot->name, std::move(owned));
    }
    // If one type is registered under two names, lookup by type gives the later one, while each
    // name still finds its own record.
    _by_type[slot->type] = slot;
    return *slot;
}

std::string ClassDB::_name_of(std::type_index type) const {
    std::shared_lock lock(_mutex);
    auto it = _by_type.find(type);
    return it == _by_type.end() ? std::string() : it->second->name;
}

const ClassInfo *ClassDB::_type_locked(std::type_index type) const {
    auto it = _by_type.find(type);
    return it == _by_type.end() ? nullptr : it->second;
}

const ClassInfo *ClassDB::_node_class_locked(const Node &node) const {
    // A node of an unregistered subclass answers for the class it names as its own (accessors
    // check the object's real type, so a wrong name finds nothing rather than misreads).
    if (const ClassInfo *exact = _type_locked(typeid(node))) return exact;
    return _find_locked(node.class_name());
}

const ClassInfo *ClassDB::_find_locked(std::string_view name) const {
    auto it = _classes.find(name);
    return it == _classes.end() ? nullptr : it->second.get();
}

template <class F>
bool ClassDB::_walk(const ClassInfo *info, F &&visit) const {
    // Guards against a parent chain that loops (a class registered as its own ancestor).
    for (int depth = 0; info && depth < 64; ++depth) {
        // `visit` returns true to stop the walk, or false to go on to the parent. At most 64
        // classes are visited, counting the first.
        if (visit(*info)) return true;
        // A parent name that is not registered ends the walk just as a root class does.
        info = info->parent.empty() ? nullptr : _find_locked(info->parent);
    }
    return false;
}

bool ClassDB::class_exists(std::string_view name) const {
    return find(name) != nullptr;
}

const ClassInfo *ClassDB::find(std::string_view name) const {
    std::shared_lock lock(_mutex);
    return _find_locked(name);
}

const ClassInfo *ClassDB::find(std::type_index type) const {
    std::shared_lock lock(_mutex);
    auto it = _by_type.find(type);
    return it == _by_type.end() ? nullptr : it->second;
}

const ClassInfo *ClassDB::class_of(const Node &node) const {
    return find(std::type_index(typeid(node)));
}

const ClassInfo *ClassDB::class_of(const ResourceRef &resource) const {
    return resource ? find(resource.dynamic_type()) : nullptr;
}

std::string ClassDB::parent_of(std::string_view name) const {
    const ClassInfo *info = find(name);
    // Empty for a root class as well as for an unknown name; class_exists tells them apart.
    return info ? info->parent : std::string();
}

bool ClassDB::is_parent_class(std::string_view name, std::string_view base) const {
    std::shared_lock lock(_mutex);
    // The walk begins at `name` itself, so a registered class counts as its own parent class,
    // while an unknown name gives false even when it equals `base`.
    return _walk(_find_locked(name), [&](const ClassInfo &c) { return c.name == base; });
}

std::vector<std::string> ClassDB::class_names() const {
    std::shared_lock lock(_mutex);
    std::vector<std::string> out;
    // The map is ordered by key, so the names come out sorted.
    for (const auto &[name, info] : _classes) out.push_back(name);
    return out;
}

Node *ClassDB::instantiate_node(std::string_view name) const {
    const ClassInfo *info = find(name);
    // find has released the lock by now, so a constructor may use the registry.
    return info && info->create_node ? info->create_node() : nullptr;
}

ResourceRef ClassDB::instantiate_resource(std::string_view name) const {
    const ClassInfo *info = find(name);
    return info && info->create_resource ? info->create_resource() : ResourceRef();
}

std::vector<const PropertyInfo *> ClassDB::properties(std::string_view name) const {
    std::shared_lock lock(_mutex);
    std::vector<const ClassInfo *> chain;
    // The visitor returns false to collect the whole chain, child first. For C deriving from B
    // deriving from A, `chain` is C, B, A, and the reversed loop below lists A's properties, then
    // B's, then C's. A name declared again in a child is listed twice, the child's last.
    _walk(_find_locked(name), [&](const ClassInfo &c) {
        chain.push_back(&c);
        return false;
    });
    std::vector<const PropertyInfo *> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const PropertyInfo &p : (*it)->properties) out.push_back(&p);
    return out;
}

const PropertyInfo *ClassDB::_find_property_locked(const ClassInfo *info,
                                                   std::string_view property) const {
    const PropertyInfo *found = nullptr;
    _walk(info, [&](const ClassInfo &c) {
        for (const PropertyInfo &p : c.properties)
            if (p.name == property) {
                // The nearest class wins, so a property declared again in a child hides the
                // parent's. The pointer leads into the record's vector and is used after the lock
                // is released, so that vector must not change meanwhile.
                found = &p;
                return true;
            }
        return false;
    });
    return found;
}

const PropertyInfo *ClassDB::find_property(std::string_view name,
                                           std::string_view property) const {
    std::shared_lock lock(_mutex);
    return _find_property_locked(_find_locked(name), property);
}

bool ClassDB::get(const Node &node, std::string_view property, Variant &out) const {
    const PropertyInfo *p = nullptr;
    {
        std::shared_lock lock(_mutex);
        p = _find_property_locked(_node_class_locked(node), property);
    }
    if (!p) return false;
    // True means the property was found; the getter gives a null Variant if the node is not really
    // of the class that declared it. `out` is left alone when the result is false.
    out = p->getter(ClassObject(const_cast<Node *>(&node)));
    return true;
}

bool ClassDB::set(Node &node, std::string_view property, const Variant &value) const {
    const PropertyInfo *p = nullptr;
    {
        std::shared_lock lock(_mutex);
        p = _find_property_locked(_node_class_locked(node), property);
    }
    if (!p) return false;
    // The setter may ignore the value and the result is still true: setting 1.5 on an int property
    // changes nothing and reports success.
    p->setter(ClassObject(&node), value);
    return true;
}

bool ClassDB::get(const ResourceRef &resource, std::string_view property, Variant &out) const {
    const PropertyInfo *p = nullptr;
    {
        std::shared_lock lock(_mutex);
        // Resources are matched by exact type, with no fallback to a class name as nodes have, so
        // an unregistered resource type has no properties here.
        p = _find_property_locked(_type_locked(resource.dynamic_type()), property);
    }
    if (!p) return false;
    out = p->getter(ClassObject(resource));
    return true;
}

bool ClassDB::set(const ResourceRef &resource, std::string_view property,
                  const Variant &value) const {
    const PropertyInfo *p = nullptr;
    {
        std::shared_lock lock(_mutex);
        p = _find_property_locked(_type_locked(resource.dynamic_type()), property);
    }
    if (!p) return false;
    p->setter(ClassObject(resource), value);
    return true;
}

bool ClassDB::has_method(const Node &node, std::string_view method) const {
    std::shared_lock lock(_mutex);
    return _walk(_node_class_locked(node), [&](const ClassInfo &c) {
        for (const MethodInfo &m : c.methods)
            if (m.name == method) return true;
        return false;
    });
}

bool ClassDB::has_signal(const Node &node, std::string_view signal) const {
    std::shared_lock lock(_mutex);
    // This reads `signals`, which also holds signals declared by name alone. Those answer true
    // here, yet connect_signal refuses them because they are not in `connectable_signals`.
    return _walk(_node_class_locked(node), [&](const ClassInfo &c) {
        for (const std::string &s : c.signals)
            if (s == signal) return true;
        return false;
    });
}

bool ClassDB::has_member(const Node &node, std::string_view member) const {
    std::shared_lock lock(_mutex);
    return _walk(_node_class_locked(node), [&](const ClassInfo &c) {
        for (const std::string &m : c.members)
            if (m == member) return true;
        for (const PropertyInfo &p : c.properties)
            if (p.name == member) return true;
        return false;
    });
}

std::optional<Variant> ClassDB::call(Node &node, std::string_view method,
                                     const VariantArray &args) const {
    const MethodInfo *found = nullptr;
    {
        std::shared_lock lock(_mutex);
        _walk(_node_class_locked(node), [&](const ClassInfo &c) {
            for (const MethodInfo &m : c.methods)
                if (m.name == method) {
                    found = &m;
                    return true;
                }
            return false;
        });
    }
    // A method that returns nothing gives a null Variant, so nullopt means just that the method
    // was not found.
    if (!found) return std::nullopt;
    return found->call(ClassObject(&node), args);
}

Error ClassDB::connect_signal(Node &source, std::string_view signal, Node &target,
                              std::string_view method, unsigned flags) const {
    const SignalInfo *found = nullptr;
    {
        std::shared_lock lock(_mutex);
        _walk(_node_class_locked(source), [&](const ClassInfo &c) {
            for (const SignalInfo &s : c.connectable_signals)
                if (s.name == signal) {
                    found = &s;
                    return true;
                }
            return false;
        });
    }
    if (!found) {
        log_error("Node %s (%s) has no signal %s to connect", source.name(), source.class_name(),
                  std::string(signal));
        return ERR_INVALID_PARAMETER;
    }
    // Checked now because the handler below discards the result of call, so a missing method would
    // otherwise go unnoticed at each emission.
    if (!has_method(target, method)) {
        log_error("Node %s (%s) has no method %s for the signal %s", target.name(),
                  target.class_name(), std::string(method), std::string(signal));
        return ERR_METHOD_NOT_FOUND;
    }
    // Without this a repeated connect would run the method twice per emission. The first
    // connection stays as it is, even if `flags` differ.
    if (source.has_named_connection(signal, &target, method)) return OK;
    WeakRef<Node> receiver(&target);
    std::string name(method);
    // The handler holds a plain pointer, so this registry must outlive the connection; the one
    // from instance() is never destroyed.
    const ClassDB *db = this;
    std::optional<Connection> connection = found->connect(
        ClassObject(&source), &target,
        [db, receiver, name](const VariantArray &args) {
            // The target and its inert state are looked at on each emission, so a change takes
            // effect without reconnecting.
            Node *node = receiver.get();
            if (node && !node->is_behaviour_inert()) db->call(*node, name, args);
        },
        flags);
    // Happens when `source` only names the class through class_name() and is not of that C++ type.
    if (!connection) return ERR_INVALID_PARAMETER;
    Node::NamedConnection record;
    record.signal = std::string(signal);
    record.target = receiver;
    record.method = std::move(name);
    record.flags = flags;
    record.connection = *connection;
    source.record_named_connection(std::move(record));
    return OK;
}

void ClassDB::disconnect_signal(Node &source, std::string_view signal, Node &target,
                                std::string_view method) const {
    for (const Node::NamedConnection *c : source.named_connections())
        if (c->signal == signal && c->target.get() == &target && c->method == method) {
            // The record is const here, so a copy of its handle does the disconnecting. The record
            // itself is dropped after the loop, not while the records are being walked.
            Connection handle = c->connection;
            handle.disconnect();
        }
    source.forget_named_connection(signal, &target, method);
}

bool ClassDB::is_behaviour(const Node &node) const {
    std::shared_lock lock(_mutex);
    return _walk(_node_class_locked(node), [](const ClassInfo &c) { return c.behaviour; });
}

ResourceRef ClassDB::duplicate(const ResourceRef &resource, bool deep) const {
    // Maps each original to its copy for this one call, shared by all levels of the recursion.
    std::map<const void *, ResourceRef> done;
    return _duplicate(resource, deep, done);
}

namespace {
// Copies the resources inside a value (arrays and dictionaries included).
template <class F>
Variant map_resources(const Variant &value, F &&copy) {
    if (auto *ref = value.get_if<ResourceRef>()) return Variant(copy(*ref));
    if (auto *array = value.get_if<VariantArray>()) {
        VariantArray out;
        out.reserve(array->size());
        for (const Variant &item : *array) out.push_back(map_resources(item, copy));
        return Variant(std::move(out));
    }
    if (auto *dict = value.get_if<VariantDictionary>()) {
        VariantDictionary out;
        // Only values are mapped; a resource used as a key stays shared with the original.
        for (const auto &[k, v] : *dict) out.emplace(k, map_resources(v, copy));
        return Variant(std::move(out));
    }
    return value;
}
}  // namespace

ResourceRef ClassDB::_duplicate(const ResourceRef &resource, bool deep,
                                std::map<const void *, ResourceRef> &done) const {
    if (!resource) return {};
    auto seen = done.find(resource.identity());
    if (seen != done.end()) return seen->second;
    const ClassInfo *info = class_of(resource);
    if (!info || !info->create_resource) return {};
    ResourceRef copy = info->create_resource();
    // Entered before the properties are copied so that cycles end. If A holds B and B holds A,
    // copying B meets A again, finds the unfinished copy in `done` and points to it.
    done.emplace(resource.identity(), copy);
    // properties takes the lock itself, so `_mutex` must not be held here. Parents come first, so
    // a child's setters run last.
    for (const PropertyInfo *p : properties(info->name)) {
        // A property that is not stored keeps what the factory gave the new object.
        if (!p->stored) continue;
        Variant value = p->getter(ClassObject(resource));
        if (deep)
            value = map_resources(value, [&](const ResourceRef &inner) {
                ResourceRef dup = _duplicate(inner, true, done);
                // An inner resource that cannot be copied, such as one of an unregistered class,
                // stays shared instead of becoming null.
                return dup ? dup : inner;
            });
        p->setter(ClassObject(copy), value);
    }
    return copy;
}

}  // namespace engine
