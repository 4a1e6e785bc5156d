// Turns a level record into a tree of scene nodes: the course of a community run, an editor test,
// the editor's live preview and the prepared scenes of downloads are all built here, so that a
// course looks and behaves alike in each. Each placed object becomes one wrapper node holding one
// instance of its asset's scene; animated assets get the motion behaviour on their wrapper.
//
//   CourseBuild built = CommunityLevelBuilder::build(course_root, level, false, true);
//   if (built.start) ...;                       // the Start Portal's wrapper
//
// Stateless apart from the three packaged scenes it loads on first use; main thread only. A built
// course lives as long as its parent.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/node_3d.h"
#include "engine/io/json.h"
#include "engine/math/aabb.h"
#include "engine/math/vector3.h"

namespace engine {
class PackedScene;
}

namespace velmora {

// What `build` made: the wrappers by object id (the later of two records with one id holds the
// key; both stay in the tree), the last Start and Finish wrappers and the player root.
struct BuildResult {
    std::map<std::string, engine::Node3D *> objects;
    engine::Node3D *start = nullptr;
    engine::Node3D *finish = nullptr;
    engine::Node3D *player = nullptr;
};

class CommunityLevelBuilder final {
public:
    static constexpr const char *ENVIRONMENT_SCENE = "Dev/world_environment";
    static constexpr const char *PLAYER_SCENE = "Dev/Ball+Camera";
    // The motion behaviour is a compiled class; this path stands for it in prepared-scene
    // signatures.
    static constexpr const char *OBJECT_MOTION = "Community/community_object_motion";
    static constexpr const char *ENVIRONMENT_NAME = "CommunityEnvironment";
    static constexpr const char *PLAYER_NAME = "CommunityPlayer";
    static constexpr const char *SCOPE_META = "special_module_scope";

    // The whole course under `parent`: environment, one wrapper per object in record order and,
    // outside preview and when asked for, the player.
    static BuildResult build(engine::Node *parent, const engine::Json &level_data,
                             bool preview = false, bool play_animations = false,
                             std::optional<engine::Vector3> test_spawn_position = std::nullopt,
                             bool include_player = true);
    // One wrapper, not yet in a tree; null when the object cannot be built. `prepared_scene` is
    // the asset's scene already loaded (background preparation loads it on a worker).
    static engine::Node3D *instantiate_object(
        const engine::Json &object_data, bool preview = false, bool play_animations = false,
        const std::shared_ptr<engine::PackedScene> &prepared_scene = nullptr);
    // The player under `parent` at the Start wrapper (rotation without scale), or at (0, 2, 0).
    static engine::Node3D *spawn_runtime_player(engine::Node *parent, engine::Node3D *start);
    static void set_object_settings(engine::Node *wrapper, const engine::Json &object_data);
    static void set_animation_playing(engine::Node *wrapper, bool playing);
    // The world box around every mesh and 3D text label under `root` (not `root` itself); the
    // empty box at the origin when there is none.
    static engine::AABB world_bounds(const engine::Node *root);

    // The wrapper name of an object id: "Placed_" and the id with "/", ":", "@" and "." as "_".
    static std::string _safe_node_name(const std::string &id);
    // The environment instance, named; null when its scene is missing.
    static engine::Node *instantiate_environment();

private:
    static void _apply_object_settings(engine::Node &instance, const engine::Json &object_data);
};

}  // namespace velmora
