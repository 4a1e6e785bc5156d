/*
 * Turns a level's JSON record into a live node tree: the environment first, then one wrapper per
 * object record, then, for play, the player. A wrapper carries the record's transform and
 * identifying metas, and holds the asset's scene instance as its first child; the settings,
 * animation and bounds helpers rely on that shape. A record that cannot be built is skipped, so
 * the rest of the level still appears. Nodes are configured before they are added to the parent,
 * which owns them from then on.
 */
#include "game/level/community_level_builder.h"

#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/level/community_object_motion.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

namespace {

using Level = VelmoraLevelDefinition;

// Used as a position in the parent's space when nothing better is found.
const engine::Vector3 DEFAULT_SPAWN(0.0f, 2.0f, 0.0f);
constexpr float TEMPORARY_SPAWN_HEIGHT = 1.5f;

// The instance names that carry the portals' roles (a Finish Portal's name holds "stop").
struct InstanceName {
    const char *asset_id;
    const char *play;
    const char *preview;
};
constexpr InstanceName INSTANCE_NAMES[] = {
    {LevelAssetCatalog::START_ID, "MapStart", "StartPreview"},
    {LevelAssetCatalog::FINISH_ID, "MapStop", "FinishPreview"},
    {LevelAssetCatalog::CHECKPOINT_ID, "checkpoint", "CheckpointPreview"},
};

// Null marks an ordinary asset: it keeps the name its scene gave it and is not made inert in
// previews.
const InstanceName *instance_name(const std::string &asset_id) {
    for (const InstanceName &name : INSTANCE_NAMES)
        if (asset_id == name.asset_id) return &name;
    return nullptr;
}

// A null result is the only sign of failure callers get, so each must test it; the log line is
// written here.
std::shared_ptr<engine::PackedScene> load_scene(const std::string &path) {
    engine::Error error = engine::OK;
    auto scene =
        engine::ResourceLoader::instance().load_scene(path, engine::CacheMode::REUSE, &error);
    if (!scene) engine::log_error("Unable to load scene %s", path);
    return scene;
}

// The integer test must come before the general number test, which integers pass too: 3 becomes an
// integer, 3.0 a real. Null, arrays and objects give an empty variant.
engine::Variant setting_variant(const engine::Json &value) {
    if (value.is_boolean()) return engine::Variant(value.get<bool>());
    if (value.is_number_integer()) return engine::Variant(value.get<std::int64_t>());
    if (value.is_number()) return engine::Variant(value.get<double>());
    if (value.is_string()) return engine::Variant(value.get<std::string>());
    return {};
}

// The rotation of a transform without its scale, keeping the origin.
engine::Transform3D without_scale(const engine::Transform3D &transform) {
    return transform.orthonormalized();
}

bool finite(const engine::Vector3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A parent without a 3D transform counts as identity, so converting into its space changes
// nothing.
engine::Transform3D global_of(const engine::Node *node) {
    auto *spatial = dynamic_cast<const engine::Node3D *>(node);
    return spatial ? spatial->global_transform() : engine::Transform3D();
}

}  // namespace

// Different ids can end in one name: "a/b" and "a.b" both become "Placed_a_b". The exact id is
// kept in the wrapper's object_id meta.
std::string CommunityLevelBuilder::_safe_node_name(const std::string &id) {
    std::string name = "Placed_" + id;
    for (char &c : name)
        if (c == '/' || c == ':' || c == '@' || c == '.') c = '_';
    return name;
}

engine::Node *CommunityLevelBuilder::instantiate_environment() {
    auto scene = load_scene(ENVIRONMENT_SCENE);
    engine::Node *environment = scene ? scene->instantiate() : nullptr;
    if (environment) environment->set_name(ENVIRONMENT_NAME);
    return environment;
}

BuildResult CommunityLevelBuilder::build(engine::Node *parent, const engine::Json &level_data,
                                         bool preview, bool play_animations,
                                         std::optional<engine::Vector3> test_spawn_position,
                                         bool include_player) {
    BuildResult result;
    if (!parent) return result;
    parent->set_meta(SCOPE_META, engine::Variant(true));
    if (engine::Node *environment = instantiate_environment()) parent->add_child(environment);

    // Keeps ids in the order of the records for the spawn search below. A repeated id keeps its
    // first place, while the map holds its latest wrapper: records a, b, a give the order a, b,
    // with a naming the third record's node.
    std::vector<std::string> key_order;
    const engine::Json *objects =
        level_data.is_object() && level_data.contains("objects") ? &level_data["objects"] : nullptr;
    if (objects && objects->is_array()) {
        for (const engine::Json &record : *objects) {
            if (!record.is_object()) continue;
            engine::Node3D *wrapper = instantiate_object(record, preview, play_animations);
            if (!wrapper) continue;
            parent->add_child(wrapper);
            const std::string object_id = engine::json_text(record, "object_id");
            if (!result.objects.contains(object_id)) key_order.push_back(object_id);
            result.objects[object_id] = wrapper;
            const std::string asset_id = engine::json_text(record, "asset_id");
            // With several starts or finishes in the record, the last one built wins.
            if (asset_id == LevelAssetCatalog::START_ID) result.start = wrapper;
            if (asset_id == LevelAssetCatalog::FINISH_ID) result.finish = wrapper;
        }
    }

    if (preview || !include_player) return result;
    auto scene = load_scene(PLAYER_SCENE);
    engine::Node *instance = scene ? scene->instantiate() : nullptr;
    auto *player = dynamic_cast<engine::Node3D *>(instance);
    if (!player) {
        // The instance has no parent yet, so nothing else would free it; deleting null is harmless
        // when the scene failed to load.
        delete instance;
        return result;
    }
    player->set_name(PLAYER_NAME);

    const engine::Transform3D parent_global = global_of(parent);
    // The player's transform is set relative to the parent, so world positions (the test spawn and
    // the measured bounds) have to pass through this inverse first.
    const engine::Transform3D to_parent = parent_global.affine_inverse();
    engine::Transform3D place = engine::Transform3D::from_origin(DEFAULT_SPAWN);
    // A position holding NaN or infinity is ignored, and the choice falls through to the start
    // portal.
    if (test_spawn_position && finite(*test_spawn_position)) {
        place = engine::Transform3D::from_origin(to_parent.xform(*test_spawn_position));
    } else if (result.start) {
        // The start and the player share a parent, so the local transform can be used directly.
        // Its scale is dropped so that a resized portal does not resize the player; its facing is
        // kept.
        place = without_scale(result.start->transform());
    } else {
        // The first non-system object, in the order its id entered the map, that draws something
        // gives a place to stand on.
        for (const std::string &id : key_order) {
            engine::Node3D *wrapper = result.objects[id];
            const std::string asset_id = wrapper->get_meta("asset_id").as_string();
            if (asset_id.starts_with("system:")) continue;
            const engine::AABB box = world_bounds(wrapper);
            // No extent on any axis means there was nothing to measure, so the next object is
            // tried. A flat tile still counts, since only one of its extents is zero.
            if (box.size == engine::Vector3()) continue;
            // Centred over the box and 1.5 above its top: a box at (2, 0, 4) sized (4, 1, 2) gives
            // (4, 2.5, 5).
            const engine::Vector3 top(box.get_center().x,
                                      box.position.y + box.size.y + TEMPORARY_SPAWN_HEIGHT,
                                      box.get_center().z);
            place = engine::Transform3D::from_origin(to_parent.xform(top));
            break;
        }
    }
    // Placed before being added, so the player enters the tree already at its spawn point.
    player->set_transform(place);
    parent->add_child(player);
    result.player = player;
    return result;
}

// Returns an unparented wrapper that the caller must add or free, or null when the record, its
// catalog entry or its scene is unusable. A prepared scene skips the load but must belong to the
// same asset, because the name, metas and animation choice still come from the catalog entry.
engine::Node3D *CommunityLevelBuilder::instantiate_object(
    const engine::Json &object_data, bool preview, bool play_animations,
    const std::shared_ptr<engine::PackedScene> &prepared_scene) {
    if (!object_data.is_object()) return nullptr;
    const std::string asset_id = engine::json_text(object_data, "asset_id");
    const CatalogEntry entry = LevelAssetCatalog::entry(asset_id);
    if (entry.empty() || entry.scene_path.empty()) return nullptr;
    std::shared_ptr<engine::PackedScene> scene =
        prepared_scene ? prepared_scene : load_scene(entry.scene_path);
    if (!scene) return nullptr;
    engine::Node *made = scene->instantiate();
    auto *instance = dynamic_cast<engine::Node3D *>(made);
    if (!instance) {
        delete made;
        return nullptr;
    }

    const InstanceName *names = instance_name(asset_id);
    if (names) instance->set_name(preview ? names->preview : names->play);
    // The portal and checkpoint logic would start runs and move respawn points in the editor.
    if (preview && names) instance->set_behaviour_inert(true);

    const engine::ClassDB &db = engine::ClassDB::instance();
    const engine::VariantArray preview_args{engine::Variant(preview)};
    // Runs in play as well, passing false, and reaches nodes at every depth, parents before
    // children. Nodes without the method are passed over.
    std::function<void(engine::Node *)> set_preview = [&](engine::Node *node) {
        if (db.has_method(*node, "set_preview_mode"))
            db.call(*node, "set_preview_mode", preview_args);
        for (engine::Node *child : node->children()) set_preview(child);
    };
    set_preview(instance);

    // Applied while the instance is still outside the tree, so code that runs on entry sees the
    // record's values.
    _apply_object_settings(*instance, object_data);

    if (preview) {
        // Preview turns physics syncing off on animatable bodies at any depth, so they follow the
        // transforms of the nodes above them; play keeps what the scene set.
        std::function<void(engine::Node *)> unsync = [&](engine::Node *node) {
            if (auto *body = dynamic_cast<engine::AnimatableBody3D *>(node))
                body->set_sync_to_physics(false);
            for (engine::Node *child : node->children()) unsync(child);
        };
        unsync(instance);
    }

    engine::Node3D *wrapper = nullptr;
    if (entry.animated) {
        auto *motion = new CommunityObjectMotion();
        motion->preview = preview;
        // Read as raw JSON first, so a value of the wrong type, such as a text, falls back to 1.0
        // as a missing one does.
        const engine::Json speed = object_data.value("animation_speed", engine::Json(1.0));
        motion->set_animation_speed(speed.is_number() ? speed.get<double>() : 1.0);
        wrapper = motion;
    } else {
        wrapper = new engine::Node3D();
    }
    // Only a missing key falls back to the asset id for the name.
    const bool has_id = object_data.contains("object_id");
    const std::string object_id = engine::json_text(object_data, "object_id");
    wrapper->set_name(_safe_node_name(has_id ? object_id : asset_id));
    wrapper->set_meta("object_id", engine::Variant(object_id));
    wrapper->set_meta("asset_id", engine::Variant(asset_id));
    wrapper->set_meta("animated", engine::Variant(entry.animated));
    // The transform goes on the wrapper, leaving the instance's own root transform intact as an
    // offset inside it.
    wrapper->set_transform(Level::object_transform(object_data));
    wrapper->add_child(instance);
    // Must follow the metas, because the call does nothing unless "animated" is already set.
    set_animation_playing(wrapper, !preview || play_animations);
    return wrapper;
}

// Adds a player to a level built without one. The start must be a child of the same parent, as its
// local transform is used unconverted; without a start the default spawn applies, with no search
// for an object to stand on.
engine::Node3D *CommunityLevelBuilder::spawn_runtime_player(engine::Node *parent,
                                                            engine::Node3D *start) {
    if (!parent) return nullptr;
    auto scene = load_scene(PLAYER_SCENE);
    engine::Node *instance = scene ? scene->instantiate() : nullptr;
    auto *player = dynamic_cast<engine::Node3D *>(instance);
    if (!player) {
        delete instance;
        return nullptr;
    }
    player->set_name(PLAYER_NAME);
    player->set_transform(start ? without_scale(start->transform())
                                : engine::Transform3D::from_origin(DEFAULT_SPAWN));
    parent->add_child(player);
    return player;
}

// Settings belong to the asset's instance, the wrapper's first child, not to the wrapper.
// Properties the record does not mention keep their present values.
void CommunityLevelBuilder::set_object_settings(engine::Node *wrapper,
                                                const engine::Json &object_data) {
    if (!wrapper || wrapper->child_count() == 0) return;
    _apply_object_settings(*wrapper->child(0), object_data);
}

void CommunityLevelBuilder::_apply_object_settings(engine::Node &instance,
                                                   const engine::Json &object_data) {
    const engine::ClassDB &db = engine::ClassDB::instance();
    for (const auto &[key, value] : Level::object_settings(object_data)) {
        engine::Variant variant = setting_variant(value);
        // A refused real is tried again as a rounded integer: 3.0 becomes 3, and 2.5 becomes 3,
        // since halves round away from zero. Non-finite reals are left out because they have no
        // integer to round to. A key refused both times is dropped silently.
        if (db.set(instance, key, variant)) continue;
        // Whole-number settings travel as reals in the record.
        if (value.is_number_float() && std::isfinite(value.get<double>()))
            db.set(instance, key, engine::Variant(std::int64_t(std::llround(value.get<double>()))));
    }
}

void CommunityLevelBuilder::set_animation_playing(engine::Node *wrapper, bool playing) {
    if (!wrapper || !wrapper->get_meta("animated", engine::Variant(false)).as_bool()) return;
    if (auto *motion = dynamic_cast<CommunityObjectMotion *>(wrapper))
        motion->set_animation_playing(playing);
}

// Measures the nodes below the root, not the root itself, which suits wrappers because they draw
// nothing. It uses global transforms, so the object should be under its parent first. Finding
// nothing returns the default box.
engine::AABB CommunityLevelBuilder::world_bounds(const engine::Node *root) {
    engine::AABB box;
    bool found = false;
    std::function<void(const engine::Node *)> visit = [&](const engine::Node *node) {
        for (const engine::Node *child : node->children()) {
            const engine::VisualInstance3D *visual = nullptr;
            // A mesh node with no mesh assigned adds nothing, but its children are still visited.
            if (auto *mesh = dynamic_cast<const engine::MeshInstance3D *>(child))
                visual = mesh->get_mesh() ? mesh : nullptr;
            else if (auto *label = dynamic_cast<const engine::Label3D *>(child))
                visual = label;
            if (visual) {
                const engine::AABB local = visual->get_aabb();
                const engine::Transform3D global = visual->global_transform();
                // All eight corners are needed once an object is rotated. A 1 by 1 square turned
                // 45 degrees measures about 1.41 by 1.41, but two opposite corners alone would
                // give 1.41 by 0.
                for (int i = 0; i < 8; ++i) {
                    const engine::Vector3 corner = global.xform(local.get_endpoint(i));
                    // The first corner starts the box; expanding the default one would pull in the
                    // origin, so a mesh from 10 to 12 would measure 0 to 12.
                    if (!found) {
                        box = engine::AABB(corner, engine::Vector3());
                        found = true;
                    } else {
                        box = box.expand(corner);
                    }
                }
            }
            visit(child);
        }
    };
    if (root) visit(root);
    return box;
}

}  // namespace velmora
