// A stored tree of nodes that can be instanced again: packed from a live subtree, saved to a
// compressed file, loaded back and instanced any number of times.
//
//   auto scene = std::make_shared<PackedScene>();
//   if (scene->pack(course_root) != OK) ...;
//   Error e = scene->save("userdata://LevelCache/C-S.tmp.scn");
//   ...
//   auto again = ResourceLoader::instance().load_scene(path, CacheMode::IGNORE);
//   Node *course = again->instantiate();   // owned by the caller; scene_file_path() == path
//
// What is stored: the root and every node it owns, in tree order. A node instanced from another
// scene file (a non-empty scene_file_path) is stored as a reference to that file together with
// its own name, properties, groups and metas, and the nodes its file provides are not stored;
// clear its link (set_scene_file_path("")) and it is stored inline like the rest, with the
// nodes it owns. For each node: class, name, parent, the stored properties of its class (see
// ClassDB), all groups (with their persistent flag), metas and the unique-name flag. Siblings
// keep their order; a node added below a node of an instanced sub-scene comes after that
// scene's own children. Resources in properties and metas are stored by path when they were
// loaded from one, else inline (each once, so sharing survives). Weak object handles in metas
// cannot be stored and are saved as null. Signal connections made by name (ClassDB::connect_signal)
// between nodes of the subtree are stored too, by the nodes' paths below the root, and made
// again on every instance.
//
// The file: "VSCN", a format version and the body's length, then the body as one zstd frame
// with a content checksum. Loading checks all of it; a damaged or cut file fails with
// ERR_FILE_CORRUPT (or ERR_FILE_UNRECOGNIZED for another format or version), never a crash.
//
// Threads: pack reads nodes that must not change meanwhile (a tree built off the main loop, or
// one the main thread is not touching); encode and save may run on any thread, and give the
// same bytes wherever they run. Instancing belongs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/variant.h"

namespace engine {

class PackedScene {
public:
    static constexpr char MAGIC[4] = {'V', 'S', 'C', 'N'};
    // Version 2 added the signal connections; files of version 1 are still read.
    static constexpr std::uint32_t FORMAT_VERSION = 2;
    // Files whose body would be larger are refused before anything is allocated.
    static constexpr std::uint64_t MAX_BODY_BYTES = 256ull << 20;

    struct NodeState {
        int parent = -1;  // index of an earlier node; -1 for the root
        // Below the parent when it lies inside an instanced sub-scene ("" = the parent itself).
        std::string parent_path;
        std::string name;
        std::string class_name;     // empty for an instanced sub-scene
        std::string instance_path;  // the sub-scene's file, for an instance
        bool unique_name = false;
        std::vector<std::pair<std::string, Variant>> properties;
        std::vector<std::pair<std::string, bool>> groups;  // name, persistent
        std::vector<std::pair<std::string, Variant>> metas;
    };

    // A connection by name between two nodes of the scene, by their paths below the root
    // ("." for the root itself).
    struct ConnectionState {
        std::string source;
        std::string signal;
        std::string target;
        std::string method;
        unsigned flags = 0;
    };

    // How an instance is made. In a preview the nodes of the game's behaviour classes are made
    // inert (see Node::set_behaviour_inert) before the instance is returned, so nothing of
    // theirs runs when it enters a tree: an editor shows the scene without its logic.
    enum class InstanceMode { PLAY, PREVIEW };

    PackedScene() = default;
    // A scene built in code: instancing calls `builder` (which returns a new tree, or null on
    // failure). Such a scene has nothing to pack or save.
    explicit PackedScene(std::function<Node *()> builder) : _builder(std::move(builder)) {}

    // Replaces the contents with `root` and the nodes it owns. ERR_INVALID_PARAMETER for a null
    // root; ERR_UNAVAILABLE when a node or resource to store has an unregistered class (logged,
    // contents left empty).
    Error pack(const Node *root);

    bool can_instantiate() const { return _builder || !_nodes.empty(); }
    // A new tree owned by the caller, its root's scene_file_path() set to path(); null (logged)
    // when a class or a referenced sub-scene is missing.
    Node *instantiate(InstanceMode mode = InstanceMode::PLAY) const;

    // The file bytes; empty with `error` set when the contents hold something unstorable.
    std::string encode(Error *error = nullptr) const;
    // Replaces the contents with those of file bytes; on failure the contents are left empty.
    // Referenced resources and sub-scenes are loaded by path through the resource loader.
    Error decode(std::string_view bytes);
    // Encodes and replaces `path` atomically.
    Error save(std::string_view path) const;

    // The path the scene was loaded from or registered under ("" when made in memory).
    const std::string &path() const { return _path; }
    void set_path(std::string path) { _path = std::move(path); }

    const std::vector<NodeState> &nodes() const { return _nodes; }
    const std::vector<ConnectionState> &connections() const { return _connections; }
    bool is_built_in_code() const { return static_cast<bool>(_builder); }

private:
    Node *_instantiate(int depth) const;

    std::vector<NodeState> _nodes;
    std::vector<ConnectionState> _connections;
    std::function<Node *()> _builder;
    std::string _path;
};

}  // namespace engine
