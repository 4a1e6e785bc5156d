/*
 * Builds a level into one packed scene, stores it beside a digest manifest, and serves it back
 * while name and digest still match. Paths are derived from the level's content id and the catalog
 * signature, so a change in either leads to another file name and the older file is no longer
 * found. get_scene() tries the stored copy first; on a miss it validates, builds, packs, and
 * writes the scene before the manifest. The kept signature is shared between threads and is read
 * and written under its mutex.
 */
#include "game/level/prepared_level_cache.h"

#include <algorithm>
#include <mutex>

#include "engine/core/build_identity.h"
#include "engine/core/log.h"
#include "engine/core/node_3d.h"
#include "engine/core/project_settings.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/level/community_level_builder.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {

namespace {

// Keeps 24 of the 64 hex digits, which is 96 bits of the digest.
constexpr std::size_t SIGNATURE_LENGTH = 24;
// The read limit used when hashing a stored scene: 512 << 20 is 536,870,912 bytes.
constexpr std::size_t MAX_PREPARED_BYTES = 512u << 20;

// The kept signature: computed once per process, since it hashes every asset scene and
// behaviour file. Written by the main thread; workers may read it.
std::mutex signature_mutex;
std::string _catalog_signature;

std::string packaged_game_version() {
    engine::ProjectSettings settings;
    // A project file that does not load gives an empty version; the signature is still computed,
    // with an empty token in that place.
    if (settings.load(engine::ProjectSettings::PACKAGED_PATH) != engine::OK) return {};
    return settings.get_string(engine::ProjectSettings::VERSION);
}

std::string settings_table_json(const std::string &asset_id) {
    engine::Json table = engine::Json::array();
    for (const SettingsField &field : LevelAssetCatalog::settings_fields(asset_id))
        table.push_back(field.to_json());
    return engine::canonical_json(table);
}

}  // namespace

std::string PreparedLevelCache::kept_signature() {
    std::lock_guard lock(signature_mutex);
    return _catalog_signature;
}

void PreparedLevelCache::keep_signature(const std::string &signature) {
    std::lock_guard lock(signature_mutex);
    // A kept value is never computed again, nor replaced.
    if (_catalog_signature.empty()) _catalog_signature = signature;
}

std::string PreparedLevelCache::catalog_signature() {
    std::string kept = kept_signature();
    if (!kept.empty()) return kept;
    // The hashing runs outside the lock, so two threads may both compute it. The first non-empty
    // result is kept, and reading it back gives both callers the same text.
    keep_signature(signature_of(signature_tokens()));
    return kept_signature();
}

std::vector<PreparedLevelCache::SignatureToken> PreparedLevelCache::signature_tokens() {
    return signature_tokens(packaged_game_version());
}

std::vector<PreparedLevelCache::SignatureToken> PreparedLevelCache::signature_tokens(
    const std::string &game_version) {
    std::vector<SignatureToken> tokens;
    tokens.push_back({std::to_string(CACHE_VERSION)});
    tokens.push_back({engine::build_identifier()});
    tokens.push_back({game_version});
    for (const CatalogEntry &entry : LevelAssetCatalog::all_entries()) {
        tokens.push_back({engine::canonical_json(entry.to_json())});
        tokens.push_back({settings_table_json(entry.id)});
        // Marked as a path so that signature_of() puts in the file's digest: a changed scene then
        // changes the signature even though its path and catalog entry stay the same.
        tokens.push_back({entry.scene_path, true});
        if (entry.runtime_dependencies)
            for (const std::string &path : *entry.runtime_dependencies)
                tokens.push_back({path, true});
    }
    // The catalog loop does not add these, so they are named by hand. Another file that starts to
    // shape built courses needs a token too, or prepared scenes from before a change to it could
    // still match.
    for (const char *path :
         {CACHE_BEHAVIOUR, BUILDER_BEHAVIOUR, CommunityLevelBuilder::OBJECT_MOTION,
          CommunityLevelBuilder::ENVIRONMENT_SCENE, "Dev/map_start_stop", "Dev/checkpoint"})
        tokens.push_back({path, true});
    return tokens;
}

std::string PreparedLevelCache::signature_of(const std::vector<SignatureToken> &tokens) {
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // An empty token still leaves its separator, so positions are kept: "3", "b" and "" join
        // to "3|b|".
        if (i) text += '|';
        text += tokens[i].is_path ? _trusted_file_hash(tokens[i].text) : tokens[i].text;
    }
    return engine::sha256_hex(text).substr(0, SIGNATURE_LENGTH);
}

std::string PreparedLevelCache::_trusted_file_hash(const std::string &path) {
    // Packaged files and scenes made in code; then behaviours compiled into the program, which
    // the build's digest table covers by folder.
    std::string digest = engine::ResourceLoader::instance().trusted_digest(path);
    if (digest.empty()) digest = engine::code_digest(path);
    return digest.empty() ? path : digest;
}

PreparedPaths PreparedLevelCache::paths_for(const std::string &content_id,
                                            const std::string &signature) {
    // If either part is missing the paths stay empty, which get_cached_scene() treats as a miss.
    // Joining anyway would give unrelated levels the same name.
    if (content_id.empty() || signature.empty()) return {};
    const std::string base = std::string(CACHE_DIR) + "/" + content_id + "-" + signature;
    return {base + ".scn", base + ".cfg"};
}

PreparedPaths PreparedLevelCache::level_paths(const engine::Json &level) {
    return paths_for(VelmoraLevelPackage::content_id(level), catalog_signature());
}

std::string PreparedLevelCache::file_digest(const std::string &path) {
    engine::FileReadResult file = engine::read_file(path, MAX_PREPARED_BYTES);
    return file.error == engine::OK ? engine::sha256_hex(file.bytes) : std::string();
}

std::string PreparedLevelCache::manifest_digest(const std::string &manifest_path) {
    engine::ConfigFile manifest;
    if (manifest.load(manifest_path) != engine::OK) return {};
    return manifest.get_value(MANIFEST_SECTION, "sha256").as_string();
}

bool PreparedLevelCache::write_manifest(const std::string &manifest_path,
                                        const std::string &digest) {
    engine::ConfigFile manifest;
    manifest.set_value(MANIFEST_SECTION, "sha256", engine::Variant(digest));
    // The lookup compares only "sha256"; the version already takes part in the file name through
    // the first signature token.
    manifest.set_value(MANIFEST_SECTION, "version", engine::Variant(CACHE_VERSION));
    return manifest.save(manifest_path) == engine::OK;
}

PreparedSceneResult PreparedLevelCache::get_cached_scene(const engine::Json &level) {
    PreparedSceneResult result;
    // Set in advance so that each early return below is a miss with this message; success clears
    // it.
    result.error = CANT_PREPARE_RETRY;
    const PreparedPaths paths = level_paths(level);
    if (paths.empty() || !engine::file_exists(paths.scene)) return result;
    const std::string vouched = manifest_digest(paths.manifest);
    // file_digest() also returns "" on failure, so without the empty test a missing manifest and
    // an unreadable scene would count as a match.
    if (vouched.empty() || vouched != file_digest(paths.scene)) return result;
    engine::Error error = engine::OK;
    // Loaded only after the digest matched, so a truncated file is turned away before it is
    // parsed.
    auto scene = engine::ResourceLoader::instance().load_scene(paths.scene,
                                                               engine::CacheMode::IGNORE, &error);
    if (!scene || !scene->can_instantiate()) return result;
    result.ok = true;
    result.scene = std::move(scene);
    result.cached = true;
    result.error.clear();
    return result;
}

void PreparedLevelCache::remove_for_level(const engine::Json &level) {
    const std::string content_id = VelmoraLevelPackage::content_id(level);
    if (content_id.empty() || !engine::folder_exists(CACHE_DIR)) return;
    // The signature is left out, so copies made under earlier signatures go too. The dash keeps
    // the id "ab" from matching files of "abc".
    const std::string prefix = content_id + "-";
    for (const std::string &name : engine::list_files(CACHE_DIR)) {
        if (!name.starts_with(prefix)) continue;
        // Temporary scenes also end in ".scn" and are removed with the rest.
        if (!name.ends_with(".scn") && !name.ends_with(".cfg")) continue;
        engine::remove_file(std::string(CACHE_DIR) + "/" + name);
    }
}

namespace {

// Handles the children and not `node` itself, so a root passed as both arguments never becomes its
// own owner and keeps its own file link.
void own_below(engine::Node *node, engine::Node *root, const std::vector<engine::Node *> &linked) {
    for (engine::Node *child : node->children()) {
        child->set_owner(root);
        // A linked node keeps its file; the nodes below it come from that file when instanced.
        if (std::find(linked.begin(), linked.end(), child) != linked.end()) continue;
        child->set_scene_file_path("");
        own_below(child, root, linked);
    }
}

}  // namespace

void PreparedLevelCache::_assign_owners(engine::Node *node, engine::Node *root) {
    if (!node || !root) return;
    // With an empty list no node is exempt, so every scene-file link below `node` is cleared.
    own_below(node, root, {});
}

engine::Error PreparedLevelCache::pack_course(engine::Node *root, engine::PackedScene &scene,
                                              const std::vector<engine::Node *> &linked) {
    if (!root) return engine::ERR_INVALID_PARAMETER;
    // This changes the caller's tree: the new owners and cleared links remain after packing. It
    // has to come before pack(), which records the tree as it stands.
    own_below(root, root, linked);
    return scene.pack(root);
}

PreparedSceneResult PreparedLevelCache::get_scene(const engine::Json &level) {
    // A hit skips both validation and the build.
    PreparedSceneResult cached = get_cached_scene(level);
    if (cached.ok) return cached;
    PreparedSceneResult result;
    if (!VelmoraLevelDefinition::validate(level).valid) {
        result.error = INVALID_LEVEL;
        return result;
    }
    auto scene = std::make_shared<engine::PackedScene>();
    {
        // The built tree is released at the end of this block, also on the early return; only the
        // packed scene outlives it.
        std::unique_ptr<engine::Node3D> root(new engine::Node3D());
        root->set_name(COURSE_ROOT_NAME);
        CommunityLevelBuilder::build(root.get(), level, false, true, std::nullopt, false);
        if (pack_course(root.get(), *scene) != engine::OK) {
            result.error = CANT_PREPARE;
            return result;
        }
    }
    // The scene is usable from here on. A failed store below only leaves `stored` false, and the
    // caller can still play the level.
    result.ok = true;
    result.scene = scene;

    const PreparedPaths paths = level_paths(level);
    const std::string temporary = paths.scene.substr(0, paths.scene.size() - 4) + ".tmp.scn";
    // Saving under a temporary name and then renaming means the final name receives only a
    // completely saved scene. The chain stops at the first step that fails.
    bool saved = engine::make_folder(CACHE_DIR) == engine::OK &&
                 scene->save(temporary) == engine::OK &&
                 engine::rename_file(temporary, paths.scene) == engine::OK;
    if (!saved) {
        engine::remove_file(temporary);
        return result;
    }
    engine::sync_path(CACHE_DIR);
    // The manifest comes last and its digest is taken from the file on disk. An interruption
    // before this point leaves no manifest or an older one, and the lookup refuses the scene
    // unless its bytes still match.
    result.stored = write_manifest(paths.manifest, file_digest(paths.scene));
    return result;
}

}  // namespace velmora
