// A node of the scene tree: a name, an owner, ordered children it owns, groups, metas, the
// lifecycle callbacks and the per-frame, physics and input callbacks the main loop delivers.
//
// Ownership: a parent owns its children. `add_child` takes ownership of a heap node; free a
// node with `queue_free()` (end of frame) or `free()` (now), never with `delete` while it is in a
// tree. A node that never entered a tree may be deleted or held in a std::unique_ptr.
//
// Lifecycle: entering a tree calls `_enter_tree` top-down (parent first), then `_ready`
// bottom-up (children before their parent) the first time; leaving calls `_exit_tree`
// bottom-up (children first). Processing is off until switched on with `set_process(true)` /
// `set_physics_process(true)` (and the input switches likewise), usually in `_ready`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

namespace engine {

class InputEvent;
class SceneTree;
class ServiceRegistry;
class Tween;

// Notifications delivered through `_notification`. The application ones reach every node of
// the tree.
enum Notification : int {
    NOTIFICATION_ENTER_TREE = 10,
    NOTIFICATION_EXIT_TREE = 11,
    NOTIFICATION_READY = 13,
    NOTIFICATION_PAUSED = 14,
    NOTIFICATION_UNPAUSED = 15,
    NOTIFICATION_PARENTED = 18,
    NOTIFICATION_UNPARENTED = 19,
    NOTIFICATION_CHILD_ORDER_CHANGED = 24,
    NOTIFICATION_PROCESS = 17,
    NOTIFICATION_PHYSICS_PROCESS = 16,
    NOTIFICATION_TRANSFORM_CHANGED = 2000,
    NOTIFICATION_VISIBILITY_CHANGED = 30,
    NOTIFICATION_RESIZED = 40,
    NOTIFICATION_MINIMUM_SIZE_CHANGED = 41,
    NOTIFICATION_WM_CLOSE_REQUEST = 1006,
    NOTIFICATION_WM_SIZE_CHANGED = 1008,
    NOTIFICATION_APPLICATION_FOCUS_IN = 2016,
    NOTIFICATION_APPLICATION_FOCUS_OUT = 2017,
    NOTIFICATION_APPLICATION_RESUMED = 2014,  // back in the foreground
    NOTIFICATION_APPLICATION_PAUSED = 2015,   // sent to the background
    NOTIFICATION_TRANSLATION_CHANGED = 2010,
};

class Node : public Object {
public:
    enum class ProcessMode {
        INHERIT,      // as the parent (the root counts as PAUSABLE)
        PAUSABLE,     // stops while the tree is paused
        WHEN_PAUSED,  // runs only while the tree is paused
        ALWAYS,       // runs paused or not
        DISABLED,     // never runs
    };
    // Where `add_child` puts a child: internal children sit before or after the ordinary ones
    // and are left out of child counts, indices and searches unless asked for.
    enum class InternalMode { DISABLED, FRONT, BACK };

    Signal<> ready;
    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> tree_exited;
    Signal<> renamed;
    Signal<Node *> child_entered_tree;
    Signal<Node *> child_exiting_tree;
    Signal<> child_order_changed;

    Node();
    ~Node() override;

    // ---- name, tree structure ----

    const std::string &name() const { return _name; }
    // Characters that paths use (/ : @ . % ") become '_'; a name taken by a sibling gets a
    // numeric suffix ("Item" -> "Item2", "Item2" -> "Item3").
    void set_name(std::string_view name);
    // The name `set_name` would store for this text (without sibling uniqueness).
    static std::string validate_name(std::string_view name);

    Node *parent() const { return _parent; }
    // Takes ownership of `child` (which must have no parent) and enters it into the tree when
    // this node is inside one. Returns `child`.
    Node *add_child(Node *child, InternalMode internal = InternalMode::DISABLED);
    template <class T>
    T *add_child(std::unique_ptr<T> child, InternalMode internal = InternalMode::DISABLED) {
        return static_cast<T *>(add_child(static_cast<Node *>(child.release()), internal));
    }
    // Constructs a T and adds it; the name is set before it enters the tree.
    template <class T, class... A>
    T *create_child(std::string_view name, A &&...args) {
        auto *child = new T(std::forward<A>(args)...);
        child->set_name(name);
        add_child(child);
        return child;
    }
    // Adds `sibling` right after this node under the same parent.
    Node *add_sibling(Node *sibling);
    // Gives up ownership: the child leaves the tree and the caller must free it or add it again.
    void remove_child(Node *child);
    void reparent(Node *new_parent);
    // Moves a child to `index` among the ordinary children (negative counts from the end).
    void move_child(Node *child, int index);

    int child_count(bool include_internal = false) const;
    // Negative indices count from the end; null when out of range.
    Node *child(int index, bool include_internal = false) const;
    std::vector<Node *> children(bool include_internal = false) const;
    // Index among the parent's ordinary children (or among all, with `include_internal`).
    int index(bool include_internal = false) const;

    bool is_ancestor_of(const Node *node) const;
    // True when this node comes before `other` in tree order (depth first, parents first).
    bool is_before(const Node *other) const;

    // ---- lookup ----

    // "Child/Grandchild", "../Sibling", ".", "%UniqueName/Child", "/root/Main". Null when absent.
    Node *get_node(std::string_view path) const;
    template <class T>
    T *get_node(std::string_view path) const {
        return dynamic_cast<T *>(get_node(path));
    }
    bool has_node(std::string_view path) const { return get_node(path) != nullptr; }
    // "/root/Main/Hud" inside a tree, else the path from the topmost ancestor.
    std::string path() const;
    // The relative path from this node to `node` ("../Other/Child"); empty when unrelated.
    std::string path_to(const Node *node) const;

    // First descendant whose name matches `pattern` (`*` and `?` wildcards), depth first with
    // each child tested before its own children. With `owned`, only nodes that have an owner.
    Node *find_child(std::string_view pattern, bool recursive = true, bool owned = true) const;
    std::vector<Node *> find_children(std::string_view pattern, bool recursive = true,
                                      bool owned = true) const;
    template <class T>
    T *find_child_of_type(bool recursive = true) const {
        T *found = nullptr;
        _walk_descendants(recursive, [&](Node *n) {
            if (!found) found = dynamic_cast<T *>(n);
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T *> find_children_of_type(bool recursive = true) const {
        std::vector<T *> out;
        _walk_descendants(recursive, [&](Node *n) {
            if (auto *t = dynamic_cast<T *>(n)) out.push_back(t);
            return true;
        });
        return out;
    }
    static bool name_matches(std::string_view name, std::string_view pattern);

    // ---- scene membership ----

    Node *owner() const { return _owner; }
    // `owner` must be an ancestor (or null).
    void set_owner(Node *owner);
    // `%Name` lookups find this node through its owner.
    void set_unique_name_in_owner(bool enabled);
    bool is_unique_name_in_owner() const { return _unique_in_owner; }
    // The scene file this node was instanced from ("assets://Scene/level_1.scn"); empty for nodes
    // built in code.
    const std::string &scene_file_path() const { return _scene_file_path; }
    void set_scene_file_path(std::string path) { _scene_file_path = std::move(path); }

    // ---- groups ----

    void add_to_group(const std::string &group, bool persistent = false);
    void remove_from_group(const std::string &group);
    bool is_in_group(const std::string &group) const;
    // In the order joined.
    std::vector<std::string> groups() const;
    bool is_group_persistent(const std::string &group) const;

    // ---- metas ----

    void set_meta(const std::string &name, Variant value);
    Variant get_meta(const std::string &name, const Variant &fallback = {}) const;
    bool has_meta(const std::string &name) const { return _metas.count(name) > 0; }
    void remove_meta(const std::string &name) { _metas.erase(name); }
    // Sorted by name.
    std::vector<std::string> meta_list() const;

    // ---- tree ----

    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_node_ready() const { return _ready_done; }
    SceneTree *tree() const { return _tree; }
    // The tree's services; an empty registry (every lookup null) outside a tree.
    const ServiceRegistry &services() const;

    // ---- processing ----

    void set_process(bool enabled);
    bool is_processing() const { return _process_enabled; }
    void set_physics_process(bool enabled);
    bool is_physics_processing() const { return _physics_enabled; }
    // Lower runs first; equal priorities run in tree order.
    void set_process_priority(int priority);
    int process_priority() const { return _process_priority; }
    void set_physics_process_priority(int priority);
    int physics_process_priority() const { return _physics_priority; }
    void set_process_mode(ProcessMode mode);
    ProcessMode process_mode() const { return _process_mode; }
    // Whether callbacks run now, given the mode (inherited through the parents) and the pause.
    bool can_process() const;

    void set_process_input(bool enabled);
    bool is_processing_input() const { return _input_switches[0]; }
    void set_process_unhandled_input(bool enabled);
    bool is_processing_unhandled_input() const { return _input_switches[1]; }
    void set_process_unhandled_key_input(bool enabled);
    bool is_processing_unhandled_key_input() const { return _input_switches[2]; }
    void set_process_shortcut_input(bool enabled);
    bool is_processing_shortcut_input() const { return _input_switches[3]; }

    // ---- behaviour ----

    // An inert node keeps its children, properties, groups, metas and connections but runs none
    // of its own code: its `_enter_tree`, `_ready`, `_exit_tree`, processing and input callbacks
    // are not called, and signals connected to it by name do not reach it. A preview instance of
    // a packed scene makes its behaviours inert this way. Only outside a tree: false (nothing
    // changes) once the node is inside one.
    bool set_behaviour_inert(bool inert);
    bool is_behaviour_inert() const { return _behaviour_inert; }

    // ---- connections by name ----

    // A connection made by signal and method name (ClassDB::connect_signal) from this node's
    // signal to a method of `target`; packed scenes store the ones between their nodes.
    struct NamedConnection {
        std::string signal;
        WeakRef<Node> target;
        std::string method;
        unsigned flags = 0;
        Connection connection;
    };
    // The live ones, in the order they were made (those whose target is gone are left out).
    std::vector<const NamedConnection *> named_connections() const;
    bool has_named_connection(std::string_view signal, const Node *target,
                              std::string_view method) const;
    // Bookkeeping for ClassDB, which makes and breaks the signal connection itself.
    void record_named_connection(NamedConnection connection);
    void forget_named_connection(std::string_view signal, const Node *target,
                                 std::string_view method);

    // ---- freeing and deferral ----

    // Frees the node at the end of the frame, after the frame's deferred calls (which still see
    // it). Outside a tree, the main loop's tree frees it.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_for_deletion; }
    // Leaves the tree (with the exit callbacks) and deletes the node and its children now.
    void free();
    // Runs `call` on the main loop's queue unless this node is freed by then.
    void call_deferred(std::function<void()> call);

    // A tween bound to this node: it stops with the node and follows its pause mode.
    std::shared_ptr<Tween> create_tween();

    // Sends `what` to this node, then to the descendants (parents first).
    void propagate_notification(int what);
    void notification(int what) { _notification(what); }

    // The class name shown in logs and used as the default node name.
    virtual const char *class_name() const { return "Node"; }

protected:
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double delta) { (void)delta; }
    virtual void _physics_process(double delta) { (void)delta; }
    virtual void _notification(int what) { (void)what; }

    // Input stages, in dispatch order: `_input` (before the interface), then the interface,
    // `_shortcut_input`, `_unhandled_key_input` (key events only) and `_unhandled_input`. Each
    // runs only while its switch is on; mark an event handled through the tree.
    virtual void _input(const InputEvent &event) { (void)event; }
    virtual void _shortcut_input(const InputEvent &event) { (void)event; }
    virtual void _unhandled_key_input(const InputEvent &event) { (void)event; }
    virtual void _unhandled_input(const InputEvent &event) { (void)event; }

    // For engine base classes (Node3D, Control) that must see tree entry whatever their
    // subclasses override: runs before `_enter_tree`.
    virtual void _enter_tree_internal() {}

private:
    friend class SceneTree;

    void _set_tree(SceneTree *tree);
    void _propagate_enter_tree(SceneTree *tree);
    void _propagate_ready();
    void _propagate_exit_tree();
    void _make_name_unique(Node *child);
    void _validate_owners(Node *removed_root);
    void _release_unique_name();
    void _register_unique_name();
    void _update_resolved_mode();
    Node *_child_by_name(std::string_view name) const;
    // The children's names, once a node has enough children that a scan per added child
    // would make building a course of thousands of objects quadratic.
    void _index_name(Node *child);
    void _unindex_name(Node *child);
    void _walk_descendants(bool recursive, const std::function<bool(Node *)> &visit) const;
    bool _walk(const std::function<bool(Node *)> &visit, bool recursive) const;
    void _children_changed();

    std::string _name;
    Node *_parent = nullptr;
    std::vector<Node *> _children;
    static constexpr std::size_t NAME_INDEX_FROM = 32;
    // Keys view the children's own names; a child leaves the index before its name changes.
    std::unique_ptr<std::unordered_map<std::string_view, Node *>> _names_index;
    int _internal_front = 0;
    int _internal_back = 0;
    Node *_owner = nullptr;
    bool _unique_in_owner = false;
    std::unordered_map<std::string, Node *> _owned_unique;
    std::string _scene_file_path;
    std::vector<std::pair<std::string, bool>> _groups;
    std::map<std::string, Variant> _metas;

    SceneTree *_tree = nullptr;
    bool _ready_done = false;
    bool _ready_notified = false;
    bool _queued_for_deletion = false;
    bool _inside_exit = false;
    bool _behaviour_inert = false;
    std::vector<NamedConnection> _named_connections;

    bool _process_enabled = false;
    bool _physics_enabled = false;
    bool _input_switches[4] = {false, false, false, false};
    int _process_priority = 0;
    int _physics_priority = 0;
    ProcessMode _process_mode = ProcessMode::INHERIT;
    ProcessMode _resolved_mode = ProcessMode::PAUSABLE;
};

}  // namespace engine
