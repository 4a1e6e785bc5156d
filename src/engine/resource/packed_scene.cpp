/*
 * Turns a live node tree into flat lists of node and connection records, writes those records as a
 * compressed binary file, and goes back the same two steps. Pack walks a tree into the lists,
 * encode and save write them out, decode refills them from bytes, and instantiate builds a new
 * tree from them. Nodes are listed parents first, so a parent is just an earlier index. Resources
 * that node values refer to go into a table ahead of the nodes, each entry after the ones it uses.
 * Encoder and Decoder must stay exact mirrors, because the body holds no field markers.
 */
#include "engine/resource/packed_scene.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <unordered_map>

#include <zstd.h>

#include "engine/core/log.h"
#include "engine/io/atomic_write.h"
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"
#include "engine/resource/resource_loader.h"

namespace engine {

// No properties are listed for a scene. The encoder deals with scenes before it asks the registry
// for a class, and stores them by path.
void register_resource_classes(ClassDB &db) {
    // Created by the loader, never inline: the class is known so handles resolve.
    db.register_class<PackedScene>("PackedScene");
}

namespace {

// Affects size and speed when writing. Frames of any level are decoded the same way, so changing
// it leaves existing files readable.
constexpr int ZSTD_LEVEL = 3;
// Shared by Encoder and Decoder, so whatever is written can be read back. Depth starts at 0: a
// number inside 64 nested arrays is at depth 64 and is stored, one array more is refused. Lowering
// it would make deeper existing files unreadable.
constexpr int MAX_VALUE_DEPTH = 64;
// The outermost scene is depth 0, so a chain of 32 scenes below it is built and the next one is
// refused.
constexpr int MAX_INSTANCE_DEPTH = 32;
// A damaged count can be as large as the bytes left, and a name and value pair takes far more
// memory than one byte, so the first reservation is capped.
constexpr std::size_t MAX_RESERVED_VALUES = 64;
// Progress while decoding: the sub-resources, then the nodes in blocks of about one in fifty.
constexpr float RESOURCE_SHARE = 0.3f;
// Used as a divisor of the node count: 500 nodes give blocks of 10.
constexpr std::size_t PROGRESS_BLOCKS = 50;

// These numbers are written to files, so a new tag belongs at the end. Putting one before TAG_INT,
// now 3, would make stored integers read as another type. A bool has a tag for each value and so
// needs no byte after it.
enum Tag : std::uint8_t {
    TAG_NIL,
    TAG_FALSE,
    TAG_TRUE,
    TAG_INT,
    TAG_REAL,
    TAG_STRING,
    TAG_VECTOR2,
    TAG_VECTOR3,
    TAG_COLOR,
    TAG_TRANSFORM3D,
    TAG_ARRAY,
    TAG_DICTIONARY,
    TAG_RESOURCE,
};

enum ResourceKind : std::uint8_t { RESOURCE_EXTERNAL, RESOURCE_INLINE };
// Bits that are combined in one byte: an instanced scene with a unique name stores 3. The decoder
// rejects a byte with any other bit set.
enum NodeFlag : std::uint8_t { NODE_INSTANCE = 1, NODE_UNIQUE = 2 };

// Little-endian, fixed widths for floats, LEB128 for counts and zigzag for ints, so the bytes
// are the same on every machine and thread.
class Writer {
public:
    std::string bytes;

    void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    // Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes 0xAC
    // 0x02: its low seven bits are 0x2C, plus 0x80, and then 300 >> 7 is 2. Zero still takes one
    // byte, which Reader::count relies on.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Without it, -1 would take ten bytes as a varint.
    void sint(std::int64_t v) {
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void f32(float v) { fixed(std::bit_cast<std::uint32_t>(v), 4); }
    void f64(double v) { fixed(std::bit_cast<std::uint64_t>(v), 8); }
    // Takes bytes out by shifting rather than copying memory, so the order does not depend on the
    // machine.
    void fixed(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length is in bytes and goes first, so text may hold any byte, zero included.
    void text(std::string_view s) {
        varint(s.size());
        bytes.append(s);
    }
    void vec3(const Vector3 &v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
};

// Every read is bounds-checked; after the first failure every read fails and yields zeros.
class Reader {
public:
    // Keeps a view and copies nothing, so the bytes must outlive the reader. In decode both the
    // header slice and the decompressed body do.
    explicit Reader(std::string_view bytes) : _bytes(bytes) {}

    bool ok() const { return _ok; }
    bool at_end() const { return _pos == _bytes.size(); }
    std::size_t remaining() const { return _bytes.size() - _pos; }
    // Also called by the Decoder when bytes are readable but make no sense, such as an unknown
    // tag, so one flag covers both kinds of damage.
    void fail() { _ok = false; }

    std::uint8_t u8() {
        if (!_ok || _pos >= _bytes.size()) return fail(), 0;
        return static_cast<std::uint8_t>(_bytes[_pos++]);
    }
    // Ten bytes are enough for 64 bits, with shifts 0 to 63. If the tenth still says that more
    // follow, the read fails instead of shifting too far.
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = u8();
            if (!_ok) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail();
        return 0;
    }
    // Undoes Writer::sint. For 3, v >> 1 is 1 and the low bit turns into a mask of all ones, and 1
    // xor that mask is -2.
    std::int64_t sint() {
        std::uint64_t v = varint();
        return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
    }
    std::uint64_t fixed(int width) {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    float f32() { return std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4))); }
    double f64() { return std::bit_cast<double>(fixed(8)); }
    std::string text() {
        std::uint64_t n = varint();
        // The length is checked against what is left before the string is made, so a damaged
        // length cannot cause a huge allocation.
        if (!_ok || n > remaining()) return fail(), std::string();
        std::string s(_bytes.substr(_pos, n));
        _pos += n;
        return s;
    }
    Vector3 vec3() {
        // Variables declared in one statement are initialised left to right. Passing the three
        // reads as function arguments would leave their order open and could swap the axes. The
        // colour and transform reads follow the same pattern.
        float x = f32(), y = f32(), z = f32();
        return {x, y, z};
    }
    // A count of items that take at least one byte each: more than the bytes left is damage,
    // caught before anything is allocated for it.
    std::size_t count() {
        std::uint64_t n = varint();
        if (!_ok || n > remaining()) return fail(), 0;
        return static_cast<std::size_t>(n);
    }

private:
    std::string_view _bytes;
    std::size_t _pos = 0;
    bool _ok = true;
};

// ---- encoding ----

class Encoder {
public:
    explicit Encoder(const std::string &own_path) : _own_path(own_path) {}

    // Errors are noted here and writing goes on with nil in place of the value, so the calls need
    // no checks between them. PackedScene::encode looks at this once at the end and then drops all
    // the bytes.
    Error error = OK;
    // The table's entries are collected apart from the nodes, because new ones turn up while node
    // values are being written. The count is kept beside them and is written in front later.
    Writer resources;
    std::size_t resource_count = 0;

    // Writes a tag and then the payload, in the order Decoder::value reads it. Containers write
    // their size and then their items one level deeper. A resource writes just its table index
    // into w, while its contents go to the resources buffer.
    void value(Writer &w, const Variant &v, int depth = 0) {
        if (depth > MAX_VALUE_DEPTH) {
            log_error("Cannot store a value nested deeper than %d levels", MAX_VALUE_DEPTH);
            error = ERR_INVALID_DATA;
            w.u8(TAG_NIL);
            return;
        }
        switch (v.type()) {
            case Variant::Type::NIL:
            case Variant::Type::OBJECT:  // live handles have no meaning in a file
                w.u8(TAG_NIL);
                return;
            case Variant::Type::BOOL:
                w.u8(v.as_bool() ? TAG_TRUE : TAG_FALSE);
                return;
            case Variant::Type::INT:
                w.u8(TAG_INT);
                w.sint(v.as_int());
                return;
            case Variant::Type::REAL:
                w.u8(TAG_REAL);
                w.f64(v.as_real());
                return;
            case Variant::Type::STRING:
                w.u8(TAG_STRING);
                w.text(*v.get_if<std::string>());
                return;
            case Variant::Type::VECTOR2: {
                Vector2 p = v.as_vector2();
                w.u8(TAG_VECTOR2);
                w.f32(p.x);
                w.f32(p.y);
                return;
            }
            case Variant::Type::VECTOR3:
                w.u8(TAG_VECTOR3);
                w.vec3(v.as_vector3());
                return;
            case Variant::Type::COLOR: {
                Color c = v.as_color();
                w.u8(TAG_COLOR);
                w.f32(c.r);
                w.f32(c.g);
                w.f32(c.b);
                w.f32(c.a);
                return;
            }
            case Variant::Type::TRANSFORM3D: {
                Transform3D t = v.as_transform3d();
                w.u8(TAG_TRANSFORM3D);
                w.vec3(t.basis.x);
                w.vec3(t.basis.y);
                w.vec3(t.basis.z);
                w.vec3(t.origin);
                return;
            }
            case Variant::Type::ARRAY: {
                const VariantArray &a = *v.get_if<VariantArray>();
                w.u8(TAG_ARRAY);
                w.varint(a.size());
                for (const Variant &item : a) value(w, item, depth + 1);
                return;
            }
            case Variant::Type::DICTIONARY: {
                const VariantDictionary &d = *v.get_if<VariantDictionary>();
                w.u8(TAG_DICTIONARY);
                w.varint(d.size());
                for (const auto &[k, item] : d) {
                    value(w, k, depth + 1);
                    value(w, item, depth + 1);
                }
                return;
            }
            case Variant::Type::RESOURCE: {
                // The index is fetched before any tag is written, since a failure has to leave a
                // complete nil value and not a resource tag without an index.
                std::size_t index = resource(*v.get_if<ResourceRef>());
                if (index == SIZE_MAX) {
                    w.u8(TAG_NIL);
                    return;
                }
                w.u8(TAG_RESOURCE);
                w.varint(index);
                return;
            }
        }
        // Reached by a type that has no case above: it is stored as nil and no error is set, so a
        // new Variant type needs a case both here and in the Decoder.
        w.u8(TAG_NIL);
    }

    // The resource's index in the table, writing its entry (after those it refers to) on
    // first sight; SIZE_MAX on failure.
    std::size_t resource(const ResourceRef &ref) {
        // Looked up by identity, not by content. Two nodes that share one material get the same
        // index and share it again after loading, while two equal but separate materials get an
        // entry each.
        auto known = _indices.find(ref.identity());
        if (known != _indices.end()) {
            if (known->second == SIZE_MAX) {
                log_error("Cannot store a resource that contains itself");
                error = ERR_INVALID_DATA;
            }
            return known->second;
        }
        std::string path = ResourceLoader::instance().path_of(ref);
        // A nested scene is stored by path alone, so one without a path cannot be stored. Its own
        // path is tried when the loader has none for it.
        if (auto scene = ref.get<PackedScene>()) {
            if (path.empty()) path = scene->path();
            if (path.empty()) {
                log_error("Cannot store a scene made in memory inside another scene");
                error = ERR_UNAVAILABLE;
                return SIZE_MAX;
            }
        }
        // A resource with a file of its own is stored as that path. One whose path is this scene's
        // own is written inline, because the file being written cannot be loaded to supply its own
        // parts.
        if (!path.empty() && path != _own_path) {
            resources.u8(RESOURCE_EXTERNAL);
            resources.text(path);
            return _indices[ref.identity()] = resource_count++;
        }
        const ClassInfo *info = ClassDB::instance().class_of(ref);
        if (!info || !info->create_resource) {
            log_error("Cannot store a resource of an unregistered class (%s)",
                      ref.dynamic_type().name());
            error = ERR_UNAVAILABLE;
            return SIZE_MAX;
        }
        // The mark is replaced by the real index at the end. If the properties lead back to this
        // resource, the lookup at the top finds the mark and reports the cycle instead of
        // recursing without end.
        _indices[ref.identity()] = SIZE_MAX;  // in progress: a cycle reads this
        // Properties first, into a buffer of their own, so the resources they refer to are
        // written to the table before this entry.
        Writer props;
        // The number of stored properties is known only after the loop, yet it must stand before
        // them in the file. The separate buffer makes this possible too. For a material that uses
        // an inline texture, the texture gets index 0 and the material index 1.
        std::size_t stored = 0;
        for (const PropertyInfo *p : ClassDB::instance().properties(info->name)) {
            if (!p->stored) continue;
            props.text(p->name);
            value(props, p->getter(ClassObject(ref)));
            ++stored;
        }
        resources.u8(RESOURCE_INLINE);
        resources.text(info->name);
        resources.varint(stored);
        resources.bytes += props.bytes;
        return _indices[ref.identity()] = resource_count++;
    }

private:
    std::string _own_path;
    std::unordered_map<const void *, std::size_t> _indices;
};

// ---- decoding ----

class Decoder {
public:
    // Holds a reference, as PackedScene::decode goes on reading nodes from the same reader, at the
    // position where the table or a value ended.
    explicit Decoder(Reader &r) : _r(r) {}

    std::vector<ResourceRef> resources;

    // The mirror of Encoder::value. On damage it marks the reader as failed and returns some
    // value, so callers must check ok() before they trust the result. The depth limit keeps
    // crafted nesting from exhausting the stack.
    Variant value(int depth = 0) {
        if (depth > MAX_VALUE_DEPTH) return _r.fail(), Variant();
        switch (_r.u8()) {
            case TAG_NIL:
                return {};
            case TAG_FALSE:
                return false;
            case TAG_TRUE:
                return true;
            case TAG_INT:
                return static_cast<std::int64_t>(_r.sint());
            case TAG_REAL:
                return _r.f64();
            case TAG_STRING:
                return _r.text();
            case TAG_VECTOR2: {
                float x = _r.f32(), y = _r.f32();
                return Vector2(x, y);
            }
            case TAG_VECTOR3:
                return _r.vec3();
            case TAG_COLOR: {
                float r = _r.f32(), g = _r.f32(), b = _r.f32(), a = _r.f32();
                return Color(r, g, b, a);
            }
            case TAG_TRANSFORM3D: {
                Vector3 x = _r.vec3(), y = _r.vec3(), z = _r.vec3(), o = _r.vec3();
                return Transform3D(Basis(x, y, z), o);
            }
            case TAG_ARRAY: {
                std::size_t n = _r.count();
                VariantArray a;  // grown as items arrive: a count alone reserves nothing
                for (std::size_t i = 0; i < n && _r.ok(); ++i) a.push_back(value(depth + 1));
                return a;
            }
            case TAG_DICTIONARY: {
                std::size_t n = _r.count();
                VariantDictionary d;
                for (std::size_t i = 0; i < n && _r.ok(); ++i) {
                    // The key is read in its own statement because the order in which arguments
                    // are evaluated is not fixed, and the value's bytes come after the key's. If a
                    // key occurs twice, the later value stays.
                    Variant k = value(depth + 1);
                    d.insert_or_assign(std::move(k), value(depth + 1));
                }
                return d;
            }
            case TAG_RESOURCE: {
                // Only entries already read: the table has no forward references, so no cycles.
                std::uint64_t index = _r.varint();
                if (index >= resources.size()) return _r.fail(), Variant();
                return Variant(resources[index]);
            }
            default:
                _r.fail();
                return {};
        }
    }

    // Reads a count followed by name and value pairs. Inline resource properties, node properties
    // and node metadata share this layout. On damage the list is cut short and the reader has
    // failed.
    std::vector<std::pair<std::string, Variant>> named_values() {
        std::size_t n = _r.count();
        std::vector<std::pair<std::string, Variant>> out;
        // A node's properties are a few dozen at most; a larger count grows as items arrive.
        out.reserve(std::min<std::size_t>(n, MAX_RESERVED_VALUES));
        for (std::size_t i = 0; i < n && _r.ok(); ++i) {
            std::string name = _r.text();
            out.emplace_back(std::move(name), value());
        }
        return out;
    }

    // False with `error` set when a resource cannot be made.
    bool resource_table(Error &error) {
        std::size_t n = _r.count();
        for (std::size_t i = 0; i < n && _r.ok(); ++i) {
            std::uint8_t kind = _r.u8();
            if (kind == RESOURCE_EXTERNAL) {
                std::string path = _r.text();
                if (!_r.ok()) return false;
                Error load_error = OK;
                ResourceRef ref =
                    ResourceLoader::instance().load(path, CacheMode::REUSE, &load_error);
                if (!ref) {
                    log_error("Scene refers to a resource that cannot be loaded: %s", path);
                    error = load_error == OK ? ERR_FILE_NOT_FOUND : load_error;
                    return false;
                }
                resources.push_back(std::move(ref));
            } else if (kind == RESOURCE_INLINE) {
                std::string class_name = _r.text();
                auto props = named_values();
                // Checked before anything is created, so no resource is built from a half-read
                // property list.
                if (!_r.ok()) return false;
                ResourceRef ref = ClassDB::instance().instantiate_resource(class_name);
                if (!ref) {
                    log_error("Scene holds a resource of an unknown class: %s", class_name);
                    error = ERR_UNAVAILABLE;
                    return false;
                }
                for (const auto &[name, v] : props) ClassDB::instance().set(ref, name, v);
                resources.push_back(std::move(ref));
            } else {
                _r.fail();
            }
            // Sub-resources take the first part of the scene's progress.
            report_load_progress(RESOURCE_SHARE * float(i + 1) / float(n));
        }
        return _r.ok();
    }

private:
    Reader &_r;
};

}  // namespace

// Works in two walks: the first records nodes, the second the connections between them, which
// needs the finished index to know what was stored. The old contents are cleared at once and the
// new ones are moved in at the end, so a failed call leaves the scene empty and not half filled.
Error PackedScene::pack(const Node *root) {
    _nodes.clear();
    _connections.clear();
    _builder = nullptr;
    if (!root) return ERR_INVALID_PARAMETER;
    ClassDB &db = ClassDB::instance();
    std::unordered_map<const Node *, int> index;
    std::vector<NodeState> nodes;
    Error error = OK;

    // Whether `node` is stored: the root, nodes it owns, and nodes owned by a stored node whose
    // link to its own file is cleared (its contents were made part of this scene).
    auto stored = [&](const Node *node) {
        if (node == root) return true;
        const Node *owner = node->owner();
        if (!owner) return false;
        if (owner == root) return true;
        return index.count(owner) > 0 && owner->scene_file_path().empty();
    };

    // Visits a node before its children, so a parent gets a lower index than anything below it.
    // decode rejects files that break this, and _instantiate depends on it. It is a std::function
    // because a plain lambda cannot call itself by name.
    std::function<void(const Node *)> visit = [&](const Node *node) {
        if (error != OK) return;
        if (stored(node)) {
            NodeState s;
            s.name = node->name();
            s.unique_name = node->is_unique_name_in_owner() && node != root;
            if (node != root) {
                // Finds the nearest stored ancestor. Say root is 0, an instanced Car is 1, and a
                // node owned by root was added below Car's own Seat. Seat is not stored, so the
                // new node gets parent 1 and a path from Car to Seat.
                const Node *anchor = node->parent();
                while (anchor && !index.count(anchor)) anchor = anchor->parent();
                if (!anchor) {
                    error = ERR_INVALID_DATA;
                    return;
                }
                s.parent = index[anchor];
                if (anchor != node->parent()) s.parent_path = anchor->path_to(node->parent());
            }
            const ClassInfo *info = db.class_of(*node);
            if (!info) {
                log_error("Cannot pack node %s: its class (%s) is not registered", node->name(),
                          node->class_name());
                error = ERR_UNAVAILABLE;
                return;
            }
            // A node with a file path is stored as a reference to that file. The root is exempt:
            // it may come from the very file being saved, and would then refer to itself.
            if (node != root && !node->scene_file_path().empty())
                s.instance_path = node->scene_file_path();
            else
                s.class_name = info->name;
            // Every stored property is recorded, for instanced nodes as well. On building they are
            // set over the values that the sub-scene gave its root.
            for (const PropertyInfo *p : db.properties(info->name))
                if (p->stored)
                    s.properties.emplace_back(p->name,
                                              p->getter(ClassObject(const_cast<Node *>(node))));
            for (const std::string &g : node->groups())
                s.groups.emplace_back(g, node->is_group_persistent(g));
            for (const std::string &m : node->meta_list())
                s.metas.emplace_back(m, node->get_meta(m));
            // Must be set before the children are visited, as they look for their anchor and owner
            // in this map.
            index[node] = static_cast<int>(nodes.size());
            nodes.push_back(std::move(s));
        }
        // Outside the stored check on purpose: a node that is not stored can still have stored
        // nodes below it.
        for (const Node *child : node->children(true)) visit(child);
    };
    visit(root);
    if (error != OK) return error;

    // Connections between nodes of the subtree with at least one end stored here; those made
    // wholly inside an instanced sub-scene come back with that scene. One the sub-scene also
    // makes is made once (connecting the same pair again keeps one connection).
    std::vector<ConnectionState> connections;
    auto path_below_root = [&](const Node *node) {
        return node == root ? std::string(".") : root->path_to(node);
    };
    auto inside = [&](const Node *node) { return node == root || root->is_ancestor_of(node); };
    // Walks unstored nodes too, because a signal may run from inside an instanced sub-scene to a
    // node stored here. Ends are kept as paths from the root, since an unstored node has no index.
    // Dead targets and targets outside the subtree are left out.
    std::function<void(const Node *)> gather = [&](const Node *node) {
        for (const Node::NamedConnection *c : node->named_connections()) {
            const Node *target = c->target.get();
            if (!target || !inside(target)) continue;
            if (!index.count(node) && !index.count(target)) continue;
            connections.push_back(
                {path_below_root(node), c->signal, path_below_root(target), c->method, c->flags});
        }
        for (const Node *child : node->children(true)) gather(child);
    };
    gather(root);
    _nodes = std::move(nodes);
    _connections = std::move(connections);
    return OK;
}

// The preview pass runs once over the finished tree. Nested scenes are built through _instantiate,
// so their nodes are reached by this same walk and need no pass of their own.
Node *PackedScene::instantiate(InstanceMode mode) const {
    Node *root = _instantiate(0);
    if (root && mode == InstanceMode::PREVIEW) {
        const ClassDB &db = ClassDB::instance();
        std::function<void(Node *)> quiet = [&](Node *node) {
            if (db.is_behaviour(*node)) node->set_behaviour_inert(true);
            for (Node *child : node->children(true)) quiet(child);
        };
        quiet(root);
    }
    return root;
}

// Builds nodes in list order, attaching each to a parent made earlier, and then makes the
// connections. On failure it returns null after freeing what it built. A scene with a builder
// skips the lists, so the checks for emptiness and depth do not apply to it.
Node *PackedScene::_instantiate(int depth) const {
    if (_builder) {
        Node *built = _builder();
        if (!built) {
            log_error("The scene %s built in code gave no node", _path);
            return nullptr;
        }
        built->set_scene_file_path(_path);
        return built;
    }
    if (_nodes.empty()) {
        log_error("Cannot instance an empty scene %s", _path);
        return nullptr;
    }
    if (depth > MAX_INSTANCE_DEPTH) {
        log_error("Scene %s instances itself (through %d levels)", _path, depth);
        return nullptr;
    }
    ClassDB &db = ClassDB::instance();
    // Each class is looked up once per instance rather than once per node and property: pack
    // stores a class's stored properties in the registry's order, so a node's list is matched
    // against its class's by position, and a name that differs there (a file from before the
    // class gained or lost a property) is looked up by name as before.
    struct ClassPlan {
        const ClassInfo *info = nullptr;
        std::vector<const PropertyInfo *> stored;
    };
    // The keys are views of the class names held in _nodes, which this const method does not
    // change, so they stay valid for the whole call. A class that is not found is kept as well,
    // with a null info.
    std::unordered_map<std::string_view, ClassPlan> plans;
    auto plan_of = [&](const std::string &class_name) -> const ClassPlan & {
        auto [it, added] = plans.try_emplace(class_name);
        if (added) {
            it->second.info = db.find(class_name);
            if (it->second.info)
                for (const PropertyInfo *p : db.properties(class_name))
                    if (p->stored) it->second.stored.push_back(p);
        }
        return it->second;
    };
    std::vector<Node *> made(_nodes.size(), nullptr);
    Node *root = nullptr;
    // Usable at any point: before the first node is done root is still null, and deleting null
    // does nothing.
    auto fail = [&]() -> Node * {
        delete root;  // frees every node added below it
        return nullptr;
    };
    for (std::size_t i = 0; i < _nodes.size(); ++i) {
        const NodeState &s = _nodes[i];
        Node *node = nullptr;
        const ClassPlan *plan = nullptr;
        if (!s.instance_path.empty()) {
            Error error = OK;
            auto sub =
                ResourceLoader::instance().load_scene(s.instance_path, CacheMode::REUSE, &error);
            if (!sub) {
                log_error("Scene %s refers to a scene that cannot be loaded: %s", _path,
                          s.instance_path);
                return fail();
            }
            // The sub-scene comes back as a complete tree with its own file path set. Its depth is
            // one more, which is how a scene that contains itself is stopped in the end.
            node = sub->_instantiate(depth + 1);
        } else {
            plan = &plan_of(s.class_name);
            if (plan->info && plan->info->create_node) node = plan->info->create_node();
            if (!node)
                log_error("Scene %s holds a node of an unknown class: %s", _path, s.class_name);
        }
        if (!node) return fail();
        node->set_name(s.name);
        // If the class stores a, b, c and the file has a, c, then a matches by position, while c
        // meets b at position 1 and is set by name instead. Instanced nodes have no plan, so all
        // their properties go by name.
        for (std::size_t p = 0; p < s.properties.size(); ++p) {
            const auto &[name, v] = s.properties[p];
            if (plan && p < plan->stored.size() && plan->stored[p]->name == name)
                plan->stored[p]->setter(ClassObject(node), v);
            else
                db.set(*node, name, v);
        }
        for (const auto &[name, v] : s.metas) node->set_meta(name, v);
        for (const auto &[group, persistent] : s.groups) node->add_to_group(group, persistent);
        if (i == 0) {
            root = node;
        } else {
            // The parent index is lower than i, so its entry is already filled. With a path, the
            // real parent is a node inside an instanced scene, which has been fully built by now.
            Node *parent = made[static_cast<std::size_t>(s.parent)];
            if (!s.parent_path.empty()) parent = parent->get_node(s.parent_path);
            if (!parent) {
                log_error("Scene %s places node %s below a missing node %s", _path, s.name,
                          s.parent_path);
                // This node is not in the tree yet, so deleting the root would not free it.
                delete node;
                return fail();
            }
            parent->add_child(node);
            node->set_owner(root);
            if (s.unique_name) node->set_unique_name_in_owner(true);
        }
        made[i] = node;
    }
    // Done after all nodes exist, since either end may come late in the list. A missing end costs
    // just that one connection, unlike a missing parent, which fails the whole scene.
    for (const ConnectionState &c : _connections) {
        Node *source = root->get_node(c.source);
        Node *target = root->get_node(c.target);
        if (!source || !target) {
            log_error("Scene %s connects %s of a missing node %s to %s", _path, c.signal,
                      source ? c.target : c.source, c.method);
            continue;
        }
        // An unknown signal or method is logged by the registry; the rest of the scene stands.
        db.connect_signal(*source, c.signal, *target, c.method, c.flags);
    }
    // Set at every depth, so an instanced sub-scene's root carries its file path and pack can
    // store it as a reference again.
    root->set_scene_file_path(_path);
    return root;
}

// Returns the header and a compressed body, or an empty string with the error set. Scenes built in
// code and empty scenes have no records to write and are refused. The error pointer may be null,
// in which case a local takes its place.
std::string PackedScene::encode(Error *error) const {
    Error ignored;
    Error &err = error ? *error : ignored;
    err = OK;
    if (_builder || _nodes.empty()) {
        err = ERR_UNAVAILABLE;
        return {};
    }
    Encoder enc(_path);
    Writer nodes;
    nodes.varint(_nodes.size());
    for (const NodeState &s : _nodes) {
        // Shifted by one so that 0 means no parent: a node below index 4 stores 5. This keeps the
        // root's -1 out of an unsigned varint.
        nodes.varint(static_cast<std::uint64_t>(s.parent + 1));
        nodes.text(s.parent_path);
        nodes.text(s.name);
        std::uint8_t flags =
            (s.instance_path.empty() ? 0 : NODE_INSTANCE) | (s.unique_name ? NODE_UNIQUE : 0);
        nodes.u8(flags);
        // One text field serves both cases, and the instance flag written before it tells the
        // decoder which one it is.
        nodes.text(s.instance_path.empty() ? s.class_name : s.instance_path);
        nodes.varint(s.properties.size());
        for (const auto &[name, v] : s.properties) {
            nodes.text(name);
            enc.value(nodes, v);
        }
        nodes.varint(s.groups.size());
        for (const auto &[name, persistent] : s.groups) {
            nodes.text(name);
            nodes.u8(persistent ? 1 : 0);
        }
        nodes.varint(s.metas.size());
        for (const auto &[name, v] : s.metas) {
            nodes.text(name);
            enc.value(nodes, v);
        }
    }
    nodes.varint(_connections.size());
    for (const ConnectionState &c : _connections) {
        nodes.text(c.source);
        nodes.text(c.signal);
        nodes.text(c.target);
        nodes.text(c.method);
        nodes.varint(c.flags);
    }
    if (enc.error != OK) {
        err = enc.error;
        return {};
    }
    // The nodes were encoded first, because that is what fills the table, but the table goes in
    // front so that the decoder has every resource ready when a node value names its index.
    Writer body;
    body.varint(enc.resource_count);
    body.bytes += enc.resources.bytes;
    body.bytes += nodes.bytes;

    std::string out(MAGIC, 4);
    Writer header;
    // Four bytes of magic, four of version and eight of body size make the 16 bytes that decode
    // skips. They stay uncompressed, so a file can be turned down before any decompression.
    header.fixed(FORMAT_VERSION, 4);
    header.fixed(body.bytes.size(), 8);
    out += header.bytes;
    std::size_t bound = ZSTD_compressBound(body.bytes.size());
    std::string frame(bound, '\0');
    ZSTD_CCtx *cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, ZSTD_LEVEL);
    // Adds a checksum of the content to the frame, which zstd verifies when decompressing, so
    // changed bytes show up as an error there.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    std::size_t size =
        ZSTD_compress2(cctx, frame.data(), frame.size(), body.bytes.data(), body.bytes.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(size)) {
        log_error("Unable to compress a scene: %s", ZSTD_getErrorName(size));
        err = FAILED;
        return {};
    }
    // Cuts off the unused part of the worst-case buffer. Bytes left behind the frame would make
    // decode reject the file.
    frame.resize(size);
    return out + frame;
}

// Checks the header, the frame and then each record, and takes the lists over only when everything
// has been read. The old contents go first, so after any error the scene is empty. Loading
// external resources happens in here too, and their errors are passed on.
Error PackedScene::decode(std::string_view bytes) {
    _nodes.clear();
    _connections.clear();
    _builder = nullptr;
    constexpr std::size_t HEADER = 16;
    if (bytes.size() < 4 || std::memcmp(bytes.data(), MAGIC, 4) != 0) return ERR_FILE_UNRECOGNIZED;
    if (bytes.size() < HEADER) return ERR_FILE_CORRUPT;
    Reader header(bytes.substr(4, 12));
    std::uint32_t version = static_cast<std::uint32_t>(header.fixed(4));
    std::uint64_t body_size = header.fixed(8);
    if (version != FORMAT_VERSION && version != 1) {
        log_error("Scene format %u is not supported (this build reads %u)", version,
                  FORMAT_VERSION);
        return ERR_FILE_UNRECOGNIZED;
    }
    std::string_view frame = bytes.substr(HEADER);
    unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
    // All of this is checked before the body is allocated: the stated size is within the limit,
    // the frame agrees with it, and exactly one frame fills the rest of the input.
    if (body_size > MAX_BODY_BYTES || content != body_size ||
        ZSTD_findFrameCompressedSize(frame.data(), frame.size()) != frame.size())
        return ERR_FILE_CORRUPT;
    std::string body(static_cast<std::size_t>(body_size), '\0');
    std::size_t got = ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size());
    if (ZSTD_isError(got) || got != body_size) return ERR_FILE_CORRUPT;

    Reader r(body);
    Decoder dec(r);
    Error error = OK;
    if (!dec.resource_table(error)) return error != OK ? error : ERR_FILE_CORRUPT;
    std::size_t count = r.count();
    std::vector<NodeState> nodes;
    // At least 1, because with fewer than 50 nodes the division gives 0 and the modulo below would
    // divide by zero. Halfway through 500 nodes the progress is 0.3 + 0.7 * 0.5 = 0.65.
    const std::size_t block = std::max<std::size_t>(1, count / PROGRESS_BLOCKS);
    for (std::size_t i = 0; i < count && r.ok(); ++i) {
        if (i % block == 0)
            report_load_progress(RESOURCE_SHARE +
                                 (1.0f - RESOURCE_SHARE) * float(i) / float(count));
        NodeState s;
        // Still shifted by one here. The node at i = 3 may hold 1 to 3, meaning the nodes at 0 to
        // 2, so no node can be its own ancestor. A failed read gives 0, which is refused for any
        // node but the first.
        std::uint64_t parent = r.varint();
        // The root has no parent; every other node's parent comes earlier.
        if ((i == 0) != (parent == 0) || parent > i) return ERR_FILE_CORRUPT;
        s.parent = static_cast<int>(parent) - 1;
        s.parent_path = r.text();
        s.name = r.text();
        std::uint8_t flags = r.u8();
        if (flags & ~(NODE_INSTANCE | NODE_UNIQUE)) return ERR_FILE_CORRUPT;
        (flags & NODE_INSTANCE ? s.instance_path : s.class_name) = r.text();
        s.unique_name = flags & NODE_UNIQUE;
        s.properties = dec.named_values();
        std::size_t groups = r.count();
        for (std::size_t g = 0; g < groups && r.ok(); ++g) {
            std::string name = r.text();
            s.groups.emplace_back(std::move(name), r.u8() != 0);
        }
        s.metas = dec.named_values();
        if (s.name.empty() || (s.class_name.empty() && s.instance_path.empty()))
            return ERR_FILE_CORRUPT;
        nodes.push_back(std::move(s));
    }
    std::vector<ConnectionState> connections;
    // Version 1 has no connection list: its body ends after the nodes, and such a scene loads
    // without connections.
    if (version >= 2 && r.ok()) {
        std::size_t n = r.count();
        for (std::size_t i = 0; i < n && r.ok(); ++i) {
            ConnectionState c;
            c.source = r.text();
            c.signal = r.text();
            c.target = r.text();
            c.method = r.text();
            c.flags = static_cast<unsigned>(r.varint());
            if (c.source.empty() || c.target.empty() || c.signal.empty() || c.method.empty())
                return ERR_FILE_CORRUPT;
            connections.push_back(std::move(c));
        }
    }
    // Catches failures that the loops merely stopped on. Bytes left over also count as damage,
    // since they mean that the reading and the data went out of step.
    if (!r.ok() || !r.at_end() || nodes.empty()) return ERR_FILE_CORRUPT;
    _nodes = std::move(nodes);
    _connections = std::move(connections);
    return OK;
}

// Encoding comes first and in memory, so when it fails the file at the path is not touched.
Error PackedScene::save(std::string_view path) const {
    Error error = OK;
    std::string bytes = encode(&error);
    if (error != OK) return error;
    return atomic_write(path, bytes);
}

}  // namespace engine
