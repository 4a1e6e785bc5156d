/*
 * Keeps nodes in a tree where a parent owns its children, and takes subtrees in and out of a
 * running SceneTree. `add_child` links a node and makes its name unique, then enters the subtree
 * parent first and readies it children first; `remove_child` runs the exit children first and
 * unlinks afterwards. `_children` holds front internal, ordinary and back internal children in
 * that order, with two counters marking the borders. Callbacks may change the tree midway, so the
 * propagating walks use snapshots and weak handles. The name index, unique-name tables and
 * resolved process modes must be refreshed whenever the structure changes.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/core/tween.h"

namespace engine {

namespace {
// `get_node` gives '/', '%' and '.' a meaning in paths, so a name containing them might not be
// found again.
constexpr std::string_view INVALID_NAME_CHARACTERS = "/:@.%\"";

// Splits a trailing decimal number off a name: "Item12" -> ("Item", 12); no number -> -1.
std::pair<std::string, long long> split_number(const std::string &name) {
    size_t end = name.size();
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    // The limit of 15 digits keeps `std::stoll` from overflowing, which would throw. A longer run
    // of digits counts as part of the name.
    if (start == end || end - start > 15) return {name, -1};
    return {name.substr(0, start), std::stoll(name.substr(start))};
}
}  // namespace

Node::Node() : _name("Node") {}

Node::~Node() {
    // Reached by free() with the node already out of the tree, or by deleting a node that never
    // entered one. A node deleted while still parented is detached without exit callbacks,
    // since its derived parts are already gone.
    _invalidate_weak_handles();
    if (_parent) {
        Node *parent = _parent;
        auto &siblings = parent->_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end()) {
            int index = static_cast<int>(it - siblings.begin());
            // The region is worked out before the erase, because the back border is measured from
            // the current size of the list.
            if (index < parent->_internal_front)
                --parent->_internal_front;
            else if (index >= static_cast<int>(siblings.size()) - parent->_internal_back)
                --parent->_internal_back;
            siblings.erase(it);
            parent->_unindex_name(this);
        }
        if (_tree) {
            log_error("Node '%s' deleted while inside the tree; use free() or queue_free()", _name);
            _propagate_exit_tree();
        }
        _parent = nullptr;
    }
    _release_unique_name();
    std::vector<Node *> children;
    children.swap(_children);
    // Children go last to first, with `_parent` cleared so that their destructors don't search a
    // parent's list. They can still release unique names held in this node's `_owned_unique`,
    // since members outlive the destructor body.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->_parent = nullptr;
        delete *it;
    }
}

// ---- names ----

std::string Node::validate_name(std::string_view name) {
    std::string out(name);
    for (char &c : out)
        if (INVALID_NAME_CHARACTERS.find(c) != std::string_view::npos) c = '_';
    return out;
}

void Node::set_name(std::string_view name) {
    std::string valid = validate_name(name);
    // An empty name could not be reached by path, since `get_node` skips empty segments.
    if (valid.empty()) valid = class_name();
    if (valid == _name) return;
    // Both tables are keyed by the old name, so the entries have to go before `_name` changes and
    // come back under the final name, which `_make_name_unique` may have altered.
    _release_unique_name();
    if (_parent) _parent->_unindex_name(this);
    _name = std::move(valid);
    if (_parent) {
        _parent->_make_name_unique(this);
        _parent->_index_name(this);
    }
    _register_unique_name();
    renamed.emit();
}

// Uses the hash index once it exists and a linear scan before that. Internal children are found
// too.
Node *Node::_child_by_name(std::string_view name) const {
    if (_names_index) {
        auto it = _names_index->find(name);
        return it == _names_index->end() ? nullptr : it->second;
    }
    for (Node *child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

// The child must already be in `_children`: when the list reaches NAME_INDEX_FROM the index is
// built from that list alone, without adding `child` separately.
void Node::_index_name(Node *child) {
    if (_names_index) {
        _names_index->emplace(child->_name, child);
    } else if (_children.size() >= NAME_INDEX_FROM) {
        // The keys are views into each child's `_name`, not copies. A child must be unindexed
        // before its name changes or it is destroyed, or the key would dangle.
        _names_index = std::make_unique<std::unordered_map<std::string_view, Node *>>();
        _names_index->reserve(_children.size() * 2);
        for (Node *each : _children) _names_index->emplace(each->_name, each);
    }
}

void Node::_unindex_name(Node *child) {
    if (!_names_index) return;
    auto it = _names_index->find(child->_name);
    // The entry is erased only if it is this child's own, so a sibling found under the same name
    // keeps its place.
    if (it != _names_index->end() && it->second == child) _names_index->erase(it);
}

// Counts up from the number at the end of the name until a free one turns up: a second "Item"
// becomes "Item2", a second "Item12" becomes "Item13", and "Item007" becomes "Item8" because
// leading zeros are lost. It writes `_name` directly, so it must run before the child is indexed.
void Node::_make_name_unique(Node *child) {
    auto taken = [&](const std::string &name) {
        if (_names_index) {
            auto it = _names_index->find(name);
            return it != _names_index->end() && it->second != child;
        }
        for (Node *other : _children)
            if (other != child && other->_name == name) return true;
        return false;
    };
    if (!taken(child->_name)) return;
    auto [base, number] = split_number(child->_name);
    long long n = number < 0 ? 2 : number + 1;
    std::string candidate;
    do {
        candidate = base + std::to_string(n++);
    } while (taken(candidate));
    child->_name = candidate;
}

// ---- structure ----

Node *Node::add_child(Node *child, InternalMode internal) {
    if (!child) {
        log_error("add_child: null child");
        return nullptr;
    }
    // Either case would close a loop in the parent chain, and every walk up through `_parent`
    // would then run forever.
    if (child == this || child->is_ancestor_of(this)) {
        log_error("add_child: '%s' cannot become a child of itself or of its descendant",
                  child->_name);
        return nullptr;
    }
    if (child->_parent) {
        log_error("add_child: '%s' already has a parent ('%s')", child->_name,
                  child->_parent->_name);
        return nullptr;
    }
    if (_inside_exit) {
        log_error("add_child: '%s' is leaving the tree; use call_deferred", _name);
    }
    // With children [f, a, z], where f is front and z is back internal, a new ordinary child lands
    // before z, a FRONT child after f and a BACK child after z. Each internal insertion moves its
    // counter so the borders stay right.
    switch (internal) {
        case InternalMode::FRONT:
            _children.insert(_children.begin() + _internal_front, child);
            ++_internal_front;
            break;
        case InternalMode::BACK:
            _children.push_back(child);
            ++_internal_back;
            break;
        case InternalMode::DISABLED:
            _children.insert(_children.end() - _internal_back, child);
            break;
    }
    child->_parent = this;
    _make_name_unique(child);
    _index_name(child);
    // A child that inherits its process mode takes it from the new parent here, before any
    // callback can ask `can_process`.
    child->_update_resolved_mode();
    child->notification(NOTIFICATION_PARENTED);
    // The whole subtree enters before any of it is readied by this call, so a `_ready` hook can
    // rely on nodes elsewhere in the subtree being inside the tree.
    if (_tree) {
        child->_propagate_enter_tree(_tree);
        child->_propagate_ready();
    }
    child_order_changed.emit();
    return child;
}

Node *Node::add_sibling(Node *sibling) {
    if (!_parent) {
        log_error("add_sibling: '%s' has no parent", _name);
        return nullptr;
    }
    Node *parent = _parent;
    // Taken before the add, as a position in the full list including internal children.
    int my_index = index(true);
    if (!parent->add_child(sibling)) return nullptr;
    // Place it right after this node when both are ordinary children.
    if (my_index >= parent->_internal_front &&
        my_index < static_cast<int>(parent->_children.size()) - parent->_internal_back) {
        // `move_child` counts within the ordinary children, so the front internals are subtracted:
        // with one front internal and this node at 3 in the full list, the sibling goes to
        // ordinary index 3, just after this node's 2.
        parent->move_child(sibling, my_index - parent->_internal_front + 1);
    }
    return sibling;
}

void Node::remove_child(Node *child) {
    if (!child || child->_parent != this) {
        log_error("remove_child: not a child of '%s'", _name);
        return;
    }
    // The exit runs while the child is still linked, so its callbacks can reach the parent and the
    // tree.
    if (_tree) child->_propagate_exit_tree();
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;  // removed by an exit callback
    // Looked up only after the exit callbacks, which may have added or removed siblings and
    // shifted both the position and the borders.
    int index = static_cast<int>(it - _children.begin());
    if (index < _internal_front)
        --_internal_front;
    else if (index >= static_cast<int>(_children.size()) - _internal_back)
        --_internal_back;
    _children.erase(it);
    _unindex_name(child);
    // Cleared before the calls below: the owner check must see the subtree as cut off, and an
    // inheriting child must fall back to the default mode instead of this node's.
    child->_parent = nullptr;
    child->_validate_owners(child);
    child->_update_resolved_mode();
    child->notification(NOTIFICATION_UNPARENTED);
    child_order_changed.emit();
}

// Inside a tree this runs the exit and enter callbacks. The node also loses its owner, even one
// that is an ancestor of the new parent too, because `remove_child` clears it.
void Node::reparent(Node *new_parent) {
    if (!new_parent || new_parent == _parent) return;
    if (_parent) _parent->remove_child(this);
    new_parent->add_child(this);
}

void Node::move_child(Node *child, int to_index) {
    if (!child || child->_parent != this) {
        log_error("move_child: not a child of '%s'", _name);
        return;
    }
    auto it = std::find(_children.begin(), _children.end(), child);
    int from = static_cast<int>(it - _children.begin());
    // A child moves only within its own region, so `to_index` is relative to `first` and the
    // counters need no change.
    int first, count;
    if (from < _internal_front) {
        first = 0;
        count = _internal_front;
    } else if (from >= static_cast<int>(_children.size()) - _internal_back) {
        first = static_cast<int>(_children.size()) - _internal_back;
        count = _internal_back;
    } else {
        first = _internal_front;
        count = static_cast<int>(_children.size()) - _internal_front - _internal_back;
    }
    // Negative values count from the end: with 5 children -1 becomes 4, while -7 becomes -2 and is
    // clamped to 0.
    if (to_index < 0) to_index += count;
    to_index = std::clamp(to_index, 0, count - 1);
    int to = first + to_index;
    if (to == from) return;
    _children.erase(_children.begin() + from);
    // After the erase, inserting at `to` makes it the final index in both directions: moving a in
    // [a, b, c] to 2 gives [b, c, a].
    _children.insert(_children.begin() + to, child);
    _children_changed();
    child_order_changed.emit();
}

// Tree order has changed without any node entering or leaving, so the tree's lists and the order
// inside its groups are marked stale.
void Node::_children_changed() {
    if (!_tree) return;
    _tree->_mark_lists_dirty();
    for (auto &[name, group] : _tree->_groups) group.sorted = false;
}

int Node::child_count(bool include_internal) const {
    int total = static_cast<int>(_children.size());
    return include_internal ? total : total - _internal_front - _internal_back;
}

Node *Node::child(int index, bool include_internal) const {
    int count = child_count(include_internal);
    // -1 is the last child; an index still out of range after this yields null.
    if (index < 0) index += count;
    if (index < 0 || index >= count) return nullptr;
    return _children[include_internal ? index : index + _internal_front];
}

std::vector<Node *> Node::children(bool include_internal) const {
    if (include_internal) return _children;
    // Returns a copy, so callers may change the child list while looping over it.
    return std::vector<Node *>(_children.begin() + _internal_front,
                               _children.end() - _internal_back);
}

int Node::index(bool include_internal) const {
    if (!_parent) return -1;
    const auto &siblings = _parent->_children;
    int i = static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    return include_internal ? i : i - _parent->_internal_front;
}

// A node is not its own ancestor, and null gives false.
bool Node::is_ancestor_of(const Node *node) const {
    for (const Node *p = node ? node->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

// Compares positions in depth-first order, parents before their children. Both chains run from the
// node up to the root, so they are matched from the back until they part.
bool Node::is_before(const Node *other) const {
    if (!other || other == this) return false;
    std::vector<const Node *> a, b;
    for (const Node *n = this; n; n = n->_parent) a.push_back(n);
    for (const Node *n = other; n; n = n->_parent) b.push_back(n);
    if (a.back() != b.back()) return false;  // different trees
    size_t i = a.size(), j = b.size();
    while (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
        --i;
        --j;
    }
    if (i == 0) return true;   // this is an ancestor of other
    if (j == 0) return false;  // other is an ancestor of this
    // The roots are equal, so at least one step was taken and `a[i]` is the last shared ancestor.
    // The entries just below it are two of its children, and whichever comes first in the list
    // decides.
    const Node *common = a[i];
    const Node *x = a[i - 1], *y = b[j - 1];
    for (const Node *c : common->_children) {
        if (c == x) return true;
        if (c == y) return false;
    }
    return false;
}

// ---- lookup ----

Node *Node::get_node(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Node *current = this;
    size_t pos = 0;
    // A leading slash starts at the topmost ancestor, which also works for a node outside a
    // SceneTree. "/" alone returns that topmost node.
    if (path[0] == '/') {
        while (current->_parent) current = current->_parent;
        pos = 1;
        // The first segment names the topmost node itself.
        size_t end = path.find('/', pos);
        std::string_view first = path.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (first.empty()) return const_cast<Node *>(current);
        if (first != current->_name) return nullptr;
        if (end == std::string_view::npos) return const_cast<Node *>(current);
        pos = end + 1;
    }
    // `<=` lets a trailing slash through: "A/" ends with an empty segment, which is skipped, and
    // resolves to A.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        std::string_view segment =
            path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (segment.empty() || segment == ".") {
        } else if (segment == "..") {
            current = current->_parent;
            if (!current) return nullptr;
        } else if (segment[0] == '%') {
            // A unique name is looked up first among the names owned by the current node, then
            // among those of its owner. This lets both a scene's root and the nodes inside it use
            // the same "%Name".
            std::string key(segment.substr(1));
            auto it = current->_owned_unique.find(key);
            if (it != current->_owned_unique.end()) {
                current = it->second;
            } else if (current->_owner) {
                auto owner_it = current->_owner->_owned_unique.find(key);
                if (owner_it == current->_owner->_owned_unique.end()) return nullptr;
                current = owner_it->second;
            } else {
                return nullptr;
            }
        } else {
            current = current->_child_by_name(segment);
            if (!current) return nullptr;
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return const_cast<Node *>(current);
}

std::string Node::path() const {
    std::vector<const Node *> chain;
    for (const Node *n = this; n; n = n->_parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '/';
        out += (*it)->_name;
    }
    return out;
}

// Drops the shared ancestors from both chains, then writes one ".." per remaining step up and the
// names on the way down. From /root/A/B to /root/C that leaves B, A and C, giving "../../C". Nodes
// without a common root give an empty string.
std::string Node::path_to(const Node *node) const {
    if (!node) return {};
    if (node == this) return ".";
    std::vector<const Node *> a, b;
    for (const Node *n = this; n; n = n->_parent) a.push_back(n);
    for (const Node *n = node; n; n = n->_parent) b.push_back(n);
    if (a.back() != b.back()) return {};
    while (a.size() > 0 && b.size() > 0 && a.back() == b.back()) {
        a.pop_back();
        b.pop_back();
    }
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) out += out.empty() ? ".." : "/..";
    for (auto it = b.rbegin(); it != b.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->_name;
    }
    return out;
}

bool Node::name_matches(std::string_view name, std::string_view pattern) {
    // Iterative glob with backtracking to the last '*'.
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last '*' swallows one more character and matching resumes behind
            // it. For "aab" against "*ab", the first 'a' matches, the second fails against 'b', so
            // the star takes one 'a' and "ab" then matches.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Visits a node before its descendants and passes a false result up through each level, which ends
// the whole walk. Internal children are skipped along with everything below them.
bool Node::_walk(const std::function<bool(Node *)> &visit, bool recursive) const {
    for (Node *child : children(false)) {
        if (!visit(child)) return false;
        if (recursive && !child->_walk(visit, true)) return false;
    }
    return true;
}

void Node::_walk_descendants(bool recursive, const std::function<bool(Node *)> &visit) const {
    _walk(visit, recursive);
}

Node *Node::find_child(std::string_view pattern, bool recursive, bool owned) const {
    Node *found = nullptr;
    _walk(
        [&](Node *n) {
            // With `owned` set, nodes without an owner are passed over, though their descendants
            // are still searched.
            if ((!owned || n->_owner) && name_matches(n->_name, pattern)) found = n;
            return found == nullptr;
        },
        recursive);
    return found;
}

std::vector<Node *> Node::find_children(std::string_view pattern, bool recursive,
                                        bool owned) const {
    std::vector<Node *> out;
    _walk(
        [&](Node *n) {
            if ((!owned || n->_owner) && name_matches(n->_name, pattern)) out.push_back(n);
            return true;
        },
        recursive);
    return out;
}

// ---- owner and unique names ----

void Node::set_owner(Node *owner) {
    if (owner == _owner) return;
    // The owner must be an ancestor; `_validate_owners` keeps this true when a subtree is taken
    // out.
    if (owner && !owner->is_ancestor_of(this)) {
        log_error("set_owner: '%s' is not an ancestor of '%s'", owner->_name, _name);
        return;
    }
    // Must run while `_owner` is still the old one, since the entry to remove is in that owner's
    // table.
    _release_unique_name();
    _owner = owner;
    _register_unique_name();
}

void Node::set_unique_name_in_owner(bool enabled) {
    if (enabled == _unique_in_owner) return;
    // `_release_unique_name` does nothing once the flag is off, so it has to come before the
    // change; registering does nothing until the flag is on, so it comes after.
    _release_unique_name();
    _unique_in_owner = enabled;
    _register_unique_name();
}

void Node::_release_unique_name() {
    if (!_unique_in_owner || !_owner) return;
    auto it = _owner->_owned_unique.find(_name);
    // Another node may hold this name, since the first to register keeps it, and its entry must
    // stay.
    if (it != _owner->_owned_unique.end() && it->second == this) _owner->_owned_unique.erase(it);
}

void Node::_register_unique_name() {
    if (!_unique_in_owner || !_owner) return;
    // `emplace` leaves an existing entry alone: the earlier node keeps the name, and this one only
    // causes the warning.
    auto [it, inserted] = _owner->_owned_unique.emplace(_name, this);
    if (!inserted && it->second != this)
        log_warning("Unique name '%%%s' is already used in its scene", _name);
}

void Node::_validate_owners(Node *removed_root) {
    // A node whose owner is no longer an ancestor (it was removed with part of the scene) loses
    // its owner, so packing never reaches outside the subtree.
    if (_owner && _owner != removed_root && !_owner->is_ancestor_of(this)) set_owner(nullptr);
    if (this == removed_root && _owner) set_owner(nullptr);
    // Descendants may have owners outside the removed part as well, so the check covers the whole
    // subtree. Owners inside it remain ancestors and are kept.
    for (Node *child : _children) child->_validate_owners(removed_root);
}

// ---- groups and metas ----

void Node::add_to_group(const std::string &group, bool persistent) {
    for (auto &[name, p] : _groups) {
        if (name == group) {
            // Adding again can make a membership persistent but never turns that off; it takes a
            // removal to do so.
            p = p || persistent;
            return;
        }
    }
    _groups.emplace_back(group, persistent);
    // Outside a tree only the node's own list changes.
    if (_tree) _tree->_group_add(group, this);
}

void Node::remove_from_group(const std::string &group) {
    auto it = std::find_if(_groups.begin(), _groups.end(),
                           [&](const auto &entry) { return entry.first == group; });
    if (it == _groups.end()) return;
    _groups.erase(it);
    if (_tree) _tree->_group_remove(group, this);
}

bool Node::is_in_group(const std::string &group) const {
    for (const auto &[name, p] : _groups)
        if (name == group) return true;
    return false;
}

std::vector<std::string> Node::groups() const {
    std::vector<std::string> out;
    for (const auto &[name, p] : _groups) out.push_back(name);
    return out;
}

bool Node::is_group_persistent(const std::string &group) const {
    for (const auto &[name, p] : _groups)
        if (name == group) return p;
    return false;
}

void Node::set_meta(const std::string &name, Variant value) {
    // Null means absent, so storing it erases the entry and `get_meta` then returns its fallback.
    if (value.is_null())
        _metas.erase(name);
    else
        _metas[name] = std::move(value);
}

Variant Node::get_meta(const std::string &name, const Variant &fallback) const {
    auto it = _metas.find(name);
    return it == _metas.end() ? fallback : it->second;
}

std::vector<std::string> Node::meta_list() const {
    std::vector<std::string> out;
    for (const auto &[name, value] : _metas) out.push_back(name);
    return out;
}

// ---- behaviour ----

bool Node::set_behaviour_inert(bool inert) {
    // The flag decides whether `_enter_tree`, `_ready` and `_exit_tree` run. A change inside the
    // tree could leave an exit hook running without its enter hook, or the reverse.
    if (_tree) {
        log_error("Node %s: a behaviour is made inert before the node enters a tree", _name);
        return false;
    }
    _behaviour_inert = inert;
    return true;
}

// ---- connections by name ----

std::vector<const Node::NamedConnection *> Node::named_connections() const {
    // The pointers refer into `_named_connections` and go stale once a connection is recorded or
    // forgotten.
    std::vector<const NamedConnection *> out;
    for (const NamedConnection &c : _named_connections)
        if (c.target.get() && c.connection.connected()) out.push_back(&c);
    return out;
}

bool Node::has_named_connection(std::string_view signal, const Node *target,
                                std::string_view method) const {
    for (const NamedConnection &c : _named_connections)
        if (c.signal == signal && c.target.get() == target && c.method == method &&
            c.connection.connected())
            return true;
    return false;
}

void Node::record_named_connection(NamedConnection connection) {
    // Connections whose target went away or that were broken are dropped on the way.
    std::erase_if(_named_connections, [](const NamedConnection &c) {
        return !c.target.get() || !c.connection.connected();
    });
    _named_connections.push_back(std::move(connection));
}

void Node::forget_named_connection(std::string_view signal, const Node *target,
                                   std::string_view method) {
    std::erase_if(_named_connections, [&](const NamedConnection &c) {
        return c.signal == signal && c.target.get() == target && c.method == method;
    });
}

// ---- tree membership ----

const ServiceRegistry &Node::services() const {
    // A shared empty registry lets callers outside a tree hold a valid reference without a null
    // check.
    static const ServiceRegistry empty;
    return _tree ? _tree->services() : empty;
}

void Node::_propagate_enter_tree(SceneTree *tree) {
    // Set before any callback runs, so the hooks can use the tree and a child they add enters it
    // at once.
    _tree = tree;
    _update_resolved_mode();
    tree->_node_entered(this);
    _enter_tree_internal();
    notification(NOTIFICATION_ENTER_TREE);
    if (!_behaviour_inert) _enter_tree();
    tree_entered.emit();
    if (_parent) _parent->child_entered_tree.emit(this);
    // Children may be added or removed by the callbacks above; walk a snapshot and skip those
    // that left.
    WeakRef<Node> self(this);
    // A child added by a callback has already entered through `add_child`; the test on its `_tree`
    // keeps it from entering twice.
    for (Node *child : std::vector<Node *>(_children)) {
        if (!self) return;
        if (child->_parent == this && !child->_tree) child->_propagate_enter_tree(tree);
    }
}

// Children come first, so a node's `_ready` finds its children ready. `_ready_done` keeps a node
// from being readied twice, such as a child added in `_enter_tree`, which `add_child` readied
// already, or a node that leaves the tree and returns.
void Node::_propagate_ready() {
    WeakRef<Node> self(this);
    for (Node *child : std::vector<Node *>(_children)) {
        if (!self) return;
        if (child->_parent == this && child->_tree) child->_propagate_ready();
    }
    // A child's `_ready` may have freed this node or taken it out of the tree.
    if (!self || !_tree) return;
    if (!_ready_done) {
        _ready_done = true;
        notification(NOTIFICATION_READY);
        if (!_behaviour_inert) _ready();
        if (!self) return;
        ready.emit();
    }
}

// Mirrors entering: children leave before their parent, last to first.
void Node::_propagate_exit_tree() {
    WeakRef<Node> self(this);
    _inside_exit = true;
    std::vector<Node *> children = _children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!self) return;
        if ((*it)->_parent == this && (*it)->_tree) (*it)->_propagate_exit_tree();
    }
    if (_parent) _parent->child_exiting_tree.emit(this);
    if (!_behaviour_inert) _exit_tree();
    notification(NOTIFICATION_EXIT_TREE);
    tree_exiting.emit();
    if (!self) return;
    // `_tree` stays set through the hooks and `tree_exiting`, so they can still use the tree. It
    // is null by the time `tree_exited` is emitted.
    SceneTree *tree = _tree;
    if (tree) tree->_node_exiting(this);
    _tree = nullptr;
    _inside_exit = false;
    tree_exited.emit();
}

// Reaches the node first, then its whole subtree, internal children included. Children that a
// handler moved to another parent are skipped.
void Node::propagate_notification(int what) {
    WeakRef<Node> self(this);
    notification(what);
    for (Node *child : std::vector<Node *>(_children)) {
        if (!self) return;
        if (child->_parent == this) child->propagate_notification(what);
    }
}

// ---- processing ----

void Node::set_process(bool enabled) {
    if (_process_enabled == enabled) return;
    _process_enabled = enabled;
    // The tree's list is only marked stale here, so switching processing on or off during a frame
    // does not edit a list that may be in use.
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_PROCESS);
}

void Node::set_physics_process(bool enabled) {
    if (_physics_enabled == enabled) return;
    _physics_enabled = enabled;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_PHYSICS);
}

void Node::set_process_priority(int priority) {
    if (_process_priority == priority) return;
    _process_priority = priority;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_PROCESS);
}

void Node::set_physics_process_priority(int priority) {
    if (_physics_priority == priority) return;
    _physics_priority = priority;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_PHYSICS);
}

void Node::set_process_input(bool enabled) {
    // Slots 0 to 3 stand for input, unhandled input, unhandled key input and shortcut input, in
    // the order of these four setters. Each setter marks only its own list.
    _input_switches[0] = enabled;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_INPUT);
}
void Node::set_process_unhandled_input(bool enabled) {
    _input_switches[1] = enabled;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_UNHANDLED_INPUT);
}
void Node::set_process_unhandled_key_input(bool enabled) {
    _input_switches[2] = enabled;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_UNHANDLED_KEY_INPUT);
}
void Node::set_process_shortcut_input(bool enabled) {
    _input_switches[3] = enabled;
    if (_tree) _tree->_mark_list_dirty(SceneTree::LIST_SHORTCUT_INPUT);
}

void Node::set_process_mode(ProcessMode mode) {
    if (_process_mode == mode) return;
    // What counts is the effect, not the mode: in a paused tree, going from PAUSABLE to ALWAYS
    // turns false into true and sends NOTIFICATION_UNPAUSED, while going from INHERIT to PAUSABLE
    // under a pausable parent sends nothing.
    bool could = can_process();
    _process_mode = mode;
    _update_resolved_mode();
    if (_tree && could != can_process())
        propagate_notification(could ? NOTIFICATION_PAUSED : NOTIFICATION_UNPAUSED);
}

// Stores the outcome of inheritance so that `can_process` need not climb the tree. An inheriting
// node without a parent is PAUSABLE.
void Node::_update_resolved_mode() {
    if (_process_mode != ProcessMode::INHERIT)
        _resolved_mode = _process_mode;
    else
        _resolved_mode = _parent ? _parent->_resolved_mode : ProcessMode::PAUSABLE;
    // A child with a mode of its own does not depend on this node, and neither does anything that
    // inherits from it, so the recursion stops there.
    for (Node *child : _children)
        if (child->_process_mode == ProcessMode::INHERIT) child->_update_resolved_mode();
}

bool Node::can_process() const {
    // A node outside a tree counts as not paused, so WHEN_PAUSED gives false there.
    bool paused = _tree && _tree->is_paused();
    switch (_resolved_mode) {
        case ProcessMode::ALWAYS:
            return true;
        case ProcessMode::DISABLED:
            return false;
        case ProcessMode::WHEN_PAUSED:
            return paused;
        case ProcessMode::PAUSABLE:
        case ProcessMode::INHERIT:
            return !paused;
    }
    return !paused;
}

// ---- freeing ----

void Node::queue_free() {
    // Repeated calls are harmless: the node is queued only once.
    if (_queued_for_deletion) return;
    SceneTree *tree = _tree ? _tree : SceneTree::main();
    if (!tree) {
        log_error("queue_free: no scene tree runs to free '%s'", _name);
        return;
    }
    // Set only after a tree was found, so a call that failed for lack of one can be repeated
    // later.
    _queued_for_deletion = true;
    tree->queue_delete(this);
}

// Leaves the tree before the delete, while the derived object is still whole, so exit hooks and
// overrides run normally and the destructor finds no parent to detach from. The pointer is invalid
// afterwards.
void Node::free() {
    if (_parent)
        _parent->remove_child(this);
    else if (_tree)
        _propagate_exit_tree();
    // Weak handles read null from here on: the children and signal handlers torn down below
    // must not reach this node through them.
    _invalidate_weak_handles();
    delete this;
}

// The queue gets a weak handle instead of a bare pointer, because the node may be freed before the
// call comes up. Outside a tree the engine-wide function takes the call.
void Node::call_deferred(std::function<void()> call) {
    if (_tree)
        _tree->deferred().push(WeakRef<Object>(this), std::move(call));
    else
        engine::call_deferred(WeakRef<Object>(this), std::move(call));
}

std::shared_ptr<Tween> Node::create_tween() {
    SceneTree *tree = _tree ? _tree : SceneTree::main();
    if (!tree) {
        log_error("create_tween: no scene tree for '%s'", _name);
        // Callers get a tween object even here, so they can go on configuring it without a null
        // check.
        return std::make_shared<Tween>();
    }
    auto tween = tree->create_tween();
    // Ties the tween to this node, also when it was created by the main tree because the node is
    // outside one.
    tween->bind_node(this);
    return tween;
}

}  // namespace engine
